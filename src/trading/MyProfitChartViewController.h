#pragma once
// The income card: "最近总收益（元）" (all holdings) or "最近收益（元）" (one product) over today's
// income in large figures, and a line of the last 7 days below. It loads its history once, when it
// is made; a host that wants fresh figures makes a new card.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/TradingRecords.h"
#include "kit/foundation/Error.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"
#include "ui/KLGSimpleLineGraphView.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {

class MyProfitChartViewController : public kit::ViewController, public KLGSimpleLineGraphDelegate {
 public:
  static constexpr int kDayCount = 7;
  static constexpr double kHeaderBand = 97;

  // type 0 is the daily income; an item id (even an empty one) asks for that product's history.
  // `halfRound`: the card's top half picture instead of a rounded border.
  static std::shared_ptr<MyProfitChartViewController> create(const kit::Rect& frame, uint32_t type,
                                                             std::optional<std::string> itemId,
                                                             bool halfRound = false);
  MyProfitChartViewController() = default;
  std::string className() const override { return "MyProfitChartViewController"; }

  void initHeaderView();
  void initChartView();
  void updateData();
  // Takes a series with the lead-in (an empty label, no value) in front.
  void initWithValueArray(const std::vector<double>& values, const std::vector<std::string>& dates);
  // Shows the chart in the card.
  void updateView();
  // What the query answered.
  void didLoadHistory(const std::optional<kit::Error>& error, const std::shared_ptr<HistoryIncome>& history);

  // --- The line's source: the lead-in and the 7 days.
  int numberOfPointsInGraph() override { return kDayCount + 1; }
  float valueForIndex(int index) override;
  int numberOfGapsBetweenLabels() override { return 0; }
  std::optional<std::string> labelOnXAxisForIndex(int index) override;
  std::optional<std::string> lineLabelStringWithValue(double value) override;

  uint32_t type() const { return type_; }
  const std::optional<std::string>& itemId() const { return itemId_; }
  bool halfRound() const { return halfRound_; }
  const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
  const std::shared_ptr<KLGSimpleLineGraphView>& chartView() const { return chartView_; }
  const std::shared_ptr<NumberJumpLabel>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::vector<std::string>& chartDateArray() const { return chartDateArray_; }
  // The values behind the points; none for the lead-in.
  const std::vector<std::optional<double>>& chartValueArray() const { return chartValueArray_; }
  bool chartShown() const { return chartView_ && chartView_->superview() != nullptr; }

 private:
  uint32_t type_ = 0;
  std::optional<std::string> itemId_;
  bool halfRound_ = false;
  std::shared_ptr<kit::View> contentView_;
  std::shared_ptr<KLGSimpleLineGraphView> chartView_;
  std::shared_ptr<NumberJumpLabel> valueLabel_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::vector<std::string> chartDateArray_;
  std::vector<std::optional<double>> chartValueArray_;
};

}  // namespace kestrova
