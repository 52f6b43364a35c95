#pragma once
// A stack of screens: push slides the new one in from the right, pop slides the top one out. The
// app draws its own bars, so no bar is drawn here; the swipe from the left edge pops when enabled.

#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"

namespace kit {

class PanGesture;

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // Returns the popped controller (none when only the root is left).
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                   bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // The presented screen on top of the stack, if any, else the top screen.
  ViewController* visibleViewController() const;

  // The bar is formally shown or hidden; it is never drawn.
  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  void setNavigationBarHidden(bool hidden, bool /*animated*/ = false) { navigationBarHidden_ = hidden; }

  // The swipe from the left edge that pops the top screen.
  bool isInteractivePopEnabled() const { return interactivePopEnabled_; }
  void setInteractivePopEnabled(bool enabled) { interactivePopEnabled_ = enabled; }
  static constexpr double kEdgeWidth = 20;

  static constexpr double kTransitionDuration = 0.35;

  ViewController* childViewControllerForStatusBarStyle() const override { return topViewController(); }

 protected:
  void viewDidLoad() override;

 private:
  class EdgeSwipe;
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool push, bool animated, std::vector<std::shared_ptr<ViewController>> leaving);
  void installTop();

  std::vector<std::shared_ptr<ViewController>> stack_;
  bool navigationBarHidden_ = false;
  bool interactivePopEnabled_ = true;
  std::shared_ptr<PanGesture> edgePan_;
  std::shared_ptr<EdgeSwipe> edgeDelegate_;
};

}  // namespace kit
