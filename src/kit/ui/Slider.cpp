/*
 * Maps the value linearly onto the track between the thumb's leftmost and rightmost positions:
 * thumbRect goes from value to position, valueAt from finger position back to value. Tracking
 * begins only on the thumb, records where on it the finger landed and the starting value; each
 * move then clamps a new value through setValue and reports ValueChanged as the continuous flag
 * decides.
 */
#include "kit/ui/Slider.h"

#include <algorithm>

#include "kit/ui/GestureRecognizer.h"

namespace kit {

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(double value, bool) {
  // A maximum below the minimum pins the value to the minimum. Example: min 5, max 2 clamp
  // everything to 5.
  value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
  minimum_ = v;
  // Re-clamps the current value into the new range.
  setValue(value_);
}

void Slider::setMaximumValue(double v) {
  maximum_ = v;
  setValue(value_);
}

Rect Slider::thumbRect() const {
  const Rect b = bounds();
  const double span = maximum_ - minimum_;
  // A zero or inverted range draws the thumb at the left end.
  const double f = span > 0 ? (value_ - minimum_) / span : 0;
  // Example: width 228 and a value halfway through the range put the thumb at x 100.
  const double x = b.x() + f * std::max(0.0, b.width() - kThumbSize);
  return Rect(x, b.midY() - kThumbSize / 2, kThumbSize, kThumbSize);
}

double Slider::valueAt(Point p) const {
  const Rect b = bounds();
  const double travel = std::max(1e-9, b.width() - kThumbSize);
  // Subtracting the grab offset keeps the thumb under the point where the finger first held it, so
  // touching the thumb off-centre does not make it jump.
  const double f = std::clamp((p.x - grabOffset_ - b.x() - kThumbSize / 2) / travel, 0.0, 1.0);
  return minimum_ + f * (maximum_ - minimum_);
}

// Refuses every recognizer not attached to the slider itself, such as a containing view's pan, so
// the drag stays with the thumb.
bool Slider::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return recognizer.view() == this; }

bool Slider::beginTracking(const Touch& touch) {
  const Point p = touch.locationIn(this);
  // The thumb's hit area is 10 points larger on every side.
  const Rect thumb = thumbRect().insetBy(-10, -10);
  if (!thumb.contains(p)) return false;  // only the thumb moves the value
  grabOffset_ = p.x - thumbRect().midX();
  valueAtTouchDown_ = value_;
  return true;
}

bool Slider::continueTracking(const Touch& touch) {
  const double before = value_;
  setValue(valueAt(touch.locationIn(this)));
  if (continuous_ && value_ != before) sendActions(ControlEvent::ValueChanged);
  return true;
}

void Slider::endTracking(const Touch& touch) {
  const double before = value_;
  setValue(valueAt(touch.locationIn(this)));
  // A non-continuous slider compares against the value at touch-down, so it reports once if the
  // drag ended anywhere else.
  if (continuous_ ? value_ != before : value_ != valueAtTouchDown_) sendActions(ControlEvent::ValueChanged);
}

}  // namespace kit
