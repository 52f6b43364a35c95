/*
 * Keeps a stack of child view controllers whose last element is the one shown. Push, pop and
 * setViewControllers first finish any pending transition, then update the stack and containment
 * calls and hand off to transition. transition swaps the views, brackets the swap with appearance
 * callbacks when the controller has appeared, and slides the views when animated. Once the view
 * loads, an edge pan gated by EdgeSwipe pops the top controller when a drag ends far or fast
 * enough.
 */
#include "kit/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Gestures.h"

namespace kit {

// Lets the edge pan begin only for a rightward drag that starts at the left edge, with a screen to
// go back to.
class NavigationController::EdgeSwipe : public GestureRecognizerDelegate {
 public:
  explicit EdgeSwipe(NavigationController* nav) : nav_(nav) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    auto* pan = dynamic_cast<PanGesture*>(&recognizer);
    // Refused for other recognizers, when disabled, with nothing to go back to, or before the view
    // exists.
    if (!pan || !nav_->interactivePopEnabled_ || nav_->stack_.size() < 2 || !nav_->isViewLoaded())
      return false;
    const View* v = nav_->view().get();
    const Point t = pan->translationIn(v);
    const Point at = pan->locationIn(v);
    // at.x - t.x is where the drag started. The drag must also be more rightward than vertical: a
    // translation of (50, 20) passes, (30, 40) fails.
    return at.x - t.x <= kEdgeWidth && t.x > std::abs(t.y);
  }

 private:
  NavigationController* nav_;  // owns this delegate
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    // Containment order: add as child, push, then didMove.
    addChildViewController(root);
    stack_.push_back(root);
    root->didMoveToParentViewController(this);
  }
}

NavigationController::~NavigationController() = default;

void NavigationController::viewDidLoad() {
  // Created only when the view loads; the delegate is held in edgeDelegate_ for the recognizer to
  // use.
  edgeDelegate_ = std::make_shared<EdgeSwipe>(this);
  edgePan_ = std::make_shared<PanGesture>();
  edgePan_->setMaximumNumberOfTouches(1);
  edgePan_->setDelegate(edgeDelegate_);
  // Weak capture so the recognizer's action does not keep the controller alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  edgePan_->addAction([weak](GestureRecognizer& g) {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (!self || g.state() != GestureState::Ended) return;
    auto& pan = static_cast<PanGesture&>(g);
    const View* v = self->view().get();
    // Pops past 30% of the width (for a width of 320, more than 96 points) or at a rightward
    // velocity above 500.
    if (pan.translationIn(v).x > v->bounds().width() * 0.3 || pan.velocityIn(v).x > 500) {
      self->popViewController(true);
    }
  });
  view()->addGestureRecognizer(edgePan_);
  installTop();
}

void NavigationController::installTop() {
  if (stack_.empty()) return;
  auto v = stack_.back()->view();
  // Flexible size keeps the top view matching the container when it resizes.
  v->setAutoresizingMask(autoresizing::FlexibleSize);
  v->setFrame(view()->bounds());
  view()->addSubview(v);
}

