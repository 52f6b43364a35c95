/*
 * Drives the SDK window around one screen at a time. show() makes this screen the window's root
 * and fades the window in, running willShow, willOnForeground and didShow in that order; close()
 * runs willClose, willOnBackground and didClose, and hides the window only if this screen still
 * holds it; changeToViewController() backs this screen out and lets the next one take the window
 * and replay the show order. One stored completion runs once, at didShow or didClose, and is then
 * cleared. Animation blocks hold a strong pointer to the screen, so it outlives the window's hold
 * until the animation ends.
 */
#include "social/VRSocialBaseViewController.h"

#include "kit/device/DeviceOrientation.h"
#include "kit/ui/Application.h"
#include "kit/ui/View.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialWindow.h"

namespace social {

namespace {

kit::AnimationOptions easeIn() {
  kit::AnimationOptions options;
  options.curve = kit::AnimationCurve::EaseIn;
  return options;
}

double animationTime() { return VRSocialConfig::currentConfig()->animationTime; }

}  // namespace

void VRSocialBaseViewController::closeAll() {
  if (auto screen = currentScreen()) screen->close(false);
}

std::shared_ptr<VRSocialBaseViewController> VRSocialBaseViewController::currentScreen() {
  // Null when the window in the config is absent or not a VRSocialWindow, or when its root is a
  // controller of another type.
  auto window = std::dynamic_pointer_cast<VRSocialWindow>(VRSocialConfig::currentConfig()->window);
  if (!window) return nullptr;
  return std::dynamic_pointer_cast<VRSocialBaseViewController>(window->rootViewController());
}

void VRSocialBaseViewController::show(bool animated, std::function<void()> completion) {
  // Overwrites any completion still pending, which then never runs; clearing closing_ lets a
  // screen shown again after a close take taps.
  completion_ = std::move(completion);
  closing_ = false;
  auto window = VRSocialWindow::sdkWindow();
  // The window starts transparent so the animated path fades it in; the unanimated path sets it
  // opaque at once.
  window->setAlpha(0);
  window->setBackgroundColor(kit::Color::clear());
  window->setRootViewController(self());
  window->setHidden(false);
  window->makeKeyAndVisible();
  // The frame is set before any hook runs, so subclasses lay out against the window's bounds.
  view()->setFrame(window->bounds());
  view()->layoutIfNeeded();
  // The phone may already be turned: the screen opens as it allows.
  kit::attemptRotationToDeviceOrientation();
  if (!animated) {
    window->setAlpha(1);
    viewControllerWillShow();
    viewControllerWillOnForeground();
    viewControllerDidShow();
    return;
  }
  viewControllerWillShow();
  // Strong capture: the screen stays alive until both animation blocks have run, even if the
  // window's root changes meanwhile.
  auto keep = self();
  kit::View::animate(
      animationTime(), 0, easeIn(),
      [keep, window] {
        window->setAlpha(1);
        keep->viewControllerWillOnForeground();
      },
      [keep](bool) { keep->viewControllerDidShow(); });
}

void VRSocialBaseViewController::viewControllerDidShow() {
  // The completion is taken out and the member cleared before the call, so a completion that
  // itself calls show() or close() stores its own and this one cannot run twice.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion();
}

bool VRSocialBaseViewController::ownsWindow() const {
  const auto& root = VRSocialWindow::sdkWindow()->rootViewController();
  // An empty root counts as owned, so a close after the window was cleared still fades and hides
  // it.
  return !root || root.get() == this;
}

void VRSocialBaseViewController::close(bool animated, std::function<void()> completion) {
  completion_ = std::move(completion);
  closing_ = true;
  auto window = VRSocialWindow::sdkWindow();
  if (!animated) {
    // Only the screen that still holds the window fades it; a screen shown meanwhile keeps it
    // visible.
    if (ownsWindow()) window->setAlpha(0);
    viewControllerWillClose();
    viewControllerWillOnBackground();
    viewControllerDidClose();
    return;
  }
  viewControllerWillClose();
  auto keep = self();
  kit::View::animate(
      animationTime(), 0, easeIn(),
      [keep, window] {
        if (keep->ownsWindow()) window->setAlpha(0);
        keep->viewControllerWillOnBackground();
      },
      [keep](bool) { keep->viewControllerDidClose(); });
}

void VRSocialBaseViewController::viewControllerDidClose() {
  auto completion = std::move(completion_);
  completion_ = nullptr;
  auto keep = self();  // the window lets the screen go next
  // A screen shown while this one was closing has the window now: it stays visible and key.
  if (ownsWindow()) {
    auto window = VRSocialWindow::sdkWindow();
    window->setRootViewController(nullptr);
    window->resignKeyWindow();
    window->setHidden(true);
    // The host's screen gets the key back laid out as it allows, whatever the SDK screen turned to.
    kit::attemptRotationToDeviceOrientation();
  }
  if (completion) completion();
}

void VRSocialBaseViewController::changeToViewController(std::shared_ptr<VRSocialBaseViewController> next) {
  if (!next) return;
  // From here isClosing() is true, so this screen refuses taps during the change.
  closing_ = true;
  viewControllerWillClose();
  auto keep = self();
  kit::View::animate(
      animationTime(), 0, easeIn(), [keep] { keep->viewControllerWillOnBackground(); },
      [keep, next](bool) {
        // A close during the change (closeAll, or a screen shown over it) has ended the SDK's
        // screens: the next one must not take the window back.
        if (VRSocialWindow::sdkWindow()->rootViewController().get() != keep.get()) return;
        next->viewControllerDidChangeOver();
      });
}

void VRSocialBaseViewController::viewControllerDidChangeOver() {
  // A screen entered by a change has no completion of its own, and any left from an earlier show
  // is dropped.
  completion_ = nullptr;
  closing_ = false;
  auto window = VRSocialWindow::sdkWindow();
  // Taking the root drops the window's hold on the previous screen; the animation block's capture
  // keeps that screen alive until the block returns.
  window->setRootViewController(self());
  view()->setFrame(window->bounds());
  view()->layoutIfNeeded();
  kit::attemptRotationToDeviceOrientation();
  viewControllerWillShow();
  auto keep = self();
  kit::View::animate(
      animationTime(), 0, easeIn(), [keep] { keep->viewControllerWillOnForeground(); },
      [keep](bool) { keep->viewControllerDidShow(); });
}

bool VRSocialBaseViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  // Values outside 1 to 4 are always allowed; otherwise bit n of the mask decides. With the
  // default mask 26, bits 1, 3 and 4 are set, so 2 gives false and 1, 3 and 4 give true.
  if (orientation < 1 || orientation > 4) return true;
  return (VRSocialConfig::currentConfig()->supportedInterfaceOrientations & (1 << orientation)) != 0;
}

