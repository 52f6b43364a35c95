#pragma once
// "项目详情" of a project the user backed, pushed from "我的项目". It is the project detail screen
// pushed instead of laid over the home screen: no header animation, a back button, and a more
// button whose sheet leads to the project's rights and transactions. It loads, reloads after a
// payment and retries as the project detail does, and buys a further share itself: the account
// refresh and, without a usable card, the open-account and bind-card gate, then the order form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/AccountAndCardManager.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "kit/ui/ActionSheet.h"

namespace kestrova {

class MyCrowFundDetailVC : public KTCrowfundDetailVC,
                           public kit::ActionSheetDelegate,
                           public AccountAndCardManagerDelegate {
 public:
  // Unlike the public page it builds on, it shows the account's: it leaves when the session ends.
  bool servesAccount() const override { return true; }
  std::string className() const override { return "MyCrowFundDetailVC"; }

  void viewDidLoad() override;
  void initNavigationBar();
  // Pushed, the screen is laid out at once and pops itself; the completion is not called.
  void startAnimation() override;
  void endAnimationCompletion(std::function<void()> completion) override;

  void navMoreAction();
  void actionSheetClickedButton(kit::ActionSheet& sheet, int buttonIndex) override;
  void clickIncome();
  void clickTransaction();

  // Why a package cannot be bought now (the toast's text), or "" when it can.
  static std::string purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package);
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void buyPackage(std::shared_ptr<CrowdFundPackage> package);
  void successBindCard() override;
  // The project's description page, and its rights page (from any package card).
  void moreAction() override;
  void clickMoreBy(CrowfundPackageCell& cell) override;

  // --- State, for tests.
  std::vector<std::shared_ptr<CrowdFundPackage>> packages() const;
  const std::shared_ptr<CrowdFundPackage>& pendingPackage() const { return buyPackage_; }
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }

 private:
  std::shared_ptr<MyCrowFundDetailVC> mine();
  void pushOrderForm(std::shared_ptr<CrowdFundPackage> package);
  void pushWebPage(const std::string& prefix, const std::string& title);
  void openItemDetail(unsigned index);

  std::shared_ptr<kit::ActionSheet> sheet_;
  std::shared_ptr<CrowdFundPackage> buyPackage_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
};

}  // namespace kestrova
