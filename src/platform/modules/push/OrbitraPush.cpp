/*
 * Module facade over OrbitraPushImpl for channel binding, tags and timer messages. Each public
 * call checks its input and reports bad input straight to its failure callback with code -1.
 * Otherwise it stores the result callback for its kind of operation and starts the work in
 * OrbitraPushImpl. Answers come back through onMethod with the method name and the service's
 * response, and onMethod dispatches them to the stored callbacks. One failure callback is shared
 * by all operations, so each accepted call replaces the one before it. parseMessage and
 * parseMessageContent turn the service's timer records into message objects.
 */
#include "platform/modules/push/OrbitraPush.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "kit/foundation/Json.h"
#include "platform/modules/push/OrbitraPushUtility.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/JSONValue.h"

namespace orbitra {

namespace {

// Holds the single module: the first newInstanceWithApiKey creates it, and only resetForTesting
// clears it.
std::shared_ptr<OrbitraPush>& sharedModule() {
  static std::shared_ptr<OrbitraPush> module;
  return module;
}

constexpr const char* kParameterError = "parameter error";

// Counts the UTF-16 code units of a UTF-8 text; the length limits below are measured this way. A
// lead byte of a 1- to 3-byte sequence counts one unit, a 4-byte one counts two, and any other
// byte counts one and advances by one. So "aé" is 3 bytes and 2 units, and a 4-byte emoji is 2
// units.
std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80           ? 1
                               : (c >> 5) == 0x6  ? 2
                               : (c >> 4) == 0xe  ? 3
                               : (c >> 3) == 0x1e ? 4
                                                  : 1;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

// A message the service can take: it names its keys, and a plain message has its text.
bool isSendable(const OrbitraPushMessage& message) {
  // isEmptyString decides for the keys. A message with isNotification set must also carry
  // messageString; otherwise no string is required.
  if (OrbitraPushUtility::isEmptyString(message.msgKeys)) return false;
  return !message.isNotification || message.messageString.has_value();
}

// A non-object gives none before textValue is ever reached.
std::optional<std::string> text(const kit::Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  return textValue(object, key);
}

}  // namespace

std::shared_ptr<OrbitraPush> OrbitraPush::newInstanceWithApiKey(const std::string& apiKey) {
  auto& module = sharedModule();
  // Only the first call creates the module and makes it the implementation's delegate; the keys of
  // later calls are ignored.
  if (!module) {
    module = std::make_shared<OrbitraPush>(Token{}, apiKey);
    OrbitraPushImpl::setDelegate(module);
  }
  return module;
}

void OrbitraPush::resetForTesting() {
  sharedModule().reset();
  OrbitraPushImpl::resetForTesting();
}

OrbitraPush::OrbitraPush(Token, std::string apiKey) : mApiKey_(std::move(apiKey)) {}

// Only the facade's own key changes; nothing is passed on to OrbitraPushImpl.
void OrbitraPush::setApiKey(const std::string& apiKey) { mApiKey_ = apiKey; }

void OrbitraPush::setupChannel(const kit::Value& launchOptions) {
  OrbitraPushImpl::setupChannel(launchOptions);
}
void OrbitraPush::registerDeviceToken(const kit::Bytes& token) {
  OrbitraPushImpl::registerDeviceToken(token);
}
void OrbitraPush::setAccessToken(const std::optional<std::string>& token) {
  OrbitraPushImpl::setAccessToken(token);
}
void OrbitraPush::handleNotification(const kit::Value& notification) {
  OrbitraPushImpl::handleNotification(notification);
}
std::optional<std::string> OrbitraPush::getChannelId() { return OrbitraPushImpl::getChannelId(); }
std::optional<std::string> OrbitraPush::getUserId() { return OrbitraPushImpl::getUserId(); }
std::optional<std::string> OrbitraPush::getAppId() { return OrbitraPushImpl::getAppId(); }

// The callbacks are stored before the work starts, so the answer arriving through onMethod finds
// them. A second bind before the first answer replaces them.
void OrbitraPush::bindChannel(BindResult bindResult, FailureResult failureResult) {
  mBindResult_ = std::move(bindResult);
  mfailure_ = std::move(failureResult);
  OrbitraPushImpl::bindChannel();
}

void OrbitraPush::unbindChannel(UnbindResult unbindResult, FailureResult failureResult) {
  mUnbindResult_ = std::move(unbindResult);
  mfailure_ = std::move(failureResult);
  OrbitraPushImpl::unbindChannel();
}

void OrbitraPush::tagOperation(const std::vector<std::string>& tags, bool invalid, bool set,
                               const char* failureMethod, TagOpResult tagOpResult,
                               FailureResult failureResult) {
  // Refused input goes to the given callback with code -1 and leaves the stored callbacks
  // untouched.
  if (invalid) {
    if (failureResult) failureResult(failureMethod, -1, kParameterError);
    return;
  }
  mTagOperation_ = std::move(tagOpResult);
  mfailure_ = std::move(failureResult);
  if (set) {
    OrbitraPushImpl::setTags(tags);
  } else {
    OrbitraPushImpl::delTags(tags);
  }
}

void OrbitraPush::setTag(const std::string& tag, TagOpResult tagOpResult, FailureResult failureResult) {
  // An empty tag or an empty list is refused. The failure method names the public call, for
  // example set_tags.
  tagOperation({tag}, tag.empty(), true, "set_tag", std::move(tagOpResult), std::move(failureResult));
}
void OrbitraPush::setTags(const std::vector<std::string>& tags, TagOpResult tagOpResult,
                          FailureResult failureResult) {
  tagOperation(tags, tags.empty(), true, "set_tags", std::move(tagOpResult), std::move(failureResult));
}
void OrbitraPush::delTag(const std::string& tag, TagOpResult tagOpResult, FailureResult failureResult) {
  tagOperation({tag}, tag.empty(), false, "del_tag", std::move(tagOpResult), std::move(failureResult));
}
void OrbitraPush::delTags(const std::vector<std::string>& tags, TagOpResult tagOpResult,
                          FailureResult failureResult) {
  tagOperation(tags, tags.empty(), false, "del_tags", std::move(tagOpResult), std::move(failureResult));
}

// --- Timer messages ---------------------------------------------------------------------------------

void OrbitraPush::sendTimerMessage(const std::function<void()>& send, SendMessageResult result,
                                   FailureResult failureResult) {
  // Callbacks are stored before send runs, because send starts the request whose answer reads
  // them.
  mSendMessageReslt_ = std::move(result);
  mfailure_ = std::move(failureResult);
  // send runs before this returns, so the references its lambda captured from the caller are still
  // live.
  send();
}

bool OrbitraPush::rejectTarget(const std::string& method, const std::optional<std::string>& problem,
                               const FailureResult& failureResult) {
  // True means the call was refused and the failure callback, if any, has received code -1 with
  // the problem text.
  if (!problem) return false;
  if (failureResult) failureResult(method, -1, *problem);
  return true;
}

void OrbitraPush::pushMessage(const std::optional<OrbitraPushMessage>& message,
                              SendMessageResult sendMessageResult, FailureResult failureResult) {
  if (rejectTarget(
          "push_msg",
          !message || !isSendable(*message) ? std::optional<std::string>(kParameterError) : std::nullopt,
          failureResult))
    return;
  // This form has no trigger, so none is passed on.
  sendTimerMessage([&] { OrbitraPushImpl::pushMessage(message, std::nullopt); }, std::move(sendMessageResult),
                   std::move(failureResult));
}

void OrbitraPush::pushMessage(const std::optional<OrbitraPushMessage>& message,
                              const std::optional<OrbitraTimeTrigger>& trigger,
                              SendMessageResult sendMessageResult, FailureResult failureResult) {
  // Unlike the form above, this one also requires a trigger.
  const bool bad = !message || !trigger || !isSendable(*message);
  if (rejectTarget("push_msg", bad ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  sendTimerMessage([&] { OrbitraPushImpl::pushMessage(message, trigger); }, std::move(sendMessageResult),
                   std::move(failureResult));
}

void OrbitraPush::pushMessage(const std::string& userId, const std::string& channelId,
                              const OrbitraPushMessage& message,
                              const std::optional<OrbitraTimeTrigger>& trigger,
                              SendMessageResult sendMessageResult, FailureResult failureResult) {
  std::optional<std::string> problem;
  if (userId.empty() || channelId.empty() || !isSendable(message)) {
    problem = kParameterError;
  } else if (utf16Length(userId) + utf16Length(channelId) > 256) {
    problem = "user ID and channel ID name longer than 256";
  }
  if (rejectTarget("push_msg", problem, failureResult)) return;
  // A user target with a channel id and no tag.
  const PushTarget target{PushTarget::kUser, userId, channelId, std::nullopt};
  sendTimerMessage([&] { OrbitraPushImpl::pushMessage(target, message, trigger); }, std::move(sendMessageResult),
                   std::move(failureResult));
}

void OrbitraPush::pushMessageToPerson(const std::string& userId, const OrbitraPushMessage& message,
                                      const std::optional<OrbitraTimeTrigger>& trigger,
                                      SendMessageResult sendMessageResult, FailureResult failureResult) {
  std::optional<std::string> problem;
  if (userId.empty() || !isSendable(message)) {
    problem = kParameterError;
  } else if (utf16Length(userId) > 256) {
    problem = "user ID name longer than 256";
  }
  if (rejectTarget("push_msg", problem, failureResult)) return;
  const PushTarget target{PushTarget::kUser, userId, std::nullopt, std::nullopt};
  sendTimerMessage([&] { OrbitraPushImpl::pushMessage(target, message, trigger); }, std::move(sendMessageResult),
                   std::move(failureResult));
}

void OrbitraPush::pushMessageToTag(const std::string& tag, const OrbitraPushMessage& message,
                                   const std::optional<OrbitraTimeTrigger>& trigger,
                                   SendMessageResult sendMessageResult, FailureResult failureResult) {
  std::optional<std::string> problem;
  if (tag.empty() || !isSendable(message)) {
    problem = kParameterError;
  } else if (utf16Length(tag) > 128) {
    // Over 128 units is refused. The problem text has a trailing space only when a trigger is
    // given.
    problem = trigger ? "tag length longer than 128 " : "tag length longer than 128";
  }
  if (rejectTarget("push_msg", problem, failureResult)) return;
  const PushTarget target{PushTarget::kTag, std::nullopt, std::nullopt, tag};
  sendTimerMessage([&] { OrbitraPushImpl::pushMessage(target, message, trigger); }, std::move(sendMessageResult),
                   std::move(failureResult));
}

void OrbitraPush::listMessage(const std::optional<OrbitraQuery>& query, ListMessageResult listMessageResult,
                              FailureResult failureResult) {
  // Only a missing query is refused; its contents are passed on as they are.
  if (rejectTarget("list_msg", query ? std::nullopt : std::optional<std::string>(kParameterError),
                   failureResult))
    return;
  mListMessageReslt_ = std::move(listMessageResult);
  mfailure_ = std::move(failureResult);
  OrbitraPushImpl::listMessage(query);
}

void OrbitraPush::fetchMessage(const std::string& timerId, FetchMessageResult fetchMessageResult,
                               FailureResult failureResult) {
  if (rejectTarget("fetch_msg", timerId.empty() ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  mFetchMessageReslt_ = std::move(fetchMessageResult);
  mfailure_ = std::move(failureResult);
  OrbitraPushImpl::fetchMessage(timerId);
}

void OrbitraPush::replaceMessage(const std::string& timerId, const std::optional<OrbitraTimeTrigger>& trigger,
                                 const std::optional<OrbitraPushMessage>& message,
                                 SendMessageResult modifyMessageResult, FailureResult failureResult) {
  // The service always takes the message's parameters, so a replacement needs a message.
  const bool bad = timerId.empty() || !message || !isSendable(*message);
  if (rejectTarget("replace_msg", bad ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  // With no target given, a default PushTarget is passed along with the trigger and message.
  sendTimerMessage([&] { OrbitraPushImpl::replaceMessage(timerId, PushTarget{}, trigger, message); },
                   std::move(modifyMessageResult), std::move(failureResult));
}

void OrbitraPush::replaceMessage(const std::string& timerId, const std::optional<std::string>& userId,
                                 const std::optional<std::string>& channelId,
                                 const std::optional<OrbitraTimeTrigger>& trigger,
                                 const std::optional<OrbitraPushMessage>& message,
                                 SendMessageResult modifyMessageResult, FailureResult failureResult) {
  const bool bad = timerId.empty() || !message || !isSendable(*message);
  if (rejectTarget("replace_msg", bad ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  // The user and channel ids may be absent here and are passed on as given.
  const PushTarget target{PushTarget::kUser, userId, channelId, std::nullopt};
  sendTimerMessage([&] { OrbitraPushImpl::replaceMessage(timerId, target, trigger, message); },
                   std::move(modifyMessageResult), std::move(failureResult));
}

void OrbitraPush::replaceMessageForTag(const std::string& timerId, const std::optional<std::string>& tag,
                                       const std::optional<OrbitraTimeTrigger>& trigger,
                                       const std::optional<OrbitraPushMessage>& message,
                                       SendMessageResult modifyMessageResult, FailureResult failureResult) {
  const bool bad = timerId.empty() || !message || !isSendable(*message);
  if (rejectTarget("replace_msg", bad ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  const PushTarget target{PushTarget::kTag, std::nullopt, std::nullopt, tag};
  sendTimerMessage([&] { OrbitraPushImpl::replaceMessage(timerId, target, trigger, message); },
                   std::move(modifyMessageResult), std::move(failureResult));
}

void OrbitraPush::removeMessage(const std::string& timerId, SendMessageResult removeMessageResult,
                                FailureResult failureResult) {
  if (rejectTarget("remove_msg", timerId.empty() ? std::optional<std::string>(kParameterError) : std::nullopt,
                   failureResult))
    return;
  sendTimerMessage([&] { OrbitraPushImpl::removeMessage(timerId); }, std::move(removeMessageResult),
                   std::move(failureResult));
}

// Null or non-object input gives none. Every section is optional: a missing or non-object android
// or aps block leaves its parameters unset. Integers go through saturatedInt32 into the 32-bit
// fields.
std::optional<OrbitraPushMessageContent> OrbitraPush::parseMessageContent(const kit::Value* dictionary) {
  if (!dictionary || !dictionary->is_object()) return std::nullopt;
  ORBITRA_DEBUG("message content with " + std::to_string(dictionary->size()) + " keys");
  OrbitraPushMessageContent content;
  if (auto it = dictionary->find("custom_content"); it != dictionary->end() && it->is_object()) {
    ORBITRA_DEBUG("custome content with " + std::to_string(it->size()) + " keys");
    content.custom_content = *it;
  }
  if (auto it = dictionary->find("android"); it != dictionary->end() && it->is_object()) {
    OrbitraAndroidPuShMessageParams android;
    android.notificationBuilderId = kit::saturatedInt32(integerValue(*it, "notification_builder_id"));
    android.openType = kit::saturatedInt32(integerValue(*it, "open_type"));
    android.netSupport = kit::saturatedInt32(integerValue(*it, "net_support"));
    android.userConfirm = kit::saturatedInt32(integerValue(*it, "user_confirm"));
    android.url = text(*it, "url");
    android.pkgContent = text(*it, "package_content");
    android.pkgName = text(*it, "package_name");
    android.pkgVersion = text(*it, "package_version");
    OrbitraPushNotificationStyle style;
    // The basic style number is handed to setNotificationStyle instead of being stored directly.
    style.setNotificationStyle(kit::saturatedInt32(integerValue(*it, "notification_basic_style")));
    android.notificationBasicStyle = style;
    content.androidParams = android;
  }
  if (auto it = dictionary->find("aps"); it != dictionary->end() && it->is_object()) {
    OrbitraiOSPuShMessageParams ios;
    ios.alert = text(*it, "alert");
    ios.sound = text(*it, "sound");
    ios.badge = kit::saturatedInt32(integerValue(*it, "badge"));
    content.iOSParams = ios;
  }
  content.title = text(*dictionary, "title");
  content.description = text(*dictionary, "description");
  return content;
}

OrbitraPushTimerMessage OrbitraPush::parseMessage(const kit::Value* dictionary) {
  OrbitraPushTimerMessage message;
  // Null or non-object input gives a default message with no trigger.
  if (!dictionary || !dictionary->is_object()) return message;
  OrbitraTimeTrigger trigger;
  trigger.triggerCrontab = text(*dictionary, "crontab");
  // Only a positive time sets the trigger date; a time of 0 leaves it unset.
  if (const std::int64_t time = integerValue(*dictionary, "time"); time > 0)
    trigger.triggerDate = static_cast<double>(time);
  message.trigger = trigger;
  message.timerId = text(*dictionary, "timer_id");
  const auto it = dictionary->find("params");
  // Without a params object, the message has only its trigger and timer id.
  if (it == dictionary->end() || !it->is_object()) return message;
  const kit::Value& params = *it;
  ORBITRA_DEBUG("param content with " + std::to_string(params.size()) + " keys");
  message.uid = text(params, "user_id");
  message.channelId = text(params, "channel_id");
  message.tag = text(params, "tag");
  message.msgKeys = text(params, "msg_keys");
  // The status is clamped to the uint32 range first, so a negative status becomes 0 and a
  // too-large one becomes the maximum.
  message.deployStatus = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(integerValue(params, "deploy_status"), 0, std::numeric_limits<std::uint32_t>::max()));
  // A non-zero message_type means messages is JSON text holding the content object, and text that
  // fails to parse leaves messageContent unset. Type 0 keeps messages as the plain string.
  if (integerValue(params, "message_type") != 0) {
    const auto messages = text(params, "messages");
    const auto content = messages ? parseJSONObject(*messages) : std::nullopt;
    if (content) {
      if (auto parsed = parseMessageContent(&*content)) message.messageContent = *parsed;
    }
  } else {
    message.messageString = text(params, "messages");
  }
  return message;
}

void OrbitraPush::onMethod(const std::string& method, const kit::Value& response) {
  ORBITRA_DEBUG("On method:" + method);
  // Any non-zero error_code counts as a failure of the named method.
  const int code = errorCodeValue(response, "error_code");
  ORBITRA_DEBUG("data: error_code " + std::to_string(code));
  const std::string message = textValue(response, "error_msg").value_or("");
  if (code != 0) {
    // Failures of method names outside this list are dropped without any callback.
    const bool known = method == "bind" || method == "unbind" || method == "set_tag" || method == "del_tag" ||
                       method == "push_msg" || method == "list_msg" || method == "fetch_msg" ||
                       method == "modify_msg" || method == "remove_msg";
    if (known && mfailure_) mfailure_(method, code, message);
    return;
  }
  const auto paramsIt = response.find("response_params");
  // A missing response_params becomes a null value, which every branch below treats as having no
  // object.
  const kit::Value params = paramsIt == response.end() ? kit::Value() : *paramsIt;
  if (method == "bind") {
    // The ids come from the top level of the response, not from response_params, and become the
    // module's ids; missing ones become empty.
    mAppId_ = textValue(response, "app_id").value_or("");
    mChannelId_ = textValue(response, "channel_id").value_or("");
    mUserId_ = textValue(response, "user_id").value_or("");
    if (mBindResult_) mBindResult_(mAppId_, mUserId_, mChannelId_);
  } else if (method == "unbind") {
    if (mUnbindResult_) mUnbindResult_();
  } else if (method == "set_tag" || method == "del_tag") {
    int amount = 0;
    std::vector<std::string> failed;
    if (params.is_object()) {
      amount = kit::saturatedInt32(integerValue(params, "success_amount"));
      if (auto details = params.find("details"); details != params.end() && details->is_array()) {
        for (const auto& detail : *details) {
          // A detail counts as failed when its result is non-zero, and its tag (or an empty text)
          // is listed.
          if (!detail.is_object() || errorCodeValue(detail, "result") == 0) continue;
          failed.push_back(textValue(detail, "tag").value_or(""));
        }
      }
    }
    if (mTagOperation_) mTagOperation_(amount, failed);
  } else if (method == "push_msg") {
    // The timer id comes from the top level of the response. This callback is the one that the
    // latest sendTimerMessage stored.
    if (mSendMessageReslt_) mSendMessageReslt_(textValue(response, "timer_id").value_or(""));
  } else if (method == "list_msg") {
    std::vector<OrbitraPushTimerMessage> list;
    if (params.is_object()) {
      // Only the first count timers are read, so a count of 0 gives an empty list even when timers
      // are present.
      const std::int64_t count = integerValue(params, "count");
      const auto timers = params.find("timers");
      if (timers != params.end() && timers->is_array()) {
        // A count beyond the list reads only the items present.
        for (std::int64_t i = 0; i < count && i < static_cast<std::int64_t>(timers->size()); ++i)
          list.push_back(parseMessage(&(*timers)[static_cast<std::size_t>(i)]));
      }
    }
    if (mListMessageReslt_) mListMessageReslt_(list);
  } else if (method == "fetch_msg") {
    // Without a params object, the callback gets a default message.
    if (mFetchMessageReslt_) mFetchMessageReslt_(parseMessage(params.is_object() ? &params : nullptr));
  } else if (method == "modify_msg" || method == "remove_msg") {
    // Replace and remove answers carry nothing that is read here; the callback gets the text
    // success.
    if (mSendMessageReslt_) mSendMessageReslt_("success");
  }
}

}  // namespace orbitra
