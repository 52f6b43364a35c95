/*
 * Builds and posts the feedback service's requests: each is a JSON envelope with from, token,
 * action and product, plus a data object for submit, getReply and submitSuccess, sent
 * base64-encoded to the settings endpoint. A user is identified by userId, or else by a temporary
 * mark read from the recorder file. When neither exists, sendFeedback and getReplyContent park
 * their arguments in submission_ or reply_, post getMark, and resume from the matching DidFinished
 * handler once a mark is stored. Those handlers reach the engine through a weak pointer from
 * weak_from_this, so it must be owned by a shared_ptr, as make() does.
 */
#include "feedback/FeedbackEngine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "feedback/DataManager.h"
#include "feedback/FeedbackParser.h"
#include "feedback/FeedbackSettings.h"
#include "feedback/GetPhoneInfo.h"
#include "kit/security/Base64.h"

namespace feedback {

namespace {

// The leading integer of a text, held to the 64-bit range; 0 when there is none.
std::int64_t integer64(const std::string& text) {
  errno = 0;
  // strtoll skips leading spaces, takes an optional sign and stops at the first non-digit, so
  // "42abc" gives 42.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<std::int64_t>(value);
}

std::int32_t integer32(const std::string& text) {
  const std::int64_t value = integer64(text);
  // Values outside 32 bits clamp to the nearest limit: "5000000000" gives INT32_MAX.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::string normalizedCategory(const std::string& category) {
  // Only "1" to "4" pass; anything else, such as "" or "7", becomes "1".
  return category == "1" || category == "2" || category == "3" || category == "4" ? category : "1";
}

}  // namespace

std::shared_ptr<FeedbackEngine> FeedbackEngine::make() { return std::make_shared<FeedbackEngine>(); }

FeedbackEngine::FeedbackEngine()
    : userName(FeedbackSettings::defaultUserName()), tempId(DataManager::getTempMarkFromRecorderFile()) {}

std::string FeedbackEngine::currentMark() const {
  std::string stored = DataManager::getTempMarkFromRecorderFile();
  // The file wins; the mark from the last accepted getMark answer is used only when the file gives
  // an empty one.
  return stored.empty() ? receivedMark_ : stored;
}

std::optional<kit::Value> FeedbackEngine::createPostBody(const std::string& action,
                                                         const std::string& product) const {
  // Either value empty gives no envelope, and httpPostRequest then sends nothing.
  if (action.empty() || product.empty()) return std::nullopt;
  return kit::Value{{"from", "mobile"},
                    {"token", FeedbackSettings::accessToken()},
                    {"action", action},
                    {"product", product}};
}

std::optional<kit::Value> FeedbackEngine::createPostBody(const std::string& action,
                                                         const std::optional<AppInfo>& info,
                                                         const std::optional<kit::Value>& data) const {
  // The product is the app's name; a missing info or data, or an empty name, gives no envelope.
  if (action.empty() || !info || !data || info->name.empty()) return std::nullopt;
  auto envelope = createPostBody(action, info->name);
  if (!envelope) return std::nullopt;
  (*envelope)["data"] = *data;
  return envelope;
}

std::optional<kit::Value> FeedbackEngine::createPostBody(const std::optional<std::string>& city,
                                                         const std::optional<std::string>& proType,
                                                         const std::string& proContent,
                                                         const std::string& contact) const {
  // Without app info, a category or content there is no envelope, so empty feedback text sends
  // nothing and calls neither handler.
  if (!appInfo || !proType || proType->empty() || proContent.empty()) return std::nullopt;
  kit::Value data = kit::Value::object();
  // An account id takes precedence over the temporary mark; only one of the two is sent.
  if (!userId.empty()) {
    // Account ids are 64-bit numbers.
    data["uid"] = integer64(userId);
    data["username"] = userName;
  } else {
    data["tmp_mark"] = tempId;
  }
  data["contact"] = contact;
  data["mac"] = GetPhoneInfo::getMacAddress();
  data["mobile_edition"] = 1;
  data["mobile_model"] = GetPhoneInfo::getPhoneType();
  data["is_prison_break"] = GetPhoneInfo::isJailbroken() ? 1 : 0;
  data["network"] = GetPhoneInfo::networkType();
  data["position"] = city.value_or("");
  data["product_version"] = appInfo->version;
  data["product_build_version"] = appInfo->buildVersion;
  data["product_update_date"] = appInfo->updateDate;
  // The category goes as a number: "3" becomes 3.
  data["category_id"] = integer32(*proType);
  data["content"] = proContent;
  return createPostBody("submit", appInfo, data);
}

void FeedbackEngine::httpPostRequest(const std::optional<kit::Value>& envelope, SuccessHandler onSuccess,
                                     FailureHandler onFailed) {
  // A missing envelope ends here with no request and no handler call.
  if (!envelope) return;
  // Compact JSON, with invalid UTF-8 replaced instead of throwing, encoded as one base64 line
  // without breaks; that string is the posted field.
  const std::string field = kit::base64Encode(
      envelope->dump(-1, ' ', false, kit::Value::error_handler_t::replace), kit::Base64Lines::none);
  auto request = std::make_shared<NetwokRequest>();
  request->setEngine(std::move(onSuccess), std::move(onFailed));
  request->httpPostRequest(FeedbackSettings::endpoint(), field);
}

void FeedbackEngine::sendFeedback(const std::string& url, const std::optional<std::string>& city,
                                  const std::string& proType, const std::optional<std::string>& proContent,
                                  const std::optional<std::string>& contact, SuccessHandler onSuccess,
                                  FailureHandler onFailed) {
  // An empty url ends the call with no handler; the post itself goes to
  // FeedbackSettings::endpoint().
  if (url.empty()) return;
  const std::string category = normalizedCategory(proType);
  // The mark is reread from the file on every send.
  tempId = currentMark();
  if (!userId.empty() || !tempId.empty()) {
    httpPostRequest(
        createPostBody(city.value_or(""), category, proContent.value_or(""), contact.value_or("")),
        std::move(onSuccess), std::move(onFailed));
    return;
  }
  // Only one submission can wait for a mark; a second call before the answer replaces the first,
  // whose handlers then never run.
  submission_ = {url, city, category, proContent, contact, std::move(onSuccess), std::move(onFailed)};
  fetchMarkThen(url, true);
}

void FeedbackEngine::fetchMarkThen(const std::string& url, bool forSubmission) {
  std::weak_ptr<FeedbackEngine> weak = weak_from_this();
  if (forSubmission) {
    // Both paths go through getTempIdentifier; forSubmission only picks which pair of handlers
    // resumes. Without appInfo nothing is posted and the parked call stays stored.
    getTempIdentifier(
        url,
        [weak](const kit::Bytes& answer) {
          if (auto self = weak.lock()) self->submitGetTempMarkDidFinished(answer);
        },
        [weak](const kit::Error& error) {
          if (auto self = weak.lock()) self->submitGetTempMarkFailed(error);
        });
  } else {
    getTempIdentifier(
        url,
        [weak](const kit::Bytes& answer) {
          if (auto self = weak.lock()) self->replyGetTempMarkDidFinished(answer);
        },
        [weak](const kit::Error& error) {
          if (auto self = weak.lock()) self->replyGetTempMarkFailed(error);
        });
  }
}

void FeedbackEngine::getTempIdentifier(const std::string& url, SuccessHandler onSuccess,
                                       FailureHandler onFailed) {
  if (url.empty() || !appInfo) return;
  httpPostRequest(createPostBody("getMark", appInfo->name), std::move(onSuccess), std::move(onFailed));
}

bool FeedbackEngine::getTempMarkDidFinished(const kit::Bytes& answer) {
  const auto reply = FeedbackParser::parserFeedback(answer);
  // A mark counts only with errNo 0 and a non-empty tmpId; it goes to tempId, receivedMark_ and
  // the recorder file, so currentMark still finds it if the file write fails.
  if (reply && reply->errNo == 0 && !reply->tmpId.empty()) {
    tempId = reply->tmpId;
    receivedMark_ = reply->tmpId;
    DataManager::writeTempMarkToRecorderFileWithTempMarkString(reply->tmpId);
    return true;
  }
  // Failures are logged with the parser's error text, which is empty when the answer did not
  // parse.
  std::clog << "getReplyFinish:" << (reply ? reply->errDescring : std::string()) << std::endl;
  return false;
}

void FeedbackEngine::submitGetTempMarkDidFinished(const kit::Bytes& answer) {
  // The parked call is taken out and cleared before resuming, so the retried sendFeedback starts
  // with an empty slot.
  Pending pending = std::move(submission_);
  submission_ = {};
  if (getTempMarkDidFinished(answer)) {
    // This time sendFeedback posts directly, because currentMark is no longer empty.
    sendFeedback(pending.url, pending.city, pending.proType, pending.proContent, pending.contact,
                 std::move(pending.onSuccess), std::move(pending.onFailed));
  } else if (pending.onFailed) {
    // A rejected mark reaches onFailed as code -1 in kErrorDomain.
    pending.onFailed(kit::Error{kErrorDomain, -1, kMarkFailedMessage});
  }
}

void FeedbackEngine::submitGetTempMarkFailed(const kit::Error& error) {
  Pending pending = std::move(submission_);
  submission_ = {};
  // Transport errors are passed on unchanged.
  if (pending.onFailed) pending.onFailed(error);
}

void FeedbackEngine::replyGetTempMarkDidFinished(const kit::Bytes& answer) {
  Pending pending = std::move(reply_);
  reply_ = {};
  if (getTempMarkDidFinished(answer)) {
    // getReplyContent now finds the mark and posts getReply.
    getReplyContent(pending.url, std::move(pending.onSuccess), std::move(pending.onFailed));
  } else if (pending.onFailed) {
    pending.onFailed(kit::Error{kErrorDomain, -1, kMarkFailedMessage});
  }
}

void FeedbackEngine::replyGetTempMarkFailed(const kit::Error& error) {
  Pending pending = std::move(reply_);
  reply_ = {};
  if (pending.onFailed) pending.onFailed(error);
}

void FeedbackEngine::getQuestionType(const std::string& url, SuccessHandler onSuccess,
                                     FailureHandler onFailed) {
  // getCategory carries no data object.
  if (url.empty() || !appInfo) return;
  httpPostRequest(createPostBody("getCategory", appInfo->name), std::move(onSuccess), std::move(onFailed));
}

void FeedbackEngine::getReplyContent(const std::string& url, SuccessHandler onSuccess,
                                     FailureHandler onFailed) {
  if (url.empty() || !appInfo) return;
  tempId = currentMark();
  // Without either id the call is parked in reply_ with only its url and handlers, and resumes
  // after getMark.
  if (userId.empty() && tempId.empty()) {
    reply_ = {url, std::nullopt, "", std::nullopt, std::nullopt, std::move(onSuccess), std::move(onFailed)};
    fetchMarkThen(url, false);
    return;
  }
  const kit::Value data =
      userId.empty() ? kit::Value{{"tmp_mark", tempId}} : kit::Value{{"uid", integer64(userId)}};
  httpPostRequest(createPostBody("getReply", appInfo, data), std::move(onSuccess), std::move(onFailed));
}

void FeedbackEngine::sendSuccess(const std::string& url,
                                 const std::optional<std::vector<std::string>>& msgIds,
                                 SuccessHandler onSuccess, FailureHandler onFailed) {
  // A null list stops here, while an empty list is still posted as an empty msg_ids array; without
  // appInfo there is no envelope and nothing is sent.
  if (url.empty() || !msgIds) return;
  httpPostRequest(createPostBody("submitSuccess", appInfo, kit::Value{{"msg_ids", *msgIds}}),
                  std::move(onSuccess), std::move(onFailed));
}

}  // namespace feedback
