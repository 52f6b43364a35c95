/*
 * Declares each recognizer's settings and measurements: taps count fingers and taps, pans report
 * translation and velocity, pinches a scale, rotations an angle, and swipes take a direction mask.
 * Each overrides GestureRecognizer's touch hooks. The three continuous kinds report isContinuous,
 * so their actions also run as the gesture changes; tap and swipe run actions only on recognition.
 * The reset overrides clear the per-sequence fields, but the pan override is empty, so its results
 * stay readable.
 */
#pragma once
// The stock recognizers: tap, pan, pinch, rotation and swipe.

#include "kit/dispatch/Clock.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

class TapGesture : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired() const { return tapsRequired_; }
  // With 1 or less, any tap count is accepted; a larger value must equal the touch's tapCount
  // exactly.
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  // The tap needs exactly this many fingers down at its peak: more fail at once, fewer fail on
  // lift.
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches; }
  // A finger that moves farther than this from where it went down is no tap.
  static constexpr double kAllowableMovement = 10;

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  // The most fingers down together in the sequence; reset to zero.
  size_t maxTouches_ = 0;
  // Window point where the single finger went down.
  Point start_;
};

class PanGesture : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  bool isContinuous() const override { return true; }

  size_t minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(size_t n) { minTouches_ = n; }
  size_t maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }

  // Movement since the finger went down, in `view`'s coordinates.
  Point translationIn(const View* view) const;
  // Rebases the start so translationIn(view) returns `translation` from now on, e.g. zero to
  // measure afresh.
  void setTranslation(Point translation, const View* view);
  // Points per second in `view`'s coordinates, from the latest movement.
  Point velocityIn(const View* view) const;

  // The distance a finger travels before a pan begins.
  static constexpr double kHysteresis = 10;

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void reset() override;

 private:
  void sample(Clock::TimePoint time);
  size_t minTouches_ = 1;
  // No upper limit by default: the largest size_t.
  size_t maxTouches_ = static_cast<size_t>(-1);
  // Window start point, shifted when a finger joins or setTranslation is called.
  Point start_;
  Point last_;
  // Timestamp of the last sample, where the next velocity interval starts.
  Clock::TimePoint lastTime_{};
  Point velocity_;
};

class PinchGesture : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  bool isContinuous() const override { return true; }
  double scale() const { return scale_; }
  // Rebases the start distance so the current fingers read as this scale.
  void setScale(double scale);
  // Scale change per second over the latest move.
  double velocity() const { return velocity_; }

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void reset() override;

 private:
  double distance() const;
  // Finger distance when the second finger landed; zero means no pinch can be measured.
  double startDistance_ = 0;
  double scale_ = 1;
  double velocity_ = 0;
  Clock::TimePoint lastTime_{};
};

class RotationGesture : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  bool isContinuous() const override { return true; }
  // Radians, clockwise on screen.
  double rotation() const { return rotation_; }
  // Rebases the start angle so the current finger angle reads as this rotation.
  void setRotation(double rotation);
  double velocity() const { return velocity_; }

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void reset() override;

 private:
  double angle() const;
  // Window angle of the two fingers when the second one landed.
  double startAngle_ = 0;
  double rotation_ = 0;
  double velocity_ = 0;
  Clock::TimePoint lastTime_{};
};

class SwipeGesture : public GestureRecognizer {
 public:
  // Bit values, so setDirection may combine several.
  enum Direction : unsigned { Right = 1, Left = 2, Up = 4, Down = 8 };
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  // The distance along the direction that makes a swipe.
  static constexpr double kMinimumDistance = 30;

 protected:
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;

 private:
  // Only Right is accepted by default.
  unsigned direction_ = Right;
  // Centroid where the finger went down.
  Point start_;
};

}  // namespace kit
