#include "session/KORURegisterPlugin.h"

#include <cstdlib>

#include "api/SessionMark.h"
#include "kit/dispatch/Clock.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Text.h"
#include "kit/ui/NavigationController.h"
#include "passport/KORULoginModel.h"
#include "passport/KORULoginService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORURegisterService.h"
#include "passport/KORUStrings.h"
#include "session/KORUHudHelper.h"

namespace kestrova {

KORURegisterPlugin::KORURegisterPlugin() {
  registerCommand("fastRegister", [this](const koru::KORUInvokeCommand& command) { fastRegister(command); });
}

std::string KORURegisterPlugin::registrationSmsNumber() {
  if (const char* value = std::getenv("KESTROVA_PASSPORT_REG_SMS_NUMBER"); value && *value) return value;
  return kDefaultRegistrationSmsNumber;
}

std::string KORURegisterPlugin::uuid() { return koru::uuid(); }

std::string KORURegisterPlugin::registrationText() {
  // Whole seconds, kept to 32 bits as the passport has always received them.
  const auto seconds =
      static_cast<std::int32_t>(static_cast<std::int64_t>(kit::clock().timeIntervalSince1970()));
  return uuid() + "-" + std::to_string(seconds) + ",发送即可注册";
}

long KORURegisterPlugin::errnoOfAnswer(const kit::Value& answer) {
  if (!answer.is_object()) return 0;
  auto found = answer.find("errno");
  if (found == answer.end() || found->is_null()) return 0;
  return kit::resultCodeOr(*found, koru::KORULoginService::kUnreadableErrno);
}

void KORURegisterPlugin::fastRegister(const koru::KORUInvokeCommand&) {
  auto screen = webViewController_.lock();
  if (!screen || !kit::MessageComposer::canSendText()) return;
  smsContent_ = registrationText();
  auto composer = std::make_shared<kit::MessageComposer>();
  composer->setMessageComposeDelegate(std::static_pointer_cast<KORURegisterPlugin>(weak_from_this().lock()));
  composer->setNavigationBarTintColor(kit::Color::black());
  composer->setBody(smsContent_);
  composer->setRecipients({registrationSmsNumber()});
  screen->presentViewController(composer, true);
}

void KORURegisterPlugin::messageComposeViewController(kit::MessageComposer& controller,
                                                      kit::MessageComposeResult result) {
  if (result == kit::MessageComposeResult::Sent) startCheck();
  controller.dismissViewController(true);
}

void KORURegisterPlugin::startCheck() {
  if (auto webView = mainWebView_.lock()) {
    KORUHudHelper::getInstance().showHudOnView(webView, kCheckingCaption, nullptr, true, 0);
    checkingHud_ = KORUHudHelper::getInstance().hud();
  }
  repeatCount_ = kCheckBudget;
  // The checks belong to the visit they began in: a login or logout meanwhile ends them.
  session_ = currentSessionMark();
  // The user may leave the registration screen while the text is on its way; the checks go on
  // without it, so polling keeps the plugin alive until stopCheck.
  polling_ = std::static_pointer_cast<KORURegisterPlugin>(shared_from_this());
  checkTimer_ = kit::Timer::scheduled(kit::secondsF(kCheckInterval), true, [this](kit::Timer&) {
    auto keep = weak_from_this().lock();
    checkRegister();
  });
}

void KORURegisterPlugin::stopCheck() {
  // Released when this call returns: the plugin may go with it.
  auto release = std::move(polling_);
  auto& helper = KORUHudHelper::getInstance();
  // Once the screen has gone, an overlay up now belongs to whoever shows it, unless it is ours.
  if (!webViewController_.expired() || (helper.hud() && helper.hud() == checkingHud_.lock()))
    helper.hideHud();
  checkingHud_.reset();
  checkTimer_ = kit::TimerHandle();
}

void KORURegisterPlugin::checkRegister() {
  if (!isCurrentSession(session_)) {
    stopCheck();
    return;
  }
  repeatCount_ -= 5;
  std::weak_ptr<KORURegisterPlugin> weak =
      std::static_pointer_cast<KORURegisterPlugin>(weak_from_this().lock());
  koru::KORUMainManager::sharedManager().registerService()->registerAtOnceWithSMSContent(
      smsContent_,
      [weak](const kit::Value& answer) {
        if (auto self = weak.lock()) self->registerSucceeded(answer);
      },
      [weak](const kit::Value& answer) {
        if (auto self = weak.lock()) self->registerFailed(answer);
      });
}

void KORURegisterPlugin::registerSucceeded(const kit::Value& answer) {
  // Checks overlap; once one has ended the attempt, the others' answers change nothing.
  if (!isChecking()) return;
  auto keep = shared_from_this();  // popping the screen releases its web view and its plugins
  stopCheck();
  // Someone logged in (or out) while the answer was on its way: that session is not to be replaced.
  if (!isCurrentSession(session_)) return;
  std::shared_ptr<koru::KORULoginModel> model = koru::KORULoginModel::initWithDictionary(answer);
  // A screen the user has left is not reached: whoever takes the new account closes the flow.
  auto screen = webViewController_.lock();
  if (screen) screen->dismissViewController(true);
  kit::NotificationCenter::defaultCenter().post(koru::kRegistVerifiedNotification, model);
  if (screen) {
    if (auto* navigation = screen->navigationController()) navigation->popViewController(true);
  }
}

void KORURegisterPlugin::registerFailed(const kit::Value& answer) {
  if (!isChecking()) return;
  // Not there yet: the timer asks again while budget is left.
  if (errnoOfAnswer(answer) == kNotYetErrno && repeatCount_ >= 0) return;
  stopCheck();
}

void KORURegisterPlugin::cancelAllRequest() {
  koru::KORUMainManager::sharedManager().registerService()->cancelRequest();
}

}  // namespace kestrova
