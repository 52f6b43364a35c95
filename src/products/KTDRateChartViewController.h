#pragma once
// One yield panel of the product detail screen: the current seven-day yield with a line chart of
// the last seven days (mode 0), or the current income per 10,000 with a bar chart (mode 1). It
// redraws from the catalogue manager's stored history whenever a page of its product is stored;
// a tap on its header asks the delegate to open the yield screen of that kind.
#include <cstdint>
#include <memory>
#include <string>

#include "api/ProductRecords.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"
#include "products/YieldSeries.h"
#include "ui/KLGSimpleLineGraphView.h"
#include "ui/KTBarChartView.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {

class KTRateChartDelegate {
 public:
  virtual ~KTRateChartDelegate() = default;
  virtual void clickRateSevenChart() = 0;
  virtual void clickRateTenChart() = 0;
};

class KTDRateChartViewController : public kit::ViewController,
                                   public KLGSimpleLineGraphDelegate,
                                   public KTBarChartViewDataSource,
                                   public KTBarChartViewDelegate {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr int kSlots = 7;
  static constexpr double kHeaderHeight = 106;
  // The product whose yield is a composite one: header only, no chart.
  static constexpr const char* kCompositeItemId = "3";

  static std::shared_ptr<KTDRateChartViewController> create(const kit::Rect& frame, uint32_t type,
                                                            const ProductItem& product);
  std::string className() const override { return "KTDRateChartViewController"; }
  void loadView() override;

  void updateData(const kit::Notification& notification);
  // Builds the seven-day series from `rows` (newest first).
  void initFakeData(const std::vector<std::shared_ptr<RateItem>>& rows);
  void updateView();
  void clickButton();

  // Line chart.
  int numberOfPointsInGraph() override { return kSlots + 1; }
  float valueForIndex(int index) override;
  int numberOfGapsBetweenLabels() override { return 0; }
  std::optional<std::string> labelOnXAxisForIndex(int index) override;
  std::optional<std::string> lineLabelStringWithValue(double value) override;
  // Bar chart.
  int numberOfBarsInBarChartView(KTBarChartView&) override { return kSlots; }
  double heightForBarViewAtAtIndex(KTBarChartView& chart, int index) override;
  std::string stringOnXAxisForIndex(int index) override;
  std::optional<int> barPaddingForBarChartView(KTBarChartView&) override { return 27; }
  std::string barLabelStringWithValue(double value) override;
  float fontSizeOfBar() override { return 10; }
  int currentBarIndex() override { return selectedIndex_; }
  void didSelectBarAtIndex(KTBarChartView& chart, int index) override;

  void setDelegate(std::weak_ptr<KTRateChartDelegate> delegate) { delegate_ = std::move(delegate); }
  uint32_t type() const { return type_; }
  double rate() const { return rate_; }
  const std::string& itemId() const { return itemId_; }
  int selectedIndex() const { return selectedIndex_; }
  const RateSeries& series() const { return series_; }
  const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
  const std::shared_ptr<KLGSimpleLineGraphView>& chartView() const { return chartView_; }
  const std::shared_ptr<KTBarChartView>& barChartView() const { return barChartView_; }
  const std::shared_ptr<NumberJumpLabel>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::ImageView>& arrowView() const { return arrowView_; }
  bool isComposite() const { return itemId_ == kCompositeItemId; }

 private:
  void initHeader();
  void initLineChart();
  void initBarChart();

  std::weak_ptr<KTRateChartDelegate> delegate_;
  kit::Rect frame_;
  double rate_ = 0;
  uint32_t type_ = 0;
  std::string itemId_;
  uint32_t productType_ = 0;
  int selectedIndex_ = 0;
  RateSeries series_;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<kit::Button> headerButton_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<NumberJumpLabel> valueLabel_;
  std::shared_ptr<kit::View> lineView_;
  std::shared_ptr<kit::ImageView> arrowView_;
  std::shared_ptr<KLGSimpleLineGraphView> chartView_;
  std::shared_ptr<KTBarChartView> barChartView_;
  kit::ObserverToken historyToken_;
};

}  // namespace kestrova
