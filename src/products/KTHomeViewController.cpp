/*
 * The home screen shows two product tabs, fund products and crowdfunding projects, in one table
 * view whose data source follows the selected tab. It loads each tab page by page under a cover
 * that shows a loading overlay or a retry view, and its header shrinks and fades as the list
 * scrolls. A load starts in loadProductData; the answer passes through handleFinanceResponse or
 * handleCrowdfundResponse to settleTabAnswer, which sets the cover, and then to handleRows, which
 * stores the rows. The callback from afterTabRowsStored then advances pageArray_ and resets the
 * refresh controls through updateRefreshView, which is where the loading flags are cleared. Login
 * and logout notifications re-lay the header, insets and login bar. Every purchase first refreshes
 * the account through refreshAccountThen and may start the card-binding gate, which resumes in
 * successBindCard.
 */
#include "products/KTHomeViewController.h"

#include <algorithm>

#include "api/CheckNetwork.h"
#include "api/CrowdFundRequests.h"
#include "api/KestrovaRequest.h"
#include "api/SessionMark.h"
#include "base/Navigator.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "products/CrowdFundManager.h"
#include "products/FinanceManager.h"
#include "products/KTProductRateViewController.h"
#include "session/AccountManager.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

// The login state is read here, before the view loads, because initView sizes the table footer by
// it and decides whether to build the login bar.
std::shared_ptr<KTHomeViewController> KTHomeViewController::create() {
  auto home = std::make_shared<KTHomeViewController>();
  home->isLogin_ = AccountManager::currentAccountManager().hasLogin();
  return home;
}

// A screen at least 568 high counts as tall; this picks the retry view's frame and its offset
// under the tab bar.
bool KTHomeViewController::isTallScreen() const { return kit::mainScreenSize().height >= 568; }

// Without a recorder the event is dropped and nothing else happens.
void KTHomeViewController::logEvent(const std::string& eventId, const std::optional<std::string>& label) {
  if (auto recorder = statisticsRecorder()) recorder->logEvent(eventId, label);
}

// This is the common answer whenever openScreen yields no screen: a centred toast for three
// seconds, with nothing pushed or kept.
void KTHomeViewController::entryUnavailable() {
  kit::Toast::show(kit::localizedString("products_entry_unavailable"), 3.0, kit::ToastPosition::Center);
}

// The product comes from the open finance detail, or is null without one. The confirm callback
// holds only a weak pointer and the session mark, so it does nothing once home is gone or another
// session has begun.
std::shared_ptr<kit::ViewController> KTHomeViewController::insuranceNotes() {
  // Confirming the notes goes on with the buy screen from here, in the session they were shown in.
  std::weak_ptr<KTHomeViewController> weak = self();
  return openScreen(screens::InsuranceNotes{currentDetail_ ? currentDetail_->productItem() : nullptr,
                                            [weak, session = currentSessionMark()] {
                                              auto home = weak.lock();
                                              if (home && isCurrentSession(session)) {
                                                home->productDescriptionControllerDidClickConfirm();
                                              }
                                            }});
}

// Any overlay already held is hidden first, so at most one is kept and an earlier one is never
// left on screen.
void KTHomeViewController::showHud() {
  hideHud();
  hud_ = kit::ProgressOverlay::showOn(*view());
}

void KTHomeViewController::hideHud() {
  if (hud_) hud_->hide();
  hud_.reset();
}

// For example, loading shows the cover, hides the retry view and puts an overlay on the cover;
// failed shows the cover with the retry view; hidden hides the whole cover.
void KTHomeViewController::setCoverState(CoverState state) {
  // The overlay held is always hidden first, so two loads never stack their overlays.
  if (coverHud_) coverHud_->hide(false);
  coverHud_.reset();
  coverView_->setHidden(state == CoverState::hidden);
  retryView_->setHidden(state == CoverState::loading);
  if (state == CoverState::loading) coverHud_ = kit::ProgressOverlay::showOn(*coverView_, false);
}

// --- Building -------------------------------------------------------------------------------------

void KTHomeViewController::viewDidLoad() {
  // The order matters: initView creates retryView_, which placeRetryView moves, and it creates the
  // header that changeHeaderView moves at the end.
  BaseViewController::viewDidLoad();
  setTitle("瓦诺理财");
  initView();
  placeRetryView();
  initNavigationBar();
  std::weak_ptr<KTHomeViewController> weak = self();
  // Each notification is bound to a member handler through a weak pointer, so observing never
  // keeps this screen alive.
  auto observe = [&](const char* name, void (KTHomeViewController::*handler)()) {
    observeNotification(name, [weak, handler](const kit::Notification&) {
      if (auto home = weak.lock()) ((*home).*handler)();
    });
  };
  observe(UserDidLogin_Notification, &KTHomeViewController::didLogin);
  observe(UserDidLogout_Notification, &KTHomeViewController::didLogout);
  observe(CrowdfundDidTransation_Notification, &KTHomeViewController::didCrowfundTransation);
  // The first load.
  isReloading_ = true;
  setCoverState(CoverState::loading);
  loadProductData();
  // The list starts at its top under the header: open with a user, collapsed without one. The
  // header takes its place at once, though the first load is under way.
  productTabelView_->setContentOffset({0, -topInset()});
  changeHeaderView(-topInset());
}

// Every appearance asks again for the newest notice, so the dot can turn up after the user returns
// from another screen.
void KTHomeViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  getNewestNotice();
}

