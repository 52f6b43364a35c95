/*
 * Drives a paged list. viewDidLoad builds the table, the empty text and the retry cover, then asks
 * for page 0. startLoading runs the subclass's loader on a worker and hands the page to storePage
 * on the main thread. storePage either appends the rows and advances the page or shows the
 * failure, and both paths end in settleFooter, which picks the footer state and clears the loading
 * flags. refreshList bumps generation_ so that answers to an earlier load are dropped.
 */
#include "trading/MyFinanceItemTransationOrIncomeVC.h"

#include <cmath>

#include "api/KestrovaRequest.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/ui/Window.h"
#include "trading/TradingSupport.h"

namespace kestrova {

using namespace trading;

void MyFinanceItemTransationOrIncomeVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initView();
  notFoundLabel_->setHidden(true);
  coverView_->setHidden(true);
  dataArray_.clear();
  currentPage_ = 0;
  startLoading();
  // The footer starts just below the last row, at the content height, and is kFooterHeight tall.
  refreshFooterView_ = std::make_shared<TOVRefreshTableFooterView>(
      kit::Rect{0, tableView_->contentSize().height, kit::mainScreenSize().width, kFooterHeight});
  refreshFooterView_->setDelegate(std::static_pointer_cast<TOVRefreshTableFooterDelegate>(self()));
  // The loading state stays shown while page 0 is on its way.
  refreshFooterView_->setState(kTOVRefreshLoading);
  // The footer is never tapped here: a drag that starts on it moves the list.
  refreshFooterView_->setUserInteractionEnabled(false);
  tableView_->addSubview(refreshFooterView_);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self()));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  tableView_->setTableFooterView(std::make_shared<kit::View>());
}

void MyFinanceItemTransationOrIncomeVC::initView() {
  setNavBarHidden(true);
  auto& root = *view();
  tableView_ = std::make_shared<kit::TableView>(
      kit::Rect{0, 0, root.frame().size.width, root.frame().size.height - heightNavBar()});
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setBackgroundColor(kit::Color::white());
  root.addSubview(tableView_);
  notFoundLabel_ = std::make_shared<kit::Label>();
  notFoundLabel_->setFont(kit::Font::system(17));
  notFoundLabel_->setTextColor(kit::Color::rgba(30 / 255.0, 30 / 255.0, 30 / 255.0));
  notFoundLabel_->setBackgroundColor(kit::Color::clear());
  notFoundLabel_->setNumberOfLines(0);
  notFoundLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  notFoundLabel_->setText(notFoundText);
  const kit::Rect table = tableView_->frame();
  // The text is sized to the table's width within a height of 100, then centred; for a 320x500
  // table and a 200x40 fit, its origin is (60, 230).
  const kit::Size size = notFoundLabel_->sizeThatFits({table.size.width, 100});
  notFoundLabel_->setFrame({(table.size.width - size.width) / 2, (table.size.height - size.height) / 2, size.width,
                            size.height});
  root.addSubview(notFoundLabel_);
  initCoverView();
}

void MyFinanceItemTransationOrIncomeVC::initCoverView() {
  coverView_ = std::make_shared<kit::View>(tableView_->frame());
  // The cover takes the table's frame and the root's colour, so when shown it hides the table
  // behind the retry view.
  coverView_->setBackgroundColor(view()->backgroundColor());
  coverView_->setHidden(true);
  view()->addSubview(coverView_);
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, coverView_->frame().size.width, 200});
  retryView_->setDelegate(std::static_pointer_cast<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);
}

ListPageLoader MyFinanceItemTransationOrIncomeVC::loadNextPageBuyDetail(const std::string&, int32_t) const {
  // The base loader always answers a failure; the real pages come from a subclass override.
  return [] { return ListPage{KTResultCodeBadResponse, 0, {}}; };
}

void MyFinanceItemTransationOrIncomeVC::configueCell(KTItemDetailCell&, kit::IndexPath) {}

// --- Loading -------------------------------------------------------------------------------------------

void MyFinanceItemTransationOrIncomeVC::startLoading() {
  // The page is captured now so the answer can be matched against currentPage_ when it returns.
  const int32_t page = currentPage_;
  ListPageLoader loader = loadNextPageBuyDetail(itemID, page);
  kit::postTaskAndReply(
      std::weak_ptr<MyFinanceItemTransationOrIncomeVC>(self()),
      [loader = std::move(loader)] { return loader ? loader() : ListPage{KTResultCodeBadResponse, 0, {}}; },
      [page, generation = generation_](MyFinanceItemTransationOrIncomeVC& list, ListPage result) {
        list.storePage(page, generation, std::move(result));
      });
}

void MyFinanceItemTransationOrIncomeVC::storePage(int32_t page, uint64_t generation, ListPage result) {
  kit::requireMainThread("the lists' pages are stored on the main thread");
  // Stale answers are dropped: either the list was started over, or this page was already stored.
  // For example, if page 2 is asked twice, the first answer moves currentPage_ to 3 and the second
  // is ignored.
  if (generation != generation_ || page != currentPage_) return;
  // A failure leaves currentPage_ unchanged, so a retry or a pull asks for the same page again.
  if (result.resultCode != KTResultCodeSuccess) {
    didFailLoadingNextPageBuyDetail();
    return;
  }
  // The latest page's total replaces the earlier one.
  totalCount_ = result.total;
  dataArray_.insert(dataArray_.end(), std::make_move_iterator(result.rows.begin()),
                    std::make_move_iterator(result.rows.end()));
  ++currentPage_;
  didFinishLoadingNextPageBuyDetail();
}

