/*
 * Lists the user's held projects page by page, under a header with the total element count, with a
 * load-more footer, an empty state with a "我要赚钱" button, and a retry cover. A load from page 0
 * starts a new generation. Every reply and every data-source completion is checked against that
 * generation, so results of an earlier load, or of an account that has logged out, change nothing.
 * handlePage appends the holdings and works out the total count. It keeps only holdings with
 * elements or bonuses as cards and asks for the next page at once when a page yields no card. The
 * cards go to the data source, whose completion reloads the table, the footer and the header.
 * Logging in, a transaction notification and retry all reload from page 0; sessionDidEnd resets
 * every field.
 */
#include "crowdfund/mine/MyCrowdFundController.h"

#include <algorithm>
#include <utility>

#include "api/CheckNetwork.h"
#include "base/Navigator.h"
#include "base/XJNavigationBarView.h"
#include "crowdfund/mine/MyCrowFundDetailVC.h"
#include "crowdfund/mine/MyCrowdFundItemDetailController.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"
#include "products/CrowdFundManager.h"
#include "products/CrowdfundNotifications.h"
#include "products/CrowdfundUI.h"
#include "ui/FormCellSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

const kit::Color kBackground = rgb255(239, 239, 239);

}  // namespace


std::shared_ptr<MyCrowdFundController> MyCrowdFundController::self() {
  return std::dynamic_pointer_cast<MyCrowdFundController>(shared_from_this());
}

// The table is built before the cover, so the cover sits above it. When the screen starts offline,
// the cover is shown and the more button is removed, although the first load has already been
// started.
void MyCrowdFundController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的项目");
  view()->setBackgroundColor(kBackground);
  std::weak_ptr<MyCrowdFundController> weak = self();
  if (isInMenuFrame) {
    setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
      if (auto s = weak.lock()) s->menuAction();
    }));
  }
  installMoreButton();
  initTableView();
  loadNextData();
  initCoverView();
  if (!CheckNetwork::checkNetWorkIsOk()) {
    coverView_->setHidden(false);
    setRightBarButton(nullptr);
  }
  observeNotification(CrowdfundDidTransation_Notification, [weak](const kit::Notification&) {
    if (auto s = weak.lock()) s->didCrowfundTransation();
  });
  // Kept as the centre through a logout, the list shows the next user's holdings once they log in.
  observeNotification(UserDidLogin_Notification, [weak](const kit::Notification&) {
    auto s = weak.lock();
    // A login that arrives while a load is under way starts no second load.
    if (!s || s->busy_) return;
    s->page_ = 0;
    s->loadNextData();
  });
}

// The more button opens the all-holdings lists on transactions. Retry installs it again, because
// an offline start removes it.
void MyCrowdFundController::installMoreButton() {
  std::weak_ptr<MyCrowdFundController> weak = self();
  setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickMyTransation();
  }));
}

void MyCrowdFundController::initTableView() {
  const auto bounds = view()->bounds();
  const double W = bounds.size.width;
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, W, bounds.size.height - top));
  tableView_->setBackgroundColor(kBackground);
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  dataSource_ = std::make_shared<MyCrowfundDataSource>();
  dataSource_->cellDelegate = std::static_pointer_cast<CrowfundCellDelegate>(self());
  tableView_->setDataSource(dataSource_);
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  view()->addSubview(tableView_);

  // The footer is 650 tall so it can take the pull past the end of the content.
  refreshFooterView_ = std::make_shared<TOVRefreshTableFooterView>(
      kit::Rect(0, tableView_->contentSize().height, W, 650));
  refreshFooterView_->setDelegate(std::static_pointer_cast<TOVRefreshTableFooterDelegate>(self()));
  // Until the first page is in, the screen's overlay alone says it is loading.
  refreshFooterView_->setState(kTOVRefreshBlank);
  refreshFooterView_->setHidden(true);
  tableView_->addSubview(refreshFooterView_);

  header_ = std::make_shared<MyCrowdFundHeaderView>(kit::Rect(0, 0, W, 0));
  header_->delegate = std::static_pointer_cast<MyCrowdFundHeaderDelegate>(self());
  tableView_->setTableHeaderView(header_);
  auto footerFrame = refreshFooterView_->frame();
  // The footer starts below whichever is lower, the table content or the header.
  footerFrame.origin.y = std::max(tableView_->contentSize().height, header_->frame().maxY());
  refreshFooterView_->setFrame(footerFrame);
  bringNavigationBarToFront();
}

