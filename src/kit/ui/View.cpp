/*
 * Base view. Its geometry is stored as a position in the superview plus bounds, with a transform
 * about the centre, and frame is derived from these. Subviews are owned by shared_ptr and point
 * back through a raw superview_ pointer. attach and removeFromSuperview send superview and window
 * move notifications down the moved subtree in a fixed order. Layout is deferred: setNeedsLayout
 * marks the view and asks the window to schedule a pass, and layoutIfNeeded runs it top-down. Each
 * animatable setter calls willAnimate before it changes a value, and the Animator writes values
 * back through applyAnimatableState.
 */
#include "kit/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "kit/ui/Animator.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

// Demangles the type name, frees the buffer, and keeps only the part after the last "::" unless
// the name contains '<'. So kit::TextView becomes TextView, and a template name stays whole.
std::string classNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  if (name.find('<') == std::string::npos) {
    const auto colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
  }
  return name;
}

// The bounds origin starts at zero and the frame's origin becomes the position.
View::View(const Rect& frame) : position_(frame.origin), bounds_(Point{}, frame.size) {}

View::~View() {
  // Clears the back-pointers of subviews and gesture recognizers so none of them points at this
  // view once it is destroyed.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& g : gestures_) g->view_ = nullptr;
}

std::string View::className() const { return classNameOf(typeid(*this)); }

// ---------------------------------------------------------------------------------------------
// Geometry

