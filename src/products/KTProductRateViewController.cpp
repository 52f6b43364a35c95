/*
 * Shows a fund product's rate history in one of two modes: a chart card (week bars, month line,
 * the average of the chosen span and a tip) or, when displayDetail_ is set, a plain date-and-value
 * list with a load-more footer. isSevenDayRate_ decides whether every value is the seven-day rate
 * or the per-ten-thousand income, through valueOf and formatted. Pages come from FinanceManager
 * and are appended to dataArray_. Each stored page runs didFinishLoadingNextPageRateHistory, which
 * refreshes the list and footer and, in chart mode, rebuilds the series and redraws the bars. The
 * chart screen's more button pushes a second instance in list mode, handed the rows, page and
 * total already loaded.
 */
#include "products/KTProductRateViewController.h"

#include <cmath>

#include "api/CheckNetwork.h"
#include "api/KestrovaRequest.h"
#include "base/XJNavigationBarView.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewCell.h"
#include "products/FinanceManager.h"

namespace kestrova {

namespace {
const kit::Color kBackGrey = kit::Color::white(239 / 255.0);
const kit::Color kCaptionGrey = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const kit::Color kOrange = kit::Color::rgba(1.0, 114 / 255.0, 0);
const kit::Color kBorderGrey = kit::Color::white(225 / 255.0);
const kit::Color kSeparatorGrey = kit::Color::white(243 / 255.0);
constexpr double kCardHeight = 282;
constexpr double kChartTop = 98;
}  // namespace

// Every chart bar, line point, list cell and average reads its number here, so one flag switches
// the whole screen between the two kinds of rate.
double KTProductRateViewController::valueOf(const RateItem& row) const {
  return isSevenDayRate_ ? row.itemRateSevenDays : row.itemRateTenThousands;
}

// Seven-day rates get three decimals and per-ten-thousand income gets four; for example, 2.5 shows
// as "2.500" in the first mode and "2.5000" in the second.
std::string KTProductRateViewController::formatted(double value) const {
  return kit::stringWithFormat(isSevenDayRate_ ? "%.3f" : "%.4f", value);
}

void KTProductRateViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& root = *view();
  root.setBackgroundColor(kBackGrey);
  // Every panel starts below the navigation bar height h. The list and the cover fill the rest of
  // the view, vh - h.
  const double h = heightNavBar();
  const double w = root.frame().size.width;
  const double vh = root.frame().size.height;

  // The week/month switch.
  segamentVC_ = XHTableHeaderViewController::create({0, h, w, 44}, {"近一周", "近一月"});
  // Taps on the switch come back as selectedIndex: index 0 shows the week bars and index 1 shows
  // the month line.
  segamentVC_->setDelegate(std::static_pointer_cast<HomeTableHeaderDelegate>(self()));
  root.addSubview(segamentVC_->view());

  // The card with the average and the charts.
  contentView_ = std::make_shared<kit::View>(kit::Rect{9, h + 44 + 9, w - 18, kCardHeight});
  // The card sits 9 points in from each side and 9 below the 44-point switch. Clipping keeps the
  // charts inside its rounded border.
  contentView_->setBackgroundColor(kit::Color::white());
  contentView_->setCornerRadius(2);
  contentView_->setBorderWidth(0.5);
  contentView_->setBorderColor(kBorderGrey);
  contentView_->setClipsToBounds(true);
  root.addSubview(contentView_);
  const double cardWidth = contentView_->frame().size.width;
  auto caption = std::make_shared<kit::Label>();
  caption->setFont(kit::Font::system(12));
  caption->setTextColor(kCaptionGrey);
  // The caption is chosen once at load from the mode and does not change with the week/month
  // switch.
  caption->setText(isSevenDayRate_ ? "平均收益率(%)" : "平均万份收益(元)");
  caption->sizeToFit();
  caption->setFrame({14, 14, caption->frame().size.width, caption->frame().size.height});
  contentView_->addSubview(caption);
  const auto rateFont = kit::Font::named("HelveticaNeue-Light", 50);
  // The label's height is the rounded-up height of one digit in the 50-point font, so the number
  // fits with no spare band. It starts 2 points below the caption.
  rateLabel_ = std::make_shared<kit::Label>(kit::Rect{14, caption->frame().maxY() + 2, cardWidth - 28,
                                                      std::ceil(kit::TextMetrics::measure("0", rateFont).height)});
  rateLabel_->setFont(rateFont);
  rateLabel_->setTextColor(kOrange);
  rateLabel_->setBackgroundColor(kit::Color::white());
  rateLabel_->setText("--");
  contentView_->addSubview(rateLabel_);
  const double bottom = rateLabel_->frame().maxY();
  // The separator is centred in the gap between the rate label's bottom and kChartTop, where the
  // bar chart begins. For example, a bottom of 80 places it at 89.
  auto separator = std::make_shared<kit::View>(kit::Rect{9, bottom + (kChartTop - bottom) / 2, cardWidth - 18, 0.5});
  separator->setBackgroundColor(kSeparatorGrey);
  contentView_->addSubview(separator);

