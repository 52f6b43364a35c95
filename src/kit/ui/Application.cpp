/*
 * Implements the process-wide application object: lifecycle moves that call the delegate and then
 * post a notification, URL opening that only records URLs, and a simulated remote-notification
 * registration answered later on the main queue.
 */
#include "kit/ui/Application.h"

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/NotificationCenter.h"

namespace kit {

Application& Application::shared() {
  // The object is never deleted, so the reference stays valid for the whole run, including static
  // destruction.
  static Application* app = new Application();  // main thread only, lives for the process
  return *app;
}

void Application::post(const char* name) { NotificationCenter::defaultCenter().post(name, {}, {}, this); }

void Application::launch(const Value& options) {
  // Launch runs once; later calls do nothing until reset clears launched_.
  if (launched_) return;
  launched_ = true;
  // Starting Inactive makes becomeActive's enterForeground a no-op, so launch goes straight to
  // Active.
  state_ = ApplicationState::Inactive;
  // Stores other processes hold cost the launch one wait in all, not one each.
  const BusyStores::LaunchWaits waits;
  if (delegate_) delegate_->didFinishLaunching(*this, options);
  post(kApplicationDidFinishLaunchingNotification);
  becomeActive();
}

void Application::resignActive() {
  // state_ changes only after the callback and notification, so observers of willResignActive
  // still see Active.
  if (state_ != ApplicationState::Active) return;
  if (delegate_) delegate_->willResignActive(*this);
  post(kApplicationWillResignActiveNotification);
  state_ = ApplicationState::Inactive;
}

void Application::enterBackground() {
  // An active app passes Active to Inactive to Background, firing willResignActive before
  // didEnterBackground.
  resignActive();
  if (state_ == ApplicationState::Background) return;
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->didEnterBackground(*this);
  post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  if (delegate_) delegate_->willEnterForeground(*this);
  post(kApplicationWillEnterForegroundNotification);
  state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
  // From Background this gives willEnterForeground, then didBecomeActive; from Inactive only the
  // latter; from Active nothing.
  enterForeground();
  if (state_ == ApplicationState::Active) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->didBecomeActive(*this);
  post(kApplicationDidBecomeActiveNotification);
}

void Application::terminate() {
  if (delegate_) delegate_->willTerminate(*this);
  post(kApplicationWillTerminateNotification);
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
  return delegate_ && delegate_->openURL(*this, url, sourceApplication);
}

bool Application::canOpenURL(const std::string& url) const {
  if (urlHandler_) return urlHandler_(url);
  // Without a handler, a URL is openable when a colon follows at least one character: "tel:1"
  // passes, ":x" and "x" do not.
  const auto colon = url.find(':');
  return colon != std::string::npos && colon > 0;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  // Nothing is launched; the URL is only appended for later inspection.
  openedURLs_.push_back(url);
  return true;
}

namespace {
// A stand-in device token: 32 bytes, as the push service issues them.
Bytes defaultDeviceToken() {
  Bytes token(32);
  for (size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xa0 + i);
  return token;
}
}  // namespace

void Application::setRemoteRegistrationAnswer(Bytes deviceToken, std::optional<Error> error) {
  deviceToken_ = std::move(deviceToken);
  registrationError_ = std::move(error);
}

void Application::registerForRemoteNotifications() {
  ++remoteRegistrationCount_;
  // The answer comes later, as from the push service, never inside the call.
  mainQueue().async([this] {
    if (registrationError_) {
      remoteRegistered_ = false;
      if (delegate_) delegate_->didFailToRegisterForRemoteNotifications(*this, *registrationError_);
      return;
    }
    remoteRegistered_ = true;
    // An empty token, as after reset, is replaced by the default only on success.
    if (deviceToken_.empty()) deviceToken_ = defaultDeviceToken();
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, deviceToken_);
  });
}

void Application::receiveRemoteNotification(const Value& payload) {
  if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::reset() {
  notificationTypes_ = notificationtype::None;
  remoteRegistered_ = false;
  remoteRegistrationCount_ = 0;
  deviceToken_.clear();
  registrationError_.reset();
  delegate_.reset();
  state_ = ApplicationState::Inactive;
  launched_ = false;
  openedURLs_.clear();
  urlHandler_ = nullptr;
  badge_ = 0;
  statusBarStyle_ = StatusBarStyle::Default;
  statusBarHidden_ = false;
  statusBarOrientation_ = 1;
  networkActivity_ = false;
  idleTimerDisabled_ = false;
}

}  // namespace kit
