/*
 * Counts a label from one number to another. jumpNumberFrom resets the state and calls
 * jumpAnimation, which shows one eased value and schedules itself again after stepDuration_.
 * Indexes 0 to 49 follow the y coordinate of a cubic Bezier easing curve, and the next call shows
 * the exact end number. The scheduled step holds only a weak reference, and the destructor also
 * cancels it, so a destroyed label ends the count.
 */
#include "ui/NumberJumpLabel.h"

#include <cstdio>
#include <memory>

#include "ui/StringFormatting.h"

namespace kestrova {

namespace {

// The parameter step: the single-precision number nearest 1/49, so step 49 lands on t = 1.
constexpr float kStep = 0.020408163f;

// One coordinate of a cubic Bezier in power form, p0 + c·t + b·t² + a·t³, computed in float. With
// the y control values 0, 0.96, 0.98 and 1, this gives c = 2.88, b = -2.82 and a = 0.94, so t =
// 0.5 yields about 0.85.
double bezierAxis(double p0, double p1, double p2, double p3, float t) {
  const float c = static_cast<float>(3 * (p1 - p0));
  const float b = static_cast<float>(3 * (p2 - p1) - c);
  const float a = static_cast<float>(p3 - p0 - c - b);
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float sum = c * t + (b * t2 + a * t3);
  return p0 + sum;
}

}  // namespace

NumberJumpLabel::NumberJumpLabel(const kit::Rect& frame) : kit::Label(frame) { initBezierPoints(); }

NumberJumpLabel::~NumberJumpLabel() { pending_.cancel(); }

// The curve runs from (0,0) to (1,1), so the shown value starts at start and reaches end. Only the
// y values drive the count.
void NumberJumpLabel::initBezierPoints() {
  startPoint_ = {0, 0};
  controlPoint1_ = {0.29, 0.96};
  controlPoint2_ = {0.66, 0.98};
  endPoint_ = {1, 1};
}

NumberJumpLabel::BezierPoint NumberJumpLabel::bezierPoint(BezierPoint p0, BezierPoint p1, BezierPoint p2,
                                                          BezierPoint p3, float t) {
  return {bezierAxis(p0.first, p1.first, p2.first, p3.first, t),
          bezierAxis(p0.second, p1.second, p2.second, p3.second, t)};
}

void NumberJumpLabel::jumpNumberFrom(double start, double end) {
  // One count at a time: a running count's next step would write into this one.
  pending_.cancel();
  startNumber_ = start;
  endNumber_ = end;
  jumpIndex_ = 0;
  // 50 steps 0.024 s apart, about 1.2 s before the exact end number appears.
  jumpCounts_ = 50;
  stepDuration_ = 0.024f;
  jumpAnimation();
}

void NumberJumpLabel::jumpAnimation() {
  // Once index 50 is reached, the exact end number is written, so float rounding on the curve
  // never reaches the final text, and nothing more is scheduled.
  if (jumpIndex_ >= jumpCounts_) {
    setText(stringWithNumber(endNumber_));
    return;
  }
  // t goes 0, 1/49, …, 1 for indexes 0 to 49. At index 49 the curve's y is 1 up to float rounding.
  const float t = static_cast<float>(jumpIndex_) * kStep;
  const double y = bezierPoint(startPoint_, controlPoint1_, controlPoint2_, endPoint_, t).second;
  setText(stringWithNumber(startNumber_ + y * (endNumber_ - startNumber_)));
  std::weak_ptr<kit::View> weak = weak_from_this();
  pending_ = kit::DelayedCall::after(kit::secondsF(stepDuration_), [weak] {
    // The weak pointer holds a View, so it is cast back to the label before stepping.
    if (auto self = weak.lock()) static_cast<NumberJumpLabel&>(*self).jumpAnimation();
  });
  ++jumpIndex_;
}

std::string NumberJumpLabel::stringWithNumber(double number) const {
  const char* pattern = nullptr;
  switch (format()) {
    case kFormatTwoDecimals:
      pattern = "%.2f";
      break;
    case kFormatThreeDecimals:
      pattern = "%.3f";
      break;
    case kFormatFourDecimals:
      pattern = "%.4f";
      break;
    default:
      // Any other format value goes through the comma formatter.
      return commaStringWithNumber(number);
  }
  char buffer[64];
  // A longer result is cut to 63 characters rather than written past the 64-byte buffer.
  std::snprintf(buffer, sizeof buffer, pattern, number);
  return buffer;
}

}  // namespace kestrova