  // The tip under the card.
  const double tipY = contentView_->frame().maxY() + 8;
  auto tipTitle = std::make_shared<kit::Label>(kit::Rect{20, tipY, w - 40, 15});
  tipTitle->setFont(kit::Font::system(14));
  tipTitle->setTextColor(kCaptionGrey);
  tipTitle->setText("理财小贴士：");
  root.addSubview(tipTitle);
  // Tall enough for the two lines of either explanation.
  detailLabel_ = std::make_shared<kit::Label>(kit::Rect{20, tipTitle->frame().maxY() + 5, w - 40, 30});
  detailLabel_->setFont(kit::Font::system(12));
  detailLabel_->setTextColor(kCaptionGrey);
  // Unlimited lines with character wrapping let the explanation break anywhere, which is needed
  // for text that has no spaces.
  detailLabel_->setNumberOfLines(0);
  detailLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  root.addSubview(detailLabel_);

  // The list (list mode) with its load-more footer.
  tableView_ = std::make_shared<kit::TableView>(kit::Rect{0, h, w, vh - h});
  tableView_->setBackgroundColor(kit::Color::white());
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self()));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self()));
  tableView_->setTableFooterView(std::make_shared<kit::View>());
  // In chart mode the list stays hidden. List mode shows it and brings it above the card and the
  // tip.
  tableView_->setHidden(true);
  root.addSubview(tableView_);
  // The footer is placed at the bottom of the content. It is moved again after every load, once
  // the new rows have changed the content height.
  refreshFooterView_ = std::make_shared<TOVRefreshTableFooterView>(kit::Rect{0, tableView_->contentSize().height, w, 650});
  refreshFooterView_->setDelegate(std::static_pointer_cast<TOVRefreshTableFooterDelegate>(self()));
  // The footer starts in its loading state because a page is requested right away or rows are
  // already in hand.
  refreshFooterView_->setState(kTOVRefreshLoading);
  tableView_->addSubview(refreshFooterView_);

  // The no-network cover.
  coverView_ = std::make_shared<kit::View>(kit::Rect{0, h, w, vh - h});
  coverView_->setBackgroundColor(kBackGrey);
  // The cover is shown only by a more tap without network or by a failed load whose code is
  // KTResultCodeNoNetwork. A successful load hides it again.
  coverView_->setHidden(true);
  root.addSubview(coverView_);
  retryView_ = std::make_shared<RetryView>(kit::Rect{0, 110, w, 200});
  retryView_->setDelegate(std::static_pointer_cast<RetryViewDelegate>(self()));
  coverView_->addSubview(retryView_);

  if (isSevenDayRate_) {
    setTitle("7日年化收益率");
    detailLabel_->setText("所谓7日年化收益率，是货币基金最近7日的平均收益水平，进行年化后得出的数据。");
  } else {
    setTitle("万份收益");
    detailLabel_->setText("所谓万份收益，通俗地说就是投资1万元当日获利的金额");
  }

  // The closures hold a weak pointer so that the bar buttons do not keep a popped screen alive.
  std::weak_ptr<KTProductRateViewController> weak = self();
  setLeftBarButton(XJNavigationBarView::backButtonWithTarget([weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->backAction();
  }));
  // In chart mode loading starts from page 0 with a new array. initFakeData and addBarChartView
  // then run on the still-empty rows, and the bars are drawn without data; the first answer
  // rebuilds the series and reloads the bars.
  if (!displayDetail_) {
    setRightBarButton(XJNavigationBarView::moreButtonWithTarget([weak](kit::Control&) {
      if (auto screen = weak.lock()) screen->clickDetailButton();
    }));
    dataArray_ = std::make_shared<Rows>();
    currentPage_ = 0;
    loadNextPageRateHistory();
    initFakeData();
    addBarChartView();
  } else {
    // List mode was handed its rows, so it reuses the finish path to fill the list and set the
    // footer state without making a request. That path stops before the chart code because
    // displayDetail_ is set.
    didFinishLoadingNextPageRateHistory();
    tableView_->setHidden(false);
    root.bringSubviewToFront(tableView_.get());
  }
  // The navigation bar is brought forward so the list and cover added above do not hide it.
  bringNavigationBarToFront();
}

void KTProductRateViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // Clears the navigation guard so that back and more work again when this screen reappears, for
  // example after the pushed list is popped.
  hasClickNav_ = false;
}

void KTProductRateViewController::backAction() {
  // Only one pop per appearance: later taps are ignored until viewDidDisappear clears the flag.
  if (hasClickNav_) return;
  hasClickNav_ = true;
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void KTProductRateViewController::clickDetailButton() {
  if (hasClickNav_) return;
  // Without network the cover is shown and the guard stays unset, so a later tap can try again.
  if (!CheckNetwork::checkNetWorkIsOk()) {
    coverView_->setHidden(false);
    return;
  }
  hasClickNav_ = true;
  auto list = std::make_shared<KTProductRateViewController>();
  list->setItemID(itemID_);
  list->setTitle(title());
  // The page number and the total are copied so that the list's footer can decide whether more
  // rows remain.
  list->setCurrentPage(currentPage_);
  list->setTotalCount(totalCount_);
  list->setIsSevenDayRate(isSevenDayRate_);
  list->setDisplayDetail(true);
  // A short list is shared; otherwise the list starts with the first two weeks.
  if (dataArray_->size() < 15) {
    // The array is shared, so pages that the list loads are appended to this screen's rows too.
    list->setDataArray(dataArray_);
  } else {
    list->setDataArray(std::make_shared<Rows>(dataArray_->begin(), dataArray_->begin() + kListPageRows));
  }
  if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void KTProductRateViewController::selectedIndex(int index) {
  // The month line is built on the first month tap. After that both charts are only hidden and
  // shown.
  if (index == 0) {
    if (barChartView_) barChartView_->setHidden(false);
    if (lineChartView_) lineChartView_->setHidden(true);
    showRate(rateWeek_);
  } else {
    if (!lineChartView_) addLineChartView();
    lineChartView_->setHidden(false);
    if (barChartView_) barChartView_->setHidden(true);
    showRate(rateMonth_);
  }
}

void KTProductRateViewController::showRate(double value) {
  // Shows "--" when there are no rows or the value is not positive, such as an average of 0.
  rateLabel_->setText(!dataArray_->empty() && value > 0 ? formatted(value) : "--");
}

// --- Paging ------------------------------------------------------------------------------------------

void KTProductRateViewController::loadNextPageRateHistory() {
  // The manager does the exchange off the main thread and answers on it, where this screen's state
  // is written; an answer for a list that was started over is dropped.
  const uint64_t generation = loadGeneration_;
  std::weak_ptr<KTProductRateViewController> weak = self();
  FinanceManager::sharedManager().getHistoryRateArrayWithItemId(
      itemID_, displayDetail_ ? kListPageRows : kChartPageRows, currentPage_,
      [weak, generation](const std::optional<kit::Error>& error, std::optional<RateList> rows) {
        auto screen = weak.lock();
        // The answer is dropped if the screen is gone or if didClickToResty has raised the
        // generation since the request. Without this, an old page could land in the new array.
        if (!screen || screen->loadGeneration_ != generation) return;
        // On success the rows are appended, the total is read from the manager's record for this
        // item, and the page number advances. On failure neither changes, so the next trigger asks
        // for the same page. An answer with neither rows nor an error changes nothing.
        if (rows) {
          screen->totalCount_ = FinanceManager::sharedManager().historyTotalOf(screen->itemID_);
          screen->dataArray_->insert(screen->dataArray_->end(), rows->begin(), rows->end());
          ++screen->currentPage_;
          screen->didFinishLoadingNextPageRateHistory();
        } else if (error) {
          screen->didFailLoadingNextPageRateHistory(*error);
        }
      });
}

void KTProductRateViewController::didFinishLoadingNextPageRateHistory() {
  tableView_->reloadData();
  coverView_->setHidden(true);
  const auto n = dataArray_->size();
  // The footer becomes blank with no rows, normal while fewer than the total are held, and
  // all-loaded once the total is reached. For example, 20 of 45 rows is normal and 45 of 45 is
  // all-loaded. The cast compares the unsigned size with the signed total.
  const int state = n == 0 ? kTOVRefreshBlank
                           : (static_cast<int64_t>(n) < totalCount_ ? kTOVRefreshNormal : kTOVRefreshAllLoaded);
  refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*tableView_, state);
  // Layout runs first so that contentSize includes the reloaded rows before the footer is moved to
  // its bottom.
  tableView_->layoutIfNeeded();
  refreshFooterView_->setFrame({0, tableView_->contentSize().height, view()->frame().size.width, 650});
  // Cleared here, and also on failure, so that the footer can trigger the next page.
  isLoadingNextPage_ = false;
  // Chart mode then recomputes the averages and the series from all rows held and reloads the bars
  // with data.
  if (displayDetail_) return;
  initFakeData();
  if (barChartView_) {
    barChartView_->reloadDataHasData(true);
    barChartView_->setState(1, false);
    barChartView_->setState(0, true);
  }
}

void KTProductRateViewController::didFailLoadingNextPageRateHistory(const kit::Error& error) {
  // Only a no-network error shows the cover. Any failure still sets the footer state from the rows
  // held.
  if (error.code == KTResultCodeNoNetwork) coverView_->setHidden(false);
  const auto n = dataArray_->size();
  const int state = n == 0 ? kTOVRefreshBlank
                           : (static_cast<int64_t>(n) < totalCount_ ? kTOVRefreshNormal : kTOVRefreshAllLoaded);
  refreshFooterView_->tovRefreshScrollViewDataSourceDidFinishedLoading(*tableView_, state);
  tableView_->layoutIfNeeded();
  refreshFooterView_->setFrame({0, tableView_->contentSize().height, view()->frame().size.width, 650});
  isLoadingNextPage_ = false;
}

void KTProductRateViewController::didClickToResty(RetryView&) {
  // Retry starts the chart mode over: both charts are dropped, pending answers are invalidated,
  // and loading runs from page 0 with an empty array, following the same path as the first load.
  if (barChartView_) barChartView_->removeFromSuperview();
  if (lineChartView_) lineChartView_->removeFromSuperview();
  barChartView_.reset();
  lineChartView_.reset();
  ++loadGeneration_;
  dataArray_ = std::make_shared<Rows>();
  currentPage_ = 0;
  loadNextPageRateHistory();
  initFakeData();
  addBarChartView();
}

void KTProductRateViewController::tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView&) {
  // Set before the request; both the finish and the fail paths clear it.
  isLoadingNextPage_ = true;
  loadNextPageRateHistory();
}

