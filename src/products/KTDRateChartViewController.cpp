/*
 * Builds one yield card for the product detail screen and feeds its chart. create picks the rate
 * for the mode and registers for history updates. loadView lays out the white card and the header
 * from initHeader. For product type 1 that is not composite, it also builds the line chart (mode
 * 0) or the bar chart (mode 1). A history notification for this item rebuilds series_ from the
 * manager's stored rows, and updateView redraws; the chart then pulls values and labels back
 * through the data-source methods below.
 */
#include "products/KTDRateChartViewController.h"

#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/graphics/TextMetrics.h"
#include "products/FinanceManager.h"

namespace kestrova {

namespace {
const kit::Color kCaptionGrey = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const kit::Color kOrange = kit::Color::rgba(1.0, 114 / 255.0, 0);
const kit::Color kBorderGrey = kit::Color::white(225 / 255.0);
const kit::Color kSeparatorGrey = kit::Color::white(228 / 255.0);
}  // namespace

std::shared_ptr<KTDRateChartViewController> KTDRateChartViewController::create(const kit::Rect& frame,
                                                                              uint32_t type,
                                                                              const ProductItem& product) {
  auto panel = std::make_shared<KTDRateChartViewController>();
  panel->type_ = type;
  panel->itemId_ = product.itemId;
  panel->productType_ = product.productType;
  // Mode 0 shows the seven-day rate and any other mode the per-10,000 income; the title, format
  // and precision in initHeader key off the same test.
  panel->rate_ = type == 0 ? product.rateSevenProfit : product.rateTenProfit;
  panel->frame_ = frame;
  // The composite product gets a header-only card. Mode 0 is cut to 92 points, so the clipping
  // root hides the lower part of the 106-point header. Mode 1 collapses to zero height and moves
  // up 9 points.
  if (panel->isComposite()) {
    if (type == 0) {
      panel->frame_.size.height = 92;
    } else {
      panel->frame_.size.height = 0;
      panel->frame_.origin.y -= 9;
    }
  }
  // The observer holds only a weak pointer, so the notification centre does not keep the panel
  // alive; once the panel is gone, lock fails and the update is dropped.
  std::weak_ptr<KTDRateChartViewController> weak = panel;
  panel->historyToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      RateHistoryDidUpdate_Notification, [weak](const kit::Notification& n) {
        if (auto self = weak.lock()) self->updateData(n);
      });
  return panel;
}

void KTDRateChartViewController::loadView() {
  auto root = std::make_shared<kit::View>(frame_);
  root->setClipsToBounds(true);
  setView(root);
  // The card is inset 9 points on each side of the root, so a 320-wide frame gives a 302-wide
  // card; every later child is laid out against this width.
  contentView_ = std::make_shared<kit::View>(kit::Rect{9, 0, frame_.size.width - 18, frame_.size.height});
  contentView_->setBackgroundColor(kit::Color::white());
  contentView_->setCornerRadius(2);
  contentView_->setBorderWidth(0.5);
  contentView_->setBorderColor(kBorderGrey);
  contentView_->setClipsToBounds(true);
  root->addSubview(contentView_);
  initHeader();
  // Only product type 1 that is not the composite item gets a chart; every other card stays
  // header-only, and updateView then finds neither chart pointer set.
  if (productType_ == 1 && !isComposite()) {
    if (type_ == 0) {
      initLineChart();
    } else {
      initBarChart();
    }
  }
}

