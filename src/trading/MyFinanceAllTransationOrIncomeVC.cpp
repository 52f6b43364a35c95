/*
 * Runs a table of collapsible sections, one per holding, whose rows load page by page. All
 * per-section state lives in maps keyed by item id, and each query falls back to a default when
 * the section or key is missing. A load goes clickHeader, displayFirstSection or didSelectRow →
 * startLoading → a worker running the subclass's loader → storePage on the main thread →
 * settleFooter, which fixes the footer state and reloads. generation_ is captured when a load
 * starts and compared when its page arrives, so refreshList makes any page still in flight be
 * dropped.
 */
#include "trading/MyFinanceAllTransationOrIncomeVC.h"

#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Localized.h"
#include "trading/KTLoadMoreCell.h"
#include "trading/TradingSupport.h"
#include "ui/KTAlertView.h"

namespace kestrova {

using namespace trading;

void MyFinanceAllTransationOrIncomeVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initView();
  // Clears all state, then puts each holding in its starting state: closed, footer kMore, total 0,
  // page 0. Holdings that share an item id share one entry.
  resultDic_.clear();
  footerStateDic_.clear();
  displayStateDic_.clear();
  totalNumDic_.clear();
  pageNumDic_.clear();
  for (const auto& holding : itemArray) {
    footerStateDic_[holding.itemId] = kMore;
    displayStateDic_[holding.itemId] = false;
    totalNumDic_[holding.itemId] = 0;
    pageNumDic_[holding.itemId] = 0;
  }
  // self() uses shared_from_this, so this controller must be owned by a shared_ptr before its view
  // loads.
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self()));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  tableView_->reloadData();
  // A list with a single holding opens that holding and starts loading it at once.
  if (itemArray.size() == 1) displayFirstSection();
}

void MyFinanceAllTransationOrIncomeVC::initView() {
  setNavBarHidden(true);
  const auto& root = *view();
  tableView_ = std::make_shared<kit::TableView>(
      kit::Rect{0, 0, root.frame().size.width, root.frame().size.height - heightNavBar()});
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setBackgroundColor(kBackGrey);
  view()->addSubview(tableView_);
}

ListPageLoader MyFinanceAllTransationOrIncomeVC::loadNextPageIncomeDetail(const ListHolding&, int32_t) const {
  // The base loader always reports a bad response, so without a subclass override every load takes
  // the failure path.
  return [] { return ListPage{KTResultCodeBadResponse, 0, {}}; };
}

void MyFinanceAllTransationOrIncomeVC::configueHeaderView(MyFinanceItemHeaderView&, int) {}

void MyFinanceAllTransationOrIncomeVC::configueCell(KTItemDetailCell&, kit::IndexPath) {}

// --- Queries -------------------------------------------------------------------------------------------

std::string MyFinanceAllTransationOrIncomeVC::itemIdOf(int section) const {
  // Negative or too-large sections give an empty id, which the map lookups then miss.
  if (section < 0 || static_cast<size_t>(section) >= itemArray.size()) return std::string();
  return itemArray[static_cast<size_t>(section)].itemId;
}

namespace {
template <class Map, class Value>
Value valueIn(const Map& map, const std::string& key, Value fallback) {
  // Uses find rather than operator[], so a query never inserts a key into the map.
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}
}  // namespace

int32_t MyFinanceAllTransationOrIncomeVC::totalDataArrayCount(int section) const {
  if (itemArray.empty()) return 0;
  return valueIn(totalNumDic_, itemIdOf(section), int32_t{0});
}

int MyFinanceAllTransationOrIncomeVC::currentDataArrayCount(int section) const {
  auto it = resultDic_.find(itemIdOf(section));
  return it == resultDic_.end() ? 0 : static_cast<int>(it->second.size());
}

int32_t MyFinanceAllTransationOrIncomeVC::currentPageNum(int section) const {
  return valueIn(pageNumDic_, itemIdOf(section), int32_t{0});
}

bool MyFinanceAllTransationOrIncomeVC::currentDisplayState(int section) const {
  return valueIn(displayStateDic_, itemIdOf(section), false);
}

