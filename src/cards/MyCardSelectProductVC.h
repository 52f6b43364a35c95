#pragma once
// "选择绑卡业务类型": the kind of business a new card is bound for. "下一步" runs the open-account
// and bind-card gate from here (entry kind 1); a card bound through it is reported to the my-cards
// screen.

#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "cards/AccountAndCardManager.h"
#include "cards/CardDelegates.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"

namespace kestrova {

class MyCardSelectProductDelegate {
 public:
  virtual ~MyCardSelectProductDelegate() = default;
  virtual void successBindCardFromSelect() = 0;
};

class MyCardSelectProductVC : public BaseViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public AccountAndCardManagerDelegate {
 public:
  std::string className() const override { return "MyCardSelectProductVC"; }

  // The service's public site named in the hint: KESTROVA_SITE_ADDRESS, by default the www host
  // beside the API host.
  static std::string siteAddress();

  std::weak_ptr<MyCardSelectProductDelegate> delegate;

  void viewDidLoad() override;

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  void clickNextButton();
  void successBindCard() override;

  const std::vector<std::string>& productArray() const { return productArray_; }
  int selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

 private:
  std::vector<std::string> productArray_;
  int selectedIndex_ = 0;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Button> nextButton_;
};

}  // namespace kestrova
