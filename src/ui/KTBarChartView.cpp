/*
 * Draws a bar chart with one selectable bar. reloadDataHasData asks the data source for one entry
 * per bar, either a height or an axis text when there is no data. For each entry it lays out a
 * pale column, and for numbers a bar and a hidden value bubble, plus an axis text. It then adds a
 * transparent overlay that carries the pan and tap recognizers. Touches map to a bar index by x,
 * and changeBarStateForIndex moves the selection, its bubble and the optional gradient strip, then
 * reports to the delegate. setState lowers the bars below the bottom or raises them again; while
 * in state 1, touches are ignored.
 */
#include "ui/KTBarChartView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"
#include "ui/KTChartPopView.h"

namespace kestrova {

namespace {

const kit::Color kBarOrange = kit::Color::rgba(1, 114 / 255.0, 0, 1);
const kit::Color kColumnColor = kit::Color::rgba(1, 144 / 255.0, 0, 0.08);

}  // namespace

// --- ChartBarView

ChartBarView::ChartBarView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
}

void ChartBarView::setIsSelected(bool selected) {
  isSelected_ = selected;
  // Selected or not, a bar shows in the same orange; the bubble tells the selection.
  fillColor = kBarOrange;
  setNeedsDisplay();
}

void ChartBarView::draw(kit::GraphicsContext& context) {
  const kit::Rect r = bounds();
  // Bars 6 high or less draw nothing, and the top 6 points of the frame stay empty, so each drawn
  // bar is 6 shorter than its frame.
  if (r.height() <= 6) return;
  context.setFillColor(fillColor.withAlpha(1));
  context.fill(kit::Path::roundedRect(kit::Rect(r.x(), 6, r.width(), r.height() - 6), 2));
}

void KTBarSelectionView::draw(kit::GraphicsContext& context) {
  const kit::Rect r = bounds();
  const kit::Color solid = color_.withAlpha(1);
  kit::LinearGradient gradient;
  gradient.stops = {{0, solid}, {1, solid.withAlpha(0)}};
  context.save();
  context.clipToRect(r);
  // Solid at the bottom, fading to transparent at the top.
  context.drawLinearGradient(gradient, {r.midX(), r.maxY()}, {r.midX(), r.minY()});
  context.restore();
}

// --- KTBarChartView

KTBarChartView::KTBarChartView(const kit::Rect& frame) : kit::View(frame) {
  setClipsToBounds(true);
  showsSelection = false;
  // -1 and infinity mark both caches as not yet computed; maxHeight and minHeight fill them on
  // first use.
  cachedMaxHeight = -1;
  cachedMinHeight = std::numeric_limits<float>::infinity();
}

KTBarChartView::~KTBarChartView() = default;

float KTBarChartView::barWidth() const {
  const auto n = static_cast<float>(chartDataDictionary.size());
  if (n == 0) return 0;
  // With width 320, 5 bars and padding 10, each bar is (320 - 50) / 5 = 54 wide.
  return (static_cast<float>(bounds().width()) - n * barPadding) / n;
}

float KTBarChartView::availableHeight() const {
  return static_cast<float>(bounds().height()) - headerHeight - footerHeight - headerPadding;
}

std::vector<double> KTBarChartView::sortedValues() const {
  std::vector<double> values;
  for (const auto& [index, entry] : chartDataDictionary) {
    // Text entries are skipped, so they never affect the value range.
    if (const double* v = std::get_if<double>(&entry)) values.push_back(*v);
  }
  std::sort(values.begin(), values.end());
  return values;
}

float KTBarChartView::maxHeight() {
  if (cachedMaxHeight == -1) {
    const auto values = sortedValues();
    // An empty series caches 0 as the maximum.
    cachedMaxHeight = values.empty() ? 0 : static_cast<float>(values.back());
  }
  return cachedMaxHeight;
}

float KTBarChartView::minHeight() {
  if (std::isinf(cachedMinHeight)) {
    const auto values = sortedValues();
    // With no numeric values, the cache stays infinite and the values are searched again on the
    // next call.
    if (!values.empty()) cachedMinHeight = static_cast<float>(values.front());
  }
  return cachedMinHeight;
}

