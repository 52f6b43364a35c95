/*
 * Implements the stock recognizers on top of GestureRecognizer's touch hooks. Each one measures a
 * start point from the centroid, or a distance or angle from the first two current touches, in
 * window coordinates. Tap and swipe call setState directly, while pan, pinch and rotation go
 * through moveContinuous and endContinuous. Velocities use the latest touch timestamps, and a zero
 * or negative interval is replaced by one display frame. Translations and velocities reach a
 * view's coordinates as vectors, by mapping both endpoints.
 */
#include "kit/ui/Gestures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/ui/View.h"

namespace kit {

namespace {
double distanceBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
double secondsBetween(Clock::TimePoint a, Clock::TimePoint b) {
  return std::chrono::duration<double>(b - a).count();
}
// A synthetic finger may move twice at one instant; that counts as one display frame.
constexpr double kMinimumInterval = 1.0 / 60;

// Maps origin and origin+vector into the view and subtracts, so a scaled or rotated view gets the
// vector in its own units; a null view keeps window units.
Point convertVector(Point origin, Point vector, const View* view) {
  if (!view) return vector;
  const Point a = view->convertPointFrom(origin, nullptr);
  const Point b = view->convertPointFrom(Point{origin.x + vector.x, origin.y + vector.y}, nullptr);
  return Point{b.x - a.x, b.y - a.y};
}

// Starts from a default time point, so the result is the batch's latest timestamp, or that default
// for an empty batch.
Clock::TimePoint latest(const Touches& touches) {
  Clock::TimePoint t{};
  for (auto& touch : touches) t = std::max(t, touch.timestamp);
  return t;
}

// Called before deliver removes the ending touches, so `current` still holds them; true when the
// batch covers every finger down, e.g. 2 current and 1 ending gives false.
bool allEnding(const std::vector<Touch>& current, const Touches& ending) {
  return current.size() <= ending.size();
}

// Wraps into [-π, π]; for example 3π/2 becomes -π/2.
double normalizedAngle(double a) {
  while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
  return a;
}
}  // namespace

// --- Tap

void TapGesture::touchesBegan(const Touches&) {
  // The most fingers down at once during this sequence; reset clears it to zero.
  maxTouches_ = std::max(maxTouches_, currentTouches().size());
  // The start point is taken only while a single finger is down.
  if (maxTouches_ == 1) start_ = centroidInWindow();
  // Too many fingers fail the tap at once, e.g. a second finger on a one-finger tap.
  if (static_cast<int>(maxTouches_) > touchesRequired_) setState(GestureState::Failed);
}

void TapGesture::touchesMoved(const Touches&) {
  // Drift is checked only for single-finger taps.
  if (maxTouches_ == 1 && distanceBetween(centroidInWindow(), start_) > kAllowableMovement) {
    setState(GestureState::Failed);
  }
}

void TapGesture::touchesEnded(const Touches& touches) {
  // Waits until the last fingers lift.
  if (!allEnding(currentTouches(), touches)) return;
  int taps = 0;
  for (auto& t : touches) taps = std::max(taps, t.tapCount);
  // With one tap required, any tap count passes; otherwise it must match exactly, so a triple tap
  // fails a double-tap recognizer.
  const bool enoughTaps = tapsRequired_ <= 1 ? taps >= 1 : taps == tapsRequired_;
  if (static_cast<int>(maxTouches_) == touchesRequired_ && enoughTaps) {
    setState(GestureState::Ended);
  } else {
    setState(GestureState::Failed);
  }
}

void TapGesture::reset() { maxTouches_ = 0; }

// --- Pan

void PanGesture::touchesBegan(const Touches& touches) {
  const size_t n = currentTouches().size();
  // Too many fingers fail a pan that has not begun; a begun pan keeps running, with the extra
  // finger in the centroid.
  if (n > maxTouches_) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
    return;
  }
  // Every current touch arrived in this batch, so this is the start of the sequence.
  if (n == touches.size()) {  // the first fingers
    start_ = centroidInWindow();
    velocity_ = Point{};
  } else {
    // Another finger joins: keep the translation continuous.
    const Point c = centroidInWindow();
    // Shifts the start by the centroid's jump: last (100,100) and new centroid (120,100) move the
    // start 20 right, so last minus start is unchanged.
    start_ = Point{start_.x + (c.x - last_.x), start_.y + (c.y - last_.y)};
  }
  last_ = centroidInWindow();
  lastTime_ = latest(touches);
}

void PanGesture::sample(Clock::TimePoint time) {
  const Point c = centroidInWindow();
  double dt = secondsBetween(lastTime_, time);
  // Two samples at the same instant use one frame, 1/60 s, instead of dividing by zero.
  if (dt <= 0) dt = kMinimumInterval;
  velocity_ = Point{(c.x - last_.x) / dt, (c.y - last_.y) / dt};
  last_ = c;
  lastTime_ = time;
}

void PanGesture::touchesMoved(const Touches& touches) {
  sample(latest(touches));
  const size_t n = currentTouches().size();
  // Begins once the finger count is within limits and the centroid is at least kHysteresis from
  // the start; once begun, every move is a change.
  moveContinuous(n >= minTouches_ && n <= maxTouches_ && distanceBetween(last_, start_) >= kHysteresis);
}

void PanGesture::touchesEnded(const Touches& touches) {
  if (!allEnding(currentTouches(), touches)) {
    // A finger lifts while others stay: the centroid jumps, the translation must not.
    return;
  }
  endContinuous();
}

// The last translation and velocity stay readable after the gesture; a new finger starts afresh.
void PanGesture::reset() {}

