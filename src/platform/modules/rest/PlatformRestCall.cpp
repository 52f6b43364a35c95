/*
 * Runs one synchronous REST call to the platform and turns its reply into a RestOutcome, recording
 * each request that gets started for statistics. precheck is a gate for a missing API key or no
 * network. send builds a POST to the platform domain, appends the signed-in account as a requester
 * query, and binds the request to an OrbitraRequestHandle so another thread can cancel it.
 * readReply decides success from error_code and response_params.
 */
#include "platform/modules/rest/PlatformRestCall.h"

#include <cmath>

#include "kit/dispatch/Dispatch.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/modules/roles/OrbitraRole.h"
#include "platform/modules/users/OrbitraUser.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraDomainManager.h"
#include "platform/utilities/OrbitraImpl.h"

namespace orbitra {

namespace {

std::int64_t nowSeconds() {
  return static_cast<std::int64_t>(std::floor(kit::clock().timeIntervalSince1970()));
}

std::string escapeQueryValue(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Like form escaping, except that ':' is kept plain: "user:abc" stays as it is, while "/"
    // becomes "%2F".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == ':';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

}  // namespace

void OrbitraRequestHandle::cancel() {
  // The request is taken out under the lock and cancelled after the lock is released, so its
  // cancel never runs while mutex_ is held. cancelled_ is set first so that a later attach fails.
  std::shared_ptr<kit::HttpRequest> running;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    cancelled_ = true;
    running = request_.lock();
  }
  if (running) running->cancel();
}

bool OrbitraRequestHandle::attach(const std::shared_ptr<kit::HttpRequest>& request) {
  std::lock_guard<std::mutex> guard(mutex_);
  // A cancel that arrives before attach makes attach refuse, so send returns cancelled without
  // starting the request.
  if (cancelled_) return false;
  request_ = request;
  return true;
}

void OrbitraRequestHandle::detach() {
  std::lock_guard<std::mutex> guard(mutex_);
  // After detach, a late cancel still sets cancelled_ but finds no request to stop.
  request_.reset();
}

std::optional<std::pair<std::int32_t, std::string>> PlatformRestCall::precheck() {
  // The key is checked before the network, and both failures report -1.
  if (OrbitraImpl::getApiKey().empty()) return std::make_pair(-1, std::string(kGeneralErrorMessage));
  if (!CommonUtilitits::isNetworkConnectionAvailable())
    return std::make_pair(-1, std::string(kNoNetworkMessage));
  return std::nullopt;
}

std::string PlatformRestCall::requesterQuery() {
  const auto account = OrbitraImpl::currentUser();
  // A user is identified by its access token and a role by its account id. Any other account, or
  // none, sends no query.
  if (const auto user = std::dynamic_pointer_cast<OrbitraUser>(account))
    return "?requester=" + escapeQueryValue("user:" + user->accessToken);
  if (const auto role = std::dynamic_pointer_cast<OrbitraRole>(account))
    return "?requester=" + escapeQueryValue("role:" + role->accountId());
  return {};
}

RestOutcome PlatformRestCall::readReply(const std::string& text) {
  RestOutcome outcome;
  const auto reply = parseJSONObject(text);
  if (!reply) {
    outcome.errorCode = -1;
    outcome.errorMessage = kGeneralErrorMessage;
    return outcome;
  }
  // A present, non-zero error_code is an error carrying its message or the general one. Code 0
  // accepts the reply even without response_params, and with no error_code the reply needs
  // response_params: {"error_code":0} succeeds, {} fails with -1.
  const bool coded = reply->contains("error_code");
  const std::int32_t code = errorCodeValue(*reply, "error_code");
  if (coded && code != 0) {
    outcome.errorCode = code;
    outcome.errorMessage = textValue(*reply, "error_msg").value_or("");
    if (outcome.errorMessage.empty()) outcome.errorMessage = kGeneralErrorMessage;
    return outcome;
  }
  if (!coded && !reply->contains("response_params")) {
    outcome.errorCode = -1;
    outcome.errorMessage = kGeneralErrorMessage;
    return outcome;
  }
  outcome.reply = *reply;
  return outcome;
}

RestOutcome PlatformRestCall::send(const std::string& path, const std::string& body, ApiBehavior record,
                                   OrbitraRequestHandle& handle) {
  RestOutcome outcome;
  const std::string apiKey = OrbitraImpl::getApiKey();
  auto request = OrbitraImpl::defaultOrbitraImpl()->createUrlRequest(
      OrbitraDomainManager::getOrbitraDomain() + "/" + path, apiKey);
  if (!request) {
    outcome.errorCode = -1;
    outcome.errorMessage = kGeneralErrorMessage;
    return outcome;
  }
  // Added after the address is formed, as it is already escaped.
  request->setURL(request->url() + requesterQuery());
  request->setMethod("POST");
  request->setBody(kit::toBytes(body), "application/json");
  if (!handle.attach(request)) {
    outcome.cancelled = true;
    return outcome;
  }
  // This blocks the calling thread until the request ends. detach follows, so cancel can reach the
  // request only while it runs.
  request->startSynchronous();
  handle.detach();

  if (const auto& error = request->error()) {
    outcome.errorCode = error->urlErrorCode();
    outcome.errorMessage = error->message;
    // The call counts as cancelled when the error says so, or when the handle was cancelled during
    // the run.
    outcome.cancelled = error->kind == kit::HttpError::Kind::kCancelled || handle.isCancelled();
    record.errCode = std::to_string(outcome.errorCode);
    record.errMsg = outcome.errorMessage;
  } else {
    const std::string text = kit::toString(request->responseData());
    // The response text is passed through redactCredentials before it is recorded.
    record.responseParam = redactCredentials(text);
    outcome = readReply(text);
    if (!outcome.reply) {
      record.errCode = std::to_string(outcome.errorCode);
      record.errMsg = outcome.errorMessage;
    }
  }
  // The record is stamped and added on every path after the request started, errors included. The
  // early returns before that add nothing.
  record.resTimestamp = nowSeconds();
  VPushStatisticsManager::addAction(record);
  return outcome;
}

}  // namespace orbitra
