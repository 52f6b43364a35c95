/*
 * Keeps the phone's held position in one file-level value and turns the interface to follow it.
 * setDeviceOrientation() posts the change, then asks the key window's root screen whether to turn.
 * attemptRotationToDeviceOrientation() reapplies the held position or picks a fallback. Every turn
 * goes through turnTo(), which brackets the status-bar change and a full relayout with the
 * screen's rotate callbacks.
 */
#include "kit/device/DeviceOrientation.h"

#include <cstring>
#include <functional>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

DeviceOrientation current = DeviceOrientation::Portrait;

void markForLayout(View& view) {
  view.setNeedsLayout();
  for (const auto& child : view.subviews()) markForLayout(*child);
}

bool accepts(const ViewController& screen, int orientation) {
  // The supported set is a bitmask indexed by orientation number: landscape-left (3) is bit 1<<3 =
  // 8.
  return (screen.supportedInterfaceOrientations() & (1u << orientation)) != 0;
}

void turnTo(Window& window, ViewController& screen, int orientation) {
  auto& application = Application::shared();
  const int previous = application.statusBarOrientation();
  // A turn to where the interface already points does nothing, so no rotate callbacks fire.
  if (orientation == previous) return;
  screen.willRotateToInterfaceOrientation(orientation, kInterfaceTurnDuration);
  application.setStatusBarOrientation(orientation);
  // Every view in the window is marked, not only the screen's, so layoutIfNeeded() lays out the
  // whole tree under the new orientation.
  markForLayout(window);
  window.layoutIfNeeded();
  screen.didRotateFromInterfaceOrientation(previous);
}

// The interface follows the phone when the screen in front accepts the position.
void turnInterface(int orientation) {
  auto window = Window::keyWindow();
  if (!window) return;
  auto screen = window->rootViewController();
  if (!screen || !screen->shouldAutorotate() || !accepts(*screen, orientation)) return;
  turnTo(*window, *screen, orientation);
}

}  // namespace

void attemptRotationToDeviceOrientation() {
  auto window = Window::keyWindow();
  if (!window) return;
  auto screen = window->rootViewController();
  if (!screen) return;
  const int held = static_cast<int>(current);
  if (held >= 1 && held <= 4 && screen->shouldAutorotate() && accepts(*screen, held))
    return turnTo(*window, *screen, held);
  // Where the phone's position is not one the screen shows, it keeps the interface as it is if it
  // can, else takes the first position it accepts, upright first.
  if (accepts(*screen, Application::shared().statusBarOrientation())) return;
  // The fallback order is portrait, landscape-left, landscape-right, upside-down, and it does not
  // ask shouldAutorotate().
  for (const int orientation : {1, 3, 4, 2}) {
    if (accepts(*screen, orientation)) return turnTo(*window, *screen, orientation);
  }
}

DeviceOrientation deviceOrientation() { return current; }

void setDeviceOrientation(DeviceOrientation orientation) {
  if (orientation == current) return;
  current = orientation;
  // The notification goes out for every change, flat and unknown positions included, before the
  // interface turns.
  NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification);
  const int value = static_cast<int>(orientation);
  if (value >= 1 && value <= 4) turnInterface(value);
}

void resetDeviceOrientation() {
  current = DeviceOrientation::Portrait;
  // Sets the status bar directly, so the screen hears no rotate callbacks.
  Application::shared().setStatusBarOrientation(1);
}

bool deviceOrientationFromName(const char* name, DeviceOrientation& out) {
  static const struct {
    const char* name;
    DeviceOrientation orientation;
  } kNames[] = {{"portrait", DeviceOrientation::Portrait},
                {"upside-down", DeviceOrientation::PortraitUpsideDown},
                {"landscape-left", DeviceOrientation::LandscapeLeft},
                {"landscape-right", DeviceOrientation::LandscapeRight},
                {"face-up", DeviceOrientation::FaceUp},
                {"face-down", DeviceOrientation::FaceDown}};
  for (const auto& entry : kNames) {
    // Matching is exact and case-sensitive. On no match, `out` is left as it was.
    if (std::strcmp(entry.name, name) == 0) {
      out = entry.orientation;
      return true;
    }
  }
  return false;
}

}  // namespace kit