ViewController* NavigationController::visibleViewController() const {
  // Starts at a controller presented over this one, else the top of the stack, then follows
  // presentations to the frontmost.
  ViewController* top = presentedViewController() ? presentedViewController() : topViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  // Null, this controller itself, and one already on the stack are ignored.
  if (!controller || controller.get() == this ||
      std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    return;
  }
  // Finishes any transition in flight before the stack changes.
  completePendingTransition();
  auto from = stack_.empty() ? nullptr : stack_.back();
  addChildViewController(controller);
  stack_.push_back(controller);
  // The pushed controller's didMove runs when the transition finishes.
  transition(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is never popped; with one or no controller it returns null.
  if (stack_.size() < 2) return nullptr;
  completePendingTransition();
  auto from = stack_.back();
  // willMove runs now; removeFromParent runs from the leaving list when the transition finishes.
  from->willMoveToParentViewController(nullptr);
  stack_.pop_back();
  transition(from, stack_.back(), false, animated, {from});
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(),
                         [controller](const auto& c) { return c.get() == controller; });
  // Nothing changes when the controller is not on the stack or is already on top.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  completePendingTransition();
  // Popped controllers are returned in stack order, lowest first.
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  auto from = stack_.back();
  for (auto& c : popped) c->willMoveToParentViewController(nullptr);
  stack_.erase(it + 1, stack_.end());
  transition(from, stack_.back(), false, animated, popped);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  // With only the root on the stack, this returns empty through the top check.
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  completePendingTransition();
  // A copy of the old stack is kept for the membership checks below.
  const auto old = stack_;
  auto contains = [](const auto& list, const auto& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  std::vector<std::shared_ptr<ViewController>> leaving;
  for (auto& c : old) {
    if (!contains(controllers, c)) {
      c->willMoveToParentViewController(nullptr);
      leaving.push_back(c);
    }
  }
  std::vector<std::shared_ptr<ViewController>> arriving;
  for (auto& c : controllers) {
    if (!contains(old, c)) {
      addChildViewController(c);
      arriving.push_back(c);
    }
  }
  stack_ = std::move(controllers);
  auto from = old.empty() ? nullptr : old.back();
  auto to = stack_.empty() ? nullptr : stack_.back();
  // A push when the new top was not in the old stack: [A, B] to [A, C] pushes, while [A, B, C] to
  // [A, B] pops.
  const bool push = to && !contains(old, to);
  for (auto& c : arriving) {
    // Arriving controllers below the top are settled now; the top's didMove waits for the
    // transition.
    if (c != to) c->didMoveToParentViewController(this);
  }
  // With the same top, no views move, so the leaving controllers are removed at once.
  if (from == to) {
    for (auto& c : leaving) c->removeFromParentViewController();
    return;
  }
  transition(from, to, push, animated, leaving);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool push, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> leaving) {
  // Without a loaded view, containment completes immediately and no views are touched.
  if (!isViewLoaded()) {
    for (auto& c : leaving) c->removeFromParentViewController();
    if (push && to) to->didMoveToParentViewController(this);
    return;
  }
  const bool visible = appearance() == Appearance::Appeared;
  // Animation needs an appeared controller and both ends of the transition.
  animated = animated && visible && from && to;
  auto container = view();
  const Rect b = container->bounds();
  std::shared_ptr<View> fromView = (from && from->isViewLoaded()) ? from->view() : nullptr;
  std::shared_ptr<View> toView = to ? to->view() : nullptr;  // loads it first

  if (visible) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (toView) {
    toView->setAutoresizingMask(autoresizing::FlexibleSize);
    // Start frame: at the bounds when not animated, one width to the right for a push, a third to
    // the left for a pop. For a width of 300, that is x = 300 or x = -100.
    toView->setFrame(!animated ? b : push ? b.offsetBy(b.width(), 0) : b.offsetBy(-b.width() / 3, 0));
    // A pushed view goes on top; a popped-to view goes below the leaving one so that view slides
    // away over it, unless the leaving view is not in the container.
    if (push || !fromView || fromView->superview() != container.get()) {
      container->addSubview(toView);
    } else {
      container->insertSubviewBelow(toView, fromView.get());
    }
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The finish step holds its own references to both controllers and views; self is weak and is
  // needed only for didMove.
  auto finish = [weak, from, to, fromView, push, visible, leaving, b] {
    if (fromView) {
      fromView->removeFromSuperview();
      // The leaving view's frame is reset to the bounds so it is in place if it is shown again.
      fromView->setFrame(b);
    }
    if (visible) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (auto& c : leaving) c->removeFromParentViewController();
    if (auto self = weak.lock(); self && push && to) to->didMoveToParentViewController(self.get());
  };
  auto changes = [fromView, toView, push, b] {
    if (toView) toView->setFrame(b);
    // On a push, the old view drifts a third of the width left; on a pop, it slides fully off to
    // the right.
    if (fromView) fromView->setFrame(push ? b.offsetBy(-b.width() / 3, 0) : b.offsetBy(b.width(), 0));
  };
  std::vector<std::shared_ptr<View>> views;
  if (fromView) views.push_back(fromView);
  if (toView) views.push_back(toView);
  runTransition(animated, kTransitionDuration, views, changes, finish);
}

}  // namespace kit