Point PanGesture::translationIn(const View* view) const {
  return convertVector(start_, Point{last_.x - start_.x, last_.y - start_.y}, view);
}

void PanGesture::setTranslation(Point translation, const View* view) {
  if (!view) {
    // Moves the start so that the translation reads `translation` now; with a view, the offset is
    // applied in its coordinates and the start is mapped back to the window.
    start_ = Point{last_.x - translation.x, last_.y - translation.y};
    return;
  }
  const Point lastInView = view->convertPointFrom(last_, nullptr);
  start_ = view->convertPointTo(Point{lastInView.x - translation.x, lastInView.y - translation.y}, nullptr);
}

Point PanGesture::velocityIn(const View* view) const { return convertVector(last_, velocity_, view); }

// --- Pinch

double PinchGesture::distance() const {
  const auto& t = currentTouches();
  // Only the first two current touches count.
  if (t.size() < 2) return 0;
  return distanceBetween(t[0].locationInWindow, t[1].locationInWindow);
}

void PinchGesture::touchesBegan(const Touches& touches) {
  if (currentTouches().size() > 2) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
    return;
  }
  if (currentTouches().size() == 2) {
    // Reaching two fingers resets the base distance, and the scale to 1.
    startDistance_ = distance();
    scale_ = 1;
    lastTime_ = latest(touches);
  }
}

void PinchGesture::touchesMoved(const Touches& touches) {
  // Without exactly two fingers and a base distance, nothing changes.
  if (currentTouches().size() != 2 || startDistance_ <= 0) return;
  const double d = distance();
  // Fingers 100 apart at the start and 150 apart now give a scale of 1.5.
  const double next = d / startDistance_;
  double dt = secondsBetween(lastTime_, latest(touches));
  if (dt <= 0) dt = kMinimumInterval;
  velocity_ = (next - scale_) / dt;
  lastTime_ = latest(touches);
  scale_ = next;
  // Begins once the distance changes by the pan hysteresis, 10, either way.
  moveContinuous(std::abs(d - startDistance_) >= PanGesture::kHysteresis);
}

void PinchGesture::touchesEnded(const Touches&) { endContinuous(); }

void PinchGesture::setScale(double scale) {
  const double d = distance();
  scale_ = scale;
  // Rebases the start distance so the current distance reads as `scale`; with fewer than two
  // fingers or a non-positive scale, only the value is set.
  if (d > 0 && scale > 0) startDistance_ = d / scale;
}

void PinchGesture::reset() {
  startDistance_ = 0;
  scale_ = 1;
  velocity_ = 0;
}

// --- Rotation

double RotationGesture::angle() const {
  const auto& t = currentTouches();
  if (t.size() < 2) return 0;
  // The angle of the line from the first touch to the second, in (-π, π].
  return std::atan2(t[1].locationInWindow.y - t[0].locationInWindow.y,
                    t[1].locationInWindow.x - t[0].locationInWindow.x);
}

void RotationGesture::touchesBegan(const Touches& touches) {
  if (currentTouches().size() > 2) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
    return;
  }
  if (currentTouches().size() == 2) {
    startAngle_ = angle();
    rotation_ = 0;
    lastTime_ = latest(touches);
  }
}

void RotationGesture::touchesMoved(const Touches& touches) {
  if (currentTouches().size() != 2) return;
  // Normalizing keeps the rotation continuous across the ±π seam of atan2.
  const double next = normalizedAngle(angle() - startAngle_);
  double dt = secondsBetween(lastTime_, latest(touches));
  if (dt <= 0) dt = kMinimumInterval;
  velocity_ = (next - rotation_) / dt;
  lastTime_ = latest(touches);
  rotation_ = next;
  // Begins after a turn of 0.1 radians either way.
  moveContinuous(std::abs(rotation_) >= 0.1);
}

void RotationGesture::touchesEnded(const Touches&) { endContinuous(); }

void RotationGesture::setRotation(double rotation) {
  rotation_ = rotation;
  // Rebases the start angle so the current finger angle reads as `rotation`.
  startAngle_ = angle() - rotation;
}

void RotationGesture::reset() {
  startAngle_ = 0;
  rotation_ = 0;
  velocity_ = 0;
}

// --- Swipe

void SwipeGesture::touchesBegan(const Touches& touches) {
  // A swipe takes one finger; a second one fails it.
  if (currentTouches().size() > 1) {
    setState(GestureState::Failed);
    return;
  }
  (void)touches;
  start_ = centroidInWindow();
}

void SwipeGesture::touchesMoved(const Touches&) {
  if (state() != GestureState::Possible) return;
  const Point c = centroidInWindow();
  const double dx = c.x - start_.x, dy = c.y - start_.y;
  struct Candidate {
    Direction direction;
    double along, across;
  };
  // Each direction gets its distance along its axis and its sideways drift; dx=40, dy=10 matches
  // Right, since 40 ≥ 30 and 10 ≤ 20.
  const Candidate candidates[] = {{Right, dx, dy}, {Left, -dx, dy}, {Down, dy, dx}, {Up, -dy, dx}};
  for (auto& c2 : candidates) {
    // Only directions set in the direction_ mask are tested.
    if ((direction_ & c2.direction) && c2.along >= kMinimumDistance && std::abs(c2.across) <= c2.along / 2) {
      setState(GestureState::Ended);
      return;
    }
  }
  // Moving twice the minimum, 60, without matching an allowed direction fails the swipe.
  if (std::hypot(dx, dy) >= kMinimumDistance * 2) setState(GestureState::Failed);
}

void SwipeGesture::touchesEnded(const Touches&) {
  // Lifting before recognition fails the swipe.
  if (state() == GestureState::Possible) setState(GestureState::Failed);
}

}  // namespace kit
