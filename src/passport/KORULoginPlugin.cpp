/*
 * Serves the login page's bridge commands: the constructor binds each command name to a member,
 * and each handler answers through the command's callback id. Login results are parsed into the
 * transfer model and accepted only when both uid and vruss are present. Acceptance posts a success
 * notification that carries the model; refusal posts a failure and an error callback. Account
 * lists, fast-login options and the preset phone number are read from the hub and sent back.
 */
#include "passport/KORULoginPlugin.h"

#include "kit/foundation/NotificationCenter.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUXmlDictionary.h"

namespace koru {

namespace {

bool hasText(const OptionalText& text) { return text && !text->empty(); }

void postLoginSucceed(const std::shared_ptr<KORUTOLoginModel>& model) {
  kit::NotificationCenter::defaultCenter().post(kLoginSucceedNotification, model);
}

void postLoginFail() { kit::NotificationCenter::defaultCenter().post(kLoginFailNotification); }

}  // namespace

KORULoginPlugin::KORULoginPlugin() {
  // The handlers capture this; the plugin from sharedPlugin() is never destroyed.
  registerCommand("getAccountsInfo", [this](const KORUInvokeCommand& c) { getAccountsInfo(c); });
  registerCommand("loginSucceed", [this](const KORUInvokeCommand& c) { loginSucceed(c); });
  registerCommand("loginWithExistedAccount",
                  [this](const KORUInvokeCommand& c) { loginWithExistedAccount(c); });
  registerCommand("getFastLoginOptionList",
                  [this](const KORUInvokeCommand& c) { getFastLoginOptionList(c); });
  registerCommand("get_preset_phone_number",
                  [this](const KORUInvokeCommand& c) { get_preset_phone_number(c); });
}

KORULoginPlugin& KORULoginPlugin::sharedPlugin() {
  // The shared pointer itself is never deleted, so the plugin outlives every handler registered in
  // its constructor.
  static auto* plugin = new std::shared_ptr<KORULoginPlugin>(std::make_shared<KORULoginPlugin>());
  return **plugin;
}

bool KORULoginPlugin::isCompleteLogin(const KORULoginModel& model) {
  // Both must be non-empty, e.g. a uid with an empty vruss is not a complete login.
  return hasText(model.uid) && hasText(model.vruss);
}

void KORULoginPlugin::getAccountsInfo(const KORUInvokeCommand& command) {
  kit::Value accounts = kit::Value::array();
  if (auto shared = KORUMainManager::sharedManager().sharedLoginModelList()) {
    for (const auto& model : *shared) {
      // At most kMaxSharedAccounts dictionaries are returned, counting only non-null entries.
      if (accounts.size() >= kMaxSharedAccounts) break;
      if (model) accounts.push_back(model->toDictionary());
    }
  }
  // The list goes back as JSON text under result, and as [] if it cannot be written.
  toCallBackSuccess({{"result", KORUJSONUtility::stringFromJSONObject(accounts).value_or("[]")}},
                    command.callBackId);
}

void KORULoginPlugin::loginSucceed(const KORUInvokeCommand& command) {
  const auto result = command.paramsInfo.find("result");
  std::optional<kit::Value> xml;
  if (result != command.paramsInfo.end() && result->is_string()) {
    // The account is expected at data.res in the XML; any missing level leaves info null and fails
    // the login.
    xml = KORUXmlDictionary::dictionaryWithXMLString(result->get<std::string>());
  }
  kit::Value info;
  if (xml) {
    auto data = xml->find("data");
    if (data != xml->end() && data->is_object()) {
      auto res = data->find("res");
      if (res != data->end() && res->is_object()) info = *res;
    }
  }
  // The app name is added before parsing and before saving, so both the model and the saved info
  // carry it.
  if (info.is_object()) info["app"] = KORUMainManager::sharedManager().appName().value_or("");
  auto model = info.is_object() ? KORUTOLoginModel::initWithDictionary(info) : nullptr;
  // A result without an account is a failed login, not an empty one.
  if (!model || !isCompleteLogin(*model)) {
    postLoginFail();
    toCallBackErrorWithCommand(command);
    return;
  }
  // Saved only after the completeness check, so a failed login leaves no share record.
  KORULoginShareService::sharedInstance().saveLoginActionInfo(info);
  postLoginSucceed(model);
  toCallBackSuccess(kit::Value::object(), command.callBackId);
}

void KORULoginPlugin::loginWithExistedAccount(const KORUInvokeCommand& command) {
  // The command's parameters serve directly as the account dictionary: no XML, no app name added,
  // and no share info saved.
  auto model = KORUTOLoginModel::initWithDictionary(command.paramsInfo);
  if (!model || !isCompleteLogin(*model)) {
    postLoginFail();
    toCallBackErrorWithCommand(command);
    return;
  }
  postLoginSucceed(model);
  toCallBackSuccessWithCommand(command);
}

void KORULoginPlugin::getFastLoginOptionList(const KORUInvokeCommand& command) {
  kit::Value options = kit::Value::array();
  for (const auto& option : KORUMainManager::sharedManager().optionList()) options.push_back(option);
  toCallBackSuccess({{"result", KORUJSONUtility::stringFromJSONObject(options).value_or("[]")}},
                    command.callBackId);
}

void KORULoginPlugin::get_preset_phone_number(const KORUInvokeCommand& command) {
  const auto phone = KORUMainManager::sharedManager().inputPlaceholderPhoneNumber();
  // Without a phone number, the success callback carries an empty object rather than an error.
  if (phone) {
    toCallBackSuccess({{"result", *phone}}, command.callBackId);
  } else {
    toCallBackSuccess(kit::Value::object(), command.callBackId);
  }
}

void KORULoginPlugin::cancelAllRequest() { KORUMainManager::sharedManager().clearAllRequest(); }

}  // namespace koru