Rect View::frame() const {
  // Under a transform the frame is the box around the four transformed corners. A 100×50 view
  // rotated by a quarter turn gets a 50×100 frame about the same centre.
  if (transform_.isIdentity()) return Rect(position_, bounds_.size);
  const Point c = center();
  const double hw = bounds_.size.width / 2, hh = bounds_.size.height / 2;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (Point d : {Point{-hw, -hh}, Point{hw, -hh}, Point{-hw, hh}, Point{hw, hh}}) {
    const Point p = transform_.apply(d);
    x0 = std::min(x0, c.x + p.x);
    y0 = std::min(y0, c.y + p.y);
    x1 = std::max(x1, c.x + p.x);
    y1 = std::max(y1, c.y + p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void View::setFrame(const Rect& frame) {
  // Called before any value changes so the animator can record the old values.
  willAnimate(animated::Position | animated::Size);
  Rect b = bounds_;
  b.size = frame.size;
  if (transform_.isIdentity()) {
    setGeometry(frame.origin, b);
  } else {
    // Under a transform the new frame's centre becomes the view's centre and its size becomes the
    // bounds size.
    setGeometry(Point{frame.midX() - frame.size.width / 2, frame.midY() - frame.size.height / 2}, b);
  }
}

void View::setBounds(const Rect& bounds) {
  willAnimate(animated::Position | animated::Size | animated::BoundsOrigin);
  // The centre stays where it is.
  const Point p{position_.x + (bounds_.size.width - bounds.size.width) / 2,
                position_.y + (bounds_.size.height - bounds.size.height) / 2};
  setGeometry(bounds_.size == bounds.size ? position_ : p, bounds);
}

Point View::center() const {
  return Point{position_.x + bounds_.size.width / 2, position_.y + bounds_.size.height / 2};
}

void View::setCenter(Point c) {
  willAnimate(animated::Position);
  setGeometry(Point{c.x - bounds_.size.width / 2, c.y - bounds_.size.height / 2}, bounds_);
}

void View::setTransform(const Transform& transform) {
  willAnimate(animated::TransformField);
  transform_ = transform;
}

// Every geometry change goes through here. A size change resizes subviews before it flags layout
// and redraw, and any bounds change, including an origin-only change, reports the old bounds.
void View::setGeometry(Point position, const Rect& bounds) {
  const Rect oldBounds = bounds_;
  position_ = position;
  bounds_ = bounds;
  if (oldBounds.size != bounds.size) {
    resizeSubviews(oldBounds.size);
    setNeedsLayout();
    setNeedsDisplay();
  }
  if (oldBounds != bounds) boundsDidChange(oldBounds);
}

void View::resizeSubviews(Size oldSize) {
  // With autoresizing turned off, subviews keep their frames.
  if (!autoresizesSubviews_) return;
  const Size newSize = bounds_.size;
  // Spreads the change over the flexible parts, in proportion to their current lengths.
  auto distribute = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c,
                       double& outA, double& outB, double& outC) {
    // With a change of 30 shared by a flexible margin of 10 and a flexible width of 50, the total
    // is 60, so the margin grows by 5 and the width by 25. If the flexible lengths add up to 0 or
    // less, the change is split evenly.
    outA = a, outB = b, outC = c;
    const int count = int(flexA) + int(flexB) + int(flexC);
    if (count == 0 || delta == 0) return;
    double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
    if (total <= 0) {
      if (flexA) outA += delta / count;
      if (flexB) outB += delta / count;
      if (flexC) outC += delta / count;
      return;
    }
    if (flexA) outA += delta * a / total;
    if (flexB) outB += delta * b / total;
    if (flexC) outC += delta * c / total;
  };
  // Loops over a copy so that changes to subviews_ made during a child's setFrame do not break the
  // loop.
  const auto children = subviews_;
  for (auto& sub : children) {
    const unsigned m = sub->autoresizingMask_;
    if (m == autoresizing::None) continue;
    const Rect f = sub->frame();
    double left, width, right, top, height, bottom;
    // The right and bottom lengths only weight the split, since left, top, width and height define
    // the new frame. Negative sizes become 0.
    distribute(newSize.width - oldSize.width, m & autoresizing::FlexibleLeftMargin, f.x(),
               m & autoresizing::FlexibleWidth, f.width(), m & autoresizing::FlexibleRightMargin,
               oldSize.width - f.x() - f.width(), left, width, right);
    distribute(newSize.height - oldSize.height, m & autoresizing::FlexibleTopMargin, f.y(),
               m & autoresizing::FlexibleHeight, f.height(), m & autoresizing::FlexibleBottomMargin,
               oldSize.height - f.y() - f.height(), top, height, bottom);
    (void)right;
    (void)bottom;
    const Rect next(left, top, std::max(0.0, width), std::max(0.0, height));
    // Frames that come out equal are not set again, which avoids animation and geometry callbacks.
    if (next != f) sub->setFrame(next);
  }
}

// ---------------------------------------------------------------------------------------------
// Appearance

void View::setAlpha(double alpha) {
  willAnimate(animated::Alpha);
  // Clamped, so 1.5 becomes 1 and −0.2 becomes 0.
  alpha_ = std::clamp(alpha, 0.0, 1.0);
}

void View::setHidden(bool hidden) {
  hidden_ = hidden;
  setNeedsDisplay();
}

void View::setBackgroundColor(const Color& color) {
  willAnimate(animated::Background);
  backgroundColor_ = color;
}

std::optional<Color> View::tintColor() const {
  // Returns the first tint set on this view or any ancestor.
  for (const View* v = this; v; v = v->superview_) {
    if (v->tintColor_) return v->tintColor_;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The tree

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  // A tree whose root is not a Window has no window.
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

namespace {

// The window's overlays (alerts, sheets, toasts) stay above whatever is added to it later: a guide
// or a launch picture put straight on the window goes below them.
void keepOverlaysOnTop(View& parent, const std::shared_ptr<View>& view) {
  auto* window = dynamic_cast<Window*>(&parent);
  // Only for a window, and overlays themselves stay where they were put.
  if (!window || window->isOverlay(view.get())) return;
  const auto& subviews = parent.subviews();
  for (size_t i = 0; i < subviews.size(); ++i) {
    if (subviews[i] == view) return;  // no overlay below it
    if (window->isOverlay(subviews[i].get())) {
      // The view moves just below the lowest overlay. It is already a subview here, so attach only
      // reorders and does not come back to this function.
      parent.insertSubview(view, i);  // only the order changes
      return;
    }
  }
}

}  // namespace

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) { attach(view, index); }

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
  for (size_t i = 0; i < subviews_.size(); ++i) {
    if (subviews_[i].get() == sibling) {
      // When `view` is already a subview before the sibling, removing it shifts the sibling down.
      auto current = view->superview_ == this ? view->indexInSuperview() : std::nullopt;
      attach(view, (current && *current < i) ? i : i + 1);
      return;
    }
  }
  // A sibling that is not found puts the view on top.
  addSubview(view);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
  for (size_t i = 0; i < subviews_.size(); ++i) {
    if (subviews_[i].get() == sibling) {
      auto current = view->superview_ == this ? view->indexInSuperview() : std::nullopt;
      // In [V, A, S], placing V below S inserts at 1 after the removal, which gives [A, V, S]. A
      // sibling that is not found puts the view at the bottom.
      attach(view, (current && *current < i) ? i - 1 : i);
      return;
    }
  }
  insertSubview(view, 0);
}

void View::attach(const std::shared_ptr<View>& view, size_t index) {
  // Null, the view itself and any ancestor of this view are rejected, so the tree can never form a
  // cycle.
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  if (view->superview_ == this) {
    // Only the order changes.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    return;
  }
  // Both windows are read before the move so that window notifications go out only when the window
  // actually changes.
  Window* oldWindow = view->window();
  Window* newWindow = window();
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
  // The old parent lets go only after the will-move notifications.
  if (view->superview_) view->superview_->detachSubview(view.get());
  subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
  view->superview_ = this;
  if (oldWindow != newWindow) view->notifyDidMoveToWindow();
  view->didMoveToSuperview();
  didAddSubview(view.get());
  keepOverlaysOnTop(*this, view);
  view->setNeedsLayout();
  setNeedsLayout();
}

// Only the parent side happens here; the caller sends the child's notifications.
void View::detachSubview(View* view) {
  willRemoveSubview(view);
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& s) { return s.get() == view; });
  if (it != subviews_.end()) subviews_.erase(it);
  view->superview_ = nullptr;
}

