#pragma once
// The SDK's overlay window: it lies one level above the app's window, shades the app while an SDK
// screen is up, and gives the key back to the app's window when it resigns.

#include <memory>

#include "kit/ui/Window.h"

namespace social {

class VRSocialWindow : public kit::Window {
 public:
  // The configuration's window, made with the main screen's bounds on first use.
  static std::shared_ptr<VRSocialWindow> sdkWindow();

  VRSocialWindow();

  // Remembers the app's key window, takes the level above the normal one and the theme's shade.
  void makeKeyAndVisible();
  // Gives the key back to the window that had it.
  void resignKeyWindow();

  std::shared_ptr<kit::Window> oldKeyWindow() const { return oldKeyWindow_.lock(); }

  std::string className() const override { return "VRSocialWindow"; }

 private:
  std::weak_ptr<kit::Window> oldKeyWindow_;
};

}  // namespace social
