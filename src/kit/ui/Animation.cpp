/*
 * Implements block animations for views. Animator::run executes the change block with a Capture on
 * top of a stack; each view change passes through willChange, which records the state before the
 * first touch of each field. After the block, the before and current states are compared, the
 * views are put back to before, and an Animation holds the from and to states until its timer
 * calls finish, which applies the end state and runs the completion. A new change to fields that a
 * running animation covers takes those fields away from it. suppress_ counts the animator's own
 * writes so that they are not captured.
 */
#include <algorithm>

#include "kit/ui/Animator.h"
#include "kit/ui/View.h"

namespace kit {

// Maps a point from the view's bounds into its superview, treating position as the untransformed
// top-left. Example: position (10,20), bounds origin (0,5) and p (3,3) give (13,18); a transform
// is applied around the bounds' centre.
Point AnimatableState::pointToSuperview(Point p) const {
  if (transform.isIdentity()) return Point{position.x + p.x - bounds.origin.x, position.y + p.y - bounds.origin.y};
  const Point t = transform.apply(
      Point{p.x - bounds.origin.x - bounds.size.width / 2, p.y - bounds.origin.y - bounds.size.height / 2});
  return Point{position.x + bounds.size.width / 2 + t.x, position.y + bounds.size.height / 2 + t.y};
}

// Example: EaseInOut gives 0.125 at t = 0.25 and 0.875 at t = 0.75; a t outside 0..1 is clamped
// first.
double easeProgress(AnimationCurve curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case AnimationCurve::Linear:
      return t;
    case AnimationCurve::EaseIn:
      return t * t;
    case AnimationCurve::EaseOut:
      return 1 - (1 - t) * (1 - t);
    case AnimationCurve::EaseInOut:
      return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  // Reached only for a curve value outside the four cases.
  return t;
}

namespace {

// Size and BoundsOrigin are separate bits, so one part of bounds can be animated without the
// other.
void copyFields(AnimatableState& dst, const AnimatableState& src, unsigned fields) {
  if (fields & animated::Position) dst.position = src.position;
  if (fields & animated::Size) dst.bounds.size = src.bounds.size;
  if (fields & animated::BoundsOrigin) dst.bounds.origin = src.bounds.origin;
  if (fields & animated::Alpha) dst.alpha = src.alpha;
  if (fields & animated::Background) dst.backgroundColor = src.backgroundColor;
  if (fields & animated::TransformField) dst.transform = src.transform;
}

unsigned differingFields(const AnimatableState& a, const AnimatableState& b) {
  unsigned f = 0;
  if (a.position != b.position) f |= animated::Position;
  if (a.bounds.size != b.bounds.size) f |= animated::Size;
  if (a.bounds.origin != b.bounds.origin) f |= animated::BoundsOrigin;
  if (a.alpha != b.alpha) f |= animated::Alpha;
  if (a.backgroundColor != b.backgroundColor) f |= animated::Background;
  if (a.transform != b.transform) f |= animated::TransformField;
  return f;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

Animator& Animator::shared() {
  static Animator* animator = new Animator();  // main thread only, lives for the process
  return *animator;
}

// Checks the weak pointer too, so a new view created at a destroyed view's address never matches
// its old entries.
bool Animator::matches(const std::weak_ptr<View>& weak, const View* raw, const View& view) {
  return raw == &view && !weak.expired();
}

// Animations whose timer the run loop dropped (a reset between tests) are forgotten silently.
void Animator::pruneAbandoned() {
  std::erase_if(running_, [](const auto& a) { return a->timer && !a->timer.isActive(); });
}

void Animator::run(double duration, double delay, AnimationOptions options, const AnimationChanges& changes,
                   AnimationCompletion completion) {
  pruneAbandoned();
  // The Capture lives on this stack frame, and its pointer is popped right after the block. A
  // nested run inside changes pushes its own capture, so each block records only its own changes.
  Capture capture{options, {}};
  captures_.push_back(&capture);
  if (changes) changes();
  captures_.pop_back();

  std::vector<Entry> entries;
  for (auto& ce : capture.entries) {
    auto view = ce.view.lock();
    if (!view) continue;
    const AnimatableState to = view->animatableState();
    // Only fields that were both touched and really changed animate; setting a value to itself
    // animates nothing.
    const unsigned fields = differingFields(ce.from, to) & ce.touched;
    if (fields) entries.push_back(Entry{ce.view, ce.raw, fields, ce.from, to});
  }
  // No views are reset and no timer is made here, and the completion receives true.
  if (duration + delay <= 0 || entries.empty()) {
    // Nothing to wait for: the changes stay as made; the completion comes on the next turn.
    if (completion) mainQueue().async([completion] { completion(true); });
    return;
  }
  // Views go back to their before state so the animation starts there; suppress_ keeps these
  // writes out of willChange.
  ++suppress_;
  for (auto& e : entries) {
    if (auto view = e.view.lock()) view->applyAnimatableState(e.from, e.fields);
  }
  --suppress_;

  auto animation = std::make_shared<Animation>();
  // A negative delay or duration counts as zero.
  animation->start = clock().now() + secondsF(std::max(0.0, delay));
  animation->duration = secondsF(std::max(0.0, duration));
  animation->curve = options.curve;
  animation->entries = std::move(entries);
  animation->completion = std::move(completion);
  running_.push_back(animation);
  // The timer holds only a weak pointer, so an animation that has already left running_ and been
  // freed is not finished a second time.
  std::weak_ptr<Animation> weak = animation;
  animation->timer =
      Timer::scheduled(secondsF(std::max(0.0, delay) + std::max(0.0, duration)), false, [this, weak](Timer&) {
        // finished is false when a later animation took some of its fields over.
        if (auto a = weak.lock()) finish(a, !a->interrupted);
      });
}

void Animator::willChange(View& view, unsigned fields) {
  if (suppress_ > 0) return;
  if (view.weak_from_this().expired()) return;  // not shared-owned: changes apply at once
  pruneAbandoned();
  const bool capturing = !captures_.empty();

  // A running animation of the same fields gives way: to a new animation (which then starts from
  // that animation's end, or from what is shown when asked to), or to a direct change.
  bool changed = false;
  for (auto& a : running_) {
    for (auto& e : a->entries) {
      if (!matches(e.view, e.raw, view) || !(e.fields & fields)) continue;
      const unsigned overlap = e.fields & fields;
      if (capturing) {
        // Inside a block the view is first set to the old animation's end, or to its current
        // interpolated value with beginFromCurrentState. Because this happens before the capture
        // records from, the new animation starts from there.
        const AnimatableState value =
            captures_.back()->options.beginFromCurrentState ? interpolated(*a, e) : e.to;
        ++suppress_;
        view.applyAnimatableState(value, overlap);
        --suppress_;
        a->interrupted = true;
      }
      // A direct change outside a block only takes the fields away; it does not mark the animation
      // interrupted.
      e.fields &= ~overlap;
      changed = true;
    }
  }
  if (changed) dropEmpty();

  if (!capturing) return;
  Capture& capture = *captures_.back();
  for (auto& ce : capture.entries) {
    if (matches(ce.view, ce.raw, view)) {
      // Only fields not yet touched in this block take a before value: alpha set 1, then 0.5, then
      // 0 in one block keeps 1 as from.
      const unsigned fresh = fields & ~ce.touched;
      copyFields(ce.from, view.animatableState(), fresh);
      ce.touched |= fields;
      return;
    }
  }
  capture.entries.push_back(CaptureEntry{view.weak_from_this(), &view, view.animatableState(), fields});
}

void Animator::dropEmpty() {
  std::vector<std::shared_ptr<Animation>> ended;
  for (auto& a : running_) {
    std::erase_if(a->entries, [](const Entry& e) { return e.fields == 0 || e.view.expired(); });
    // Only interrupted animations end here, with completion false. One emptied by direct changes
    // alone stays until its timer fires and completes with true.
    if (a->entries.empty() && a->interrupted) ended.push_back(a);
  }
  for (auto& a : ended) {
    std::erase(running_, a);
    a->timer.cancel();
    if (a->completion) {
      auto completion = std::move(a->completion);
      mainQueue().async([completion] { completion(false); });
    }
  }
}

// Example: duration 0.4 s, now 0.1 s after start, so t = 0.25 and EaseIn gives p = 0.0625; an x
// moving from 0 to 100 is at 6.25. Before the start t is 0; with zero duration it is 1.
AnimatableState Animator::interpolated(const Animation& a, const Entry& e) const {
  const auto now = clock().now();
  double t = 1;
  if (now < a.start) {
    t = 0;
  } else if (a.duration.count() > 0) {
    t = std::chrono::duration<double>(now - a.start).count() /
        std::chrono::duration<double>(a.duration).count();
  }
  const double p = easeProgress(a.curve, t);
  // Every field is interpolated; callers copy only the fields an entry still owns.
  AnimatableState s = e.from;
  s.position =
      Point{lerp(e.from.position.x, e.to.position.x, p), lerp(e.from.position.y, e.to.position.y, p)};
  s.bounds = Rect(lerp(e.from.bounds.x(), e.to.bounds.x(), p), lerp(e.from.bounds.y(), e.to.bounds.y(), p),
                  lerp(e.from.bounds.width(), e.to.bounds.width(), p),
                  lerp(e.from.bounds.height(), e.to.bounds.height(), p));
  s.alpha = lerp(e.from.alpha, e.to.alpha, p);
  s.backgroundColor = Color{lerp(e.from.backgroundColor.red, e.to.backgroundColor.red, p),
                            lerp(e.from.backgroundColor.green, e.to.backgroundColor.green, p),
                            lerp(e.from.backgroundColor.blue, e.to.backgroundColor.blue, p),
                            lerp(e.from.backgroundColor.alpha, e.to.backgroundColor.alpha, p)};
  const Transform& f = e.from.transform;
  const Transform& g = e.to.transform;
  s.transform =
      Transform{lerp(f.scaleX, g.scaleX, p), lerp(f.scaleY, g.scaleY, p), lerp(f.rotation, g.rotation, p),
                lerp(f.translateX, g.translateX, p), lerp(f.translateY, g.translateY, p)};
  return s;
}

// The view's own state with the interpolated values of each running entry for it laid over, field
// by field.
AnimatableState Animator::presentation(const View& view) const {
  AnimatableState state = view.animatableState();
  for (auto& a : running_) {
    for (auto& e : a->entries) {
      if (matches(e.view, e.raw, view)) copyFields(state, interpolated(*a, e), e.fields);
    }
  }
  return state;
}

bool Animator::hasAnimations(const View& view) const {
  for (auto& a : running_) {
    for (auto& e : a->entries) {
      if (matches(e.view, e.raw, view) && e.fields) return true;
    }
  }
  return false;
}

// Jumps the view's animated fields to their end values and marks the animations interrupted, so
// their completions get false.
void Animator::cancel(View& view) {
  pruneAbandoned();
  bool changed = false;
  for (auto& a : running_) {
    for (auto& e : a->entries) {
      if (!matches(e.view, e.raw, view)) continue;
      ++suppress_;
      view.applyAnimatableState(e.to, e.fields);
      --suppress_;
      e.fields = 0;
      a->interrupted = true;
      changed = true;
    }
  }
  if (changed) dropEmpty();
}

void Animator::finish(const std::shared_ptr<Animation>& animation, bool finished) {
  // The animation is removed before the end state is applied. Unlike the asynchronous completions
  // in run and dropEmpty, the completion here runs synchronously, and it runs at most once because
  // it is moved out.
  std::erase(running_, animation);
  ++suppress_;
  for (auto& e : animation->entries) {
    if (auto view = e.view.lock(); view && e.fields) view->applyAnimatableState(e.to, e.fields);
  }
  --suppress_;
  animation->entries.clear();
  animation->timer.cancel();
  if (auto completion = std::move(animation->completion)) completion(finished);
}

}  // namespace kit