void View::removeFromSuperview() {
  if (!superview_) return;
  // The superview may hold the last reference.
  auto keep = weak_from_this().lock();  // the superview may hold the last reference
  View* sup = superview_;
  // The window is read while the view is still attached.
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) notifyWillMoveToWindow(nullptr);
  sup->detachSubview(this);
  if (oldWindow) notifyDidMoveToWindow();
  didMoveToSuperview();
  sup->setNeedsLayout();
}

void View::notifyWillMoveToWindow(Window* newWindow) {
  // Every view in the moving subtree reports itself to its old window, then its controller and
  // children are told.
  if (Window* old = window(); old && old != newWindow) old->viewWillLeaveWindow(this);
  willMoveToWindow(newWindow);
  if (viewController_) viewController_->rootViewWillMoveToWindow(newWindow);
  const auto children = subviews_;
  for (auto& sub : children) sub->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
  didMoveToWindow();
  if (viewController_) viewController_->rootViewDidMoveToWindow();
  const auto children = subviews_;
  for (auto& sub : children) sub->notifyDidMoveToWindow();
}

void View::bringSubviewToFront(const View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  // Holds the pointer across the erase; only the order changes, so no notifications are sent.
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
}

void View::sendSubviewToBack(const View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
}

void View::exchangeSubviews(size_t first, size_t second) {
  // An index out of range does nothing.
  if (first < subviews_.size() && second < subviews_.size()) std::swap(subviews_[first], subviews_[second]);
}