int MyFinanceAllTransationOrIncomeVC::currentFooterStateOnSection(int section) const {
  return valueIn(footerStateDic_, itemIdOf(section), static_cast<int>(kMore));
}

kit::ImagePtr MyFinanceAllTransationOrIncomeVC::currentHeaderImageOnSection(int section) const {
  return valueIn(headerImageDic, itemIdOf(section), kit::ImagePtr());
}

const ListHolding* MyFinanceAllTransationOrIncomeVC::currentAccountItemAssetOnSection(int section) const {
  if (section < 0 || static_cast<size_t>(section) >= itemArray.size()) return nullptr;
  return &itemArray[static_cast<size_t>(section)];
}

std::any MyFinanceAllTransationOrIncomeVC::recordAt(int section, int row) const {
  auto it = resultDic_.find(itemIdOf(section));
  // A negative row, a row past the loaded records, or a holding with no records gives an empty
  // std::any.
  if (it == resultDic_.end() || row < 0 || static_cast<size_t>(row) >= it->second.size()) return {};
  return it->second[static_cast<size_t>(row)];
}

// --- Loading -------------------------------------------------------------------------------------------

void MyFinanceAllTransationOrIncomeVC::startLoading(int section) {
  const ListHolding* holding = currentAccountItemAssetOnSection(section);
  if (!holding) return;
  // The page number is read now and captured, so the stored page is numbered by the request, not
  // by the state at reply time.
  const int32_t page = currentPageNum(section);
  ListPageLoader loader = loadNextPageIncomeDetail(*holding, page);
  // The task runs the loader off the main thread, and the reply carries only a weak pointer to the
  // list.
  kit::postTaskAndReply(
      std::weak_ptr<MyFinanceAllTransationOrIncomeVC>(self()),
      [loader = std::move(loader)] { return loader ? loader() : ListPage{KTResultCodeBadResponse, 0, {}}; },
      [itemId = holding->itemId, page, generation = generation_](MyFinanceAllTransationOrIncomeVC& list,
                                                                ListPage result) {
        list.storePage(itemId, page, generation, std::move(result));
      });
}

void MyFinanceAllTransationOrIncomeVC::storePage(const std::string& itemId, int32_t page, uint64_t generation,
                                                 ListPage result) {
  kit::requireMainThread("the lists' pages are stored on the main thread");
  // A page from a load begun before the last refreshList carries an older generation and is
  // ignored.
  if (generation != generation_) return;
  int section = -1;
  // Picks the first section with this item id. An id no longer in the list drops the page.
  for (size_t i = 0; i < itemArray.size(); ++i) {
    if (itemArray[i].itemId == itemId) {
      section = static_cast<int>(i);
      break;
    }
  }
  if (section < 0) return;
  // A failed page leaves the rows, total and page number as they were.
  if (result.resultCode != KTResultCodeSuccess) {
    didFailLoadingNextPageIncomeDetail(section);
    return;
  }
  totalNumDic_[itemId] = result.total;
  // After a successful page 0 the page number becomes 1, and the next request asks for page 1.
  pageNumDic_[itemId] = page + 1;
  auto& rows = resultDic_[itemId];
  // New rows are appended after those already loaded.
  rows.insert(rows.end(), std::make_move_iterator(result.rows.begin()), std::make_move_iterator(result.rows.end()));
  didFinishLoadingNextPageIncomeDetail(section);
}

void MyFinanceAllTransationOrIncomeVC::settleFooter(int section, bool alertWhenEmpty) {
  const std::string itemId = itemIdOf(section);
  const int n = currentDataArrayCount(section);
  if (n > 0) {
    // With 20 of 45 rows loaded the footer goes back to kMore; with 45 of 45, or with a total
    // smaller than the count, it becomes kAllLoaded.
    footerStateDic_[itemId] = n < totalDataArrayCount(section) ? kMore : kAllLoaded;
  } else {
    // A holding with no rows closes its section. The alert appears only after a successful load,
    // not after a failure.
    footerStateDic_[itemId] = kEmpty;
    displayStateDic_[itemId] = false;
    if (alertWhenEmpty) alertNullData();
  }
  // The first page of a section changes only that section; later pages, or a failed first page,
  // the whole list.
  if (currentPageNum(section) == 1) {
    reloadSection(section);
  } else {
    tableView_->reloadData();
  }
}

