#pragma once
// Names of the notifications the running app posts on the default centre as its state changes.
// Here, below the view layer, so libraries without screens can follow the app's lifecycle.

namespace kit {

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "kit.application.didFinishLaunching";
inline constexpr const char* kApplicationWillResignActiveNotification = "kit.application.willResignActive";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "kit.application.didEnterBackground";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "kit.application.willEnterForeground";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "kit.application.didBecomeActive";
inline constexpr const char* kApplicationWillTerminateNotification = "kit.application.willTerminate";

}  // namespace kit
