#pragma once
// "我的理财": the logged-in user's holdings. Under the income card of all holdings the two totals
// (total assets, accumulated income) open the all-holdings transaction and income lists; below them
// one row per listed holding opens its detail. Without a listed holding a button leads back to the
// fund products. The screen shows the asset summary the account manager holds and asks for a fresh
// one each time it appears.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/AccountRecords.h"
#include "base/BaseViewController.h"
#include "kit/ui/TableView.h"
#include "trading/MyFinanceButtonView.h"
#include "trading/MyFinanceCell.h"
#include "trading/MyProfitChartViewController.h"
#include "ui/RetryView.h"

namespace kestrova {

class MyFinanceController;

class MyFinanceControllerDelegate {
 public:
  virtual ~MyFinanceControllerDelegate() = default;
  virtual void didClickToShowFinanceProducts(MyFinanceController& /*controller*/) {}
};

class MyFinanceController : public BaseViewController,
                            public kit::TableViewDelegate,
                            public MyFinanceButtonViewDelegate,
                            public RetryViewDelegate {
 public:
  static constexpr double kHeaderHeight = 363;
  static constexpr double kCaptionExtra = 39;

  std::string className() const override { return "MyFinanceController"; }

  // Set by the creator before the screen loads.
  bool isInMenuFrame = false;
  std::weak_ptr<MyFinanceControllerDelegate> delegate;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- Notifications.
  // A login with the screen on show (the centre under the closing login) fills it for the new user.
  void didLoginAccount();
  void didLogoutAccount();
  // Pushed, it leaves; as a centre screen it stays and shows what a new user sees: no totals, no
  // chart, no holdings.
  void sessionDidEnd() override;
  void didUpdateAccountAsset();
  void didFailUpdateAccountAsset();

  void didClickToResty(RetryView& retryView) override;
  void didClickFinanceButtonView(MyFinanceButtonView& view) override;

  std::shared_ptr<kit::View> headerView();
  std::shared_ptr<kit::View> footerView();
  void reloadTableView();
  // The holdings of `items` marked to be listed, in order.
  static std::vector<std::shared_ptr<AccountItemAsset>> assetItemArray(
      const std::optional<std::vector<std::shared_ptr<AccountItemAsset>>>& items);
  void pushMyAllDetailWithIndex(int index);
  void showFinanceProducts();

  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // --- State, for tests.
  const std::vector<std::shared_ptr<AccountItemAsset>>& assetItemArray() const { return assetItemArray_; }
  const std::vector<std::shared_ptr<AccountItemAsset>>& allAssetItemArray() const {
    return allAssetItemArray_;
  }
  const std::shared_ptr<MyFinanceButtonView>& totalAssetView() const { return totalAssetView_; }
  const std::shared_ptr<MyFinanceButtonView>& totalIncomeView() const { return totalIncomeView_; }
  const std::shared_ptr<kit::TableView>& financeTableView() const { return financeTableView_; }
  const std::shared_ptr<MyFinanceDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<MyProfitChartViewController>& profitChartViewController() const {
    return profitChartViewController_;
  }
  bool coverShown() const { return coverView_ && !coverView_->isHidden(); }
  bool numberHasJump() const { return numberHasJump_; }

 private:
  std::shared_ptr<MyFinanceController> self() {
    return std::static_pointer_cast<MyFinanceController>(shared_from_this());
  }
  void showTotal(MyFinanceButtonView& view, double fen);

  std::vector<std::shared_ptr<AccountItemAsset>> assetItemArray_;
  std::vector<std::shared_ptr<AccountItemAsset>> allAssetItemArray_;
  std::shared_ptr<MyFinanceButtonView> totalAssetView_;
  std::shared_ptr<MyFinanceButtonView> totalIncomeView_;
  std::shared_ptr<kit::TableView> financeTableView_;
  std::shared_ptr<MyFinanceDataSource> dataSource_;
  std::shared_ptr<MyProfitChartViewController> profitChartViewController_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  bool numberHasJump_ = false;
};

}  // namespace kestrova