// topInset depends on the login state, so each layout re-applies it to the table's top inset and
// keeps the other edges as they are. Before initView there is no table, and the method returns
// early.
void KTHomeViewController::viewWillLayoutSubviews() {
  if (!productTabelView_) return;
  auto inset = productTabelView_->contentInset();
  inset.top = topInset();
  productTabelView_->setContentInset(inset);
}

// Builds the views once, in stacking order: table, cover with retry view, header, tab bar and
// login bar, with the navigation bar brought to the front last.
void KTHomeViewController::initView() {
  auto& v = *view();
  v.setBackgroundColor(kit::Color::white(239 / 255.0));
  const double h = heightNavBar();
  const double w = v.frame().size.width;
  const double vh = v.frame().size.height;

  financeSource_ = std::make_shared<HomeFinanceDataSource>();
  crowdfundSource_ = std::make_shared<HomeCrowfundDataSource>();

  // The table fills the view below the navigation bar. Logged out, its footer is 50 high, the
  // height of the login bar pinned to the bottom, so the last row is not hidden under it.
  productTabelView_ = std::make_shared<kit::TableView>(kit::Rect{0, h, w, vh - h});
  productTabelView_->setBackgroundColor(kit::Color::clear());
  productTabelView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  productTabelView_->setDataSource(financeSource_);
  productTabelView_->setDelegate(self());
  productTabelView_->setContentInset({topInset(), 0, 0, 0});
  productTabelView_->setTableFooterView(std::make_shared<kit::View>(kit::Rect{0, 0, w, isLogin_ ? 9.0 : 50.0}));
  productTabelView_->setAlwaysBounceVertical(true);
  v.addSubview(productTabelView_);

  // The pull control sits just above the content, at -50 with a height of 50. The load-more
  // control starts at the content's end and stays hidden until updateRefreshView decides on it.
  refreshHeaderView_ = std::make_shared<TOVRefreshTableHeaderView>(kit::Rect{0, -50, w, 50});
  refreshHeaderView_->setState(kTOVRefreshNormal);
  refreshHeaderView_->setDelegate(self());
  refreshHeaderView_->setRecordInset(topInset());
  productTabelView_->addSubview(refreshHeaderView_);
  refreshFooterView_ = std::make_shared<TOVRefreshTableFooterView>(kit::Rect{0, productTabelView_->contentSize().height, w, 650});
  refreshFooterView_->setState(kTOVRefreshNormal);
  refreshFooterView_->setDelegate(self());
  refreshFooterView_->setRecordInset(topInset());
  refreshFooterView_->setHidden(true);
  productTabelView_->addSubview(refreshFooterView_);

  // The cover has the table's frame and the view's background, so while it is shown it hides the
  // list entirely. The retry view's frame differs on short screens and is then moved by
  // placeRetryView.
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, h, w, vh - h});
  coverView_->setBackgroundColor(v.backgroundColor());
  coverView_->setHidden(true);
  v.addSubview(coverView_);
  retryView_ = isTallScreen() ? std::make_shared<RetryView>(kit::Rect{0, 250, w, 200})
                              : std::make_shared<RetryView>(kit::Rect{0, 210, w, 200}, 15);
  retryView_->setDelegate(self());
  coverView_->addSubview(retryView_);

  // reloadHeaderView inserts the header above coverView_, so it must run after the cover exists.
  // The tab bar sits directly below the header band.
  reloadHeaderView();
  tableHeaderVC_ = XHTableHeaderViewController::create({0, h + kHeaderBand, w, kTabBarHeight}, {"投资理财", "消费金融"});
  tableHeaderVC_->setDelegate(self());
  v.addSubview(tableHeaderVC_->view());
  if (!isLogin_) initLoginView();
  bringNavigationBarToFront();
}

// Rebuilding drops the old header view and inserts a fresh one just above the cover, so the header
// stays over the cover and under the tab bar and any detail views.
void KTHomeViewController::reloadHeaderView() {
  const double h = heightNavBar();
  const double w = view()->frame().size.width;
  if (homeHeaderVC_) homeHeaderVC_->view()->removeFromSuperview();
  homeHeaderVC_ = XHHeaderViewController::create({0, 0, w, h + kHeaderBand}, 3, h);
  homeHeaderVC_->setDelegate(self());
  view()->insertSubviewAbove(homeHeaderVC_->view(), coverView_.get());
}

// For example, logged in on a tall screen the retry view sits at 250; logged out it sits below the
// navigation bar and tab bar, 40 lower still on tall screens.
void KTHomeViewController::placeRetryView() {
  auto frame = retryView_->frame();
  if (isLogin_) {
    frame.origin.y = isTallScreen() ? 250 : 210;
  } else {
    frame.origin.y = heightNavBar() + kTabBarHeight + (isTallScreen() ? 40 : 0);
  }
  retryView_->setFrame(frame);
}

