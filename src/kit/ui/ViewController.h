#pragma once
// Screen controllers: a lazily loaded view, the appearance lifecycle, child containment, and modal
// presentation. Portrait only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class NavigationController;
class Window;

enum class StatusBarStyle { Default, LightContent };

namespace orientation {
enum Mask : unsigned {
  Portrait = 1 << 1,
  PortraitUpsideDown = 1 << 2,
  LandscapeLeft = 1 << 4,
  LandscapeRight = 1 << 3
};
}  // namespace orientation

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  virtual std::string className() const;

  // --- The view, loaded on first use (loadView, then viewDidLoad).
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  virtual void loadView();
  virtual void viewDidLoad() {}

  // --- Appearance, each with whether it is animated.
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  Appearance appearance() const { return appearance_; }
  bool isVisible() const { return appearance_ == Appearance::Appeared; }
  // For containers: tells this controller (and its children shown in its view) that it starts or
  // ends appearing or disappearing.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title) { title_ = title; }

  // --- Children.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  // Adds `child` (which first hears willMoveToParentViewController(this)); the caller places its
  // view and then calls its didMoveToParentViewController(this).
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // The caller first calls willMoveToParentViewController(nullptr); this then tells
  // didMoveToParentViewController(nullptr).
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
  // The nearest navigation controller among this controller and its ancestors.
  NavigationController* navigationController() const;

  // --- Modal presentation: the presented screen covers the window, sliding up when animated.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presented or, when it presents nothing, this controller (or the
  // presented ancestor it belongs to).
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  // A screen on its way out (dismissed, popped, or closed its own way) takes no more taps: they end
  // on its view and reach nothing in it or behind it.
  virtual bool isClosing() const { return beingDismissed_ || appearance_ == Appearance::Disappearing; }
  static constexpr double kPresentationDuration = 0.35;

  // Whether the screen shows what belongs to the signed-in user or acts for them. Such a screen
  // goes when the user's session ends; one that serves no account (a product, a public page, the
  // login itself) says so and stays.
  virtual bool servesAccount() const { return true; }

  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  // --- Orientation (portrait only) and status bar.
  virtual bool shouldAutorotate() const { return false; }
  virtual unsigned supportedInterfaceOrientations() const { return orientation::Portrait; }
  // Around a turn of the interface (orientation values 1 to 4, kit/device), on the key window's screen.
  virtual void willRotateToInterfaceOrientation(int /*orientation*/, double /*duration*/) {}
  virtual void didRotateFromInterfaceOrientation(int /*previous*/) {}
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }
  // A container may let a child decide the status bar.
  virtual ViewController* childViewControllerForStatusBarStyle() const { return nullptr; }

 protected:
  // Finishes a running presentation or dismissal at once (before another one starts).
  void completePendingTransition();
  // Runs `finish` after `duration` of animation (or now when not animated); a pending one can be
  // completed early by completePendingTransition().
  void runTransition(bool animated, double duration, std::vector<std::shared_ptr<View>> animatedViews,
                     const std::function<void()>& changes, std::function<void()> finish);

 private:
  friend class View;
  friend class NavigationController;
  void rootViewWillMoveToWindow(Window* window);
  void rootViewDidMoveToWindow();
  bool receivesAutomaticAppearance() const;

  std::shared_ptr<View> view_;
  std::string title_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  Appearance appearance_ = Appearance::Disappeared;
  bool inTransition_ = false;
  bool transitionAnimated_ = false;
  bool automaticTransition_ = false;
  std::vector<std::weak_ptr<ViewController>> forwarded_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool hidesBottomBarWhenPushed_ = false;
  std::shared_ptr<std::function<void()>> pendingFinish_;
  std::vector<std::weak_ptr<View>> pendingViews_;
};

}  // namespace kit
