/*
 * Serves the page's bridge commands and answers them with callback scripts. invoke looks a command
 * name up in the handler map that subclasses fill from their constructors through registerCommand,
 * and a handler replies through the toCallBack methods. Those build a callback script and queue it
 * on the main queue, where evalJS runs it in the owning web view. KORULogPlugin turns an "opLog"
 * command into a log-service record, and KORUDefaultPlugin answers commands it is given with a 404
 * error.
 */
#include "passport/KORUPlugin.h"

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/Json.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULogService.h"
#include "passport/KORUWebView.h"

namespace koru {

bool KORUPlugin::invoke(const KORUInvokeCommand& command) {
  auto found = handlers_.find(command.command);
  if (found == handlers_.end()) return false;
  // The handler may drop the last reference to this plugin through the view.
  auto keep = shared_from_this();
  found->second(command);
  return true;
}

void KORUPlugin::defaultCommand(const KORUInvokeCommand& command) { toCallBackErrorWithCommand(command); }

std::string KORUPlugin::callbackScript(bool success, const kit::Value& result,
                                       const std::optional<std::string>& callBackId) {
  // A null result is sent as an empty object, and a result that cannot be serialized is sent as
  // "{}". For example, success with id "7" and {"errno":"0"} gives
  // window.koru_bridge.callbackSuccess(7, {"errno":"0"}). The id goes in unquoted.
  const kit::Value dictionary = result.is_null() ? kit::Value::object() : result;
  const std::string json = KORUJSONUtility::stringFromJSONObject(dictionary).value_or("{}");
  return std::string(success ? "window.koru_bridge.callbackSuccess(" : "window.koru_bridge.callbackError(") +
         callBackId.value_or("0") + ", " + json + ")";
}

void KORUPlugin::toCallBackSuccess(const kit::Value& result, const std::optional<std::string>& callBackId) {
  queueScript(callbackScript(true, result, callBackId));
}

void KORUPlugin::toCallBackError(const kit::Value& result, const std::optional<std::string>& callBackId) {
  queueScript(callbackScript(false, result, callBackId));
}

void KORUPlugin::toCallBackSuccessWithCommand(const KORUInvokeCommand& command) {
  toCallBackSuccess({{"errno", "0"}, {"errmsg", "Callback Success..."}}, command.callBackId);
}

void KORUPlugin::toCallBackErrorWithCommand(const KORUInvokeCommand& command) {
  toCallBackError({{"errno", "-1"}, {"errmsg", command.command + " : No such method in native code..."}},
                  command.callBackId);
}

void KORUPlugin::evalJS(const std::string& script) {
  if (webView_) webView_->evaluateScript(script);
}

void KORUPlugin::queueScript(std::string script) {
  // The block holds only a weak reference, so a plugin destroyed before the main queue runs it
  // evaluates nothing. The script is moved into the block.
  std::weak_ptr<KORUPlugin> weak = weak_from_this();
  kit::mainQueue().async([weak, script = std::move(script)] {
    if (auto self = weak.lock()) self->evalJS(script);
  });
}

KORULogPlugin::KORULogPlugin() {
  // The handler captures the raw this, which is safe here because handlers_ is owned by this
  // plugin and cannot outlive it.
  registerCommand("opLog", [this](const KORUInvokeCommand& command) { opLog(command); });
}

void KORULogPlugin::opLog(const KORUInvokeCommand& command) {
  const kit::Value& params = command.paramsInfo;
  // Only text members reach the line: a number or an object given as "key" or "value" adds nothing.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto found = params.find(key);
    if (found == params.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  auto integer = [&](const char* key) -> long {
    auto found = params.find(key);
    if (found == params.end()) return 0;
    // A text value goes through strtol in base 10, so "12abc" counts as 12 and "abc" as 0. Any
    // other kind of value counts as 0.
    if (found->is_number()) return kit::integerOf(*found);
    if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
    if (found->is_string()) return std::strtol(found->get<std::string>().c_str(), nullptr, 10);
    return 0;
  };
  // A page may send the flag as a truth value, a number or a text ("true", "YES", "1").
  auto flag = [&](const char* key) -> bool {
    auto found = params.find(key);
    if (found == params.end()) return false;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>() != 0;
    if (!found->is_string()) return false;
    const std::string& value = found->get_ref<const std::string&>();
    // The text is skipped past leading whitespace, one sign and leading zeros, and its first
    // remaining character decides. So "-007" and "yes" are true, while "0", "", "no" and "false"
    // are false.
    std::size_t i = value.find_first_not_of(" \t\n\r");
    if (i == std::string::npos) return false;
    if (value[i] == '+' || value[i] == '-') ++i;
    while (i < value.size() && value[i] == '0') ++i;
    if (i >= value.size()) return false;
    const char c = value[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  };
  // Every opLog is tagged "op" and answered with success, whatever values were given.
  KORULogService::sharedInstance().opLogByKey(text("key"), text("value"), flag("net"), integer("cost"),
                                              integer("result"), std::string("op"));
  toCallBackSuccessWithCommand(command);
}

void KORUDefaultPlugin::defaultCommand(const KORUInvokeCommand& command) {
  // This override replaces the base "No such method" reply with errno "404".
  toCallBackError({{"errno", "404"}, {"errmsg", "Not Found"}}, command.callBackId);
}

}  // namespace koru
