/*
 * Declares the scroll view and a delegate of optional hooks. The offset is the bounds origin,
 * limited to a range built from content size and insets. Dragging, deceleration and scrolling from
 * code all move it through the same bounds setter, so the delegate hears each change through
 * didScroll. The enabling, paging and bouncing flags are read when a pan begins, moves and ends.
 */
#pragma once
// A view whose content is larger than itself: dragging moves the content offset (the bounds
// origin), with bouncing at the edges, deceleration and paging, all timed on the clock.

#include <memory>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

namespace kit {

class ScrollView;

// Each hook has an empty default, so a delegate overrides only what it needs.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // Called on every origin change, including each animation frame.
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  // willDecelerate is true when the release target lies more than half a point from the current
  // offset.
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  // Sent only when the release animation runs to its end.
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  // Sent when an animated setContentOffset finishes.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
 public:
  explicit ScrollView(const Rect& frame = Rect());
  ~ScrollView() override;

  // The offset and the bounds origin are the same value.
  Point contentOffset() const { return bounds().origin; }
  // Animated changes move over 0.3 s and end with scrollViewDidEndScrollingAnimation.
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset);
  const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }
  // The offsets dragging settles within.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls as little as needed to show `rect` (content coordinates).
  void scrollRectToVisible(const Rect& rect, bool animated);

  // When false, the pan never begins.
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  // When false, drags stop at the limits instead of following half the overshoot.
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  // Lets the axis drag and bounce even when the content fits.
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }

  // True from pan Began until Ended or Cancelled.
  bool isDragging() const { return dragging_; }
  // True from a release that moves the content until that animation ends, a touch stops it or a
  // new pan begins.
  bool isDecelerating() const { return decelerating_; }

  // Held weakly; the view does not keep its delegate alive.
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<PanGesture>& panGestureRecognizer() const { return pan_; }

  // Seconds for animated offsets, paging snaps and inset settling; the next constant is for free
  // deceleration.
  static constexpr double kScrollAnimationDuration = 0.3;
  static constexpr double kDecelerationDuration = 0.5;

 protected:
  // After every change of the offset; tells the delegate.
  virtual void didScroll();
  void boundsDidChange(const Rect& oldBounds) override;
  void touchesBegan(const Touches& touches) override;

 private:
  class PanDelegate;
  void handlePan(PanGesture& pan);
  bool canScrollVertically() const;
  bool canScrollHorizontally() const;
  // Limits each axis to the range between the minimum and maximum offsets.
  Point clamped(Point offset) const;
  void animateOffset(Point target, double duration, AnimationCurve curve, std::function<void()> done);
  // Cancels the running animation without calling its completion.
  void stopScrolling();

  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  bool dragging_ = false;
  bool decelerating_ = false;
  // The offset when the pan began; each translation is measured from it.
  Point dragStartOffset_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGesture> pan_;
  // Owned here so the pan's gate lives as long as the view.
  std::shared_ptr<PanDelegate> panDelegate_;
  // The single running animation; starting another cancels it.
  TimerHandle scrollTimer_;
};

}  // namespace kit
