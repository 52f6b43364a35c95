#pragma once
// The home screen, the centre of the side-menu frame: under a transparent bar a collapsing header
// with the user's recent income, a two-tab bar and one list of either the fund products
// ("投资理财") or the crowdfunding projects ("消费金融"), page by page, with pull-to-refresh and
// load-more. A fund row opens the product's detail over the home screen. Without a user a login
// bar sits at the bottom.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AccountRecords.h"
#include "api/ContentRecords.h"
#include "api/CrowdFundRecords.h"
#include "api/ProductRecords.h"
#include "base/BaseViewController.h"
#include "base/ProductShelf.h"
#include "cards/AccountAndCardManager.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "products/HomeCrowfundCell.h"
#include "products/HomeFinanceCell.h"
#include "products/KTFinanceDetailViewController.h"
#include "products/XHHeaderViewController.h"
#include "products/XHTableHeaderViewController.h"
#include "ui/RetryView.h"
#include "ui/TOVRefreshTableFooterView.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace kestrova {

class KTHomeViewController : public BaseViewController,
                             public kit::TableViewDelegate,
                             public HomeTableHeaderDelegate,
                             public HomeHeaderDelegate,
                             public TOVRefreshTableHeaderDelegate,
                             public TOVRefreshTableFooterDelegate,
                             public RetryViewDelegate,
                             public KTFinanceDetailDelegate,
                             public AccountAndCardManagerDelegate,
                             public ProductShelf {
 public:
  // The products serve no account; home returns to its logged-out state on the logout itself.
  bool servesAccount() const override { return false; }
  static constexpr double kHeaderBand = 150;
  static constexpr double kTabBarHeight = 45;
  static constexpr int kPageRows = 10;

  static std::shared_ptr<KTHomeViewController> create();
  std::string className() const override { return "KTHomeViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  // --- Data and paging.
  void loadProductData();
  void handleFinanceResponse(std::optional<std::vector<std::shared_ptr<ProductItem>>> rows, int page,
                             bool failed);
  void handleCrowdfundResponse(std::optional<std::vector<std::shared_ptr<CrowdFundProject>>> rows, int page,
                               bool failed);
  int currentDataArrayCount() const;
  int totalDataArrayCount() const;
  void updateRefreshView();

  // --- Tabs.
  void selectedIndex(int index) override;
  void showFinanceProducts() override;
  void showCrowdFundProducts() override;
  void didClickToShowFinanceProducts();
  void showCrowdFundProductsAfterPop();

  // --- Table and scrolling.
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
  void changeHeaderView(double offsetY);

  // --- Refresh controls and retry.
  bool tovRefreshTableHeaderDataSourceIsLoading(TOVRefreshTableHeaderView&) override;
  bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) override;
  void tovRefreshTableHeaderDidTriggerRefresh(TOVRefreshTableHeaderView&) override;
  void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) override;
  void didClickToResty(RetryView&) override;

  // --- Header, login bar, notices, session.
  void clickMyFinance() override;
  void clickMyCrowdfunding() override;
  void clickLoginButton();
  void noticeAction();
  // The newest notice the user has not seen, asked for on every appearance; while there is one the
  // notices button carries a dot.
  void getNewestNotice();
  void handleNewestNotice(std::shared_ptr<NoticeItem> notice, const std::optional<kit::Error>& error);
  void showNoticeIndicator();
  void hideNoticeIndicator();
  const std::shared_ptr<NoticeItem>& newestNotice() const { return newestNotice_; }
  void didLogin();
  // Also drops the pending purchase (dropPendingPurchase).
  void didLogout();
  void dropPendingPurchase();
  // A crowdfunding order finished: the crowdfunding tab, when shown, reloads its first page.
  void didCrowfundTransation();

  // --- Opening a row (the detail screens).
  virtual void openFinanceProduct(std::shared_ptr<ProductItem> item, const kit::Rect& startFrame);
  virtual void openCrowdfundProject(std::shared_ptr<CrowdFundProject> project, const kit::Rect& startFrame);

  // --- The detail screens' delegate.
  void backAction() override;
  void hideHomeNavAction(bool hide) override;
  void sevenRateAction() override;
  void tenRateAction() override;
  void buyProductAction() override;
  void insuranceIntroAction(const std::string& url, const std::string& title) override;
  void buyInsuranceAction() override;

  // --- Purchase entries.
  // The open-flag check on freshly refreshed account information; shows its own alert when false.
  bool isOpenFlagValide(const AccountInfoModel& info);
  void checkInsuranceConstraint();
  void productDescriptionControllerDidClickConfirm();
  // The crowdfunding detail's entries.
  void buyPackage(std::shared_ptr<CrowdFundPackage> package);
  void morePackage(const std::string& url);
  void detailProject(const std::string& url);
  void successBindCard() override;
  const std::shared_ptr<AccountAndCardManager>& accountCardManager() const { return accountCardManager_; }
  const std::shared_ptr<CrowdFundPackage>& pendingPackage() const { return buyPackage_; }
  // The project detail last laid over this screen, and whether it is still open (not closing).
  const std::shared_ptr<kit::ViewController>& crowfundDetail() const { return crowfundDetail_; }
  bool crowfundDetailOpen() const { return crowfundDetail_ && crowfundDetailOpen_; }

  // --- State, for the actions and tests.
  const std::shared_ptr<KTFinanceDetailViewController>& currentDetail() const { return currentDetail_; }
  int dataSourceIndex() const { return dataSourceIndex_; }
  int pageOf(int tab) const { return pageArray_[tab]; }
  bool isReloading() const { return isReloading_; }
  bool isLoadingNextPage() const { return isLoadingNextPage_; }
  bool coverShown() const { return coverView_ && !coverView_->isHidden(); }
  const std::shared_ptr<kit::View>& coverView() const { return coverView_; }
  const std::shared_ptr<kit::TableView>& productTabelView() const { return productTabelView_; }
  const std::shared_ptr<HomeFinanceDataSource>& financeDataSource() const { return financeSource_; }
  const std::shared_ptr<HomeCrowfundDataSource>& crowdfundDataSource() const { return crowdfundSource_; }
  const std::shared_ptr<XHHeaderViewController>& homeHeaderVC() const { return homeHeaderVC_; }
  const std::shared_ptr<XHTableHeaderViewController>& tableHeaderVC() const { return tableHeaderVC_; }
  const std::shared_ptr<TOVRefreshTableFooterView>& refreshFooterView() const { return refreshFooterView_; }
  const std::shared_ptr<TOVRefreshTableHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }
  const std::shared_ptr<RetryView>& retryView() const { return retryView_; }
  const std::shared_ptr<kit::View>& loginView() const { return loginView_; }
  const std::shared_ptr<ProductItem>& recordItem() const { return recordItem_; }

 protected:
  // Shows a short notice for an entry of a feature that is not installed.
  void entryUnavailable();
  // The insurance purchase notes of the shown product, to be shown.
  std::shared_ptr<kit::ViewController> insuranceNotes();
  void pushRateScreen(bool sevenDay);
  // Steps 1-3 of every purchase entry: a login, then the account information afresh; `then` gets
  // it on success. Errors are shown here. `keepHud` leaves the overlay up for the next step.
  // `settled`, when given, runs first on every end of the entry: the answer, or a login asked for.
  void refreshAccountThen(std::function<void(KTHomeViewController&, std::shared_ptr<AccountInfoModel>)> then,
                          bool keepHud, std::function<void(KTHomeViewController&)> settled = nullptr);
  void startGate(int intoType);
  void pushScreen(const std::shared_ptr<kit::ViewController>& screen);
  void showAlert(const std::string& message);
  void logEvent(const std::string& eventId, const std::optional<std::string>& label = std::nullopt);
  void showHud();
  void hideHud();
  std::shared_ptr<KTHomeViewController> self() {
    return std::static_pointer_cast<KTHomeViewController>(shared_from_this());
  }

  std::shared_ptr<ProductItem> recordItem_;
  std::shared_ptr<CrowdFundProject> recordCFItem_;
  std::shared_ptr<KTFinanceDetailViewController> currentDetail_;
  std::shared_ptr<AccountAndCardManager> accountCardManager_;
  std::shared_ptr<CrowdFundPackage> buyPackage_;
  std::shared_ptr<kit::ViewController> crowfundDetail_;
  bool crowfundDetailOpen_ = false;
  // One account refresh for one package tap.
  kit::TapGuard packageGuard_;
  std::shared_ptr<NoticeItem> newestNotice_;

 private:
  // The part of a tab's answer that does not depend on its rows: the cover, retry view and wait
  // notice; on failure the table and pull views are refreshed. False when the answer failed.
  bool settleTabAnswer(int tab, bool failed);
  // The one writer of the cover: hidden; loading (overlay, no retry view); failed (retry view).
  enum class CoverState { hidden, loading, failed };
  void setCoverState(CoverState state);
  // What follows once a tab's page of rows is stored: the next page number, the header after a
  // retry, and the table when the tab is shown.
  std::function<void()> afterTabRowsStored(int tab, int page);
  void initView();
  void initLoginView();
  void initNavigationBar();
  void reloadHeaderView();
  void placeRetryView();
  double topInset() const { return isLogin_ ? kHeaderBand + kTabBarHeight : kTabBarHeight; }
  bool isTallScreen() const;
  kit::TableViewDataSource* currentSource() const;

  std::array<bool, 2> retryViewHidden_{true, true};
  std::array<int, 2> pageArray_{0, 0};
  bool isReloading_ = false;
  bool isLoadingNextPage_ = false;
  bool isLogin_ = false;
  bool isRetrying_ = false;
  int dataSourceIndex_ = 0;
  std::shared_ptr<kit::View> loginView_;
  std::shared_ptr<XHHeaderViewController> homeHeaderVC_;
  std::shared_ptr<kit::TableView> productTabelView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
  std::shared_ptr<XHTableHeaderViewController> tableHeaderVC_;
  std::shared_ptr<TOVRefreshTableHeaderView> refreshHeaderView_;
  std::shared_ptr<TOVRefreshTableFooterView> refreshFooterView_;
  std::shared_ptr<kit::ProgressOverlay> hud_;       // the purchase entries' overlay, on the view
  std::shared_ptr<kit::ProgressOverlay> coverHud_;  // the list's loading overlay, in the cover
  std::shared_ptr<HomeFinanceDataSource> financeSource_;
  std::shared_ptr<HomeCrowfundDataSource> crowdfundSource_;
};

}  // namespace kestrova
