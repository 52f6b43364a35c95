#pragma once
// Registration by text message, the page's "fastRegister" command: the user sends a prepared text
// to the passport's registration number, then the passport is asked every 5 seconds whether the
// account exists, also after the user has left the screen. Success closes the login flow and posts
// kRegistVerifiedNotification.
#include <cstdint>
#include <memory>
#include <string>

#include "api/SessionMark.h"
#include "kit/device/MessageComposer.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Value.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ViewController.h"
#include "passport/KORUMainWebView.h"
#include "passport/KORUPlugin.h"

namespace kestrova {

class KORURegisterPlugin : public koru::KORUPlugin, public kit::MessageComposerDelegate {
 public:
  static constexpr double kCheckInterval = 5.0;
  static constexpr std::int32_t kCheckBudget = 30;
  static constexpr const char* kCheckingCaption = "注册中";
  // The passport's answer while the text has not arrived yet.
  static constexpr long kNotYetErrno = 2;

  KORURegisterPlugin();

  // The number the registration text goes to: the environment's KESTROVA_PASSPORT_REG_SMS_NUMBER,
  // or the default.
  static std::string registrationSmsNumber();
  static constexpr const char* kDefaultRegistrationSmsNumber = "10690000000";

  // "<UUID>-<seconds since 1970>,发送即可注册", the time from the clock.
  static std::string registrationText();
  // A new UUID, upper case.
  static std::string uuid();

  // The bridge command "fastRegister". The page gets no reply.
  void fastRegister(const koru::KORUInvokeCommand& command);
  void messageComposeViewController(kit::MessageComposer& controller,
                                    kit::MessageComposeResult result) override;

  void startCheck();
  void stopCheck();
  void checkRegister();
  // Drops the answers of checks in flight; the polling itself goes on.
  void cancelAllRequest();

  const std::string& smsContent() const { return smsContent_; }
  void setSmsContent(std::string content) { smsContent_ = std::move(content); }
  std::int32_t repeatCount() const { return repeatCount_; }
  const std::shared_ptr<kit::Timer>& checkTimer() const { return checkTimer_.timer(); }
  bool isChecking() const { return checkTimer_.isActive(); }

  // The registration screen and its web view; neither is owned.
  std::shared_ptr<kit::ViewController> webViewController() const { return webViewController_.lock(); }
  void setWebViewController(std::weak_ptr<kit::ViewController> controller) {
    webViewController_ = std::move(controller);
  }
  std::shared_ptr<koru::KORUMainWebView> mainWebView() const { return mainWebView_.lock(); }
  void setMainWebView(std::weak_ptr<koru::KORUMainWebView> webView) { mainWebView_ = std::move(webView); }

  // An error answer's "errno" as the integer its text reads; missing or unreadable reads 0.
  static long errnoOfAnswer(const kit::Value& answer);

 private:
  void registerSucceeded(const kit::Value& answer);
  void registerFailed(const kit::Value& answer);

  std::string smsContent_;
  std::int32_t repeatCount_ = 0;
  kit::TimerHandle checkTimer_;
  std::weak_ptr<kit::ViewController> webViewController_;
  std::weak_ptr<koru::KORUMainWebView> mainWebView_;
  // Set while polling, which goes on after the user has left the screen.
  std::shared_ptr<KORURegisterPlugin> polling_;
  SessionMark session_;  // the session the checks began in
  std::weak_ptr<kit::ProgressOverlay> checkingHud_;
};

}  // namespace kestrova