float KTBarChartView::normalizedHeightForRawHeight(double value) {
  const float v = static_cast<float>(value);
  const float max = maxHeight();
  float min = minHeight();
  const float A = availableHeight();
  if (max == 0 && min == 0) return 10;
  if (std::isinf(min)) return 10;  // no values known
  // When all values are equal, min becomes 60 % of a positive max, so the range is no longer zero.
  if (max - min <= 0) min = 0.6f * max;
  const float range = max - min;
  if (range == 0) return 10;
  // A flat series: the bars differ only in the top 40 % of the height.
  if (max != 0 && range / max < 0.4f) return std::ceil(((v - min) / range) * (A * 0.4f)) + A * 0.6f;
  // With a positive minimum, bars scale over the full height but never drop below 10: with max 100
  // and min 10, a value of 10 gets 10.
  if (static_cast<double>(min) >= DBL_MIN) return std::max(10.0f, std::ceil(((v - min) / range) * A));
  // With a minimum of zero or below, values under the smallest positive double get 10, and the
  // rest scale from the minimum with no floor, so with min 0 and max 100 a value of 45 gets
  // ceil(0.45 × A).
  if (static_cast<double>(v) < DBL_MIN) return 10;
  return std::ceil(((v - min) / range) * A);
}

void KTBarChartView::reloadDataHasData(bool hasData) {
  auto source = dataSource.lock();
  const kit::Rect frame = this->frame();
  const double H = bounds().height();

  // One footer strip and one row of axis texts at a time.
  if (footerView) footerView->removeFromSuperview();
  for (auto& label : axisLabels_) label->removeFromSuperview();
  axisLabels_.clear();
  // The footer spans the main screen's width, not the view's, and sits on the frame's bottom edge.
  footerView = std::make_shared<kit::View>(
      kit::Rect(0, frame.height() - footerHeight, kit::mainScreenSize().width, footerHeight));
  footerView->setBackgroundColor(kit::Color::white());
  addSubview(footerView);

  chartDataDictionary.clear();
  // A negative count counts as zero, and without a data source nothing is laid out.
  const int n = source ? std::max(0, source->numberOfBarsInBarChartView(*this)) : 0;
  for (int i = 0; i < n; ++i) {
    if (hasData) {
      chartDataDictionary[i] = source->heightForBarViewAtAtIndex(*this, i);
    } else {
      // Without data, each entry holds the axis text instead of a height, so no bar or bubble is
      // made for it.
      chartDataDictionary[i] = source->stringOnXAxisForIndex(i);
    }
  }

  const auto padding = source ? source->barPaddingForBarChartView(*this) : std::nullopt;
  // Without padding from the source, 50 points are shared across the bars: 5 bars get 10 each.
  barPadding = padding ? static_cast<float>(*padding) : (n > 0 ? 50.0f / static_cast<float>(n) : 0);

  for (auto& view : barViews) view->removeFromSuperview();
  for (auto& view : barBackViews) view->removeFromSuperview();
  for (auto& view : barLabels) view->removeFromSuperview();
  // The delegate's current index decides which bar starts selected.
  if (auto d = delegate.lock()) recordIndex = d->currentBarIndex();

  std::vector<std::shared_ptr<ChartBarView>> bars;
  std::vector<std::shared_ptr<kit::View>> columns;
  std::vector<std::shared_ptr<KTChartPopView>> bubbles;
  const float width = barWidth();
  const float A = availableHeight();
  // The first bar starts half a padding in, so each bar has half a padding on either side.
  double x = barPadding / 2;
  for (const auto& [i, entry] : chartDataDictionary) {
    auto column = std::make_shared<kit::View>(kit::Rect(x, headerHeight + headerPadding, width, A));
    column->setBackgroundColor(kColumnColor);
    column->setCornerRadius(2);
    // Columns, bars and bubbles sit below the footer strip in the view order.
    insertSubviewBelow(column, footerView.get());
    columns.push_back(column);

    if (const double* value = std::get_if<double>(&entry); hasData && value) {
      auto bar = std::make_shared<ChartBarView>();
      bar->setIsSelected(i == recordIndex);
      const float h = normalizedHeightForRawHeight(*value);
      // Bars grow up from the footer's top edge.
      bar->setFrame(kit::Rect(x, H - footerHeight - h, width, h));
      insertSubviewBelow(bar, footerView.get());
      bars.push_back(bar);

      const kit::Rect barFrame = bar->frame();
      // The 88×23 bubble starts 42 left of the bar's centre and sits 27 above the bar's frame.
      auto bubble =
          std::make_shared<KTChartPopView>(kit::Rect(barFrame.midX() - 42, barFrame.y() - 27, 88, 23));
      bubble->needPopBubble = true;
      bubble->backColor = kBarOrange;
      bubble->textColor = kit::Color::white();
      // The value passes through float before the data source formats it.
      bubble->text = source->barLabelStringWithValue(static_cast<double>(static_cast<float>(*value)));
      bubble->popType = i == 0 ? 3 : (i == n - 1 ? 4 : 1);
      bubble->setAlpha(0);
      insertSubviewBelow(bubble, footerView.get());
      bubbles.push_back(bubble);
    }

    auto label = std::make_shared<kit::Label>(
        kit::Rect(x - barPadding / 2, frame.height() - 30, width + barPadding, 20));
    label->setText(source ? source->stringOnXAxisForIndex(i) : std::string());
    label->setTextColor(kit::Color::rgba(49 / 255.0, 49 / 255.0, 49 / 255.0, 1));
    label->setFont(kit::Font::system(10));
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setBackgroundColor(kit::Color::clear());
    addSubview(label);
    axisLabels_.push_back(label);
    x += width + barPadding;
  }
  // barViews and barLabels grow together only for numeric entries, so a bar index counts numeric
  // entries only; barBackViews holds one column per entry.
  barViews = std::move(bars);
  barBackViews = std::move(columns);
  barLabels = std::move(bubbles);

  if (selectionView) selectionView->removeFromSuperview();
  selectionView = std::make_shared<KTBarSelectionView>(kit::Rect(0, 0, width, H));
  selectionView->setAlpha(0);
  selectionView->setColor(kit::Color::white());
  // The strip is always rebuilt but is added only when showsSelection is set;
  // setSelectionViewVisible does nothing otherwise.
  if (showsSelection) insertSubviewBelow(selectionView, footerView.get());

  addGestureToView();
}