// --- Series and charts ----------------------------------------------------------------------------------

void KTProductRateViewController::initFakeData() {
  auto value = [this](const RateItem& row) { return valueOf(row); };
  // When rateAverages gives no result, rateWeek_, rateMonth_ and the shown rate keep their earlier
  // values.
  if (auto averages = rateAverages(*dataArray_, value)) {
    rateMonth_ = averages->month;
    rateWeek_ = averages->week;
    showRate(rateWeek_);
  }
  series_ = buildRateSeries(*dataArray_, kSlots);
  selectedIndex_ = 6;
}

void KTProductRateViewController::addBarChartView() {
  // The bar chart fills the card from kChartTop down to its bottom. It is first drawn without
  // data.
  barChartView_ = std::make_shared<KTBarChartView>(
      kit::Rect{0, kChartTop, contentView_->frame().size.width, kCardHeight - kChartTop});
  barChartView_->delegate = std::static_pointer_cast<KTBarChartViewDelegate>(self());
  barChartView_->dataSource = std::static_pointer_cast<KTBarChartViewDataSource>(self());
  barChartView_->headerPadding = 15;
  barChartView_->headerHeight = 15;
  barChartView_->footerHeight = 32;
  barChartView_->setBackgroundColor(kit::Color::white());
  barChartView_->reloadDataHasData(false);
  contentView_->addSubview(barChartView_);
}

