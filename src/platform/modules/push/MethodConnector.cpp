/*
 * Sends one push-module request over HTTP and reports its end to the delegate. request() makes the
 * connector; startTask (channel form) or startSendMessage (timer JSON) then starts it. Both build
 * a URL and give up with -2 when it does not parse; otherwise they go through start, which fills
 * the behaviour record and sets the callbacks. finish stores the answer, completes the record and
 * hands it to VPushStatisticsManager, then tells the delegate with 0. fail passes -1 or -2 with
 * whatever bytes were received and records no behaviour.
 */
#include "platform/modules/push/MethodConnector.h"

#include <cmath>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/URL.h"
#include "kit/security/Base64.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/modules/push/OrbitraPushUtility.h"
#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraDomainManager.h"

namespace orbitra {

namespace {

// Whole seconds since 1970, rounded down, used for both the request and the answer timestamps.
std::int64_t nowSeconds() {
  return static_cast<std::int64_t>(std::floor(kit::clock().timeIntervalSince1970()));
}

}  // namespace

std::shared_ptr<MethodConnector> MethodConnector::request(std::string method, std::string body,
                                                          std::shared_ptr<MethodConnectorDelegate> delegate) {
  return std::make_shared<MethodConnector>(Token{}, std::move(method), std::move(body), std::move(delegate));
}

MethodConnector::MethodConnector(Token, std::string method, std::string body,
                                 std::shared_ptr<MethodConnectorDelegate> delegate)
    : responseDelegate_(std::move(delegate)), requestMethod_(std::move(method)), postBody_(std::move(body)) {}

std::string MethodConnector::createAuthorization() {
  // Without a push API key, the literal text (null) is encoded in its place.
  const std::string key = OrbitraPushUtility::timerApiKey().value_or("(null)");
  return "Basic " + kit::base64Encode("Application:" + key, kit::Base64Lines::none);
}

void MethodConnector::startTask() {
  std::string base = OrbitraPushUtility::getVPushConfigAttr("VPUSH_HOST").value_or("");
  // A configured VPUSH_HOST wins; an empty or absent one falls back to the push channel domain.
  if (base.empty()) base = OrbitraDomainManager::getPushChannelDomain();
  const std::string channel = OrbitraPushUtility::getVPushConfigAttr("channel_id").value_or("");
  const std::string url = base + "/rest/2.0/channel/" + (channel.empty() ? "channel" : channel);
  // A URL that does not parse ends the exchange at once with -2, before any behaviour is recorded
  // or any request made.
  if (!kit::parseURL(url)) {
    VPUSH_DEBUG("Create connection Fail");
    fail(-2);
    return;
  }
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  request->setBody(kit::toBytes(postBody_), "application/x-www-form-urlencoded");
  start(std::move(request), kChannelAction);
}

void MethodConnector::startSendMessage() {
  const std::string url = OrbitraDomainManager::getOrbitraDomain() + "/timer";
  if (!kit::parseURL(url)) {
    VPUSH_DEBUG("Create connection Fail");
    fail(-2);
    return;
  }
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  request->setHeader("authorization", createAuthorization());
  request->setHeader("X-Orbitra-Agent", "platform=ios");
  request->setBody(kit::toBytes(postBody_), "application/json");
  start(std::move(request), kTimerAction);
}

void MethodConnector::start(std::shared_ptr<kit::HttpRequest> request, const char* action) {
  behavior_.actionName = action;
  behavior_.timestamp = nowSeconds();
  // The stored and logged body has its credentials redacted, while postBody_ itself goes out
  // unchanged.
  behavior_.requestParam = redactCredentials(postBody_);
  // The logged URL is cut at its first "?", so query values stay out of the log.
  VPUSH_DEBUG("Start request, url: " + request->url().substr(0, request->url().find('?')) +
              " \n post body: " + *behavior_.requestParam);
  // The exchange keeps the connector (through its callbacks) until it has ended.
  auto self = shared_from_this();
  request->setCompletion([self](kit::HttpRequest& answered) { self->finish(answered); });
  request->setFailure([self](kit::HttpRequest& failed) {
    VPUSH_DEBUG("Connection Failed: " + (failed.error() ? failed.error()->message : std::string()));
    // A failed exchange may still carry answer bytes. They are kept so the delegate sees them
    // together with -1.
    self->receivedData_ = failed.responseData();
    self->fail(-1);
  });
  request->startAsynchronous();
}

void MethodConnector::finish(kit::HttpRequest& request) {
  receivedData_ = request.responseData();
  VPUSH_DEBUG("Connection returned " + std::to_string(receivedData_.size()) + " bytes");
  // Only an answer that parses as a JSON object sets responseParam: its response_params member
  // dumped as text, or null when that member is missing. Any other answer leaves responseParam
  // unchanged, but the record is still added.
  if (const auto answer = parseJSONObject(kit::toString(receivedData_))) {
    const auto it = answer->find("response_params");
    behavior_.responseParam = redactCredentials(it == answer->end() ? std::string("null") : it->dump());
  }
  behavior_.resTimestamp = nowSeconds();
  VPushStatisticsManager::addAction(behavior_);
  // The delegate pointer is copied first so the call holds it for its duration; a null delegate is
  // skipped.
  if (auto delegate = responseDelegate_) delegate->onResponse(*this, receivedData_, 0);
}

void MethodConnector::fail(int errorCode) {
  if (auto delegate = responseDelegate_) delegate->onResponse(*this, receivedData_, errorCode);
}

}  // namespace orbitra