void KTBarChartView::addGestureToView() {
  // One touch overlay at a time, above everything else.
  if (overlay_) overlay_->removeFromSuperview();
  const kit::Rect frame = this->frame();
  overlay_ = std::make_shared<kit::View>(kit::Rect(10, 10, frame.width(), frame.height()));
  overlay_->setBackgroundColor(kit::Color::clear());
  addSubview(overlay_);
  // Recognizer targets need a shared owner; a chart not held by a shared_ptr gets the overlay but
  // no recognizers.
  auto self = std::static_pointer_cast<KTBarChartView>(weak_from_this().lock());
  if (!self) return;
  auto pan = std::make_shared<kit::PanGesture>();
  pan->addTarget(self, &KTBarChartView::handlePan);
  pan->setDelegate(std::static_pointer_cast<kit::GestureRecognizerDelegate>(self));
  pan->setMaximumNumberOfTouches(1);
  overlay_->addGestureRecognizer(pan);
  auto tap = std::make_shared<kit::TapGesture>();
  tap->addTarget(self, &KTBarChartView::handleTap);
  tap->setDelegate(std::static_pointer_cast<kit::GestureRecognizerDelegate>(self));
  overlay_->addGestureRecognizer(tap);
}

bool KTBarChartView::gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<kit::PanGesture*>(&recognizer);
  // Taps and recognizers on other views always begin.
  if (!pan || !overlay_ || recognizer.view() != overlay_.get()) return true;
  const kit::Point v = pan->velocityIn(this);
  if (v.x == 0 && v.y == 0) return false;
  // More horizontal than vertical, so an enclosing list still scrolls.
  return static_cast<float>(std::atan2(std::fabs(v.x), std::fabs(v.y))) > 0.7853982f;
}

void KTBarChartView::handleTap(kit::GestureRecognizer& recognizer) {
  // State 1 (bars lowered) ignores touches.
  if (state_ == 1) return;
  changeBarStateForIndex(barViewIndexForPoint(recognizer.locationIn(this)));
}

void KTBarChartView::handlePan(kit::GestureRecognizer& recognizer) {
  if (state_ == 1) return;
  // Each pan update reselects the bar under the finger. At the end, the strip fades out and the
  // delegate is told, with -1 if the finger is off every bar.
  const int index = barViewIndexForPoint(recognizer.locationIn(this));
  changeBarStateForIndex(index);
  if (recognizer.state() == kit::GestureState::Ended) {
    setSelectionViewVisible(false, true);
    if (auto d = delegate.lock()) d->didUnselectBarAtIndex(*this, index);
  }
}