bool View::isDescendantOf(const View* view) const {
  // A view counts as its own descendant.
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Depth-first: the view itself, then its subviews in order.
  if (tag_ == tag) return shared_from_this();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

std::optional<size_t> View::indexInSuperview() const {
  if (!superview_) return std::nullopt;
  const auto& s = superview_->subviews_;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i].get() == this) return i;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Hit testing and conversion

View* View::hitTest(Point point) {
  // A hidden, non-interactive or nearly transparent view is skipped along with its whole subtree.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  // The root view of a closing controller takes the touch itself, so none of its subviews get it.
  if (viewController_ && viewController_->isClosing()) return this;
  // The front-most subview is tried first, with the point given in that child's coordinates.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest((*it)->pointFromSuperview(point))) return hit;
  }
  return this;
}

bool View::pointInside(Point point) const { return bounds_.contains(point); }

// Converts using the model values, not the values shown while an animation runs.
Point View::pointToSuperview(Point p) const { return animatableState().pointToSuperview(p); }

Point View::pointFromSuperview(Point q) const {
  if (transform_.isIdentity()) {
    // For a view at (10,20) with its bounds origin at (0,100), the superview point (15,25) becomes
    // (5,105).
    return Point{q.x - position_.x + bounds_.origin.x, q.y - position_.y + bounds_.origin.y};
  }
  const Point c = center();
  // Undoes the transform on the offset from the centre, then measures from the bounds origin.
  const Point d = transform_.applyInverse(Point{q.x - c.x, q.y - c.y});
  return Point{d.x + bounds_.size.width / 2 + bounds_.origin.x,
               d.y + bounds_.size.height / 2 + bounds_.origin.y};
}

Point View::convertPointTo(Point point, const View* other) const {
  Point p = point;
  // Walks up to the root, so with no other view the result is in the root's coordinates.
  for (const View* v = this; v->superview_; v = v->superview_) p = v->pointToSuperview(p);
  if (!other) return p;
  return other->convertPointFrom(p, nullptr);
}

Point View::convertPointFrom(Point point, const View* other) const {
  Point p = other ? other->convertPointTo(point, nullptr) : point;
  std::vector<const View*> chain;
  for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  // Converts to root coordinates, then applies pointFromSuperview from the child of the root down
  // to this view.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->pointFromSuperview(p);
  return p;
}

