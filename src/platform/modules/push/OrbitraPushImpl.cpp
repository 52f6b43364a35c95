/*
 * Holds one process-wide implementation and a pending-bind flag in a function-local static. The
 * static entry points forward to that instance, created on first use. A bind waits until a device
 * token is known, in memory or in the push config, and runs again when one is registered. Channel
 * requests are form bodies made of a method, shared general fields and an MD5 "vcode" built from
 * the timestamp. Each answer becomes a record for the delegate: error codes are checked first, and
 * a successful bind or unbind writes or clears the channel, user and app ids in the push config.
 */
#include "platform/modules/push/OrbitraPushImpl.h"

#include "kit/foundation/Format.h"
#include "platform/modules/push/OrbitraPushUtility.h"
#include "platform/modules/statistics/VarnoUDID.h"
#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraSettings.h"

namespace orbitra {

namespace {

// State that outlives any single call. resetForTesting clears both fields.
struct ImplState {
  std::shared_ptr<OrbitraPushImpl> shared;
  bool pendingBind = false;
};

// A function-local static is built on first call, so no code depends on the order in which globals
// are initialized.
ImplState& state() {
  static ImplState value;
  return value;
}

// An absent text becomes the literal "(null)", so the apikey field is always sent with some value.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// Answers to these methods get a stricter check in onResponse than channel answers.
bool isTimerMethod(const std::string& method) {
  return method == "push_msg" || method == "list_msg" || method == "fetch_msg" || method == "modify_msg" ||
         method == "remove_msg";
}

}  // namespace

std::shared_ptr<OrbitraPushImpl> OrbitraPushImpl::sharedInstance() {
  // Created lazily. After resetForTesting the next call builds a new instance with an empty token
  // and no delegate.
  if (!state().shared) state().shared = std::make_shared<OrbitraPushImpl>();
  return state().shared;
}

void OrbitraPushImpl::resetForTesting() {
  state().shared.reset();
  state().pendingBind = false;
}

void OrbitraPushImpl::setupChannel(const kit::Value&) {
  OrbitraPushUtility::copyPlistToDocuments(OrbitraPushUtility::kConfigName);
}

void OrbitraPushImpl::registerDeviceToken(const kit::Bytes& token) {
  sharedInstance()->_registerDeviceToken(token);
}
void OrbitraPushImpl::setAccessToken(const std::optional<std::string>& token) {
  sharedInstance()->_setAccessToken(token);
}
void OrbitraPushImpl::setDelegate(std::shared_ptr<OrbitraPushDelegate> delegate) {
  sharedInstance()->_setDelegate(std::move(delegate));
}
void OrbitraPushImpl::handleNotification(const kit::Value& notification) {
  sharedInstance()->_handleNotification(notification);
}
std::optional<std::string> OrbitraPushImpl::getChannelId() {
  return OrbitraPushUtility::getVPushConfigAttr("channel_id");
}
std::optional<std::string> OrbitraPushImpl::getUserId() {
  return OrbitraPushUtility::getVPushConfigAttr("user_id");
}
// The bind stores the app id under "app_id"; it is read back from the same key.
std::optional<std::string> OrbitraPushImpl::getAppId() {
  return OrbitraPushUtility::getVPushConfigAttr("app_id");
}
bool OrbitraPushImpl::isBindPending() { return state().pendingBind; }

void OrbitraPushImpl::bindChannel() {
  // Cleared first, so a retry from _registerDeviceToken starts clean and sets the flag again only
  // if it still finds no token.
  state().pendingBind = false;
  auto impl = sharedInstance();
  std::string token = impl->mDeviceToken_;
  VPUSH_DEBUG(token.empty() ? "no device token registered" : "use the registered device token");
  // Falls back to a token stored by an earlier registration, so a bind can go out before this
  // process registers a token.
  if (token.empty()) token = OrbitraPushUtility::getVPushConfigAttr("device_token").value_or("");
  if (token.empty()) {
    VPUSH_DEBUG("enter bind, device token is null");
    // Nothing is sent and the delegate hears nothing; the next _registerDeviceToken completes the
    // bind.
    state().pendingBind = true;
    return;
  }
  impl->_bind(token);
}

void OrbitraPushImpl::unbindChannel() { sharedInstance()->_unbind(); }
// A single tag becomes a one-element list, so the same empty check and body builder apply.
void OrbitraPushImpl::setTag(const std::string& tag) { sharedInstance()->_setTags({tag}); }
void OrbitraPushImpl::setTags(const std::vector<std::string>& tags) { sharedInstance()->_setTags(tags); }
void OrbitraPushImpl::delTag(const std::string& tag) { sharedInstance()->_delTags({tag}); }
void OrbitraPushImpl::delTags(const std::vector<std::string>& tags) { sharedInstance()->_delTags(tags); }

void OrbitraPushImpl::_registerDeviceToken(const kit::Bytes& token) {
  // The token bytes become a hex string, which is kept in memory and in the push config.
  mDeviceToken_ = kit::hexString(token);
  VPUSH_DEBUG("register device token");
  OrbitraPushUtility::setVPushConfigAttr("device_token", mDeviceToken_);
  // Finishes a bind that bindChannel put on hold for lack of a token.
  if (state().pendingBind) bindChannel();
}

void OrbitraPushImpl::_bind(const std::string& token) {
  send("bind", buildBindParams(token));
  // Runs right after the request is started, so the token is stored whatever the answer turns out
  // to be.
  OrbitraPushUtility::setVPushConfigAttr("device_token_old", token);
}

void OrbitraPushImpl::_unbind() { send("unbind", buildUnbindParams()); }

void OrbitraPushImpl::_setTags(const std::vector<std::string>& tags) {
  // An empty list sends nothing, so no record and no callback follow.
  if (tags.empty()) {
    VPUSH_DEBUG("setTags: tags is empty.");
    return;
  }
  send("set_tag", buildSetTagsParams(tags));
}

void OrbitraPushImpl::_delTags(const std::vector<std::string>& tags) {
  if (tags.empty()) {
    VPUSH_DEBUG("delTags: tags is empty.");
    return;
  }
  send("del_tag", buildDelTagsParams(tags));
}

void OrbitraPushImpl::_setAccessToken(const std::optional<std::string>& token) {
  OrbitraPushUtility::setAccessToken(token);
}

void OrbitraPushImpl::_setDelegate(std::shared_ptr<OrbitraPushDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void OrbitraPushImpl::_handleNotification(const kit::Value&) {}

void OrbitraPushImpl::send(const std::string& method, std::string body) {
  // The connector gets this instance as its delegate, so this only works on an instance owned by a
  // shared_ptr, as sharedInstance ensures. Channel bodies use startTask, while timer bodies go
  // through startSendMessage.
  MethodConnector::request(method, std::move(body), shared_from_this())->startTask();
}

void OrbitraPushImpl::startSendMessage(const std::string& method, const std::string& body) {
  MethodConnector::request(method, body, shared_from_this())->startSendMessage();
}

// Starts with "&" so it can follow "method=...". An access token, if one is set and not empty,
// replaces the apikey field. For seconds = 42, the body gets "&timestamp=42" and vcode =
// md5(formEscape("42" + pushVcodeSuffix())).
std::string OrbitraPushImpl::buildGeneralParams(std::int64_t seconds) const {
  std::string out = "&device_type=4";
  out += "&device_name=" + OrbitraPushUtility::formEscape(OrbitraPushUtility::deviceName());
  const auto accessToken = OrbitraPushUtility::accessToken();
  if (!OrbitraPushUtility::isEmptyString(accessToken)) {
    out += "&access_token=" + OrbitraPushUtility::formEscape(*accessToken);
  } else {
    out += "&apikey=" + OrbitraPushUtility::formEscape(orNull(OrbitraPushUtility::channelApiKey()));
  }
  out += "&timestamp=" + std::to_string(seconds);
  out += "&v=2";
  out += "&sdk_version=2";
  const std::string signature = std::to_string(seconds) + OrbitraSettings::pushVcodeSuffix();
  out += "&vcode=" + OrbitraPushUtility::md5(OrbitraPushUtility::formEscape(signature));
  return out;
}

std::string OrbitraPushImpl::buildBindParams(const std::string& token) const {
  // The device id is stored as "udid_old" before the body is built.
  const std::string deviceId = VarnoUDID::value();
  OrbitraPushUtility::setVPushConfigAttr("udid_old", deviceId);
  std::string out = "method=bind" + buildGeneralParams(OrbitraPushUtility::getCurrentSenconds());
  out += "&device_id=" + OrbitraPushUtility::formEscape(deviceId);
  out += "&device_token=" + OrbitraPushUtility::formEscape(token);
  out += "&bind_name=" + OrbitraPushUtility::formEscape(OrbitraPushUtility::deviceName());
  out += kit::stringWithFormat("&is_product=%d", OrbitraPushUtility::getProductionMode());
  return out;
}

std::string OrbitraPushImpl::buildUnbindParams() const {
  return "method=unbind" + buildGeneralParams(OrbitraPushUtility::getCurrentSenconds());
}

std::string OrbitraPushImpl::buildSetTagsParams(const std::vector<std::string>& tags) const {
  // The tags are first turned into JSON and then form-escaped as one value: {"a","b"} becomes
  // ["a","b"], which is then escaped.
  return "method=settags" + buildGeneralParams(OrbitraPushUtility::getCurrentSenconds()) +
         "&tags=" + OrbitraPushUtility::formEscape(buildTagsParams(tags));
}

std::string OrbitraPushImpl::buildDelTagsParams(const std::vector<std::string>& tags) const {
  return "method=deltags" + buildGeneralParams(OrbitraPushUtility::getCurrentSenconds()) +
         "&tags=" + OrbitraPushUtility::formEscape(buildTagsParams(tags));
}

std::string OrbitraPushImpl::buildTagsParams(const std::vector<std::string>& tags) {
  kit::Value list = kit::Value::array();
  for (const auto& tag : tags) list.push_back(tag);
  // An indent of -1 gives compact output, and invalid UTF-8 is replaced instead of throwing.
  return list.dump(-1, ' ', false, kit::Value::error_handler_t::replace);
}

kit::Value OrbitraPushImpl::successRecord(const std::string& method, const kit::Value& answer,
                                          const std::string& requestId) {
  // The success code is the text "0", which matches the text codes the failure records carry.
  kit::Value record = {{"request_id", requestId}, {"error_code", "0"}};
  const auto it = answer.find("response_params");
  // A missing "response_params" yields a null value, which skips every branch below that needs an
  // object.
  const kit::Value params = it == answer.end() ? kit::Value() : *it;
  if (method == "bind") {
    if (params.is_object()) {
      // The server sends the key "appid"; the record and the config use "app_id".
      if (auto appId = textValue(params, "appid")) record["app_id"] = *appId;
      if (auto userId = textValue(params, "user_id")) record["user_id"] = *userId;
      if (auto channelId = textValue(params, "channel_id")) record["channel_id"] = *channelId;
    }
    if (!params.is_null()) record["response_params"] = params;
    if (params.is_object()) {
      // The ids are written even when absent: textValue then gives nullopt and the stored value is
      // cleared.
      OrbitraPushUtility::setVPushConfigAttr("channel_id", textValue(params, "channel_id"));
      OrbitraPushUtility::setVPushConfigAttr("user_id", textValue(params, "user_id"));
      OrbitraPushUtility::setVPushConfigAttr("app_id", textValue(params, "appid"));
    }
  } else if (method == "unbind" || method == "set_tag" || method == "del_tag") {
    if (!params.is_null()) record["response_params"] = params;
    if (method == "unbind") {
      // Unbind clears all three ids, so the getters then return what the config gives for a
      // cleared key.
      OrbitraPushUtility::setVPushConfigAttr("channel_id", std::nullopt);
      OrbitraPushUtility::setVPushConfigAttr("user_id", std::nullopt);
      OrbitraPushUtility::setVPushConfigAttr("app_id", std::nullopt);
    }
  } else if (method == "push_msg" || method == "modify_msg") {
    if (params.is_object()) {
      // Only the timer id is kept, not the other response fields.
      if (auto timerId = textValue(params, "timer_id")) record["timer_id"] = *timerId;
    }
  } else if (method == "list_msg" || method == "fetch_msg") {
    // List and fetch pass the raw params on for the caller to parse. Other methods, such as
    // remove_msg, get only request_id and error_code.
    if (!params.is_null()) record["response_params"] = params;
  }
  return record;
}

void OrbitraPushImpl::onResponse(MethodConnector& connector, const kit::Bytes& data, int errorCode) {
  const std::string method = connector.requestMethod();
  const auto answer = parseJSONObject(kit::toString(data));
  VPUSH_DEBUG("HTTP Response: " + std::to_string(data.size()) + " bytes");
  // An empty or unparseable body is reported as 10002 before errorCode is looked at, and without a
  // request id.
  if (!answer) {
    const kit::Value record = {{"error_code", "10002"}, {"error_msg", "Network response is null"}};
    if (delegate_) delegate_->onMethod(method, record);
    return;
  }
  // With no delegate, a parsed answer is dropped.
  if (!delegate_) return;
  const std::string requestId = textValue(*answer, "request_id").value_or("");
  kit::Value record;
  // A transport error wins over whatever the parsed body says.
  if (errorCode != 0) {
    record = {{"error_code", "10002"}, {"error_msg", "Network invalible"}};
  } else if (isTimerMethod(method) && !answer->contains("error_code") && !answer->contains("response_params")) {
    // A timer answer that says neither success nor failure is not taken for a success.
    record = {{"request_id", requestId}, {"error_code", "-1"}, {"error_msg", "Unexpected response"}};
  } else if (errorCodeValue(*answer, "error_code") != 0) {
    // The server's code is passed on as text, and a missing code or message becomes an empty
    // string.
    record = {{"request_id", requestId},
              {"error_code", textValue(*answer, "error_code").value_or("")},
              {"error_msg", textValue(*answer, "error_msg").value_or("")}};
  } else {
    record = successRecord(method, *answer, requestId);
  }
  // The local copy keeps the delegate alive for the whole call, even if onMethod replaces it
  // through setDelegate.
  auto delegate = delegate_;
  delegate->onMethod(method, record);
}

}  // namespace orbitra