int KTBarChartView::barViewIndexForPoint(kit::Point point) const {
  if (point.x < 0 || point.x > bounds().width()) return -1;
  // A bar claims its frame plus half the padding, rounded up, on each side: with padding 10, a bar
  // from x 5 to 59 answers for 0 to 64, and on overlap the lower index wins.
  const double tolerance = std::ceil(barPadding * 0.5f);
  for (size_t i = 0; i < barViews.size(); ++i) {
    const kit::Rect f = barViews[i]->frame();
    if (f.minX() - tolerance <= point.x && point.x <= f.maxX() + tolerance) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<ChartBarView> KTBarChartView::barViewForIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= barViews.size()) return nullptr;
  return barViews[index];
}

std::shared_ptr<KTChartPopView> KTBarChartView::barLabelForIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= barLabels.size()) return nullptr;
  return barLabels[index];
}

void KTBarChartView::changeBarStateForIndex(int index) {
  auto bar = barViewForIndex(index);
  if (!bar) return;
  // The new bar and bubble show first; the old ones are cleared only when the index changed, so
  // tapping the selected bar keeps it selected.
  bar->setIsSelected(true);
  if (auto bubble = barLabelForIndex(index)) bubble->setAlpha(1);
  if (index != recordIndex) {
    if (auto previous = barViewForIndex(recordIndex)) previous->setIsSelected(false);
    if (auto bubble = barLabelForIndex(recordIndex)) bubble->setAlpha(0);
    recordIndex = index;
  }
  if (selectionView) {
    kit::Rect f = selectionView->frame();
    // The strip keeps its size and moves to the bar's x.
    f.origin.x = bar->frame().x();
    selectionView->setFrame(f);
  }
  // The strip fades in, and the delegate hears every selection, repeated ones included.
  setSelectionViewVisible(true, true);
  if (auto d = delegate.lock()) d->didSelectBarAtIndex(*this, index);
}

void KTBarChartView::setSelectionViewVisible(bool visible, bool animated) {
  if (!showsSelection || !selectionView) return;
  selectionViewVisible = visible;
  auto view = selectionView;
  const double alpha = visible ? 1 : 0;
  if (animated) {
    kit::View::animate(0.1, 0, kit::AnimationOptions{kit::AnimationCurve::EaseInOut, true},
                       [view, alpha] { view->setAlpha(alpha); });
  } else {
    view->setAlpha(alpha);
  }
}

void KTBarChartView::setState(int state, bool animated, std::function<void()> callback) {
  // Repeating the current state does nothing, and the callback is not called.
  if (state == state_) return;
  state_ = state;
  const double H = bounds().height();
  if (!animated) {
    for (auto& bar : barViews) {
      kit::Rect f = bar->frame();
      // State 1 pushes bars fully below the bottom; state 0 puts their bottom on the footer's top;
      // other states leave frames unchanged.
      if (state == 1) f.origin.y = H;
      if (state == 0) f.origin.y = H - (f.height() + footerHeight);
      bar->setFrame(f);
    }
    if (callback) callback();
    return;
  }
  const double E = H - footerHeight;
  std::weak_ptr<kit::View> weak = weak_from_this();
  for (size_t i = 0; i < barViews.size(); ++i) {
    auto bar = barViews[i];
    auto bubble = barLabelForIndex(static_cast<int>(i));
    const bool last = i + 1 == barViews.size();
    // Each bar rises so its bottom meets the footer's top, starting 0.1 s after the previous one,
    // so 5 bars finish at 0.6 s; each bubble is hidden as its bar moves.
    kit::View::animate(
        0.2, 0.1 * static_cast<double>(i), kit::AnimationOptions{kit::AnimationCurve::EaseInOut, true},
        [bar, bubble, E] {
          kit::Rect f = bar->frame();
          f.origin.y = E - f.height();
          bar->setFrame(f);
          if (bubble) bubble->setAlpha(0);
        },
        [weak, last, callback](bool) {
          // Only the last bar's completion goes on, so the bubble and callback follow the whole
          // wave; the chart may already be gone by then.
          if (!last) return;
          auto self = weak.lock();
          if (!self) return;
          auto& chart = static_cast<KTBarChartView&>(*self);
          // The selected bar's bubble rises into place last.
          if (auto bubble = chart.barLabelForIndex(chart.recordIndex)) {
            // The selected bubble drops 80 % of its height (18.4 for 23), then fades in while
            // rising back to its place.
            const double lift = 0.8 * bubble->frame().height();
            bubble->setFrame(bubble->frame().offsetBy(0, lift));
            kit::View::animate(0.3, [bubble, lift] {
              bubble->setAlpha(1);
              bubble->setFrame(bubble->frame().offsetBy(0, -lift));
            });
          }
          if (callback) callback();
        });
  }
}

}  // namespace kestrova
