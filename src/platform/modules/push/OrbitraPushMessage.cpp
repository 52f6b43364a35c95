/*
 * Builds the JSON request bodies for the timer push service and implements the message model's
 * setters. Every body starts from base, which sets "method" and "type" = "push". The create and
 * modify builders then add a trigger through addTrigger and a "params" object from
 * buildPushMessageParams. That object embeds either the Base64 plain text or the notification
 * content, and the content is a JSON string produced by buildPushMessageContentParams, not a
 * nested object. The two setters choose which one is sent by flipping isNotification, so whichever
 * is called last wins.
 */
#include "platform/modules/push/OrbitraPushMessage.h"

#include <cmath>

#include "kit/foundation/Json.h"
#include "kit/security/Base64.h"
#include "platform/modules/push/OrbitraPushUtility.h"

namespace orbitra {

namespace {

// Date and crontab are written independently, so a trigger holding both sends both. defaultTime
// adds "time" = "1" only when neither is present, and a missing trigger adds nothing.
void addTrigger(kit::Value& body, const std::optional<OrbitraTimeTrigger>& trigger, bool defaultTime) {
  if (!trigger) return;
  if (trigger->triggerDate) {
    // Seconds since 1970 in 64 bits: a date after 2038 must not wrap to 1901.
    body["time"] = std::to_string(kit::saturatedInt64(*trigger->triggerDate));
  }
  if (trigger->triggerCrontab) body["crontab"] = *trigger->triggerCrontab;
  if (defaultTime && !trigger->triggerDate && !trigger->triggerCrontab) body["time"] = "1";
}

kit::Value base(const char* method) { return {{"method", method}, {"type", "push"}}; }

}  // namespace

int OrbitraPushNotificationStyle::getNotificationStyle() const {
  // The bools count as 0 or 1. All three on (the defaults) gives 4+2+1 = 7, and alert alone gives
  // 4.
  return 4 * isAlertEnabled + 2 * isVibrateEnabled + 1 * isDismissable;
}

void OrbitraPushNotificationStyle::setNotificationStyle(int style) {
  if (style < 0 || style > 7) return;
  // Each mask result converts to true when non-zero; e.g. style 5 sets alert on, vibrate off,
  // dismissable on.
  isAlertEnabled = style & 4;
  isVibrateEnabled = style & 2;
  isDismissable = style & 1;
}

OrbitraPushMessage& OrbitraPushMessage::setMessage(const std::optional<std::string>& text) {
  if (!text) return *this;
  // The text is encoded with a CRLF after every 64 output characters, so a long message carries
  // line breaks inside the string later placed in "messages".
  messageString = kit::base64Encode(*text, kit::Base64Lines::crlfEvery64);
  isNotification = true;
  return *this;
}

OrbitraPushMessage& OrbitraPushMessage::setNotification(
    const std::optional<OrbitraPushMessageContent>& content) {
  if (!content) return *this;
  messageContent = *content;
  // messageString is kept. Only isNotification decides which of the two buildPushMessageParams
  // reads.
  isNotification = false;
  return *this;
}

std::string OrbitraPushMessageBodies::buildPushMessageContentParams(
    const OrbitraPushMessageContent& content) {
  kit::Value out = kit::Value::object();
  if (content.title) out["title"] = *content.title;
  if (content.description) out["description"] = *content.description;
  if (const auto& android = content.androidParams) {
    // A negative builder id omits the key. Builder 0 also sends the basic style, which is "0" when
    // no style object is set, not the 7 of a default style.
    if (android->notificationBuilderId >= 0)
      out["notification_builder_id"] = std::to_string(android->notificationBuilderId);
    if (android->notificationBuilderId == 0) {
      const int style =
          android->notificationBasicStyle ? android->notificationBasicStyle->getNotificationStyle() : 0;
      out["notification_basic_style"] = std::to_string(style);
    }
    // Only a positive openType is sent. Value 1 adds the net, confirm and url keys, and value 2
    // adds the package keys and custom_content.
    if (android->openType > 0) out["open_type"] = std::to_string(android->openType);
    if (android->openType == 1) {
      if (android->netSupport >= 0) out["net_support"] = std::to_string(android->netSupport);
      if (android->userConfirm >= 0) out["userConfirm"] = std::to_string(android->userConfirm);
      if (android->url) out["url"] = *android->url;
    } else if (android->openType == 2) {
      if (android->pkgContent) out["pkg_content"] = *android->pkgContent;
      if (android->pkgName) out["pkg_name"] = *android->pkgName;
      if (android->pkgVersion) out["pkg_version"] = *android->pkgVersion;
      if (content.custom_content.is_object() && !content.custom_content.empty())
        out["custom_content"] = content.custom_content;
    }
  }
  if (const auto& ios = content.iOSParams) {
    // iOS fields nest under "aps". A negative badge with no alert or sound still yields "aps" =
    // {}.
    kit::Value aps = kit::Value::object();
    if (ios->badge >= 0) aps["badge"] = std::to_string(ios->badge);
    if (ios->alert) aps["alert"] = *ios->alert;
    if (ios->sound) aps["sound"] = *ios->sound;
    out["aps"] = aps;
  }
  // custom_content is added whenever it is a non-empty object, whatever the platform params.
  if (content.custom_content.is_object() && !content.custom_content.empty())
    out["custom_content"] = content.custom_content;
  return out.dump(-1, ' ', false, kit::Value::error_handler_t::replace);
}

kit::Value OrbitraPushMessageBodies::buildPushMessageParams(const OrbitraPushMessage& message,
                                                            const PushTarget& target) {
  // kAll adds neither ids nor a tag, and kTag without a tag sends only push_type 2. push_type is
  // the enum's number: 3 all, 1 user, 2 tag.
  kit::Value params = {{"method", "push_msg"}};
  if (target.kind == PushTarget::kUser) {
    if (target.userId) params["user_id"] = *target.userId;
    if (target.channelId) params["channel_id"] = *target.channelId;
  } else if (target.kind == PushTarget::kTag && target.tag) {
    params["tag"] = *target.tag;
  }
  // The timestamp is local wall-clock seconds (UTC plus the zone offset), written as text.
  params["timestamp"] = std::to_string(OrbitraPushUtility::getCurrentSenconds());
  params["push_type"] = static_cast<int>(target.kind);
  if (message.msgKeys) params["msg_keys"] = *message.msgKeys;
  params["deploy_status"] = message.deployStatus;
  if (message.isNotification) {
    params["message_type"] = 0;
    // An absent messageString sends "" instead of failing.
    params["messages"] = message.messageString.value_or("");
  } else {
    params["message_type"] = 1;
    params["messages"] = buildPushMessageContentParams(message.messageContent);
  }
  return params;
}

kit::Value OrbitraPushMessageBodies::createPushMessage(const OrbitraPushMessage& message,
                                                       const std::optional<OrbitraTimeTrigger>& trigger) {
  kit::Value body = base("create");
  addTrigger(body, trigger, true);
  // A default PushTarget has kind kAll, so this body always carries push_type 3.
  body["params"] = buildPushMessageParams(message, PushTarget{});
  return body;
}

kit::Value OrbitraPushMessageBodies::createPushMessage(const OrbitraPushMessage& message,
                                                       const PushTarget& target,
                                                       const std::optional<OrbitraTimeTrigger>& trigger) {
  kit::Value body = base("create");
  addTrigger(body, trigger, false);
  body["params"] = buildPushMessageParams(message, target);
  return body;
}

kit::Value OrbitraPushMessageBodies::createListMessage(const std::optional<kit::Value>& query) {
  kit::Value body = base("list");
  if (query && query->is_object() && !query->empty()) body["params"] = *query;
  return body;
}

kit::Value OrbitraPushMessageBodies::createFetchMessage(const std::string& timerId) {
  // A fetch goes out as method "describe", with the timer id at the top level, not inside params.
  kit::Value body = base("describe");
  body["timer_id"] = timerId;
  return body;
}

kit::Value OrbitraPushMessageBodies::createModifyMessage(const std::string& timerId, const PushTarget& target,
                                                         const std::optional<OrbitraTimeTrigger>& trigger,
                                                         const OrbitraPushMessage& message) {
  kit::Value body = base("modify");
  // The id sits at the top level beside time, crontab and params.
  body["timer_id"] = timerId;
  addTrigger(body, trigger, false);
  body["params"] = buildPushMessageParams(message, target);
  return body;
}

kit::Value OrbitraPushMessageBodies::createRemoveMessage(const std::string& timerId) {
  kit::Value body = base("remove");
  body["timer_id"] = timerId;
  return body;
}

}  // namespace orbitra
