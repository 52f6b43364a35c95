#pragma once
// The on-screen keyboard's notifications: posted on the default notification centre by the window
// as text inputs gain and lose focus, with the keyboard's frames in window coordinates.

#include <optional>

#include "kit/foundation/Geometry.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"

namespace kit {

inline constexpr const char* kKeyboardWillShowNotification = "kit.keyboard.willShow";
inline constexpr const char* kKeyboardDidShowNotification = "kit.keyboard.didShow";
inline constexpr const char* kKeyboardWillHideNotification = "kit.keyboard.willHide";
inline constexpr const char* kKeyboardDidHideNotification = "kit.keyboard.didHide";

struct KeyboardInfo {
  Rect frameBegin;
  Rect frameEnd;
  double animationDuration = 0;
  bool operator==(const KeyboardInfo&) const = default;
};

// The notification's user info: {"frameBegin": [x, y, w, h], "frameEnd": [...], "duration": s}.
Value keyboardUserInfo(const KeyboardInfo& info);
// Reads it back; nullopt when the notification carries none.
std::optional<KeyboardInfo> keyboardInfo(const Notification& notification);

}  // namespace kit
