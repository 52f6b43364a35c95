#pragma once
// "项目详情" of a project the user backed, pushed from "我的项目": the project's picture, state,
// progress and figures, then its packages. A package bought again goes through the account
// refresh and, without a usable card, the open-account and bind-card gate, to the order form. The
// bar's more button offers the project's rights and transactions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/CrowdFundRecords.h"
#include "app/base/BaseViewController.h"
#include "cards/AccountAndCardManager.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class MyCrowFundDetailVC : public BaseViewController,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate,
                           public kit::ActionSheetDelegate,
                           public AccountAndCardManagerDelegate {
 public:
  std::string className() const override { return "MyCrowFundDetailVC"; }

  // The order form of a package (package, project id, project name). It is made elsewhere; until
  // one is set the home screen's order entry is used, and without either the user is told the
  // purchase is not open yet.
  using OrderScreenFactory = std::function<std::shared_ptr<kit::ViewController>(
      std::shared_ptr<CrowdFundPackage>, const std::string&, const std::string&)>;
  static void setOrderScreenFactory(OrderScreenFactory factory);

  // Set by the opener.
  std::shared_ptr<CrowdFundProject> project;
  kit::Rect startFrame;

  void viewDidLoad() override;
  void initNavigationBar();
  // Loads the project with its packages.
  void loadPackageData();
  void backAction() override;

  void navMoreAction();
  void actionSheetClickedButton(kit::ActionSheet& sheet, int buttonIndex) override;
  void clickIncome();
  void clickTransaction();

  // Why a package cannot be bought now (the toast's text), or "" when it can.
  static std::string purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package);
  void buyPackage(std::shared_ptr<CrowdFundPackage> package);
  void successBindCard() override;
  // The project's description page, and its producer-badge page.
  void moreAction();
  void clickMore();

  // --- Table.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- State, for tests.
  const std::vector<std::shared_ptr<CrowdFundPackage>>& packages() const { return packages_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<CrowdFundPackage>& pendingPackage() const { return buyPackage_; }
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }

 private:
  std::shared_ptr<MyCrowFundDetailVC> self();
  void buildHeader();
  void fillHeader();
  void pushOrderForm(std::shared_ptr<CrowdFundPackage> package);
  void pushWebPage(const std::string& prefix, const std::string& title);
  void openItemDetail(unsigned index);

  std::vector<std::shared_ptr<CrowdFundPackage>> packages_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::View> headerView_;
  std::shared_ptr<kit::ImageView> pictureView_;
  std::shared_ptr<kit::ImageView> tagView_;
  std::shared_ptr<kit::Label> nameLabel_, tagLabel_, descLabel_, soldLabel_, supportLabel_, remainLabel_, loadingLabel_;
  std::shared_ptr<kit::View> progressBar_;
  std::shared_ptr<kit::ActionSheet> sheet_;
  std::shared_ptr<CrowdFundPackage> buyPackage_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
};

}  // namespace kestrova