namespace {
Rect boundingBox(const Rect& r, const std::function<Point(Point)>& map) {
  // Only the four corners are mapped, so a rotated rect becomes the box around them.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (Point c : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()},
                  Point{r.maxX(), r.maxY()}}) {
    const Point p = map(c);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

Rect View::convertRectTo(const Rect& rect, const View* other) const {
  return boundingBox(rect, [&](Point p) { return convertPointTo(p, other); });
}

Rect View::convertRectFrom(const Rect& rect, const View* other) const {
  return boundingBox(rect, [&](Point p) { return convertPointFrom(p, other); });
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void View::setNeedsLayout() {
  // Requests made while this view runs its own layout are dropped, so the layout cannot loop.
  if (inLayout_) return;
  needsLayout_ = true;
  // A view with no window keeps the flag until a pass reaches it.
  if (Window* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    needsLayout_ = false;
    inLayout_ = true;
    if (viewController_) viewController_->viewWillLayoutSubviews();
    layoutSubviews();
    if (viewController_) viewController_->viewDidLayoutSubviews();
    inLayout_ = false;
  }
  // Runs on a copy, skipping children that an earlier layout moved elsewhere.
  const auto children = subviews_;
  for (auto& sub : children) {
    if (sub->superview_ == this) sub->layoutIfNeeded();
  }
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
  // The result keeps the frame's origin and takes the fitted size.
  const Size s = sizeThatFits(bounds_.size);
  const Rect f = frame();
  setFrame(Rect(f.origin, s));
}

void View::draw(GraphicsContext&) {}

// ---------------------------------------------------------------------------------------------
// Touches and gestures

void View::touchesBegan(const Touches& touches) {
  // By default touches go up the superview chain until some view overrides these methods.
  if (superview_) superview_->touchesBegan(touches);
}
void View::touchesMoved(const Touches& touches) {
  if (superview_) superview_->touchesMoved(touches);
}
void View::touchesEnded(const Touches& touches) {
  if (superview_) superview_->touchesEnded(touches);
}
void View::touchesCancelled(const Touches& touches) {
  if (superview_) superview_->touchesCancelled(touches);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer can belong to only one view, so it leaves its previous view first.
  if (recognizer->view_ && recognizer->view_ != this)
    recognizer->view_->removeGestureRecognizer(recognizer.get());
  // Adding the same recognizer twice does nothing.
  if (std::find(gestures_.begin(), gestures_.end(), recognizer) != gestures_.end()) return;
  gestures_.push_back(recognizer);
  recognizer->view_ = this;
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(gestures_.begin(), gestures_.end(),
                         [recognizer](const auto& g) { return g.get() == recognizer; });
  if (it == gestures_.end()) return;
  (*it)->view_ = nullptr;
  gestures_.erase(it);
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

// ---------------------------------------------------------------------------------------------
// Keyboard focus

bool View::becomeFirstResponder() {
  Window* w = window();
  // The window decides, and a view with no window or no ability to take focus returns false.
  if (!w || !canBecomeFirstResponder()) return false;
  return w->makeFirstResponder(this);
}

bool View::resignFirstResponder() {
  // Returns true even when the view was not first responder.
  if (Window* w = window(); w && w->firstResponder() == this) w->resignedFirstResponder(this);
  return true;
}

bool View::isFirstResponder() const {
  Window* w = window();
  return w && w->firstResponder() == this;
}

bool View::endEditing(bool force) {
  Window* w = window();
  if (!w) return true;
  View* responder = w->firstResponder();
  // Only a responder inside this subtree, or this view itself, is affected.
  if (!responder || !responder->isDescendantOf(this)) return true;
  if (force) {
    // A forced resign goes through the window, which TextView checks to skip its delegate's veto.
    w->forceResign(responder);
    return true;
  }
  // Succeeds only if the responder agreed and the window really moved focus away from it.
  return responder->resignFirstResponder() && w->firstResponder() != responder;
}

// ---------------------------------------------------------------------------------------------
// Animation

void View::animate(double duration, const AnimationChanges& changes, AnimationCompletion completion) {
  Animator::shared().run(duration, 0, AnimationOptions{}, changes, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, const AnimationChanges& changes,
                   AnimationCompletion completion) {
  Animator::shared().run(duration, delay, options, changes, std::move(completion));
}

AnimatableState View::presentation() const { return Animator::shared().presentation(*this); }

bool View::hasRunningAnimations() const { return Animator::shared().hasAnimations(*this); }

void View::cancelAnimations() { Animator::shared().cancel(*this); }

// Passes the bits of the fields about to change so the animator can record their old values.
void View::willAnimate(unsigned fields) { Animator::shared().willChange(*this, fields); }

AnimatableState View::animatableState() const {
  return AnimatableState{position_, bounds_, alpha_, backgroundColor_, transform_};
}

void View::applyAnimatableState(const AnimatableState& s, unsigned fields) {
  if (fields & animated::Alpha) alpha_ = s.alpha;
  if (fields & animated::Background) backgroundColor_ = s.backgroundColor;
  if (fields & animated::TransformField) transform_ = s.transform;
  // Geometry is applied through setGeometry, so subview resizing, layout flags and boundsDidChange
  // also run on each animated step.
  if (fields & (animated::Position | animated::Size | animated::BoundsOrigin)) {
    Point p = position_;
    Rect b = bounds_;
    if (fields & animated::Position) p = s.position;
    if (fields & animated::Size) b.size = s.bounds.size;
    if (fields & animated::BoundsOrigin) b.origin = s.bounds.origin;
    setGeometry(p, b);
  }
}

}  // namespace kit
