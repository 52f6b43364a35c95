/*
 * Creates the SDK's overlay window on first use and keeps it in the current configuration, so
 * later calls get the same one. Showing it weakly records the window that held the key, and
 * resigning gives the key back to that window if it still exists.
 */
#include "social/VRSocialWindow.h"

#include "social/VRSocialConfig.h"
#include "social/VRSocialTheme.h"

namespace social {

std::shared_ptr<VRSocialWindow> VRSocialWindow::sdkWindow() {
  auto config = VRSocialConfig::currentConfig();
  // The cast gives null both when the configuration has no window and when it holds some other
  // window type, and either case makes a new one.
  auto window = std::dynamic_pointer_cast<VRSocialWindow>(config->window);
  if (!window) {
    window = std::make_shared<VRSocialWindow>();
    window->setHidden(true);
    window->setAlpha(0);
    config->window = window;
  }
  return window;
}

VRSocialWindow::VRSocialWindow() : kit::Window(kit::mainScreenBounds()) {}

void VRSocialWindow::makeKeyAndVisible() {
  auto current = kit::Window::keyWindow();
  // Skipping itself keeps resignKeyWindow from handing the key back to this same window.
  if (current.get() != this) oldKeyWindow_ = current;
  setWindowLevel(kLevelNormal + 1);
  double shade = 0;
  const auto& theme = VRSocialConfig::currentConfig()->theme;
  // Only a double or an int is read, so an int 1 gives opaque black; a missing key or any other
  // type leaves the background fully transparent.
  if (auto it = theme.find(themekey::kShadeLayerAlpha); it != theme.end()) {
    if (const auto* d = std::get_if<double>(&it->second)) shade = *d;
    else if (const auto* i = std::get_if<int>(&it->second)) shade = *i;
  }
  setBackgroundColor(kit::Color::black().withAlpha(shade));
  kit::Window::makeKeyAndVisible();
}

void VRSocialWindow::resignKeyWindow() {
  if (auto old = oldKeyWindow_.lock()) old->makeKey();
  oldKeyWindow_.reset();
}

}  // namespace social