unsigned VRSocialBaseViewController::supportedInterfaceOrientations() const {
  return static_cast<unsigned>(VRSocialConfig::currentConfig()->supportedInterfaceOrientations);
}

bool VRSocialBaseViewController::prefersStatusBarHidden() const {
  return VRSocialConfig::currentConfig()->isStatusBarHidden;
}

kit::StatusBarStyle VRSocialBaseViewController::preferredStatusBarStyle() const {
  const auto& theme = VRSocialConfig::currentConfig()->theme;
  // Only an int or double equal to 1 gives light content; a bool true, a string or any other value
  // gives the default style.
  if (auto it = theme.find(themekey::kStatusBarStyle); it != theme.end()) {
    if (const auto* i = std::get_if<int>(&it->second); i && *i == 1) return kit::StatusBarStyle::LightContent;
    if (const auto* d = std::get_if<double>(&it->second); d && *d == 1) return kit::StatusBarStyle::LightContent;
  }
  return kit::StatusBarStyle::Default;
}

bool VRSocialBaseViewController::isPad() { return VRSocialShareTheme::isPadIdiom(); }

int VRSocialBaseViewController::interfaceOrientation() {
  return kit::Application::shared().statusBarOrientation();
}

bool VRSocialBaseViewController::isLandscape() {
  const int orientation = interfaceOrientation();
  // Orientation values 3 and 4 count as landscape here; every other value, including unknown ones,
  // does not.
  return orientation == 3 || orientation == 4;
}

double VRSocialBaseViewController::topInset() {
  // 20 only on a phone with a visible status bar; a pad or a hidden bar gives 0.
  return (!VRSocialConfig::currentConfig()->isStatusBarHidden && !isPad()) ? 20 : 0;
}

}  // namespace social