void KTDRateChartViewController::initHeader() {
  const double cardWidth = contentView_->frame().size.width;
  // The button spans the whole 106-point header and is added before the labels, which have
  // interaction disabled so taps fall through to it.
  headerButton_ = std::make_shared<kit::Button>(kit::Rect{0, 0, cardWidth, kHeaderHeight});
  headerButton_->addTarget(std::static_pointer_cast<KTDRateChartViewController>(shared_from_this()),
                           &KTDRateChartViewController::clickButton, kit::ControlEvent::TouchUpInside);
  contentView_->addSubview(headerButton_);

  std::string title = type_ == 0 ? (isComposite() ? "综合年化收益率（％）" : "7日年化收益率（％）") : "万份收益（元）";
  titleLabel_ = std::make_shared<kit::Label>();
  titleLabel_->setFont(kit::Font::system(14));
  titleLabel_->setTextColor(kCaptionGrey);
  titleLabel_->setBackgroundColor(kit::Color::white());
  titleLabel_->setText(title);
  titleLabel_->sizeToFit();
  titleLabel_->setFrame({15, 13, titleLabel_->frame().size.width, titleLabel_->frame().size.height});
  titleLabel_->setUserInteractionEnabled(false);
  contentView_->addSubview(titleLabel_);

  const auto valueFont = kit::Font::named("HelveticaNeue-Light", 50);
  // The value label is as tall as a sample measured in the 50-point light font, rounded up, so one
  // line of digits fits whatever the rate.
  const double valueHeight = std::ceil(kit::TextMetrics::measure("0.0", valueFont).height);
  valueLabel_ = std::make_shared<NumberJumpLabel>(
      kit::Rect{15, titleLabel_->frame().maxY() + 1, cardWidth - 30, valueHeight});
  valueLabel_->setFont(valueFont);
  valueLabel_->setTextColor(kOrange);
  valueLabel_->setBackgroundColor(kit::Color::clear());
  valueLabel_->setUserInteractionEnabled(false);
  contentView_->addSubview(valueLabel_);
  // A rate of zero or below shows "--". A positive rate is written at once in the mode's precision
  // (3 or 4 decimals) and then counted up from 0 by the jump label.
  if (rate_ > 0) {
    valueLabel_->setFormat(type_ == 0 ? NumberJumpLabel::kFormatThreeDecimals : NumberJumpLabel::kFormatFourDecimals);
    valueLabel_->setText(kit::stringWithFormat(type_ == 0 ? "%.3f" : "%.4f", rate_));
    valueLabel_->jumpNumberFrom(0, rate_);
  } else {
    valueLabel_->setText("--");
  }

  const double bottom = valueLabel_->frame().maxY();
  // The separator sits halfway between the value's bottom and the header's bottom, raised 5: with
  // the value ending at 80, y = 80 + (106 - 80) / 2 - 5 = 88.
  lineView_ = std::make_shared<kit::View>(kit::Rect{9, bottom + (kHeaderHeight - bottom) / 2 - 5, cardWidth - 18, 0.5});
  lineView_->setBackgroundColor(kSeparatorGrey);
  lineView_->setUserInteractionEnabled(false);
  contentView_->addSubview(lineView_);

  auto arrow = kit::imageNamed("more_right_image.png");
  // If the image is missing, an 8 by 13 box keeps the layout; centred in the header that gives y =
  // (106 - 13) / 2 = 46.5.
  const kit::Size size = arrow ? arrow->size() : kit::Size{8, 13};
  arrowView_ = std::make_shared<kit::ImageView>(
      kit::Rect{cardWidth - 14 - size.width, (kHeaderHeight - size.height) / 2, size.width, size.height});
  arrowView_->setImage(arrow);
  // The packaged chevron already points right, the way the panel leads on.
  arrowView_->setUserInteractionEnabled(false);
  contentView_->addSubview(arrowView_);
  // The composite card opens nothing (clickButton returns early), so the line and chevron that
  // hint at a tap are hidden.
  if (isComposite()) {
    lineView_->setHidden(true);
    arrowView_->setHidden(true);
  }
}

void KTDRateChartViewController::initLineChart() {
  // The chart spans y 116 to 280, the bottom of the 280-point panel the detail screen creates; it
  // is attached to the card in updateView, once history has arrived, not here.
  chartView_ = std::make_shared<KLGSimpleLineGraphView>(kit::Rect{0, 116, contentView_->frame().size.width, 164});
  chartView_->delegate = std::dynamic_pointer_cast<KLGSimpleLineGraphDelegate>(shared_from_this());
  chartView_->radioMinOffset = 0.4f;
  chartView_->standardSet();
  chartView_->colorBottomStart = kOrange.withAlpha(0.08);
  chartView_->colorBottomEnd = kOrange.withAlpha(0.08);
  chartView_->alphaBottom = 0.8f;
  chartView_->widthLine = 1;
  chartView_->widthPopView = 84;
}

