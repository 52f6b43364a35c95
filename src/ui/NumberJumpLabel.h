#pragma once
// A label that counts up (or down) to a new amount: 50 steps over 1.2 s of the clock along an
// easing curve that is fast at first, then the exact end number. A new count replaces a running one.
#include <atomic>
#include <utility>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Label.h"

namespace kestrova {

class NumberJumpLabel : public kit::Label {
 public:
  using BezierPoint = std::pair<double, double>;

  // Number formats: two, three or four decimals; any other value is a whole number with commas.
  enum Format : unsigned { kFormatTwoDecimals = 0, kFormatThreeDecimals = 1, kFormatFourDecimals = 2 };

  explicit NumberJumpLabel(const kit::Rect& frame = kit::Rect());
  ~NumberJumpLabel() override;

  void initBezierPoints();
  // Starts a count and shows its first step at once. The label must be owned by a shared_ptr
  // for the later steps to run.
  void jumpNumberFrom(double start, double end);
  // One step; schedules the next.
  void jumpAnimation();
  std::string stringWithNumber(double number) const;

  unsigned format() const { return format_.load(); }
  void setFormat(unsigned format) { format_.store(format); }
  int jumpIndex() const { return jumpIndex_; }
  bool isJumping() const { return pending_.pending(); }

  // The curve through p0..p3 at parameter t, in the single-precision steps the count uses.
  static BezierPoint bezierPoint(BezierPoint p0, BezierPoint p1, BezierPoint p2, BezierPoint p3, float t);

 private:
  double startNumber_ = 0;
  double endNumber_ = 0;
  float stepDuration_ = 0.024f;
  int jumpIndex_ = 0;
  int jumpCounts_ = 50;
  BezierPoint startPoint_, controlPoint1_, controlPoint2_, endPoint_;
  std::atomic<unsigned> format_{0};
  kit::DelayedCall pending_;
};

}  // namespace kestrova