// The bar is built only once; later calls just unhide it and restack it.
void KTHomeViewController::initLoginView() {
  if (!loginView_) {
    const double w = kit::mainScreenSize().width;
    loginView_ = std::make_shared<kit::View>(kit::Rect{0, view()->frame().size.height - 50, w, 50});
    loginView_->setBackgroundColor(kit::Color::white(1, 0.8));
    auto text = std::make_shared<kit::Label>(kit::Rect{15, 15, w - 160, 20});
    text->setText("马上开启金融之旅");
    text->setFont(kit::Font::system(14));
    text->setTextColor(kit::Color::white(49 / 255.0));
    loginView_->addSubview(text);
    auto button = std::make_shared<kit::Button>(kit::Rect{w - 133, 10, 118, 30});
    button->setTitle("登录");
    button->titleLabel()->setFont(kit::Font::system(15));
    button->setTitleColor(kit::Color::white());
    button->setBackgroundColor(kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0));
    button->setCornerRadius(3);
    button->addTarget(self(), &KTHomeViewController::clickLoginButton, kit::ControlEvent::TouchUpInside);
    loginView_->addSubview(button);
    view()->addSubview(loginView_);
  }
  loginView_->setHidden(false);
  // Over the list, but under a detail laid over this screen: the detail has a bar of its own.
  auto isDetail = [](const std::shared_ptr<kit::View>& subview, kit::ViewController* detail) {
    return detail && detail->isViewLoaded() && subview == detail->view();
  };
  const kit::View* detail = nullptr;
  for (const auto& subview : view()->subviews()) {
    if (isDetail(subview, currentDetail_.get()) || isDetail(subview, crowfundDetail_.get())) {
      detail = subview.get();
      break;
    }
  }
  if (detail) {
    view()->insertSubviewBelow(loginView_, detail);
  } else {
    view()->bringSubviewToFront(loginView_.get());
  }
}

// The left button opens the menu. The notice button starts in its plain form until a newest notice
// arrives.
void KTHomeViewController::initNavigationBar() {
  setNavBarTransparent(true);
  std::weak_ptr<KTHomeViewController> weak = self();
  setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto home = weak.lock()) home->menuAction();
  }));
  hideNoticeIndicator();
}

// Replaces the right button with the dotted one; the action stays noticeAction.
void KTHomeViewController::showNoticeIndicator() {
  std::weak_ptr<KTHomeViewController> weak = self();
  setRightBarButton(XJNavigationBarView::noticeDotButtonWithTarget([weak](kit::Control&) {
    if (auto home = weak.lock()) home->noticeAction();
  }));
}

// Replaces the right button with the plain one, keeping the same action.
void KTHomeViewController::hideNoticeIndicator() {
  std::weak_ptr<KTHomeViewController> weak = self();
  setRightBarButton(XJNavigationBarView::noticeButtonWithTarget([weak](kit::Control&) {
    if (auto home = weak.lock()) home->noticeAction();
  }));
}

// --- Data and paging -------------------------------------------------------------------------------

void KTHomeViewController::loadProductData() {
  // The tab and page are captured when the request is sent. An answer arriving after the user has
  // switched tabs is dropped, and that tab keeps its old page number.
  const int tab = dataSourceIndex_;
  const int page = pageArray_[tab];
  std::weak_ptr<KTHomeViewController> weak = self();
  if (tab == 0) {
    FinanceManager::sharedManager().getFinanceArrayWithPage(
        page, [weak, page](const std::optional<kit::Error>& error, std::optional<ProductList> rows) {
          auto home = weak.lock();
          if (!home || home->dataSourceIndex_ != 0) return;  // a tab no longer shown drops its answer
          home->handleFinanceResponse(std::move(rows), page, error.has_value());
        });
  } else {
    // A crowdfunding answer counts as failed whenever its result code is not success; in that case
    // no rows are passed on.
    auto request = std::make_shared<KTCrowdFundProjectListRequest>();
    request->pageNum = page;
    sendAsync(request, weak, [page](KTHomeViewController& home, KTCrowdFundProjectListRequest& sent) {
      if (home.dataSourceIndex_ == 0) return;
      const bool failed = sent.resultCode() != KTResultCodeSuccess;
      home.handleCrowdfundResponse(failed ? std::nullopt : sent.projectListArray(), page, failed);
    });
  }
}

namespace {

// The common part of handling one answer of a tab.
template <class Source, class Row>
void handleRows(KTHomeViewController& home, Source& source, std::optional<std::vector<Row>> rows, int page,
                std::function<void()> stored) {
  // Non-empty rows are stored together with their page and the follow-up callback. An empty or
  // missing answer only resets the controls and reloads, so pageArray_ stays where it was; a
  // load-more that returns nothing therefore asks for the same page next time.
  if (rows && !rows->empty()) {
    source.updateItems(std::move(*rows), page, std::move(stored));
  } else {
    home.updateRefreshView();
    home.productTabelView()->reloadData();
  }
}

}  // namespace

// A failure ends any retry, marks the tab's retry view as shown, reloads the list and resets the
// controls, which also clears the loading flags. A success only hides the cover and leaves the
// rest to handleRows. The return value tells the caller whether to go on.
bool KTHomeViewController::settleTabAnswer(int tab, bool failed) {
  // A failure shows the cover with its retry view, a success hides the cover.
  if (failed) isRetrying_ = false;
  retryViewHidden_[tab] = !failed;
  setCoverState(failed ? CoverState::failed : CoverState::hidden);
  if (failed) {
    productTabelView_->reloadData();
    updateRefreshView();
  }
  return !failed;
}

// Runs after the rows are stored. A successful retry rebuilds the header when a user is logged in.
// The tab's next page becomes page + 1, so an answer for page 0 makes the next load-more ask for
// page 1. The table is reloaded only if that tab is still shown.
std::function<void()> KTHomeViewController::afterTabRowsStored(int tab, int page) {
  std::weak_ptr<KTHomeViewController> weak = self();
  return [weak, page, tab] {
    auto home = weak.lock();
    if (!home) return;
    if (home->isRetrying_) {
      if (home->isLogin_) home->reloadHeaderView();
      home->isRetrying_ = false;
    }
    home->pageArray_[tab] = page + 1;
    if (home->dataSourceIndex_ == tab) home->productTabelView_->reloadData();
    home->updateRefreshView();
  };
}

