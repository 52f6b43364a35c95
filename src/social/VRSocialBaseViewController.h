#pragma once
// The base of every SDK screen: shown in the SDK's overlay window (the window fades in while the
// content slides in), closed the reverse way, or replaced by the next SDK screen in the same window.
// Subclasses place their content in the four hooks, which run inside the animations. The window's
// root slot owns the shown screen. Main thread only.

#include <functional>
#include <memory>

#include "kit/ui/ViewController.h"

namespace social {

class VRSocialWindow;

class VRSocialBaseViewController : public kit::ViewController {
 public:
  // Sharing public content serves no account.
  bool servesAccount() const override { return false; }
  // Closes the screen the SDK window shows, if any, without animation or completion.
  static void closeAll();
  // The screen the SDK window shows, if any.
  static std::shared_ptr<VRSocialBaseViewController> currentScreen();

  std::string className() const override { return "VRSocialBaseViewController"; }

  void show(bool animated, std::function<void()> completion = {});
  void close(bool animated, std::function<void()> completion = {});
  // Slides this screen out and `next` in, in the same window.
  void changeToViewController(std::shared_ptr<VRSocialBaseViewController> next);

  // From close() or a change to the next screen on, the screen takes no more taps.
  bool isClosing() const override { return closing_ || kit::ViewController::isClosing(); }

  virtual void viewControllerDidShow();
  virtual void viewControllerDidClose();
  virtual void viewControllerDidChangeOver();
  virtual void viewControllerWillShow() {}
  virtual void viewControllerWillOnForeground() {}
  virtual void viewControllerWillClose() {}
  virtual void viewControllerWillOnBackground() {}

  // The common answers of every SDK screen.
  static bool shouldAutorotateToInterfaceOrientation(int orientation);
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override;
  bool prefersStatusBarHidden() const override;
  kit::StatusBarStyle preferredStatusBarStyle() const override;

  // Device facts the screens lay out by.
  static bool isPad();
  static bool isLandscape();
  static int interfaceOrientation();
  // The top inset below a visible status bar on a phone.
  static double topInset();

 protected:
  std::shared_ptr<VRSocialBaseViewController> self() {
    return std::static_pointer_cast<VRSocialBaseViewController>(shared_from_this());
  }

 private:
  // The SDK window shows this screen, or none.
  bool ownsWindow() const;

  std::function<void()> completion_;
  bool closing_ = false;
};

}  // namespace social