void KTDRateChartViewController::initBarChart() {
  // Placed below the header, 106 + 174 = 280 reaches the panel bottom.
  barChartView_ = std::make_shared<KTBarChartView>(kit::Rect{0, kHeaderHeight, contentView_->frame().size.width, 174});
  barChartView_->delegate = std::dynamic_pointer_cast<KTBarChartViewDelegate>(shared_from_this());
  barChartView_->dataSource = std::dynamic_pointer_cast<KTBarChartViewDataSource>(shared_from_this());
  barChartView_->headerPadding = 15;
  barChartView_->headerHeight = 15;
  barChartView_->footerHeight = 32;
  barChartView_->setBackgroundColor(kit::Color::clear());
  // An empty series is built first, so the data-source calls made by the first reload have
  // something to read.
  initFakeData({});
  barChartView_->reloadDataHasData(false);
  contentView_->addSubview(barChartView_);
}

void KTDRateChartViewController::updateData(const kit::Notification& notification) {
  // any_cast to a pointer yields null when the object is not a std::string, so notifications
  // without an item id, or for another item, are ignored.
  const auto* id = std::any_cast<std::string>(&notification.object);
  if (!id || *id != itemId_) return;
  // The rows come from the manager's stored history, not from the notification itself.
  initFakeData(FinanceManager::sharedManager().historyRatesOf(itemId_));
  updateView();
}

void KTDRateChartViewController::initFakeData(const std::vector<std::shared_ptr<RateItem>>& rows) {
  series_ = buildRateSeries(rows, kSlots);
}

void KTDRateChartViewController::updateView() {
  // view() is called first so the card and charts created by loadView exist before they are
  // touched.
  view();
  if (barChartView_) {
    // The last bar, index 6, is selected before reloading so currentBarIndex reports it.
    selectedIndex_ = kSlots - 1;
    barChartView_->reloadDataHasData(true);
    barChartView_->setState(1, false);
    barChartView_->setState(0, true);
  } else if (chartView_) {
    // Detaching and re-adding attaches the line chart on the first update and puts it back on top
    // on later ones.
    chartView_->removeFromSuperview();
    contentView_->addSubview(chartView_);
  }
}

void KTDRateChartViewController::clickButton() {
  // Composite cards and a lost delegate ignore the tap; otherwise the mode chooses which yield
  // screen the delegate opens.
  if (isComposite()) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (type_ == 0) {
    delegate->clickRateSevenChart();
  } else {
    delegate->clickRateTenChart();
  }
}

float KTDRateChartViewController::valueForIndex(int index) {
  // The line has 8 points: point 0 is the series lead-in and points 1 to 7 read slots 1 to 7, the
  // same slots the bars show.
  if (index == 0) return static_cast<float>(series_.leadIn(sevenDayValue));
  return static_cast<float>(series_.valueAt(static_cast<size_t>(index), sevenDayValue));
}

std::optional<std::string> KTDRateChartViewController::labelOnXAxisForIndex(int index) {
  // Out-of-range indexes get an empty label rather than no label.
  if (index < 0 || static_cast<size_t>(index) >= series_.labels.size()) return std::string();
  return series_.labels[static_cast<size_t>(index)];
}

std::optional<std::string> KTDRateChartViewController::lineLabelStringWithValue(double value) {
  return kit::stringWithFormat("%.3f", value);
}

double KTDRateChartViewController::heightForBarViewAtAtIndex(KTBarChartView&, int index) {
  // Bar i reads slot i + 1, so the seven bars line up with line points 1 to 7 and skip the
  // lead-in.
  return series_.valueAt(static_cast<size_t>(index) + 1, tenThousandValue);
}

std::string KTDRateChartViewController::stringOnXAxisForIndex(int index) {
  // Labels shift by one like the heights, so index 6 reads labels[7]; any index past the end gets
  // an empty label.
  const auto at = static_cast<size_t>(index) + 1;
  return at < series_.labels.size() ? series_.labels[at] : std::string();
}

std::string KTDRateChartViewController::barLabelStringWithValue(double value) {
  return kit::stringWithFormat("%.4f", value);
}

// Stored so currentBarIndex reports the tapped bar until updateView resets it to the last.
void KTDRateChartViewController::didSelectBarAtIndex(KTBarChartView&, int index) { selectedIndex_ = index; }

}  // namespace kestrova
