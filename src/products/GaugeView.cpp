#include "products/GaugeView.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFrameInterval = 1.0 / 30;

}  // namespace

double GaugeView::clamped(double value) const {
  if (!std::isfinite(value)) return 0;
  return std::clamp(value, 0.0, maxValue_);
}

void GaugeView::setMaxValue(double maxValue) {
  maxValue_ = std::isfinite(maxValue) && maxValue > 0 ? maxValue : 100;
  value_ = clamped(value_);
  shown_ = clamped(shown_);
  setNeedsDisplay();
}

void GaugeView::setValue(double value, bool animated) {
  value_ = clamped(value);
  timer_ = {};
  if (!animated) {
    shown_ = value_;
    setNeedsDisplay();
    return;
  }
  from_ = shown_;
  start_ = kit::clock().now();
  // The timer is this view's own member: it stops when the view goes.
  timer_ = kit::Timer::scheduled(kit::secondsF(kFrameInterval), true, [this](kit::Timer& timer) {
    const double t = std::chrono::duration<double>(kit::clock().now() - start_).count() / kAnimationDuration;
    const double eased = t >= 1 ? 1 : 1 - (1 - t) * (1 - t);  // slows towards the end
    shown_ = from_ + (value_ - from_) * eased;
    setNeedsDisplay();
    if (t >= 1) timer.invalidate();
  });
}

void GaugeView::draw(kit::GraphicsContext& context) {
  const kit::Rect b = bounds();
  // The widest circle whose arc (the top part of the circle down to 30 degrees below the middle on
  // each side) fits the bounds, the line's width inside them.
  const double drop = std::sin((kSweep - kPi) / 2);  // below the centre, in radii
  const double inset = lineWidth / 2;
  const double radius =
      std::max(0.0, std::min((b.width() - 2 * inset) / 2, (b.height() - 2 * inset) / (1 + drop)));
  if (radius <= 0) return;
  const kit::Point centre{b.midX(), b.minY() + inset + radius + (b.height() - 2 * inset - radius * (1 + drop)) / 2};
  const double start = kPi / 2 + (2 * kPi - kSweep) / 2;  // the lower left end, clockwise from there
  context.setLineWidth(lineWidth);
  context.setLineCap(kit::LineCap::Round);
  context.setStrokeColor(backgroundArcColor);
  context.beginPath();
  context.addArc(centre, radius, start, start + kSweep, true);
  context.strokePath();
  const double share = maxValue_ > 0 ? shown_ / maxValue_ : 0;
  if (share <= 0) return;
  context.setStrokeColor(fillArcColor);
  context.beginPath();
  context.addArc(centre, radius, start, start + kSweep * share, true);
  context.strokePath();
}

}  // namespace kestrova
