#pragma once
// The push module's process-wide implementation: owns the device token, builds the push channel's
// form bodies (bind, unbind, set and delete tags) and the timer bodies, and turns answers into
// response records for its delegate. Runs on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "platform/modules/push/MethodConnector.h"
#include "platform/modules/push/OrbitraPushMessage.h"
#include "platform/modules/users/OrbitraQuery.h"

namespace orbitra {

class OrbitraPushDelegate {
 public:
  virtual ~OrbitraPushDelegate() = default;
  // The request method ("bind", "unbind", "set_tag", "del_tag", or a timer method) and its record.
  virtual void onMethod(const std::string& method, const kit::Value& response) = 0;
};

class OrbitraPushImpl : public MethodConnectorDelegate, public std::enable_shared_from_this<OrbitraPushImpl> {
 public:
  static std::shared_ptr<OrbitraPushImpl> sharedInstance();
  // Drops the shared instance and the pending-bind flag (between tests).
  static void resetForTesting();

  // Copies the shipped push configuration into Documents once; the launch options are not used.
  static void setupChannel(const kit::Value& launchOptions);
  static void registerDeviceToken(const kit::Bytes& token);
  static void setAccessToken(const std::optional<std::string>& token);
  static void setDelegate(std::shared_ptr<OrbitraPushDelegate> delegate);
  static void handleNotification(const kit::Value& notification);
  static std::optional<std::string> getChannelId();
  static std::optional<std::string> getUserId();
  static std::optional<std::string> getAppId();
  // Binds with the known token, or waits for the next token registration when there is none.
  static void bindChannel();
  static void unbindChannel();
  static void setTag(const std::string& tag);
  static void setTags(const std::vector<std::string>& tags);
  static void delTag(const std::string& tag);
  static void delTags(const std::vector<std::string>& tags);
  static bool isBindPending();

  void _registerDeviceToken(const kit::Bytes& token);
  void _bind(const std::string& token);
  void _unbind();
  void _setTags(const std::vector<std::string>& tags);
  void _delTags(const std::vector<std::string>& tags);
  void _setAccessToken(const std::optional<std::string>& token);
  void _setDelegate(std::shared_ptr<OrbitraPushDelegate> delegate);
  void _handleNotification(const kit::Value& notification);

  std::string buildBindParams(const std::string& token) const;
  std::string buildUnbindParams() const;
  std::string buildSetTagsParams(const std::vector<std::string>& tags) const;
  std::string buildDelTagsParams(const std::vector<std::string>& tags) const;
  // The tags as a JSON array of strings, without spaces.
  static std::string buildTagsParams(const std::vector<std::string>& tags);
  // The fields every channel body carries; `seconds` signs the body through "vcode".
  std::string buildGeneralParams(std::int64_t seconds) const;

  // Sends a timer body (JSON) with the timer method.
  void startSendMessage(const std::string& method, const std::string& body);

  // Timer messages, checked once more here: a failed check writes a debug line ("message is
  // empty", "query is empty", "parameter is empty", "timer id is empty") and sends nothing.
  static void pushMessage(const std::optional<OrbitraPushMessage>& message,
                          const std::optional<OrbitraTimeTrigger>& trigger);
  // To a user or channel, or to a tag.
  static void pushMessage(const PushTarget& target, const std::optional<OrbitraPushMessage>& message,
                          const std::optional<OrbitraTimeTrigger>& trigger);
  static void listMessage(const std::optional<OrbitraQuery>& query);
  static void fetchMessage(const std::string& timerId);
  static void replaceMessage(const std::string& timerId, const PushTarget& target,
                             const std::optional<OrbitraTimeTrigger>& trigger,
                             const std::optional<OrbitraPushMessage>& message);
  static void removeMessage(const std::string& timerId);

  void _pushMessage(const PushTarget& target, const std::optional<OrbitraPushMessage>& message,
                    const std::optional<OrbitraTimeTrigger>& trigger, bool toEveryDevice);
  void _listMessage(const std::optional<OrbitraQuery>& query);
  void _fetchMessage(const std::string& timerId);
  void _replaceMessage(const std::string& timerId, const PushTarget& target,
                       const std::optional<OrbitraTimeTrigger>& trigger,
                       const std::optional<OrbitraPushMessage>& message);
  void _removeMessage(const std::string& timerId);

  void onResponse(MethodConnector& connector, const kit::Bytes& data, int errorCode) override;

  const std::string& deviceToken() const { return mDeviceToken_; }
  std::shared_ptr<OrbitraPushDelegate> delegate() const { return delegate_; }

 private:
  kit::Value successRecord(const std::string& method, const kit::Value& answer, const std::string& requestId);
  void send(const std::string& method, std::string body);

  std::string mDeviceToken_;
  std::shared_ptr<OrbitraPushDelegate> delegate_;
};

}  // namespace orbitra