void MyCrowdFundController::initCoverView() {
  const auto bounds = view()->bounds();
  const double top = heightNavBar();
  coverView_ = std::make_shared<kit::View>(kit::Rect(0, top, bounds.size.width, bounds.size.height - top));
  coverView_->setBackgroundColor(tableView_->backgroundColor());
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect(0, 110, bounds.size.width, 200));
  retryView_->setDelegate(std::static_pointer_cast<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  bringNavigationBarToFront();
}

// --- Loading -------------------------------------------------------------------------------------------

void MyCrowdFundController::loadNextData() {
  kit::requireMainThread("the holdings list loads from the main thread");
  // Only a load from page 0 starts a generation. Later pages keep it, so their replies stay valid.
  if (page_ == 0) {
    ++generation_;
    generationHasRows_ = false;
  }
  busy_ = true;
  // One spinner at a time: a page the footer asked for shows in the footer.
  if (page_ == 0 || !isLoadingNextPage_) kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyCrowdFundController> weak = self();
  // The page and the generation are captured, so the reply can be matched to this request.
  const int page = page_;
  const uint64_t generation = generation_;
  CrowdFundManager::sharedManager().getAssetListWithPage(
      page, [weak, page, generation](const std::optional<kit::Error>& error,
                                     std::optional<CrowdFundManager::AssetList> list) {
        if (auto s = weak.lock()) s->handlePage(page, generation, error, std::move(list));
      });
}

void MyCrowdFundController::handlePage(int page, uint64_t generation, const std::optional<kit::Error>& error,
                                       std::optional<std::vector<std::shared_ptr<CrowdFundProjectAsset>>> list) {
  kit::requireMainThread("the holdings list changes on the main thread");
  // A page of an earlier load leaves the overlay of the load under way.
  if (generation != generation_) return;
  kit::ProgressOverlay::hideAllOn(*view(), true);
  // On failure both flags are cleared. The no-network toast appears only when the first page fails
  // while offline. An empty list falls back to the empty state; otherwise the footer returns to
  // normal so the page can be pulled again.
  if (error) {
    busy_ = false;
    isLoadingNextPage_ = false;
    if (page == 0 && !CheckNetwork::checkNetWorkIsOk()) crowdfundui::noNetworkToast();
    if (dataSource_->count() == 0) {
      addTableFooter();
    } else {
      // A later page failed: the footer offers it again.
      refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*tableView_, kTOVRefreshNormal);
    }
    return;
  }
  if (page == 0) {
    allDataArray_.clear();
    countElement_ = 0;
  }
  const auto holdings = list.value_or(std::vector<std::shared_ptr<CrowdFundProjectAsset>>{});
  allDataArray_.insert(allDataArray_.end(), holdings.begin(), holdings.end());
  // The service's count of all holdings decides whether there are pages after this one; a page
  // that brings nothing ends the list whatever the count says.
  totalCount_ = holdings.empty() ? static_cast<int>(allDataArray_.size())
                                 : std::max<int>(CrowdFundManager::sharedManager().assetTotalCount(),
                                                 static_cast<int>(allDataArray_.size()));
  page_ = page + 1;

  std::vector<std::shared_ptr<CrowdFundProjectAsset>> cards;
  for (const auto& holding : holdings) {
    // Null holdings, and holdings with neither elements nor bonuses, get no card. countElement_
    // adds up the elementCount of the cards only.
    if (!holding || (holding->elementCount == 0 && holding->bonusCount == 0)) continue;
    cards.push_back(holding);
    countElement_ += holding->elementCount;
  }
  const bool more = static_cast<int>(allDataArray_.size()) < totalCount_;
  if (cards.empty()) {
    // page_ was already advanced, so this asks for the following page. busy_ stays set throughout.
    if (more) return loadNextData();  // nothing to show on this page: the next one at once
    busy_ = false;
    isLoadingNextPage_ = false;
    if (dataSource_->count() == 0) {
      addTableFooter();
    } else {
      updateRefreshView();
    }
    return;
  }
  std::weak_ptr<MyCrowdFundController> weak = self();
  // The first cards of a load from the first page replace the rows shown before; later ones append.
  const int rowsPage = generationHasRows_ ? page : 0;
  generationHasRows_ = true;
  dataSource_->updateItems(std::move(cards), rowsPage, [weak, generation] {
    auto s = weak.lock();
    // A completion that arrives after a newer generation has begun is ignored.
    if (!s || generation != s->generation_) return;
    s->busy_ = false;
    // If the data source ends up empty, the empty state is shown instead.
    if (s->dataSource_->count() == 0) return s->addTableFooter();
    // Cards that come after the empty state (a retry, a payment) keep its "我要赚钱" button under them.
    s->tableView_->reloadData();
    s->updateRefreshView();
    s->header_->setCountElement(s->countElement_);
    s->header_->updateView();
  });
}

