/*
 * Scrolls by moving the bounds origin. A pan recognizer, gated by PanDelegate to directions the
 * content can move, feeds handlePan. handlePan tracks the finger from the offset at touch-down; on
 * release it projects a flick, snaps to pages and clamps before starting a timed animation. Every
 * animated move goes through animateOffset, which runs one repeating frame timer held in
 * scrollTimer_, and any new move, touch on decelerating content or offset set from code cancels it
 * first. Offset changes reach the delegate through boundsDidChange and didScroll, and an inset
 * change during motion is recorded in a shared set and settled once that motion finishes.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kit {

namespace {

// Scroll views whose inset changed while a finger or a scroll moved them (main thread only): they
// settle back into range once the move ends.
std::set<const ScrollView*>& insetChangedWhileMoving() {
  // Keyed by address; the destructor and setContentOffset erase a view's entry, so a stale entry
  // does not outlive its view.
  static std::set<const ScrollView*> views;
  return views;
}

// True when either axis differs by more than 1e-9, so values that differ only by rounding count as
// in range. Example: offset (0, -40) against a clamped (0, 0) is out of range.
bool outOfRange(Point offset, Point inRange) {
  return std::abs(inRange.x - offset.x) > 1e-9 || std::abs(inRange.y - offset.y) > 1e-9;
}

}  // namespace

// Lets the scroll view's own pan begin only in a direction it can scroll, so a sideways drag on a
// vertical list reaches what contains it.
class ScrollView::PanDelegate : public GestureRecognizerDelegate {
 public:
  explicit PanDelegate(ScrollView* owner) : owner_(owner) {}
  // Decides from the first translation: a mostly vertical move (|y| >= |x|, so an exact diagonal
  // counts as vertical) begins only if vertical scrolling is possible, otherwise horizontal
  // scrolling decides. Example: translation (12, 3) asks canScrollHorizontally.
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    if (!owner_->scrollEnabled_) return false;
    const Point t = static_cast<PanGesture&>(recognizer).translationIn(owner_);
    if (std::abs(t.y) >= std::abs(t.x)) return owner_->canScrollVertically();
    return owner_->canScrollHorizontally();
  }

 private:
  ScrollView* owner_;  // owns this delegate
};

namespace {
// One step of the frame timer, about 16.7 ms; animation progress comes from the clock, not from
// counting steps.
constexpr double kFrameInterval = 1.0 / 60;
// How far a flick carries the content: velocity (points/s) times this.
constexpr double kFlickProjection = 0.35;
// Below this speed (points/s) a release does not flick.
constexpr double kMinimumFlickVelocity = 50;
}  // namespace

// Clipping hides content outside the bounds as the origin moves.
ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  panDelegate_ = std::make_shared<PanDelegate>(this);
  pan_ = std::make_shared<PanGesture>();
  pan_->setDelegate(panDelegate_);
  pan_->addAction([this](GestureRecognizer& g) { handlePan(static_cast<PanGesture&>(g)); });
  addGestureRecognizer(pan_);
}

// Cancelling the timer keeps a frame step from running on a destroyed view; erasing the entry
// keeps the shared set from holding this address.
ScrollView::~ScrollView() {
  stopScrolling();
  insetChangedWhileMoving().erase(this);
}

// Any running animation is cancelled first, so an offset set from code wins over a deceleration.
// The non-animated path sends no end callback; the animated one calls
// scrollViewDidEndScrollingAnimation only when its animation runs to the end.
void ScrollView::setContentOffset(Point offset, bool animated) {
  stopScrolling();
  insetChangedWhileMoving().erase(this);  // an offset set from code stands, in range or not
  if (!animated) {
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    return;
  }
  // The completion holds only a weak reference and does nothing if the view is gone by then.
  std::weak_ptr<View> weak = weak_from_this();
  animateOffset(offset, kScrollAnimationDuration, AnimationCurve::EaseInOut, [weak] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
    }
  });
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  contentInset_ = inset;
  setNeedsLayout();
  // An inset taken back (a refresh header closing) leaves the content out of range: it slides back
  // unless a finger holds it or a scroll is already on its way.
  if (dragging_ || scrollTimer_.isActive()) {
    insetChangedWhileMoving().insert(this);
    return;
  }
  // Example: a top inset of 60 taken back while the offset is -60 leaves it below the new minimum
  // of 0, so it animates back to 0.
  const Point offset = contentOffset();
  if (const Point back = clamped(offset); outOfRange(offset, back))
    animateOffset(back, kScrollAnimationDuration, AnimationCurve::EaseOut, {});
}

// The negative of the top and left insets, so inset space can be scrolled into view above and left
// of the content.
Point ScrollView::minimumContentOffset() const { return Point{-contentInset_.left, -contentInset_.top}; }

// Content size plus the far inset minus the visible size, never below the minimum. Example:
// content height 1000, bottom inset 20, bounds height 500 give 520; content shorter than the view
// pins the maximum to the minimum.
Point ScrollView::maximumContentOffset() const {
  const Point lo = minimumContentOffset();
  const Rect b = bounds();
  return Point{std::max(lo.x, contentSize_.width + contentInset_.right - b.width()),
               std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height())};
}

Point ScrollView::clamped(Point p) const {
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return Point{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// Scrollable when the range is non-empty or the always-bounce flag is set; the pan gate, dragging
// and the release target all ask this.
bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

// Each axis moves only if the rect sticks out, bringing the edge that sticks out to the view's
// edge. Example: bounds y 0..400 and rect y 380..440 move the offset to y 40.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect b = bounds();
  Point o = b.origin;
  if (rect.minX() < o.x) {
    o.x = rect.minX();
  } else if (rect.maxX() > o.x + b.width()) {
    o.x = rect.maxX() - b.width();
  }
  if (rect.minY() < o.y) {
    o.y = rect.minY();
  } else if (rect.maxY() > o.y + b.height()) {
    o.y = rect.maxY() - b.height();
  }
  setContentOffset(clamped(o), animated);
}

void ScrollView::didScroll() {
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// Only origin changes count as scrolling; a pure resize does not notify the delegate.
void ScrollView::boundsDidChange(const Rect& oldBounds) {
  if (oldBounds.origin != bounds().origin) didScroll();
}

// Cancelling the timer here means the deceleration's completion, and so
// scrollViewDidEndDecelerating, does not run.
void ScrollView::touchesBegan(const Touches& touches) {
  // A finger on moving content stops it.
  if (decelerating_) {
    stopScrolling();
    decelerating_ = false;
  }
  View::touchesBegan(touches);
}

void ScrollView::stopScrolling() { scrollTimer_.cancel(); }

// Progress comes from elapsed clock time, so a late frame jumps ahead instead of stretching the
// animation.
void ScrollView::animateOffset(Point target, double duration, AnimationCurve curve,
                               std::function<void()> done) {
  stopScrolling();
  const Point start = contentOffset();
  const auto begin = clock().now();
  // The timer is this view's member: it stops when the view goes.
  auto step = [this, start, target, duration, curve, begin, done](Timer& timer) {
    // Holds the view alive through done and the callbacks it triggers within this step.
    auto keep = weak_from_this().lock();
    const double elapsed = std::chrono::duration<double>(clock().now() - begin).count();
    // Frame steps add up to the duration only within rounding.
    const double t = elapsed >= duration - 1e-6 ? 1 : elapsed / duration;
    // Example: duration 0.3 and elapsed 0.15 give t 0.5, which the curve then eases.
    const double p = easeProgress(curve, t);
    Rect b = bounds();
    b.origin =
        t >= 1 ? target : Point{start.x + (target.x - start.x) * p, start.y + (target.y - start.y) * p};
    setBounds(b);
    // The last step places the target exactly rather than an eased value, and stops the timer
    // before calling done.
    if (t >= 1) {
      timer.invalidate();
      if (done) done();
      // The inset changed on the way (a refresh ending while the list bounced back).
      if (insetChangedWhileMoving().erase(this) && !dragging_ && !scrollTimer_.isActive()) {
        const Point offset = contentOffset();
        if (const Point back = clamped(offset); outOfRange(offset, back))
          animateOffset(back, kScrollAnimationDuration, AnimationCurve::EaseOut, {});
      }
    }
  };
  // Zero duration, or a view no shared_ptr owns, jumps straight to the target and calls done
  // before returning.
  if (duration <= 0 || weak_from_this().expired()) {
    Rect b = bounds();
    b.origin = target;
    setBounds(b);
    if (done) done();
    return;
  }
  // Repeats every frame until the final step invalidates it or stopScrolling cancels it.
  scrollTimer_ = Timer::scheduled(secondsF(kFrameInterval), true, step);
}

void ScrollView::handlePan(PanGesture& pan) {
  // Keeps the view alive while delegate callbacks run.
  auto keep = weak_from_this().lock();
  switch (pan.state()) {
    // Began stops any animation so the finger takes over from where the content is, then falls
    // through so the first translation moves the content at once.
    case GestureState::Began: {
      stopScrolling();
      decelerating_ = false;
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    }
    case GestureState::Changed: {
      const Point t = pan.translationIn(this);
      const Point lo = minimumContentOffset(), hi = maximumContentOffset();
      // Maps the finger onto one axis from the drag start; past a limit the overshoot is halved
      // while bouncing, or stopped at the limit otherwise. Example: min 0, start 0 and a finger
      // 100 down want -100 and show -50.
      auto follow = [this](double start, double delta, double min, double max, bool can) {
        if (!can) return start;
        const double wanted = start - delta;
        if (wanted < min) return bounces_ ? min - (min - wanted) / 2 : min;
        if (wanted > max) return bounces_ ? max + (wanted - max) / 2 : max;
        return wanted;
      };
      const Point current = contentOffset();
      Point next{follow(dragStartOffset_.x, t.x, lo.x, hi.x, canScrollHorizontally()),
                 follow(dragStartOffset_.y, t.y, lo.y, hi.y, canScrollVertically())};
      // An axis that cannot scroll stays where it is now.
      if (!canScrollHorizontally()) next.x = current.x;
      if (!canScrollVertically()) next.y = current.y;
      Rect b = bounds();
      b.origin = next;
      setBounds(b);
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      dragging_ = false;
      const Point v = pan.velocityIn(this);
      // The release target: a flick adds velocity times 0.35 s against the finger's direction,
      // paging replaces that with a page boundary from the current offset, fixed axes stay put,
      // and the result is clamped. Example: offset y 100 and velocity y -1000 give 450 before
      // clamping.
      auto targetFor = [this, v](bool flick) {
        const Point o = contentOffset();
        Point target = o;
        if (flick) target = Point{o.x - v.x * kFlickProjection, o.y - v.y * kFlickProjection};
        if (pagingEnabled_) {
          const Rect b = bounds();
          // Rounds to the nearest page unless the release is fast: fast negative velocity (finger
          // moving up or left) goes to the next page, fast positive to the previous. Example: page
          // 100, offset 250 and velocity -200 give 300; velocity 200 gives 200.
          auto page = [](double offset, double velocity, double size) {
            if (size <= 0) return offset;
            double p = std::round(offset / size);
            if (velocity < -kMinimumFlickVelocity) p = std::ceil(offset / size);
            if (velocity > kMinimumFlickVelocity) p = std::floor(offset / size);
            return p * size;
          };
          target = Point{page(o.x, v.x, b.width()), page(o.y, v.y, b.height())};
        }
        if (!canScrollHorizontally()) target.x = o.x;
        if (!canScrollVertically()) target.y = o.y;
        return clamped(target);
      };
      // Cancelled never flicks, so it only settles into range or onto a page.
      const bool flick = std::hypot(v.x, v.y) > kMinimumFlickVelocity && pan.state() == GestureState::Ended;
      const Point first = targetFor(flick);
      // Moves of half a point or less are not animated and leave decelerating_ false.
      const bool decelerate = std::hypot(first.x - contentOffset().x, first.y - contentOffset().y) > 0.5;
      if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
      if (!decelerate) break;
      decelerating_ = true;
      if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
      // The delegate may have changed the insets (a pull-to-refresh holds its header open).
      const Point target = targetFor(flick);
      std::weak_ptr<View> weak = weak_from_this();
      // Paging snaps over 0.3 s and free deceleration takes 0.5 s; the completion clears
      // decelerating_ and notifies only if the animation reaches its end.
      animateOffset(target, pagingEnabled_ ? kScrollAnimationDuration : kDecelerationDuration,
                    AnimationCurve::EaseOut, [weak] {
                      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
                        self->decelerating_ = false;
                        if (auto d = self->delegate()) d->scrollViewDidEndDecelerating(*self);
                      }
                    });
      break;
    }
    default:
      break;
  }
}

}  // namespace kit