void KTProductRateViewController::addLineChartView() {
  lineChartView_ = std::make_shared<KLGSimpleLineGraphView>(kit::Rect{0, 113, contentView_->frame().size.width, 174});
  lineChartView_->delegate = std::static_pointer_cast<KLGSimpleLineGraphDelegate>(self());
  lineChartView_->radioMinOffset = 0.4f;
  lineChartView_->standardSet();
  lineChartView_->colorBottomStart = kOrange.withAlpha(0.08);
  lineChartView_->colorBottomEnd = kOrange.withAlpha(0.08);
  lineChartView_->alphaBottom = 0.8f;
  lineChartView_->widthLine = 1;
  lineChartView_->widthPopView = 90;
  contentView_->addSubview(lineChartView_);
  // Sent to the back so that the caption, rate and separator stay drawn above the line.
  contentView_->sendSubviewToBack(lineChartView_.get());
}

double KTProductRateViewController::heightForBarViewAtAtIndex(KTBarChartView&, int index) {
  // Bars read the series shifted by kWeekStart, so bar 0 is series slot kWeekStart.
  return series_.valueAt(static_cast<size_t>(index + kWeekStart), [this](const RateItem& r) { return valueOf(r); });
}

std::string KTProductRateViewController::stringOnXAxisForIndex(int index) {
  const auto at = static_cast<size_t>(index + kWeekStart);
  // An index past the labels gives an empty label instead of reading out of range.
  return at < series_.labels.size() ? series_.labels[at] : std::string();
}

std::string KTProductRateViewController::barLabelStringWithValue(double value) { return formatted(value); }

void KTProductRateViewController::didSelectBarAtIndex(KTBarChartView&, int index) { selectedIndex_ = index; }

float KTProductRateViewController::valueForIndex(int index) {
  auto value = [this](const RateItem& r) { return valueOf(r); };
  // Point 0 of the line takes the series' lead-in value. Every other point reads its slot
  // directly, without the bars' kWeekStart shift.
  if (index == 0) return static_cast<float>(series_.leadIn(value));
  return static_cast<float>(series_.valueAt(static_cast<size_t>(index), value));
}

std::optional<std::string> KTProductRateViewController::labelOnXAxisForIndex(int index) {
  // An index out of range gives an empty string, not an empty optional.
  if (index < 0 || static_cast<size_t>(index) >= series_.labels.size()) return std::string();
  return series_.labels[static_cast<size_t>(index)];
}

std::optional<std::string> KTProductRateViewController::lineLabelStringWithValue(double value) {
  return formatted(value);
}

// --- The list ------------------------------------------------------------------------------------------

int KTProductRateViewController::numberOfRows(kit::TableView&, int) { return static_cast<int>(dataArray_->size()); }

std::shared_ptr<kit::TableViewCell> KTProductRateViewController::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath indexPath) {
  // Fonts, colours and the selection style are set only on new cells. Reused cells keep them.
  auto cell = tableView.dequeueReusableCell("UItableViewCell");
  if (!cell) {
    cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Value1, "UItableViewCell");
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
    cell->textLabel()->setFont(kit::Font::system(14));
    cell->textLabel()->setTextColor(kCaptionGrey);
    cell->detailTextLabel()->setFont(kit::Font::system(14));
    cell->detailTextLabel()->setTextColor(kOrange);
  }
  const auto& row = (*dataArray_)[static_cast<size_t>(indexPath.row)];
  // A null row shows an empty date and "--".
  cell->textLabel()->setText(row ? row->itemDate : std::string());
  const double v = row ? valueOf(*row) : 0;
  std::string detail = "--";
  // Values that are not positive stay "--". A seven-day rate of 2.345 shows as "2.345 %". Income
  // gets four decimals followed by the localized "unit_money" unit.
  if (v > 0) {
    detail = isSevenDayRate_ ? kit::stringWithFormat("%.3f %%", v)
                             : kit::stringWithFormat("%.4f ", v) + kit::localizedString("unit_money");
  }
  cell->detailTextLabel()->setText(detail);
  return cell;
}

void KTProductRateViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  // Rows only flash their selection; a tap opens nothing.
  tableView.deselectRow(indexPath, true);
}

void KTProductRateViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  // The footer follows the scrolling so that a pull past the end can trigger the next page.
  refreshFooterView_->tovRefreshScrollViewDidScroll(scrollView);
}

}  // namespace kestrova