// Before the table is built there is no data source, and that counts as zero rows.
int MyCrowdFundController::currentDataArrayCount() const { return dataSource_ ? dataSource_->count() : 0; }

// The footer is blank with no rows, normal while fewer holdings are loaded than the total, and
// all-loaded otherwise. It is hidden only when there are rows and everything is loaded. Any
// footer-triggered load counts as finished once this runs.
void MyCrowdFundController::updateRefreshView() {
  const int rows = currentDataArrayCount();
  // Holdings without rights have no card, so the loaded holdings, not the cards, are compared with
  // the service's count.
  const int loaded = static_cast<int>(allDataArray_.size());
  int state = kTOVRefreshAllLoaded;
  if (rows == 0) {
    state = kTOVRefreshBlank;
  } else if (loaded < totalCount_) {
    state = kTOVRefreshNormal;
  }
  refreshFooterView_->setHidden(rows > 0 && loaded >= totalCount_);
  refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*tableView_, state);
  auto frame = refreshFooterView_->frame();
  frame.origin.y = tableView_->contentSize().height;
  refreshFooterView_->setFrame(frame);
  isLoadingNextPage_ = false;
}

void MyCrowdFundController::addTableFooter() {
  // The empty state is built only once. Later calls do nothing until sessionDidEnd drops it.
  if (emptyFooter_) return;
  const double width = view()->bounds().size.width;
  emptyFooter_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, 64));
  emptyFooter_->setBackgroundColor(kit::Color::clear());
  auto button = std::make_shared<kit::Button>(kit::Rect(10, 15, width - 20, 44));
  button->setTitle("我要赚钱");
  button->setTitleColor(kit::Color::white());
  if (auto normal = crowdfundui::stretchedFile("btn_default_red.png")) button->setBackgroundImage(normal);
  if (auto pressed = crowdfundui::stretchedFile("btn_focus_red.png")) button->setBackgroundImage(pressed, kit::controlstate::Highlighted);
  std::weak_ptr<MyCrowdFundController> weak = self();
  button->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto s = weak.lock()) s->clickShowCrowFundProducts();
  });
  emptyFooter_->addSubview(button);
  auto frame = emptyFooter_->frame();
  // The view is resized to the button's bottom (15 + 44 = 59) plus 10, which gives 69.
  frame.size.height = button->frame().maxY() + 10;
  emptyFooter_->setFrame(frame);
  tableView_->setTableFooterView(emptyFooter_);
  // The load-more footer has nothing to offer under the button.
  refreshFooterView_->setHidden(true);
  refreshFooterView_->setState(kTOVRefreshBlank);
}