// Tab 0 is the fund tab; its failures and rows go to financeSource_.
void KTHomeViewController::handleFinanceResponse(std::optional<std::vector<std::shared_ptr<ProductItem>>> rows,
                                                 int page, bool failed) {
  const int tab = 0;
  if (!settleTabAnswer(tab, failed)) return;
  handleRows(*this, *financeSource_, std::move(rows), page, afterTabRowsStored(tab, page));
}

// Tab 1 is the crowdfunding tab, backed by crowdfundSource_.
void KTHomeViewController::handleCrowdfundResponse(
    std::optional<std::vector<std::shared_ptr<CrowdFundProject>>> rows, int page, bool failed) {
  const int tab = 1;
  if (!settleTabAnswer(tab, failed)) return;
  handleRows(*this, *crowdfundSource_, std::move(rows), page, afterTabRowsStored(tab, page));
}

// Returns the source of the shown tab, the same one selectedIndex assigns to the table.
kit::TableViewDataSource* KTHomeViewController::currentSource() const {
  return dataSourceIndex_ == 0 ? static_cast<kit::TableViewDataSource*>(financeSource_.get())
                               : static_cast<kit::TableViewDataSource*>(crowdfundSource_.get());
}

int KTHomeViewController::currentDataArrayCount() const {
  return dataSourceIndex_ == 0 ? financeSource_->count() : crowdfundSource_->count();
}

// A count under kPageRows means everything has arrived, so the count is also the total. Otherwise
// the total is FinanceManager's financeTotalCount, whichever tab is shown.
int KTHomeViewController::totalDataArrayCount() const {
  const int n = currentDataArrayCount();
  if (n < kPageRows) return n;
  return FinanceManager::sharedManager().financeTotalCount();
}

// Chooses the load-more state from the shown tab. No rows gives blank with the control shown;
// fewer rows than the total, say 15 of 40, gives normal with it shown; otherwise it is hidden as
// all loaded. The control then moves to the new end of the content. Both loading flags are cleared
// here.
void KTHomeViewController::updateRefreshView() {
  refreshHeaderView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*productTabelView_);
  const auto n = static_cast<unsigned>(currentDataArrayCount());
  const auto t = static_cast<unsigned>(totalDataArrayCount());
  int state = kTOVRefreshAllLoaded;
  if (n == 0) {
    state = kTOVRefreshBlank;
    refreshFooterView_->setHidden(false);
  } else if (n < t) {
    state = kTOVRefreshNormal;
    refreshFooterView_->setHidden(false);
  } else {
    refreshFooterView_->setHidden(true);
  }
  refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*productTabelView_, state);
  productTabelView_->layoutIfNeeded();
  auto frame = refreshFooterView_->frame();
  frame.origin.y = productTabelView_->contentSize().height;
  refreshFooterView_->setFrame(frame);
  isReloading_ = false;
  isLoadingNextPage_ = false;
}

// --- Tabs ------------------------------------------------------------------------------------------

void KTHomeViewController::selectedIndex(int index) {
  const int previous = dataSourceIndex_;
  dataSourceIndex_ = index == 0 ? 0 : 1;
  if (dataSourceIndex_ == 0) {
    productTabelView_->setDataSource(financeSource_);
  } else {
    productTabelView_->setDataSource(crowdfundSource_);
  }
  // Each tab's list starts at its top: an offset kept from the other tab's longer list would show
  // an empty stretch of this one.
  if (dataSourceIndex_ != previous) {
    productTabelView_->setContentOffset({0, -topInset()});
    changeHeaderView(-topInset());
  }
  if (pageArray_[dataSourceIndex_] != 0) {
    setCoverState(retryViewHidden_[dataSourceIndex_] ? CoverState::hidden : CoverState::failed);
    productTabelView_->reloadData();
    updateRefreshView();
  } else {
    setCoverState(CoverState::loading);
    productTabelView_->reloadData();
    loadProductData();
  }
  logEvent(dataSourceIndex_ == 0 ? "h_click_tab_finance" : "h_click_tab_consumption");
}

// Goes only through the tab header's current index.
void KTHomeViewController::showFinanceProducts() { tableHeaderVC_->setCurrentIndex(0); }

void KTHomeViewController::showCrowdFundProducts() { tableHeaderVC_->setCurrentIndex(1); }

// Pops the screen on top first, then switches to the fund tab; MyFinance's callback calls this.
void KTHomeViewController::didClickToShowFinanceProducts() {
  if (auto* nav = navigationController()) nav->popViewController(true);
  showFinanceProducts();
}

// Same as above for the crowdfunding tab; MyCrowdFund's callback calls this.
void KTHomeViewController::showCrowdFundProductsAfterPop() {
  if (auto* nav = navigationController()) nav->popViewController(true);
  showCrowdFundProducts();
}

// --- Table and scrolling -----------------------------------------------------------------------------

std::optional<double> KTHomeViewController::heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  if (dataSourceIndex_ == 0) return financeSource_->heightForRow(tableView, indexPath);
  return crowdfundSource_->heightForRow(tableView, indexPath);
}

// The row's rectangle is turned into a position on screen for the detail to grow from. For
// example, a row at 300 with the list scrolled by 100 starts at 209. Rows with no item, or a null
// item, open nothing.
void KTHomeViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  auto rect = tableView.rectForRow(indexPath);
  rect.origin.y = rect.origin.y - tableView.contentOffset().y + 9;
  if (dataSourceIndex_ == 0) {
    const auto* item = financeSource_->itemAt(indexPath.row);
    if (!item || !*item) return;
    openFinanceProduct(*item, rect);
  } else {
    const auto* project = crowdfundSource_->itemAt(indexPath.row);
    if (!project || !*project) return;
    openCrowdfundProject(*project, rect);
  }
}

