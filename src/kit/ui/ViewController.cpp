/*
 * Gives each controller a lazily loaded root view, moves it through the appearance states
 * Disappeared, Appearing, Appeared and Disappearing, and passes each transition on to child
 * controllers whose views sit inside its own. A process-wide list of weak pointers records the
 * screens that began appearing, newest last, and frontScreen reads it. Presenting and dismissing
 * put the covered and covering views into a window and slide the covering view vertically through
 * runTransition. Every begin call is matched by endAppearanceTransition in the transition's
 * finish. The finish can be run early by completePendingTransition.
 */
#include "kit/ui/ViewController.h"

#include <algorithm>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/FrontScreen.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace kit {

ViewController::ViewController() = default;

// Clears the back pointers the view and children hold, so neither keeps a dangling pointer to this
// controller.
ViewController::~ViewController() {
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  for (auto& child : children_) child->parent_ = nullptr;
}

std::string ViewController::className() const { return classNameOf(typeid(*this)); }

// loadView may leave view_ empty, so a plain view of the screen bounds is made instead;
// viewDidLoad runs once, after view_ is set.
const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>(mainScreenBounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // The old view is unlinked only if it still points at this controller, not at one it was handed
  // to.
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
  auto v = std::make_shared<View>(mainScreenBounds());
  v->setAutoresizingMask(autoresizing::FlexibleSize);
  setView(v);
}

// ---------------------------------------------------------------------------------------------
// Appearance

namespace {
// Screens showing, in the order they began to appear (main thread only).
std::vector<std::weak_ptr<ViewController>>& shownScreens() {
  // Weak pointers, so being listed never keeps a screen alive.
  static std::vector<std::weak_ptr<ViewController>> screens;
  return screens;
}

void forgetShown(const ViewController* controller) {
  // Also drops entries whose screen has gone.
  std::erase_if(shownScreens(), [controller](const auto& weak) {
    auto screen = weak.lock();
    return !screen || screen.get() == controller;
  });
}
}  // namespace

std::shared_ptr<ViewController> frontScreen() {
  auto& screens = shownScreens();
  // Expired entries at the back are popped for good, so later calls skip them.
  while (!screens.empty()) {
    if (auto screen = screens.back().lock()) return screen;
    screens.pop_back();
  }
  return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    // A second begin in the same direction returns before any callback, so appearing or
    // disappearing twice is not reported.
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
    view();
    appearance_ = Appearance::Appearing;
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
    appearance_ = Appearance::Disappearing;
  }
  // The lock fails for a controller not owned by a shared_ptr, and such a controller is never
  // listed as shown.
  auto keep = weak_from_this().lock();
  // Removing then pushing moves an appearing screen to the back, where frontScreen finds it.
  forgetShown(this);
  if (appearing && keep) {
    shownScreens().push_back(keep);
  } else if (!appearing) {
    NotificationCenter::defaultCenter().post(kScreenWillDisappearNotification, {}, {}, this);
  }
  inTransition_ = true;
  transitionAnimated_ = animated;
  if (appearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  forwarded_.clear();
  // A copy, so callbacks that add or remove children do not disturb the loop.
  const auto children = children_;
  for (auto& child : children) {
    // Only children whose loaded view lies inside this view are forwarded, and they are recorded
    // so the matching end reaches the same set.
    if (child->isViewLoaded() && view_ && child->view_->isDescendantOf(view_.get())) {
      forwarded_.push_back(child);
      child->beginAppearanceTransition(appearing, animated);
    }
  }
}

void ViewController::endAppearanceTransition() {
  // Without a begun transition, ending does nothing, so a stray end sends no did-appear callback.
  if (!inTransition_) return;
  auto keep = weak_from_this().lock();
  inTransition_ = false;
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(transitionAnimated_);
  }
  // The loop runs on a local copy and the member is emptied.
  const auto forwarded = std::move(forwarded_);
  forwarded_.clear();
  for (auto& weak : forwarded) {
    if (auto child = weak.lock()) child->endAppearanceTransition();
  }
}

bool ViewController::receivesAutomaticAppearance() const {
  // Children get automatic transitions only while their parent has fully appeared.
  return parent_ && parent_->appearance_ == Appearance::Appeared;
}

void ViewController::rootViewWillMoveToWindow(Window* window) {
  // A child already in a manual transition is left alone. Example: a Disappeared child's root view
  // entering a window begins appearing here and ends in rootViewDidMoveToWindow.
  if (inTransition_ || !receivesAutomaticAppearance()) return;
  if (window && appearance_ == Appearance::Disappeared) {
    automaticTransition_ = true;
    beginAppearanceTransition(true, false);
  } else if (!window && appearance_ == Appearance::Appeared) {
    automaticTransition_ = true;
    beginAppearanceTransition(false, false);
  }
}

void ViewController::rootViewDidMoveToWindow() {
  // Only transitions begun in rootViewWillMoveToWindow are ended here.
  if (!automaticTransition_) return;
  automaticTransition_ = false;
  endAppearanceTransition();
}

// ---------------------------------------------------------------------------------------------
// Children

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  // Null, self and an existing child are ignored; a child of another parent is detached first.
  if (!child || child.get() == this || child->parent_ == this) return;
  if (child->parent_) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_) return;
  // Holds this controller alive while the parent's shared_ptr to it is erased, which may be the
  // last owner.
  auto keep = weak_from_this().lock();
  ViewController* parent = parent_;
  std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
  for (ViewController* c = parent_; c; c = c->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(c)) return nav;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Transitions

