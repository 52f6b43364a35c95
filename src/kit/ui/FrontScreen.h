#pragma once
// Which screen is in front, for what belongs to it (a toast): screens tell as they appear and
// leave.

#include <memory>

namespace kit {

class ViewController;

// The screen that last began to appear and has not begun to leave since; nullptr when none.
std::shared_ptr<ViewController> frontScreen();

// Posted on the default notification centre, with the controller as sender, when a screen begins
// to leave or to be covered.
inline constexpr const char* kScreenWillDisappearNotification = "kit.screen.willDisappear";

}  // namespace kit