void MyFinanceAllTransationOrIncomeVC::didFinishLoadingNextPageIncomeDetail(int section) { settleFooter(section, true); }

void MyFinanceAllTransationOrIncomeVC::didFailLoadingNextPageIncomeDetail(int section) {
  // After a failure, a section that already has rows returns to kMore or kAllLoaded, and an empty
  // one closes without the alert.
  showRequestErrorToast();
  settleFooter(section, false);
}

void MyFinanceAllTransationOrIncomeVC::reloadSection(int section) {
  tableView_->reloadSections({section}, kit::TableViewRowAnimation::Fade);
}

void MyFinanceAllTransationOrIncomeVC::refreshList() {
  // Bumping the generation makes every page still on its way fail the check in storePage.
  ++generation_;
  for (const auto& holding : itemArray) {
    resultDic_.erase(holding.itemId);
    footerStateDic_[holding.itemId] = kMore;
    displayStateDic_[holding.itemId] = false;
    totalNumDic_[holding.itemId] = 0;
    pageNumDic_[holding.itemId] = 0;
  }
  tableView_->reloadData();
  if (itemArray.size() == 1) displayFirstSection();
}

// --- Actions -------------------------------------------------------------------------------------------

void MyFinanceAllTransationOrIncomeVC::clickHeader(kit::Control& header) {
  // With no network, only the toast is shown and no state changes.
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  // Headers are tagged 100 + section, so tag 102 means section 2.
  const int section = header.tag() - kHeaderTagBase;
  const std::string itemId = itemIdOf(section);
  // Returns only when the tag names no holding.
  if (itemId.empty() && !currentAccountItemAssetOnSection(section)) return;
  // Taps are ignored while the section is loading, so one section never has two loads running.
  if (currentFooterStateOnSection(section) == kLoading) return;
  const bool open = !currentDisplayState(section);
  displayStateDic_[itemId] = open;
  // Closing reloads the whole table. Opening with rows already loaded reloads only that section.
  // Opening with no rows first shows the loading row, then requests the current page.
  if (!open) {
    tableView_->reloadData();
  } else if (currentDataArrayCount(section) > 0) {
    reloadSection(section);
  } else {
    footerStateDic_[itemId] = kLoading;
    reloadSection(section);
    startLoading(section);
  }
}

void MyFinanceAllTransationOrIncomeVC::displayFirstSection() {
  if (itemArray.empty()) return;
  const std::string& itemId = itemArray.front().itemId;
  // Opens section 0 and marks it loading before the reload, so the spinner row is drawn before the
  // request starts.
  displayStateDic_[itemId] = true;
  footerStateDic_[itemId] = kLoading;
  reloadSection(0);
  startLoading(0);
}

void MyFinanceAllTransationOrIncomeVC::alertNullData() {
  // The empty-data alert is skipped while the view is hidden.
  if (view()->isHidden()) return;
  auto alert = std::make_shared<KTAlertView>(*this, kit::localizedString("alert_title"), nullAlertText,
                                             std::weak_ptr<kit::AlertViewDelegate>(),
                                             kit::localizedString("alert_confirm"));
  alert->show();
}

// --- Table ---------------------------------------------------------------------------------------------

int MyFinanceAllTransationOrIncomeVC::numberOfSections(kit::TableView&) { return static_cast<int>(itemArray.size()); }

int MyFinanceAllTransationOrIncomeVC::numberOfRows(kit::TableView&, int section) {
  // A closed section has no rows. An open one has its loaded records plus one footer row while
  // loading or while more can be loaded; for example, 20 records in kMore give 21 rows, and 20 in
  // kAllLoaded give 20.
  if (!currentDisplayState(section)) return 0;
  const int state = currentFooterStateOnSection(section);
  return currentDataArrayCount(section) + (state == kLoading || state == kMore ? 1 : 0);
}