void ViewController::runTransition(bool animated, double duration,
                                   std::vector<std::shared_ptr<View>> animatedViews,
                                   const std::function<void()>& changes, std::function<void()> finish) {
  // Any earlier transition's finish runs first, so two finishes never overlap.
  completePendingTransition();
  if (!animated) {
    if (changes) changes();
    finish();
    return;
  }
  // The finish is shared by the animation completion and completePendingTransition; whichever runs
  // first empties the token, so it is called once.
  auto token = std::make_shared<std::function<void()>>(std::move(finish));
  pendingFinish_ = token;
  pendingViews_.assign(animatedViews.begin(), animatedViews.end());
  View::animate(duration, 0, AnimationOptions{AnimationCurve::EaseInOut, false}, changes, [token](bool) {
    if (*token) {
      auto f = std::move(*token);
      *token = nullptr;
      f();
    }
  });
}

void ViewController::completePendingTransition() {
  // The token is taken out first, so a transition started inside the finish gets its own slot.
  auto token = std::move(pendingFinish_);
  pendingFinish_.reset();
  if (!token || !*token) return;
  auto f = std::move(*token);
  *token = nullptr;
  // Cancelling applies each view's end state before the finish runs.
  for (auto& weak : pendingViews_) {
    if (auto v = weak.lock()) v->cancelAnimations();
  }
  pendingViews_.clear();
  f();
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  // A controller already presented or owned by a parent cannot be presented.
  if (!controller || controller.get() == this || !controller->presenting_.expired() || controller->parent_)
    return;
  // Presented over whatever is on top: the root-most ancestor, or what it already presents.
  ViewController* host = this;
  while (host->parent_) host = host->parent_;
  while (host->presented_) host = host->presented_.get();
  host->completePendingTransition();
  // Uses the host view's window, otherwise the key window.
  Window* window = host->isViewLoaded() ? host->view_->window() : nullptr;
  auto key = Window::keyWindow();
  if (!window) window = key.get();
  if (!window) return;  // nothing on screen to present over
  auto hostShared = host->weak_from_this().lock();
  if (!hostShared) return;  // controllers are shared-owned
  host->presented_ = controller;
  controller->presenting_ = hostShared;

  auto v = controller->view();
  const Rect b = window->bounds();
  v->setAutoresizingMask(autoresizing::FlexibleSize);
  // Animated, the view starts one window height lower: bounds 0,0,320,480 give y 480, sliding to
  // 0.
  v->setFrame(animated ? b.offsetBy(0, b.height()) : b);
  controller->beingPresented_ = true;
  // Host disappears and the presented controller appears together; the finish ends both.
  host->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  window->insertContentView(v);
  std::weak_ptr<ViewController> weakController = controller, weakHost = hostShared;
  controller->runTransition(
      animated, kPresentationDuration, {v}, [v, b] { v->setFrame(b); },
      [weakController, weakHost, completion] {
        auto presented = weakController.lock();
        auto presenter = weakHost.lock();
        if (presented) {
          presented->beingPresented_ = false;
          presented->endAppearanceTransition();
        }
        if (presenter) {
          // A full-screen presentation takes the covered screen off the window.
          if (presenter->isViewLoaded() && presenter->presented_ == presented) {
            presenter->view_->removeFromSuperview();
          }
          presenter->endAppearanceTransition();
        }
        if (completion) completion();
      });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  ViewController* target = this;
  while (!target->presented_ && target->presenting_.expired() && target->parent_) target = target->parent_;
  std::shared_ptr<ViewController> host =
      target->presented_ ? target->weak_from_this().lock() : target->presenting_.lock();
  if (!host || !host->presented_) {
    if (completion) completion();
    return;
  }
  std::vector<std::shared_ptr<ViewController>> chain;
  // Collects every controller stacked above the host; only the topmost is animated away, but all
  // links are cleared at the end.
  for (auto c = host->presented_; c; c = c->presented_) chain.push_back(c);
  host->completePendingTransition();
  for (auto& c : chain) c->completePendingTransition();
  auto top = chain.back();
  auto topView = top->view();
  Window* window = topView->window();
  auto key = Window::keyWindow();
  if (!window) window = key.get();

  auto hostView = host->view();
  top->beingDismissed_ = true;
  top->beginAppearanceTransition(false, animated);
  host->beginAppearanceTransition(true, animated);
  // The covered view was taken off the window when presented, so it goes back below the top view
  // or as content.
  if (window && hostView->window() != window) {
    if (topView->superview() == window) {
      window->insertSubviewBelow(hostView, topView.get());
    } else {
      window->insertContentView(hostView);
    }
  }
  // Slides down by its own height.
  const Rect b = topView->frame();
  std::weak_ptr<ViewController> weakHost = host;
  host->runTransition(
      animated, kPresentationDuration, {topView},
      [topView, b] { topView->setFrame(b.offsetBy(0, b.height())); },
      [weakHost, chain, completion] {
        auto top = chain.back();
        // Only the top controller gets end callbacks; the chain's others get no appearance
        // transition here.
        top->view()->removeFromSuperview();
        top->beingDismissed_ = false;
        top->endAppearanceTransition();
        if (auto h = weakHost.lock()) {
          h->presented_.reset();
          h->endAppearanceTransition();
        }
        for (auto& c : chain) {
          c->presenting_.reset();
          c->presented_.reset();
        }
        if (completion) completion();
      });
}

}  // namespace kit
