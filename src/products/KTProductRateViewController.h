#pragma once
// The yield history of one product in one measure (seven-day yield or income per 10,000). Chart
// mode: a week/month switch, the period's average and a chart of the last 7 days (bars) or 30
// days (line), loaded as one page of 30 rows. List mode, opened from the chart's more button: the
// rows one day a line, continuing where the chart stopped, 14 more per page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/foundation/Error.h"
#include "kit/ui/TableView.h"
#include "products/XHTableHeaderViewController.h"
#include "products/YieldSeries.h"
#include "ui/KLGSimpleLineGraphView.h"
#include "ui/KTBarChartView.h"
#include "ui/RetryView.h"
#include "ui/TOVRefreshTableFooterView.h"

namespace kestrova {

class KTProductRateViewController : public BaseViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate,
                                    public TOVRefreshTableFooterDelegate,
                                    public KTBarChartViewDataSource,
                                    public KTBarChartViewDelegate,
                                    public KLGSimpleLineGraphDelegate,
                                    public HomeTableHeaderDelegate,
                                    public RetryViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr int kChartPageRows = 30;
  static constexpr int kListPageRows = 14;
  static constexpr int kSlots = 30;
  // The first of the seven entries the week chart shows.
  static constexpr int kWeekStart = 24;

  using Rows = std::vector<std::shared_ptr<RateItem>>;

  std::string className() const override { return "KTProductRateViewController"; }

  // Set by the opener before the screen loads.
  void setItemID(std::string itemID) { itemID_ = std::move(itemID); }
  const std::string& itemID() const { return itemID_; }
  void setIsSevenDayRate(bool seven) { isSevenDayRate_ = seven; }
  bool isSevenDayRate() const { return isSevenDayRate_; }
  void setDisplayDetail(bool list) { displayDetail_ = list; }
  bool displayDetail() const { return displayDetail_; }
  void setCurrentPage(int32_t page) { currentPage_ = page; }
  int32_t currentPage() const { return currentPage_; }
  void setTotalCount(int32_t total) { totalCount_ = total; }
  int32_t totalCount() const { return totalCount_; }
  // The rows loaded so far; list mode may share the chart mode's list.
  void setDataArray(std::shared_ptr<Rows> rows) { dataArray_ = std::move(rows); }
  const std::shared_ptr<Rows>& dataArray() const { return dataArray_; }

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  void backAction() override;
  void clickDetailButton();
  void selectedIndex(int index) override;
  void loadNextPageRateHistory();
  void didFinishLoadingNextPageRateHistory();
  void didFailLoadingNextPageRateHistory(const kit::Error& error);
  void didClickToResty(RetryView& retryView) override;
  void initFakeData();
  void addBarChartView();
  void addLineChartView();

  // Table and footer.
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void tovRefreshTableFooterDidTriggerRefresh(TOVRefreshTableFooterView& footer) override;
  bool tovRefreshTableFooterDataSourceIsLoading(TOVRefreshTableFooterView&) override {
    return isLoadingNextPage_;
  }
  // Bar chart (the week).
  int numberOfBarsInBarChartView(KTBarChartView&) override { return 7; }
  double heightForBarViewAtAtIndex(KTBarChartView& chart, int index) override;
  std::string stringOnXAxisForIndex(int index) override;
  std::optional<int> barPaddingForBarChartView(KTBarChartView&) override { return 27; }
  std::string barLabelStringWithValue(double value) override;
  float fontSizeOfBar() override { return isSevenDayRate_ ? 12 : 10; }
  int currentBarIndex() override { return selectedIndex_; }
  void didSelectBarAtIndex(KTBarChartView& chart, int index) override;
  // Line chart (the month).
  int numberOfPointsInGraph() override { return kSlots + 1; }
  float valueForIndex(int index) override;
  int numberOfGapsBetweenLabels() override { return 4; }
  std::optional<std::string> labelOnXAxisForIndex(int index) override;
  std::optional<std::string> lineLabelStringWithValue(double value) override;

  // The value of a row in this screen's measure, and its text.
  double valueOf(const RateItem& row) const;
  std::string formatted(double value) const;

  double rateWeek() const { return rateWeek_; }
  double rateMonth() const { return rateMonth_; }
  const RateSeries& series() const { return series_; }
  bool isLoadingNextPage() const { return isLoadingNextPage_; }
  bool coverShown() const { return coverView_ && !coverView_->isHidden(); }
  const std::shared_ptr<kit::Label>& rateLabel() const { return rateLabel_; }
  const std::shared_ptr<KTBarChartView>& barChartView() const { return barChartView_; }
  const std::shared_ptr<KLGSimpleLineGraphView>& lineChartView() const { return lineChartView_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<TOVRefreshTableFooterView>& refreshFooterView() const { return refreshFooterView_; }
  const std::shared_ptr<RetryView>& retryView() const { return retryView_; }
  const std::shared_ptr<XHTableHeaderViewController>& segamentVC() const { return segamentVC_; }

 private:
  std::shared_ptr<KTProductRateViewController> self() {
    return std::static_pointer_cast<KTProductRateViewController>(shared_from_this());
  }
  void showRate(double value);

  std::string itemID_;
  bool isSevenDayRate_ = true;
  bool displayDetail_ = false;
  int32_t currentPage_ = 0;
  int32_t totalCount_ = 0;
  std::shared_ptr<Rows> dataArray_ = std::make_shared<Rows>();
  bool isLoadingNextPage_ = false;
  bool hasClickNav_ = false;
  double rateWeek_ = 0;
  double rateMonth_ = 0;
  RateSeries series_;
  int selectedIndex_ = 6;
  uint64_t loadGeneration_ = 0;
  std::shared_ptr<XHTableHeaderViewController> segamentVC_;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<kit::Label> rateLabel_;
  std::shared_ptr<kit::Label> detailLabel_;
  std::shared_ptr<KTBarChartView> barChartView_;
  std::shared_ptr<KLGSimpleLineGraphView> lineChartView_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<TOVRefreshTableFooterView> refreshFooterView_;
  std::shared_ptr<kit::View> coverView_;
  std::shared_ptr<RetryView> retryView_;
};

}  // namespace kestrova