std::shared_ptr<kit::TableViewCell> MyFinanceAllTransationOrIncomeVC::cellForRow(kit::TableView& tableView,
                                                                                kit::IndexPath indexPath) {
  const int loaded = currentDataArrayCount(indexPath.section);
  const int rows = numberOfRows(tableView, indexPath.section);
  const int state = currentFooterStateOnSection(indexPath.section);
  const kit::Color line = kit::Color::white(0.902);
  std::shared_ptr<KTItemDetailCell> cell;
  // Rows below the loaded count are records, and the remaining row is the load-more footer.
  if (indexPath.row < loaded) {
    cell = std::dynamic_pointer_cast<KTItemDetailCell>(tableView.dequeueReusableCell(cellIndentifier()));
    // A new cell comes from the subclass's cellClass factory when one is set, and otherwise is a
    // plain KTItemDetailCell.
    if (!cell) cell = cellClass ? cellClass(cellIndentifier()) : std::make_shared<KTItemDetailCell>();
    // A record cell is marked last only when no footer row follows it.
    cell->isLast = indexPath.row == rows - 1;
    configueCell(*cell, indexPath);
    cell->setLineColor(line);
  } else {
    auto more = std::dynamic_pointer_cast<KTLoadMoreCell>(tableView.dequeueReusableCell(KTLoadMoreCell::kReuseIdentifier));
    if (!more) more = std::make_shared<KTLoadMoreCell>();
    more->setLineColor(line);
    // While loading, the footer row shows the subclass's moreLoadText with its indicator on;
    // otherwise it shows the fixed tap-to-load text.
    if (state == kLoading) {
      more->setMoreLoadText(moreLoadText);
      more->setStartActivityIndicator(true);
    } else {
      more->setMoreLoadText("点击加载更多");
      more->setStartActivityIndicator(false);
    }
    more->isLast = true;
    cell = more;
  }
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
  cell->setNeedsLayout();
  return cell;
}

std::shared_ptr<kit::View> MyFinanceAllTransationOrIncomeVC::viewForHeader(kit::TableView& tableView, int section) {
  auto header = std::make_shared<MyFinanceItemHeaderView>(kit::Rect{0, 0, view()->frame().size.width, kHeaderHeight});
  header->setBackgroundColor(kit::Color::white());
  // The tag encodes the section for clickHeader, which subtracts kHeaderTagBase.
  header->setTag(section + kHeaderTagBase);
  // The header's action holds the list weakly, so the header does not keep the list alive.
  std::weak_ptr<MyFinanceAllTransationOrIncomeVC> weak = self();
  header->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control& control) {
    if (auto list = weak.lock()) list->clickHeader(control);
  });
  header->lineView()->setBackgroundColor(tableView.separatorColor());
  configueHeaderView(*header, section);
  return header;
}

std::shared_ptr<kit::View> MyFinanceAllTransationOrIncomeVC::viewForFooter(kit::TableView&, int) {
  // An empty footer view goes with the 0.01-point footer height.
  return std::make_shared<kit::View>();
}

void MyFinanceAllTransationOrIncomeVC::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (!CheckNetwork::checkNetWorkIsOk()) return showNoNetworkToast();
  const int state = currentFooterStateOnSection(indexPath.section);
  if (state == kLoading) return;
  // A tap on the last row of a kMore section is a tap on the footer row and requests the next
  // page.
  if (state == kMore && indexPath.row == numberOfRows(tableView, indexPath.section) - 1) {
    footerStateDic_[itemIdOf(indexPath.section)] = kLoading;
    tableView_->reloadData();
    startLoading(indexPath.section);
    return;
  }
  const ListHolding* holding = currentAccountItemAssetOnSection(indexPath.section);
  std::any record = recordAt(indexPath.section, indexPath.row);
  // Taps on rows with no record, or with no holding, do nothing.
  if (!holding || !record.has_value()) return;
  // The delegate is held weakly; once it is gone, selection does nothing.
  if (auto listener = delegate.lock()) listener->selectMyAllBuyDetailViewController(*this, holding->itemName, record);
}

}  // namespace kestrova