void MyCrowdFundController::sessionDidEnd() {
  BaseViewController::sessionDidEnd();
  // Nothing is reset while the view is not loaded, since none of the views exist yet.
  if (!isViewLoaded()) return;
  // A new generation: a page or its rows still on the way are of the account that left.
  ++generation_;
  generationHasRows_ = false;
  page_ = 0;
  totalCount_ = 0;
  countElement_ = 0;
  busy_ = false;
  isLoadingNextPage_ = false;
  allDataArray_.clear();
  kit::ProgressOverlay::hideAllOn(*view(), false);
  coverView_->setHidden(true);
  // A fresh data source drops the previous account's rows without going through updateItems.
  dataSource_ = std::make_shared<MyCrowfundDataSource>();
  dataSource_->cellDelegate = std::static_pointer_cast<CrowfundCellDelegate>(self());
  tableView_->setDataSource(dataSource_);
  // The empty state's "我要赚钱" speaks to a logged-in user; nothing stands under the list now.
  tableView_->setTableFooterView(nullptr);
  emptyFooter_.reset();
  refreshFooterView_->setHidden(true);
  refreshFooterView_->setState(kTOVRefreshBlank);
  header_->clearCount();
  tableView_->reloadData();
}

// Unlike the login observer, this reloads from page 0 even while a load is running. The new
// generation then makes the earlier reply ignored.
void MyCrowdFundController::didCrowfundTransation() {
  page_ = 0;
  loadNextData();
}

void MyCrowdFundController::clickShowCrowFundProducts() {
  if (auto d = delegate.lock()) d->showCrowdFundProducts(*this);
}

// --- Table ---------------------------------------------------------------------------------------------

std::optional<double> MyCrowdFundController::heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  return dataSource_->heightForRow(tableView, indexPath);
}

std::optional<double> MyCrowdFundController::heightForHeader(kit::TableView&, int) {
  // The section header is 44 tall only while there are rows.
  return currentDataArrayCount() > 0 ? 44.0 : 0.0;
}

std::shared_ptr<kit::View> MyCrowdFundController::viewForHeader(kit::TableView&, int) {
  if (currentDataArrayCount() == 0) return nullptr;
  auto bar = std::make_shared<kit::View>(kit::Rect(0, 0, view()->bounds().size.width, 44));
  bar->setBackgroundColor(kit::Color::white(239 / 255.0, 0.9));
  auto label = std::make_shared<kit::Label>(kit::Rect(20, 15, 0, 0));
  label->setFont(kit::Font::system(16));
  label->setTextColor(rgb255(49, 49, 49));
  label->setBackgroundColor(kit::Color::clear());
  label->setText("已支持项目");
  label->sizeToFit();
  bar->addSubview(label);
  return bar;
}

void MyCrowdFundController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  const auto* holding = dataSource_->itemAt(indexPath.row);
  // A row without a holding or a project does nothing. Offline, a toast is shown instead of the
  // push.
  if (!holding || !*holding || !(*holding)->project) return;
  if (!CheckNetwork::checkNetWorkIsOk()) return crowdfundui::noNetworkToast();
  auto detail = std::make_shared<MyCrowFundDetailVC>();
  detail->setProject((*holding)->project);
  // The start frame has zero height at the top of the screen, the frame for a detail that is
  // pushed.
  detail->setStartFrame(kit::Rect(0, 0, kit::mainScreenSize().width, 0));
  push(detail);
}

