/*
 * Builds the income card: a header with today's figure over a seven-day line chart. The history
 * query answers asynchronously and fills both. create sets the options, builds the header, then
 * the chart inside the header's content view, then starts the query. didLoadHistory stores the
 * series with a lead-in point in front. The chart then reads that series back through the graph
 * delegate methods below.
 */
#include "trading/MyProfitChartViewController.h"

#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/graphics/TextMetrics.h"
#include "trading/IncomeHistory.h"
#include "trading/TradingSupport.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

using namespace trading;

std::shared_ptr<MyProfitChartViewController> MyProfitChartViewController::create(const kit::Rect& frame,
                                                                                 uint32_t type,
                                                                                 std::optional<std::string> itemId,
                                                                                 bool halfRound) {
  // make_shared is required: updateData and updateView call shared_from_this.
  auto controller = std::make_shared<MyProfitChartViewController>();
  controller->view()->setFrame(frame);
  controller->type_ = type;
  controller->itemId_ = std::move(itemId);
  controller->halfRound_ = halfRound;
  // initHeaderView reads halfRound_ and itemId_ and creates contentView_, which initChartView
  // needs for its width, so this order must hold.
  controller->initHeaderView();
  controller->initChartView();
  controller->updateData();
  return controller;
}

void MyProfitChartViewController::initHeaderView() {
  const double width = view()->frame().size.width;
  contentView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, view()->frame().size.height});
  contentView_->setBackgroundColor(kit::Color::white());
  // The line enters from half a step left of the chart: the card keeps it inside its edges.
  contentView_->setClipsToBounds(true);
  view()->addSubview(contentView_);
  if (halfRound_) {
    if (auto picture = packageImage("img_default_card_top")) {
      auto background = std::make_shared<kit::ImageView>(contentView_->bounds());
      background->setImage(stretchableImageByCenter(*picture));
      contentView_->addSubview(background);
    } else {
      // Without the picture the card's top corners are rounded like the card it heads.
      contentView_->setCornerRadius(4);
    }
  } else {
    contentView_->setCornerRadius(2);
    contentView_->setBorderWidth(0.5);
    contentView_->setBorderColor(kBorderGrey);
  }

  titleLabel_ = std::make_shared<kit::Label>();
  titleLabel_->setFont(kit::Font::system(14));
  titleLabel_->setTextColor(kMidText);
  titleLabel_->setBackgroundColor(kit::Color::white());
  // An item id that is present but empty still gets the all-holdings title.
  titleLabel_->setText(itemId_ && !itemId_->empty() ? "最近收益（元）" : "最近总收益（元）");
  valueLabel_ = std::make_shared<NumberJumpLabel>();
  valueLabel_->setFont(kit::Font::named("HelveticaNeue-Light", 50));
  valueLabel_->setText("--");
  valueLabel_->setTextColor(kOrange);
  valueLabel_->setBackgroundColor(kit::Color::clear());
  valueLabel_->setFormat(NumberJumpLabel::kFormatTwoDecimals);
  const kit::Size titleSize = titleLabel_->sizeThatFits({width, kHeaderBand});
  const kit::Size valueSize = valueLabel_->sizeThatFits({width, kHeaderBand});
  // Centres title and value, with a 2-point gap, in the 97-point band, then moves them down 4. For
  // example, with a title 17 high and a value 60 high, ceil((97 − 79) / 2) + 4 = 13. The value
  // then sits at 13 + 17 + 4 = 34.
  const double titleY = std::ceil((kHeaderBand - (valueSize.height + titleSize.height + 2)) / 2) + 4;
  titleLabel_->setFrame({15, titleY, titleSize.width, titleSize.height});
  valueLabel_->setFrame({15, titleY + titleSize.height + 4, std::ceil(width - 30), valueSize.height});
  contentView_->addSubview(titleLabel_);
  contentView_->addSubview(valueLabel_);
  // The separator sits at y 96, inside the header band; the chart starts below it at 112.
  makeLine(*contentView_, {10, 96, width - 20, 0.5}, kit::Color::white(243 / 255.0));
}