// Type 3 products open the insurance detail from openScreen. If that screen is missing or not a
// finance detail, only the toast shows, though recordItem_ has already changed. The detail's view
// is laid over this one rather than pushed, and the side menu stays shut until backAction.
void KTHomeViewController::openFinanceProduct(std::shared_ptr<ProductItem> item, const kit::Rect& startFrame) {
  recordItem_ = std::move(item);
  std::shared_ptr<KTFinanceDetailViewController> detail;
  if (recordItem_->productType == 3) {
    detail = std::dynamic_pointer_cast<KTFinanceDetailViewController>(openScreen(screens::InsuranceDetail{}));
    if (!detail) return entryUnavailable();
  } else {
    detail = std::make_shared<KTFinanceDetailViewController>();
  }
  currentDetail_ = detail;
  detail->setStartFrame(startFrame);
  detail->setProductItem(recordItem_);
  detail->setDelegate(std::static_pointer_cast<KTFinanceDetailDelegate>(self()));
  view()->addSubview(detail->view());
  if (auto frame = frameController()) frame->setForbidenOpenMenu(true);
  logEvent("f_open_pay_details", recordItem_->itemId);
}

// The previous crowdfunding detail, if any, is detached before the new one is kept.
void KTHomeViewController::openCrowdfundProject(std::shared_ptr<CrowdFundProject> project,
                                                const kit::Rect& startFrame) {
  recordCFItem_ = std::move(project);
  logEvent("c_open_details", recordCFItem_->projectId);
  // The detail grows out of the row over this screen; its web pages, the chosen package, the bar
  // and its end come back here.
  std::weak_ptr<KTHomeViewController> weak = self();
  auto detail = openScreen(screens::CrowdfundProject{
      recordCFItem_,
      [weak](const std::string& url) {
        if (auto home = weak.lock()) home->detailProject(url);
      },
      [weak](const std::string& url) {
        if (auto home = weak.lock()) home->morePackage(url);
      },
      [weak](std::shared_ptr<CrowdFundPackage> package) {
        if (auto home = weak.lock()) home->buyPackage(std::move(package));
      },
      startFrame,
      [weak](bool hide) {
        auto home = weak.lock();
        if (!home) return;
        // The bar comes back first thing when the detail starts closing.
        if (!hide) home->crowfundDetailOpen_ = false;
        home->hideHomeNavAction(hide);
      },
      [weak] {
        auto home = weak.lock();
        if (!home) return;
        home->crowfundDetailOpen_ = false;
        if (home->crowfundDetail_) {
          home->crowfundDetail_->willMoveToParentViewController(nullptr);
          home->crowfundDetail_->removeFromParentViewController();
        }
        home->backAction();
      }});
  if (!detail) return entryUnavailable();
  if (crowfundDetail_) crowfundDetail_->removeFromParentViewController();
  crowfundDetail_ = detail;
  crowfundDetailOpen_ = true;
  // A screen of its own, held by this one: what it asks (its network alert) stays as long as it does,
  // also over a session's end.
  addChildViewController(detail);
  view()->addSubview(detail->view());
  detail->didMoveToParentViewController(this);
  if (auto frame = frameController()) frame->setForbidenOpenMenu(true);
}

// While a load runs the header stays put. Load-more tracking starts only once a full page of rows
// is shown.
void KTHomeViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (!isReloading_ && !isLoadingNextPage_) changeHeaderView(scrollView.contentOffset().y);
  refreshHeaderView_->tovRefreshScrollViewDidScroll(scrollView);
  if (currentDataArrayCount() >= kPageRows) refreshFooterView_->tovRefreshScrollViewDidScroll(scrollView);
}

void KTHomeViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool) {
  refreshHeaderView_->tovRefreshScrollViewDidEndDragging(scrollView);
}

// The offset is clamped: pulling past the top holds at -inset, and scrolling up stops at
// -kTabBarHeight so the tab bar stays below the navigation bar. The header fades out as h goes
// from -5 to -70, with alpha (h + 70) / 65; for example, h of -37.5 gives 0.5. Its buttons work
// only while it is fully shown.
void KTHomeViewController::changeHeaderView(double y) {
  const double inset = topInset();
  const double c = y <= -inset ? -inset : std::min(y, -kTabBarHeight);
  const double h = -c - (kHeaderBand + kTabBarHeight);
  homeHeaderVC_->setOffset(-h);
  if (h > -5) {
    homeHeaderVC_->setAlpha(1);
    homeHeaderVC_->setEnableButton(true);
  } else if (h < -70) {
    homeHeaderVC_->setAlpha(0);
    homeHeaderVC_->setEnableButton(false);
  } else {
    homeHeaderVC_->setAlpha(std::max(0.0, (h + 70) / 65));
    homeHeaderVC_->setEnableButton(false);
  }
  auto header = homeHeaderVC_->view()->frame();
  header.origin.y = h;
  homeHeaderVC_->view()->setFrame(header);
  auto tabs = tableHeaderVC_->view()->frame();
  tabs.origin.y = h + heightNavBar() + kHeaderBand;
  tableHeaderVC_->view()->setFrame(tabs);
}

// --- Refresh controls and retry -----------------------------------------------------------------------

