#pragma once
// Timer push message models: what a message carries (a plain text or a notification content),
// its trigger, and the timer message the service lists and describes.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace orbitra {

class OrbitraPushNotificationStyle {
 public:
  bool isAlertEnabled = true;
  bool isVibrateEnabled = true;
  bool isDismissable = true;

  // 4 × alert + 2 × vibrate + 1 × dismissable.
  int getNotificationStyle() const;
  // Sets the three flags from the bits of 0 to 7; any other value changes nothing.
  void setNotificationStyle(int style);
};

struct OrbitraAndroidPuShMessageParams {
  int notificationBuilderId = 0;
  std::optional<OrbitraPushNotificationStyle> notificationBasicStyle;
  int openType = 0;
  int netSupport = 0;
  int userConfirm = 0;
  std::optional<std::string> url;
  std::optional<std::string> pkgContent;
  std::optional<std::string> pkgName;
  std::optional<std::string> pkgVersion;
};

struct OrbitraiOSPuShMessageParams {
  std::optional<std::string> alert;
  std::optional<std::string> sound;
  int badge = 0;
};

struct OrbitraPushMessageContent {
  std::optional<std::string> title;
  std::optional<std::string> description;
  kit::Value custom_content = kit::Value::object();
  std::optional<OrbitraAndroidPuShMessageParams> androidParams;
  std::optional<OrbitraiOSPuShMessageParams> iOSParams;
};

struct OrbitraTimeTrigger {
  // Seconds since 1970 (UTC).
  std::optional<double> triggerDate;
  std::optional<std::string> triggerCrontab;
};

class OrbitraPushMessage {
 public:
  virtual ~OrbitraPushMessage() = default;

  std::uint32_t deployStatus = 0;
  OrbitraPushMessageContent messageContent;
  // The plain message, Base64 of its UTF-8 bytes.
  std::optional<std::string> messageString;
  std::optional<std::string> msgKeys;
  // YES sends messageString as a plain message (type 0), NO sends messageContent (type 1).
  bool isNotification = true;

  // A present text becomes the plain message (and selects it).
  OrbitraPushMessage& setMessage(const std::optional<std::string>& text);
  // A present content becomes the notification (and selects it).
  OrbitraPushMessage& setNotification(const std::optional<OrbitraPushMessageContent>& content);
};

class OrbitraPushTimerMessage : public OrbitraPushMessage {
 public:
  OrbitraTimeTrigger trigger;
  std::optional<std::string> timerId;
  std::optional<std::string> tag;
  std::optional<std::string> uid;
  std::optional<std::string> channelId;
};

// The push target of a message's parameters.
struct PushTarget {
  enum Kind { kAll = 3, kUser = 1, kTag = 2 };
  Kind kind = kAll;
  std::optional<std::string> userId;
  std::optional<std::string> channelId;
  std::optional<std::string> tag;
};

// Timer request bodies (JSON objects with "method" and "type" = "push").
class OrbitraPushMessageBodies {
 public:
  // "create": to every device; a trigger without date or crontab sends "time" = "1".
  static kit::Value createPushMessage(const OrbitraPushMessage& message,
                                      const std::optional<OrbitraTimeTrigger>& trigger);
  // "create" to a user or channel, or to a tag.
  static kit::Value createPushMessage(const OrbitraPushMessage& message, const PushTarget& target,
                                      const std::optional<OrbitraTimeTrigger>& trigger);
  static kit::Value createListMessage(const std::optional<kit::Value>& query);
  static kit::Value createFetchMessage(const std::string& timerId);
  static kit::Value createModifyMessage(const std::string& timerId, const PushTarget& target,
                                        const std::optional<OrbitraTimeTrigger>& trigger,
                                        const OrbitraPushMessage& message);
  static kit::Value createRemoveMessage(const std::string& timerId);

  static kit::Value buildPushMessageParams(const OrbitraPushMessage& message, const PushTarget& target);
  // The notification content as a JSON text; its integers written as decimal texts.
  static std::string buildPushMessageContentParams(const OrbitraPushMessageContent& content);
};

}  // namespace orbitra