void MyProfitChartViewController::initChartView() {
  // The chart is built here but only added to the card by updateView, after history arrives.
  chartView_ = std::make_shared<KLGSimpleLineGraphView>(kit::Rect{0, 112, contentView_->frame().size.width, 169});
  chartView_->radioMinOffset = 1.0f;
  chartView_->standardSet();
  chartView_->colorBottomStart = kOrange.withAlpha(0.08);
  chartView_->colorBottomEnd = kOrange.withAlpha(0.08);
  chartView_->alphaBottom = 0.8f;
  chartView_->widthLine = 1;
  chartView_->widthPopView = 84;
}

void MyProfitChartViewController::updateData() {
  // The callback holds only a weak pointer, so a card dropped before the answer is not kept alive
  // and the answer is ignored.
  std::weak_ptr<MyProfitChartViewController> weak =
      std::static_pointer_cast<MyProfitChartViewController>(shared_from_this());
  IncomeHistory::getFinanceEveryDayProfitWithItemId(
      itemId_, kDayCount,
      [weak](const std::optional<kit::Error>& error, std::shared_ptr<HistoryIncome> history) {
        if (auto self = weak.lock()) self->didLoadHistory(error, history);
      });
}

void MyProfitChartViewController::didLoadHistory(const std::optional<kit::Error>& error,
                                                 const std::shared_ptr<HistoryIncome>& history) {
  // On error or no history, nothing changes: no chart is added.
  if (error || !history) return;  // the figure stays "--" and no line is drawn
  // The last value is today's. An empty series shows 0.00.
  const double today = history->valuesArray.empty() ? 0 : history->valuesArray.back();
  valueLabel_->setText(kit::stringWithFormat("%.2f", today));
  valueLabel_->jumpNumberFrom(0, today);
  initWithValueArray(history->valuesArray, history->datesArray);
  updateView();
}

// Seven values [a … g] become [none, a … g], eight entries, matching numberOfPointsInGraph. The
// dates get an empty label in front the same way.
void MyProfitChartViewController::initWithValueArray(const std::vector<double>& values,
                                                     const std::vector<std::string>& dates) {
  chartValueArray_.assign(1, std::nullopt);
  chartValueArray_.insert(chartValueArray_.end(), values.begin(), values.end());
  chartDateArray_.assign(1, std::string());
  chartDateArray_.insert(chartDateArray_.end(), dates.begin(), dates.end());
}

void MyProfitChartViewController::updateView() {
  // The delegate is set only now, so the graph reads points only once the series exists.
  chartView_->delegate = std::static_pointer_cast<KLGSimpleLineGraphDelegate>(
      std::static_pointer_cast<MyProfitChartViewController>(shared_from_this()));
  // Adds the chart only once, so a later call just relayouts it.
  if (!chartView_->superview()) contentView_->addSubview(chartView_);
  chartView_->setNeedsLayout();
}

float MyProfitChartViewController::valueForIndex(int index) {
  auto at = [this](int i) -> std::optional<double> {
    if (i < 0 || static_cast<size_t>(i) >= chartValueArray_.size()) return std::nullopt;
    return chartValueArray_[static_cast<size_t>(i)];
  };
  // A day missing from a short history draws as 0.
  if (index >= 1) return static_cast<float>(at(index).value_or(0));
  // The lead-in continues the first two days to the left, so the line enters at the edge.
  const auto first = at(1);
  if (!first) return 0;
  const auto second = at(2);
  // Extends the first two days backwards: with 10 then 14 the lead-in is 10 − 4 = 6. With a single
  // day it repeats that day, and with none it is 0. Negative indexes take this path too.
  return static_cast<float>(second ? *first - (*second - *first) : *first);
}

std::optional<std::string> MyProfitChartViewController::labelOnXAxisForIndex(int index) {
  // Out-of-range indexes get an empty label rather than none.
  if (index < 0 || static_cast<size_t>(index) >= chartDateArray_.size()) return std::string();
  return chartDateArray_[static_cast<size_t>(index)];
}

std::optional<std::string> MyProfitChartViewController::lineLabelStringWithValue(double value) {
  // The pop-up shows two decimals: 3.456 gives "3.46".
  return kit::stringWithFormat("%.2f", value);
}

}  // namespace kestrova