bool KTHomeViewController::tovRefreshTableHeaderDataSourceIsLoading(TOVRefreshTableHeaderView&) {
  return isReloading_ || isLoadingNextPage_;
}

// Same rule as the pull control.
bool KTHomeViewController::tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) {
  return isReloading_ || isLoadingNextPage_;
}

// A pull starts the shown tab over from page 0.
void KTHomeViewController::tovRefreshTableHeaderDidTriggerRefresh(TOVRefreshTableHeaderView&) {
  isReloading_ = true;
  pageArray_[dataSourceIndex_] = 0;
  loadProductData();
  logEvent("h_pull_refresh");
}

// Load-more asks for the page that afterTabRowsStored last advanced to.
void KTHomeViewController::tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) {
  isLoadingNextPage_ = true;
  loadProductData();
}

// A retry asks again for the same page. isRetrying_ lets a successful answer rebuild the header.
void KTHomeViewController::didClickToResty(RetryView&) {
  setCoverState(CoverState::loading);
  isReloading_ = true;
  isRetrying_ = true;
  loadProductData();
}

// --- Header, login bar, notices, session ---------------------------------------------------------------

void KTHomeViewController::clickMyFinance() {
  logEvent("h_click_finance");
  // "我要赚钱" on it comes back here and shows the fund products.
  std::weak_ptr<KTHomeViewController> weak = self();
  // The screen is pushed only when openScreen gives one.
  auto screen = openScreen(screens::MyFinance{false, [weak] {
                                                if (auto home = weak.lock()) home->didClickToShowFinanceProducts();
                                              }});
  if (!screen) return entryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void KTHomeViewController::clickMyCrowdfunding() {
  logEvent("h_click_consumption");
  // "我要赚钱" on it comes back here, on the crowdfunding tab.
  std::weak_ptr<KTHomeViewController> weak = self();
  auto screen = openScreen(screens::MyCrowdFund{false, [weak] {
                                                  if (auto home = weak.lock()) home->showCrowdFundProductsAfterPop();
                                                }});
  if (!screen) return entryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// The outcome comes back through the login notification, handled in didLogin.
void KTHomeViewController::clickLoginButton() {
  AccountManager::currentAccountManager().loginAccount();
  logEvent("h_click_l_login");
}

// Without a network only the toast shows. Once the notice screen is pushed, the pending newest
// notice is saved and the dot goes; if no screen opens, the notice stays pending.
void KTHomeViewController::noticeAction() {
  if (!CheckNetwork::checkNetWorkIsOk()) {
    kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
    return;
  }
  auto notices = openScreen(screens::NoticeCenter{});
  if (!notices) return entryUnavailable();
  if (auto* nav = navigationController()) nav->pushViewController(notices, true);
  if (newestNotice_) {
    FinanceManager::sharedManager().saveNewestNotice(*newestNotice_);
    newestNotice_.reset();
    hideNoticeIndicator();
  }
  logEvent("h_click_dynamic");
}

// The callback holds only a weak pointer, so an answer arriving after home is gone is dropped.
void KTHomeViewController::getNewestNotice() {
  std::weak_ptr<KTHomeViewController> weak = self();
  FinanceManager::sharedManager().getNewestNoticeWithBlock(
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<NoticeItem> notice) {
        if (auto home = weak.lock()) home->handleNewestNotice(std::move(notice), error);
      });
}

void KTHomeViewController::handleNewestNotice(std::shared_ptr<NoticeItem> notice,
                                              const std::optional<kit::Error>& error) {
  // A failed or empty answer leaves the button as it is.
  if (error || !notice) return;
  // The notice is kept until noticeAction saves it.
  newestNotice_ = std::move(notice);
  showNoticeIndicator();
}

void KTHomeViewController::didCrowfundTransation() {
  // A finished crowdfunding order changes the projects' figures: the shown list starts over
  // quietly, without the overlay.
  if (dataSourceIndex_ != 1) return;
  pageArray_[1] = 0;
  loadProductData();
}

// The tab bar moves back directly under the header band. The footer goes because no login bar is
// shown any more. Calling scrollViewDidScroll after resetting the offset puts the header straight
// into its place for that offset.
void KTHomeViewController::didLogin() {
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  reloadHeaderView();
  auto tabs = tableHeaderVC_->view()->frame();
  tabs.origin.y = heightNavBar() + kHeaderBand;
  tableHeaderVC_->view()->setFrame(tabs);
  auto inset = productTabelView_->contentInset();
  inset.top = topInset();
  productTabelView_->setContentInset(inset);
  productTabelView_->setTableFooterView(nullptr);
  if (loginView_) loginView_->setHidden(true);
  refreshHeaderView_->setRecordInset(topInset());
  refreshFooterView_->setRecordInset(topInset());
  productTabelView_->setContentOffset({0, -topInset()});
  scrollViewDidScroll(*productTabelView_);
  placeRetryView();
}

// The pending purchase is dropped before anything else. The 50-high footer leaves room for the
// login bar, which initLoginView shows and stacks under any open detail.
void KTHomeViewController::didLogout() {
  dropPendingPurchase();
  isLogin_ = AccountManager::currentAccountManager().hasLogin();
  auto inset = productTabelView_->contentInset();
  inset.top = topInset();
  productTabelView_->setContentInset(inset);
  productTabelView_->setTableFooterView(
      std::make_shared<kit::View>(kit::Rect{0, 0, view()->frame().size.width, 50}));
  initLoginView();
  refreshHeaderView_->setRecordInset(topInset());
  refreshFooterView_->setRecordInset(topInset());
  productTabelView_->setContentOffset({0, -topInset()});
  scrollViewDidScroll(*productTabelView_);
  placeRetryView();
}

// Releasing the gate also drops any binding it had started, so successBindCard has nothing to
// resume.
void KTHomeViewController::dropPendingPurchase() {
  // A purchase waiting for a card or an account was the user's who left: the gate and the chosen
  // package go, so nothing bound or opened later leads to that user's order.
  buyPackage_.reset();
  accountCardManager_.reset();
}

// --- The detail screens' delegate ------------------------------------------------------------------------

void KTHomeViewController::backAction() {
  if (auto frame = frameController()) frame->setForbidenOpenMenu(false);
}

// Both detail kinds ask for the bar to hide while they are open.
void KTHomeViewController::hideHomeNavAction(bool hide) { setNavBarHidden(hide); }

void KTHomeViewController::sevenRateAction() { pushRateScreen(true); }

void KTHomeViewController::tenRateAction() { pushRateScreen(false); }

// Uses recordItem_, the last finance product opened; without one nothing is pushed.
void KTHomeViewController::pushRateScreen(bool sevenDay) {
  if (!recordItem_) return;
  auto screen = std::make_shared<KTProductRateViewController>();
  screen->setItemID(recordItem_->itemId);
  screen->setIsSevenDayRate(sevenDay);
  screen->setTitle(recordItem_->productName);
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// --- Purchase entries ------------------------------------------------------------------------------------

void KTHomeViewController::pushScreen(const std::shared_ptr<kit::ViewController>& screen) {
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

// The alert has no delegate and a single confirm button.
void KTHomeViewController::showAlert(const std::string& message) {
  // Only ever a question about the account (a refusal to buy, the account's refresh): it goes when
  // the session does, though home stays.
  auto alert = std::make_shared<KTAlertView>(kit::Asker::aboutAccount(*this), kit::localizedString("alert_title"), message,
                                             std::weak_ptr<kit::AlertViewDelegate>(),
                                             kit::localizedString("alert_confirm"));
  alert->show();
}

// With no user, settled runs, the login is asked for, and then is never called. With a user, the
// overlay shows until the account info answers; settled runs first on every answer. Errors hide
// the overlay: the two session codes stay silent, no network gives a toast, and anything else
// gives an alert with the error's domain. keepHud leaves the overlay up for a caller that
// continues with another request.
void KTHomeViewController::refreshAccountThen(
    std::function<void(KTHomeViewController&, std::shared_ptr<AccountInfoModel>)> then, bool keepHud,
    std::function<void(KTHomeViewController&)> settled) {
  auto& account = AccountManager::currentAccountManager();
  if (!account.hasLogin()) {
    if (settled) settled(*this);
    account.loginAccount();
    logEvent("a_click_login");
    return;
  }
  showHud();
  std::weak_ptr<KTHomeViewController> weak = self();
  account.updateAccountInfo([weak, then = std::move(then), keepHud, settled = std::move(settled)](
                                const std::optional<kit::Error>& error, std::shared_ptr<AccountInfoModel> info) {
    auto home = weak.lock();
    if (!home) return;
    if (settled) settled(*home);
    if (error || !info) {
      home->hideHud();
      const long code = error ? error->code : KTResultCodeBadResponse;
      // A session that ended is the account manager's to handle: it logs out and asks for a login.
      // An answer of a session that had already ended shows nothing.
      if (code == KTResultCodeSessionInvalid || code == KTResultCodeSessionEnded) return;
      if (code == KTResultCodeNoNetwork) {
        kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
      } else {
        home->showAlert(error ? error->domain : std::string());
      }
      return;
    }
    if (!keepHud) home->hideHud();
    then(*home, std::move(info));
  });
}

// A buy needs fresh account info, an open flag for the product, and a product from the open
// detail.
void KTHomeViewController::buyProductAction() {
  refreshAccountThen(
      [](KTHomeViewController& home, std::shared_ptr<AccountInfoModel> info) {
        if (!home.isOpenFlagValide(*info)) return;
        auto product = home.currentDetail_ ? home.currentDetail_->productItem() : nullptr;
        if (!product) return;
        auto buy = openScreen(screens::BuyFund{product->itemId, product->productName});
        if (!buy) return home.entryUnavailable();
        home.pushScreen(buy);
        home.logEvent("f_open_pay", product->itemId);
      },
      false);
}

// For example, with flags {A: 0, B: 1} and product A, some flag is open but A's is 0, so the alert
// with A's name shows. With no flags, or none equal to 1, the other alert shows.
bool KTHomeViewController::isOpenFlagValide(const AccountInfoModel& info) {
  const auto& flags = info.itemOpenFlagDic;
  const bool anyOpen = flags && std::any_of(flags->begin(), flags->end(), [](const auto& e) { return e.second == 1; });
  if (!anyOpen) {
    showAlert(kit::localizedString("tip_band_card_full"));
    return false;
  }
  auto product = currentDetail_ ? currentDetail_->productItem() : nullptr;
  const std::string itemId = product ? product->itemId : std::string();
  const auto found = flags->find(itemId);
  if (found == flags->end() || found->second == 0) {
    showAlert(kit::localizedString("tip_band_card_header") + (product ? product->productName : std::string()) +
              kit::localizedString("tip_band_card_footer"));
    return false;
  }
  return true;
}

// Any earlier gate is replaced. intoType is recorded so that successBindCard knows which purchase
// to resume after binding.
void KTHomeViewController::startGate(int intoType) {
  accountCardManager_ = AccountAndCardManager::create();
  if (auto frame = frameController()) {
    accountCardManager_->setRootViewController(std::static_pointer_cast<kit::ViewController>(frame));
  } else {
    accountCardManager_->setRootViewController(self());
  }
  accountCardManager_->setDelegate(std::static_pointer_cast<AccountAndCardManagerDelegate>(self()));
  accountCardManager_->setIntoType(intoType);
  accountCardManager_->bindCard();
}

// The overlay is kept so it stays up through the constraint check. A user without a card sees it
// hidden before the gate starts.
void KTHomeViewController::buyInsuranceAction() {
  refreshAccountThen(
      [](KTHomeViewController& home, std::shared_ptr<AccountInfoModel> info) {
        if (info->cardCustomNumber < 1) {
          home.hideHud();
          home.startGate(KTIntoTypeInsurance);
          return;
        }
        home.checkInsuranceConstraint();
      },
      true);
}

// itemId is copied before the request, so the log uses it even if the detail changes in the
// meantime. A successful model is logged as f_open_pay even when the age check refuses. The notes
// open in their own navigation controller, presented from the navigation controller when there is
// one.
void KTHomeViewController::checkInsuranceConstraint() {
  auto product = currentDetail_ ? currentDetail_->productItem() : nullptr;
  if (!product) return hideHud();
  std::weak_ptr<KTHomeViewController> weak = self();
  const std::string itemId = product->itemId;
  AccountManager::currentAccountManager().checkAccountConstraintsId(
      itemId, [weak, itemId](const std::optional<kit::Error>& error, std::shared_ptr<AccountConstraintModel> model) {
        auto home = weak.lock();
        if (!home) return;
        home->hideHud();
        if (error || !model) {
          if (error && error->code == KTResultCodeSessionEnded) return;  // asked for a user who has left
          if (error && error->code == KTResultCodeNoNetwork) {
            kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center);
          } else {
            home->showAlert(error ? error->domain : std::string());
          }
          return;
        }
        if (!model->vaildAge) {
          home->showAlert("您的年龄超出此产品的年龄要求，请尝试其他产品");
        } else if (auto shown = home->insuranceNotes()) {
          auto notes = std::make_shared<XJNavigationController>(shown);
          if (auto* nav = home->navigationController()) {
            nav->presentViewController(notes, true);
          } else {
            home->presentViewController(notes, true);
          }
        } else {
          home->entryUnavailable();
        }
        home->logEvent("f_open_pay", itemId);
      });
}

// Reached from the notes' confirm callback; the buy screen is built from the open detail's
// product.
void KTHomeViewController::productDescriptionControllerDidClickConfirm() {
  auto product = currentDetail_ ? currentDetail_->productItem() : nullptr;
  if (!product) return;
  auto buy = openScreen(screens::InsuranceBuy{product});
  if (!buy) return entryUnavailable();
  pushScreen(buy);
}

// settled reopens the guard once the account answers, or at once when there is no user. Without a
// card, the package is kept for successBindCard. The order needs recordCFItem_, the last project
// opened.
void KTHomeViewController::buyPackage(std::shared_ptr<CrowdFundPackage> package) {
  // One refresh for one tap: a second tap that beats the overlay over the detail finds the guard shut.
  if (!packageGuard_.enter()) return;
  refreshAccountThen(
      [package](KTHomeViewController& home, std::shared_ptr<AccountInfoModel> info) {
        // The detail the package was chosen on has closed meanwhile: the purchase goes with it.
        if (!home.crowfundDetailOpen()) return;
        if (info->cardCustomNumber < 1) {
          home.startGate(KTIntoTypeCrowdfund);
          home.buyPackage_ = package;
          return;
        }
        auto order = home.recordCFItem_ ? openScreen(screens::CrowdfundOrder{package, home.recordCFItem_->projectId,
                                                                              home.recordCFItem_->name})
                                        : nullptr;
        if (!order) return home.entryUnavailable();
        home.pushScreen(order);
      },
      false, [](KTHomeViewController& home) { home.packageGuard_.release(); });
}

// The page is pushed with its fixed title.
void KTHomeViewController::morePackage(const std::string& url) {
  auto page = openScreen(screens::WebPage{url, "制片人权益章"});
  if (!page) return entryUnavailable();
  pushScreen(page);
}

// The project's web page, with its fixed title.
void KTHomeViewController::detailProject(const std::string& url) {
  auto page = openScreen(screens::WebPage{url, "项目简介"});
  if (!page) return entryUnavailable();
  pushScreen(page);
}

// Same as the pages above, but with the title given by the caller.
void KTHomeViewController::insuranceIntroAction(const std::string& url, const std::string& title) {
  auto page = openScreen(screens::WebPage{url, title});
  if (!page) return entryUnavailable();
  pushScreen(page);
}

// Without a gate the kind is 0 and nothing happens. Crowdfunding pushes the order with the package
// kept by buyPackage. Insurance shows the overlay again, which checkInsuranceConstraint hides once
// it has an answer.
void KTHomeViewController::successBindCard() {
  const int kind = accountCardManager_ ? accountCardManager_->intoType() : 0;
  if (kind == KTIntoTypeCrowdfund) {
    auto order = recordCFItem_ ? openScreen(screens::CrowdfundOrder{buyPackage_, recordCFItem_->projectId,
                                                                     recordCFItem_->name})
                               : nullptr;
    if (!order) return entryUnavailable();
    pushScreen(order);
  } else if (kind == KTIntoTypeInsurance) {
    showHud();
    checkInsuranceConstraint();
  }
}

}  // namespace kestrova