void MyFinanceItemTransationOrIncomeVC::settleFooter() {
  const int n = currentDataArrayCount();
  // No rows gives blank, fewer rows than the total gives normal (more to pull), and otherwise all
  // loaded; for example, 20 of 45 is normal and 45 of 45 is all loaded.
  const int state = n == 0 ? kTOVRefreshBlank : (n < totalCount_ ? kTOVRefreshNormal : kTOVRefreshAllLoaded);
  refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*tableView_, state);
  // Layout runs first so the content height counts the reloaded rows before the footer moves under
  // them.
  tableView_->layoutIfNeeded();
  refreshFooterView_->setFrame({0, tableView_->contentSize().height, kit::mainScreenSize().width, kFooterHeight});
  // The flags clear only after the footer has settled; until then the footer's loading query keeps
  // answering true.
  isLoadingNextPage_ = false;
  isReloading_ = false;
}

void MyFinanceItemTransationOrIncomeVC::didFinishLoadingNextPageBuyDetail() {
  // The empty text shows only after a successful load that left no rows.
  notFoundLabel_->setHidden(!dataArray_.empty());
  tableView_->reloadData();
  settleFooter();
}

void MyFinanceItemTransationOrIncomeVC::didFailLoadingNextPageBuyDetail() {
  // With rows already shown, a failure keeps them and shows a toast; with none, the retry cover
  // takes the screen.
  if (!dataArray_.empty()) {
    coverView_->setHidden(true);
    showRequestErrorToast();
  } else {
    coverView_->setHidden(false);
  }
  tableView_->reloadData();
  settleFooter();
}

void MyFinanceItemTransationOrIncomeVC::refreshList() {
  // Bumping the generation makes storePage drop any page still on its way.
  ++generation_;
  isReloading_ = true;
  isLoadingNextPage_ = false;
  dataArray_.clear();
  totalCount_ = 0;
  currentPage_ = 0;
  notFoundLabel_->setHidden(true);
  coverView_->setHidden(true);
  tableView_->reloadData();
  refreshFooterView_->setState(kTOVRefreshLoading);
  startLoading();
}

// --- Table, footer and retry ----------------------------------------------------------------------------

int MyFinanceItemTransationOrIncomeVC::numberOfRows(kit::TableView&, int) { return currentDataArrayCount(); }

std::shared_ptr<kit::TableViewCell> MyFinanceItemTransationOrIncomeVC::cellForRow(kit::TableView& tableView,
                                                                                 kit::IndexPath indexPath) {
  // A reused cell comes first, then one from cellClass, then a plain KTItemDetailCell.
  auto cell = std::dynamic_pointer_cast<KTItemDetailCell>(tableView.dequeueReusableCell(cellIndentifier()));
  if (!cell) cell = cellClass ? cellClass(cellIndentifier()) : std::make_shared<KTItemDetailCell>();
  // isLast marks the last loaded row, which need not be the last of the total.
  cell->isLast = indexPath.row == currentDataArrayCount() - 1;
  configueCell(*cell, indexPath);
  // These are set after configueCell, so they replace whatever the subclass set for line colour
  // and selection.
  cell->setLineColor(kit::Color::white(0.902));
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
  cell->setNeedsLayout();
  return cell;
}

void MyFinanceItemTransationOrIncomeVC::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  // Rows outside the loaded range are ignored before dataArray_ is read.
  if (indexPath.row < 0 || indexPath.row >= currentDataArrayCount()) return;
  // With no delegate left, a tap does nothing; the delegate gets the stored record as is.
  if (auto listener = delegate.lock()) {
    listener->selectMyItemTransationOrIncomeVC(*this, itemName, dataArray_[static_cast<size_t>(indexPath.row)]);
  }
}

void MyFinanceItemTransationOrIncomeVC::scrollViewDidScroll(kit::ScrollView& scrollView) {
  // Scrolling is forwarded so the footer can track a pull past the list's end.
  if (refreshFooterView_) refreshFooterView_->tovRefreshScrollViewDidScroll(scrollView);
}

bool MyFinanceItemTransationOrIncomeVC::tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) {
  // While either flag is set, the footer is told a load is running and does not trigger another.
  return isReloading_ || isLoadingNextPage_;
}

void MyFinanceItemTransationOrIncomeVC::tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) {
  // The next page is currentPage_, which storePage has already advanced.
  isLoadingNextPage_ = true;
  startLoading();
}

// The retry asks again for currentPage_, the page that failed.
void MyFinanceItemTransationOrIncomeVC::didClickToResty(RetryView&) {
  coverView_->setHidden(true);
  refreshFooterView_->setState(kTOVRefreshLoading);
  startLoading();
}

}  // namespace kestrova
