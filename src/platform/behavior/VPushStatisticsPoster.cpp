/*
 * Builds and sends the behaviour-log POST. createUrlRequest escapes and checks the collector
 * address and sets the timeout. sendLogData then adds the form header and body, runs the request
 * synchronously, and folds a transport error or a non-2xx status into the returned errorCode and
 * message.
 */
#include "platform/behavior/VPushStatisticsPoster.h"

#include "kit/foundation/Format.h"
#include "kit/net/URL.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraDomainManager.h"
#include "platform/utilities/OrbitraImpl.h"

namespace orbitra {

std::shared_ptr<kit::HttpRequest> VPushStatisticsPoster::createUrlRequest(
    const std::optional<std::string>& url) const {
  // No address gives no request, and neither does an address that does not parse once escaped.
  if (!url) return nullptr;
  const std::string escaped = escapeURLText(*url);
  if (!kit::parseURL(escaped)) return nullptr;
  auto request = kit::HttpRequest::make(escaped);
  request->setTimeout(kTimeoutSeconds);
  return request;
}

VPushStatisticsResponse VPushStatisticsPoster::sendLogData(const kit::Bytes& body) {
  VPushStatisticsResponse response;
  auto request = createUrlRequest(OrbitraDomainManager::getBehaviorLogDomain() + "/pushlog");
  if (!request) return response;
  request->setHeader("Content-Type", "application/x-www-form-urlencoded");
  request->setMethod("POST");
  request->setBody(body);
  ORBITRA_DEBUG("push request body: " + std::to_string(body.size()) + " bytes");
  request->startSynchronous();
  // A transport failure wins over any status; the status is read only when the request itself
  // completed.
  if (const auto& error = request->error()) {
    response.errorCode = error->urlErrorCode();
    response.errorMessage = error->message;
    ORBITRA_DEBUG(kit::stringWithFormat("get update pb log error code: %d", response.errorCode));
    return response;
  }
  const int status = request->responseStatusCode();
  ORBITRA_DEBUG(kit::stringWithFormat("Status code: %d", status));
  // An answer that is not a success has not stored the records.
  if (status < 200 || status > 299) {
    response.errorCode = status;
    response.errorMessage = "HTTP status " + std::to_string(status);
  }
  return response;
}

}  // namespace orbitra
