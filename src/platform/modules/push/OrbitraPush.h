/*
 * Declares the push module handed out by the facade. It is also a delegate of the implementation,
 * so its onMethod receives the response record of each request and picks the callback slot kept
 * for that kind of call. Each slot holds one callback, and onMethod can only use what the slot
 * holds when the record arrives. The constructor needs the private Token, so only the class's own
 * members can build an instance, which then lives in a shared_ptr as enable_shared_from_this
 * requires. The static members work without an instance.
 */
#pragma once
// The push module the facade hands out: binds the device to the push channel, unbinds it, sets and
// deletes tags, and sends timer push messages. It checks arguments, keeps the caller's callbacks
// (one set: the most recent call of each kind wins, and one failure callback serves all) and turns
// the implementation's response records into callback calls on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "platform/modules/push/OrbitraPushImpl.h"
#include "platform/modules/push/OrbitraPushMessage.h"
#include "platform/utilities/IModule.h"

namespace orbitra {

class OrbitraPush : public IModule,
                    public OrbitraPushDelegate,
                    public std::enable_shared_from_this<OrbitraPush> {
  // Passkey: this type is private, so code outside the class cannot name it and so cannot call the
  // public constructor. A public constructor still lets members build through std::make_shared.
  struct Token {};

 public:
  using BindResult =
      std::function<void(const std::string& appId, const std::string& userId, const std::string& channelId)>;
  using UnbindResult = std::function<void()>;
  using TagOpResult = std::function<void(int successAmount, const std::vector<std::string>& failedTags)>;
  using FailureResult = std::function<void(const std::string& method, int code, const std::string& message)>;
  using SendMessageResult = std::function<void(const std::string& result)>;
  using ListMessageResult = std::function<void(const std::vector<OrbitraPushTimerMessage>& messages)>;
  using FetchMessageResult = std::function<void(const OrbitraPushTimerMessage& message)>;

  // The process-wide module, made with the key on first use.
  static std::shared_ptr<OrbitraPush> newInstanceWithApiKey(const std::string& apiKey);
  // Forgets the module and the implementation (between tests).
  static void resetForTesting();

  static void setupChannel(const kit::Value& launchOptions);
  static void registerDeviceToken(const kit::Bytes& token);
  static void setAccessToken(const std::optional<std::string>& token);
  static void handleNotification(const kit::Value& notification);
  static std::optional<std::string> getChannelId();
  static std::optional<std::string> getUserId();
  static std::optional<std::string> getAppId();

  // Needs a Token, so only members of OrbitraPush can call it.
  OrbitraPush(Token, std::string apiKey);
  void setApiKey(const std::string& apiKey) override;
  const std::string& apiKey() const { return mApiKey_; }

  // --- Channel ---------------------------------------------------------------------------------
  void bindChannel(BindResult bindResult, FailureResult failureResult);
  void unbindChannel(UnbindResult unbindResult, FailureResult failureResult);
  void setTag(const std::string& tag, TagOpResult tagOpResult, FailureResult failureResult);
  void setTags(const std::vector<std::string>& tags, TagOpResult tagOpResult, FailureResult failureResult);
  void delTag(const std::string& tag, TagOpResult tagOpResult, FailureResult failureResult);
  void delTags(const std::vector<std::string>& tags, TagOpResult tagOpResult, FailureResult failureResult);

  // --- Timer messages ----------------------------------------------------------------------------
  // To every device; with a trigger, at its date or crontab.
  void pushMessage(const std::optional<OrbitraPushMessage>& message, SendMessageResult sendMessageResult,
                   FailureResult failureResult);
  void pushMessage(const std::optional<OrbitraPushMessage>& message,
                   const std::optional<OrbitraTimeTrigger>& trigger, SendMessageResult sendMessageResult,
                   FailureResult failureResult);
  // To a user's channel.
  void pushMessage(const std::string& userId, const std::string& channelId, const OrbitraPushMessage& message,
                   const std::optional<OrbitraTimeTrigger>& trigger, SendMessageResult sendMessageResult,
                   FailureResult failureResult);
  // To every device of a user.
  void pushMessageToPerson(const std::string& userId, const OrbitraPushMessage& message,
                           const std::optional<OrbitraTimeTrigger>& trigger,
                           SendMessageResult sendMessageResult, FailureResult failureResult);
  // To the devices of a tag.
  void pushMessageToTag(const std::string& tag, const OrbitraPushMessage& message,
                        const std::optional<OrbitraTimeTrigger>& trigger, SendMessageResult sendMessageResult,
                        FailureResult failureResult);
  void listMessage(const std::optional<OrbitraQuery>& query, ListMessageResult listMessageResult,
                   FailureResult failureResult);
  void fetchMessage(const std::string& timerId, FetchMessageResult fetchMessageResult,
                    FailureResult failureResult);
  void replaceMessage(const std::string& timerId, const std::optional<OrbitraTimeTrigger>& trigger,
                      const std::optional<OrbitraPushMessage>& message, SendMessageResult modifyMessageResult,
                      FailureResult failureResult);
  void replaceMessage(const std::string& timerId, const std::optional<std::string>& userId,
                      const std::optional<std::string>& channelId,
                      const std::optional<OrbitraTimeTrigger>& trigger,
                      const std::optional<OrbitraPushMessage>& message, SendMessageResult modifyMessageResult,
                      FailureResult failureResult);
  void replaceMessageForTag(const std::string& timerId, const std::optional<std::string>& tag,
                            const std::optional<OrbitraTimeTrigger>& trigger,
                            const std::optional<OrbitraPushMessage>& message,
                            SendMessageResult modifyMessageResult, FailureResult failureResult);
  // A successful remove_msg record carries only "request_id" and "error_code" "0", because the
  // implementation's successRecord adds nothing for that method.
  void removeMessage(const std::string& timerId, SendMessageResult removeMessageResult,
                     FailureResult failureResult);

  static OrbitraPushTimerMessage parseMessage(const kit::Value* dictionary);
  static std::optional<OrbitraPushMessageContent> parseMessageContent(const kit::Value* dictionary);

  // The implementation builds the record. Its "error_code" is text: "0" for success; "10002" when
  // the answer could not be parsed or the transport failed; "-1" for a timer answer with neither
  // "error_code" nor "response_params"; otherwise the server's code with its "error_msg".
  void onMethod(const std::string& method, const kit::Value& response) override;

  const std::string& mAppId() const { return mAppId_; }
  const std::string& mChannelId() const { return mChannelId_; }
  const std::string& mUserId() const { return mUserId_; }

 private:
  // One path for setTag, setTags, delTag and delTags. `set` chooses between setting and deleting,
  // and `failureMethod` is a method name for the failure callback.
  void tagOperation(const std::vector<std::string>& tags, bool invalid, bool set, const char* failureMethod,
                    TagOpResult tagOpResult, FailureResult failureResult);
  bool rejectTarget(const std::string& method, const std::optional<std::string>& problem,
                    const FailureResult& failureResult);
  // Keeps the callbacks of a timer-message call, then sends it.
  void sendTimerMessage(const std::function<void()>& send, SendMessageResult result, FailureResult failureResult);

  // Set by the constructor and replaced by setApiKey.
  std::string mApiKey_;
  std::string mAppId_;
  std::string mChannelId_;
  std::string mUserId_;
  // Each slot holds only the latest callback of its kind. A second call made before the first
  // answers replaces the callback that the first call's record will reach.
  BindResult mBindResult_;
  UnbindResult mUnbindResult_;
  TagOpResult mTagOperation_;
  // The one failure callback for every kind of call. Its `method` argument is the only thing that
  // tells the caller which request failed.
  FailureResult mfailure_;
  SendMessageResult mSendMessageReslt_;
  ListMessageResult mListMessageReslt_;
  FetchMessageResult mFetchMessageReslt_;
};

}  // namespace orbitra
