#pragma once
// The running app: its lifecycle (launch, active, inactive, background), its delegate, leaving the
// app by URL, the icon badge and the status bar. The simulator drives the lifecycle; the app
// listens through its delegate and the notification centre.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/ApplicationNotifications.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/foundation/Value.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

class Application;

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application& /*app*/, const Value& /*options*/) { return true; }
  virtual void willResignActive(Application& /*app*/) {}
  virtual void didEnterBackground(Application& /*app*/) {}
  virtual void willEnterForeground(Application& /*app*/) {}
  virtual void didBecomeActive(Application& /*app*/) {}
  virtual void willTerminate(Application& /*app*/) {}
  // --- Remote notifications.
  virtual void didRegisterForRemoteNotifications(Application& /*app*/, const Bytes& /*deviceToken*/) {}
  virtual void didFailToRegisterForRemoteNotifications(Application& /*app*/, const Error& /*error*/) {}
  virtual void didReceiveRemoteNotification(Application& /*app*/, const Value& /*payload*/) {}
  // A URL addressed to this app; true when it was handled.
  virtual bool openURL(Application& /*app*/, const std::string& /*url*/,
                       const std::string& /*sourceApplication*/) {
    return false;
  }
  // The window the app shows its screens in, once it has made one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

enum class ApplicationState { Active, Inactive, Background };

// What a remote notification may do to the user, as a bit set.
namespace notificationtype {
enum Type : unsigned { None = 0, Badge = 1 << 0, Sound = 1 << 1, Alert = 1 << 2 };
}  // namespace notificationtype

// The state changes are posted under the names of kit/foundation/ApplicationNotifications.h.

class Application {
 public:
  static Application& shared();

  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }

  // --- Lifecycle, as the system (the simulator) drives it.
  // didFinishLaunching, then active.
  void launch(const Value& options = {});
  void resignActive();
  void enterBackground();
  void enterForeground();
  void becomeActive();
  void terminate();
  ApplicationState state() const { return state_; }
  bool isLaunched() const { return launched_; }
  // Hands a URL to the delegate, as when another app opens this one.
  bool handleOpenURL(const std::string& url, const std::string& sourceApplication = "");

  std::shared_ptr<Window> keyWindow() const { return Window::keyWindow(); }

  // --- Leaving the app: URLs for other apps are recorded; an opener may be installed.
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Decides which URLs can be opened; by default every URL with a scheme.
  void setURLHandler(std::function<bool(const std::string&)> handler) { urlHandler_ = std::move(handler); }

  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int badge) { badge_ = badge; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style, bool /*animated*/ = false) { statusBarStyle_ = style; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool /*animated*/ = false) { statusBarHidden_ = hidden; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivity_ = visible; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  static constexpr double kStatusBarHeight = 20;
  // The interface's orientation as the status bar shows it: 1 portrait, 2 upside down, 3 landscape
  // right, 4 landscape left. Turning the phone (kit/device) changes it.
  int statusBarOrientation() const { return statusBarOrientation_; }
  void setStatusBarOrientation(int orientation) { statusBarOrientation_ = orientation; }
  bool isStatusBarLandscape() const { return statusBarOrientation_ == 3 || statusBarOrientation_ == 4; }

  // --- Remote notifications. The app asks for the kinds it wants to show and registers; the system
  // (the simulator or a test) then answers with a device token or an error on the main queue, and
  // delivers notifications.
  void registerUserNotificationSettings(unsigned types) { notificationTypes_ = types; }
  unsigned registeredNotificationTypes() const { return notificationTypes_; }
  void registerForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }
  int remoteRegistrationCount() const { return remoteRegistrationCount_; }
  // How the system answers a registration: a token (by default a fixed 32-byte stand-in) or, when an
  // error is set, the failure.
  void setRemoteRegistrationAnswer(Bytes deviceToken, std::optional<Error> error = std::nullopt);
  // Hands a remote notification's payload to the delegate, as the system does when one arrives.
  void receiveRemoteNotification(const Value& payload);

  // Back to a fresh, unlaunched app (between tests).
  void reset();

 private:
  Application() = default;
  void post(const char* name);

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  std::vector<std::string> openedURLs_;
  std::function<bool(const std::string&)> urlHandler_;
  int badge_ = 0;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  int statusBarOrientation_ = 1;
  bool networkActivity_ = false;
  bool idleTimerDisabled_ = false;
  unsigned notificationTypes_ = notificationtype::None;
  bool remoteRegistered_ = false;
  int remoteRegistrationCount_ = 0;
  Bytes deviceToken_;
  std::optional<Error> registrationError_;
};

}  // namespace kit