void MyCrowdFundController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  // A full page makes the list pullable. Holdings without rights have no card, so a full first
  // page can show fewer than ten: the holdings loaded count, not only the cards.
  const int loaded = std::max(currentDataArrayCount(), static_cast<int>(allDataArray_.size()));
  // The footer only tracks scrolling once 10 or more holdings or cards are loaded.
  if (loaded > 9) refreshFooterView_->tovRefreshScrollViewDidScroll(scrollView);
}

bool MyCrowdFundController::tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) {
  return isLoadingNextPage_;
}

void MyCrowdFundController::tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) {
  // A second trigger while a page is loading is ignored.
  if (isLoadingNextPage_) return;
  isLoadingNextPage_ = true;
  loadNextData();
}

// --- Navigation ----------------------------------------------------------------------------------------

std::shared_ptr<CrowdFundProjectAsset> MyCrowdFundController::assetOf(MyCrowfundCell& cell) const {
  // A cell that is no longer in the table gives nullptr.
  auto path = tableView_->indexPathForCell(cell);
  if (!path) return nullptr;
  const auto* holding = dataSource_->itemAt(path->row);
  return holding ? *holding : nullptr;
}

void MyCrowdFundController::push(std::shared_ptr<kit::ViewController> screen) {
  if (!screen) return;
  // Without a navigation controller, nothing is pushed.
  if (auto* nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

void MyCrowdFundController::notOpenYet() {
  kit::Toast::show(kit::localizedString("crowdfund_list_unavailable"), 3.0, kit::ToastPosition::Center);
}

void MyCrowdFundController::clickBounsBy(MyCrowfundCell& cell) {
  auto holding = assetOf(cell);
  if (!holding || !holding->project) return;
  std::weak_ptr<MyCrowdFundController> weak = self();
  // openScreen gives null when the badge screen cannot be opened, which shows the unavailable
  // toast. A row chosen on that screen comes back through selectMyItemTransationOrIncome.
  auto badges = openScreen(screens::CrowdFundBadges{
      holding->project->projectId, holding->project->name,
      [weak](const std::string& itemName, std::shared_ptr<CrowdFundElement> right) {
        if (auto s = weak.lock()) s->selectMyItemTransationOrIncome(itemName, right);
      }});
  if (!badges) return notOpenYet();
  push(badges);
}

void MyCrowdFundController::clickElementBy(MyCrowfundCell& cell) {
  auto holding = assetOf(cell);
  if (!holding || !holding->project) return;
  auto rights = openScreen(screens::CrowdFundItemLists{holding->project->projectId, holding->project->name, 0, true});
  if (!rights) return notOpenYet();
  push(rights);
}

void MyCrowdFundController::clickMyElement() {
  // All loaded holdings are passed, including those without a card. With nothing loaded, the tap
  // does nothing.
  if (allDataArray_.empty()) return;
  auto lists = openScreen(screens::CrowdFundAllLists{allDataArray_, 0});
  if (!lists) return notOpenYet();
  push(lists);
}

void MyCrowdFundController::clickMyTransation() {
  if (allDataArray_.empty()) return;
  auto lists = openScreen(screens::CrowdFundAllLists{allDataArray_, 1});
  if (!lists) return notOpenYet();
  push(lists);
}

void MyCrowdFundController::selectMyItemTransationOrIncome(const std::string& itemName,
                                                           const std::shared_ptr<CrowdFundElement>& right) {
  // A badge opens the badge detail, any other right the right detail (goods with their link).
  if (right) push(crowdfundlists::rowScreen(std::any(right), itemName));
}

void MyCrowdFundController::didClickToResty(RetryView&) {
  // Offline, the cover stays up and only the toast shows. Otherwise the cover is hidden, the more
  // button comes back, and the list loads again from page 0.
  if (!CheckNetwork::checkNetWorkIsOk()) return crowdfundui::noNetworkToast();
  coverView_->setHidden(true);
  installMoreButton();
  page_ = 0;
  loadNextData();
}

}  // namespace kestrova
