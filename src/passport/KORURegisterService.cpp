/*
 * Posts a signed form that asks the passport about a sent registration text, and routes each
 * answer to that request's own callbacks. Every started request is kept in requests_ with its
 * callbacks until finish takes it out or cancelAllRequest drops it. The completion and failure
 * paths of a request both end in finish.
 */
#include "passport/KORURegisterService.h"

#include <algorithm>

#include "kit/foundation/Text.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULoginService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUStrings.h"

namespace koru {

// Open requests are cancelled here so their answers cannot reach a destroyed service.
KORURegisterService::~KORURegisterService() { cancelAllRequest(); }

std::string KORURegisterService::requestBody(const std::string& smsContent) {
  auto& hub = KORUMainManager::sharedManager();
  const std::string body = "appid=" + urlEncode(hub.appid().value_or("")) + "&sms=" + urlEncode(smsContent) +
                           "&tpl=" + urlEncode(hub.tpl().value_or(""));
  // Signed in the encoded form and this fixed order, unlike the other services.
  return body + "&sig=" + md5Encrypt(body + "&sign_key=" + hub.appkey());
}

void KORURegisterService::registerAtOnceWithSMSContent(const std::string& smsContent, Callback onCompletion,
                                                       Callback onError) {
  auto request = kit::HttpRequest::make(KORUInterfaceFactory::factory().smsGetLoginUrl.value_or(""));
  request->setMethod("POST");
  request->setTimeout(kTimeout);
  request->setBody(kit::toBytes(requestBody(smsContent)));
  std::weak_ptr<KORURegisterService> weak = weak_from_this();
  // One lambda serves both completion and failure, and finish tells the two apart through
  // request->error(). If the service is not owned by a shared_ptr, the weak reference is empty and
  // no callback ever runs.
  auto answered = [weak](kit::HttpRequest& done) {
    if (auto self = weak.lock()) self->finish(&done);
  };
  request->setCompletion(answered);
  request->setFailure(answered);
  // The entry is stored before the request starts, so finish always finds it, even for an
  // immediate answer.
  requests_.push_back({request, std::move(onCompletion), std::move(onError)});
  request->startAsynchronous();
}

void KORURegisterService::finish(const kit::HttpRequest* request) {
  auto found = std::find_if(requests_.begin(), requests_.end(),
                            [&](const Entry& entry) { return entry.request.get() == request; });
  if (found == requests_.end()) return;
  // The entry is moved out and erased before any callback runs, so a callback that starts or
  // cancels requests cannot invalidate the iterator. A request that is no longer listed, such as a
  // cancelled one, is ignored.
  Entry entry = std::move(*found);
  requests_.erase(found);
  if (const auto& error = request->error()) {
    if (entry.error) entry.error({{"errmsg", error->message}, {"errno", error->urlErrorCode()}});
    return;
  }
  const auto reply = KORUJSONUtility::objectFromJSONData(request->responseData());
  if (!reply || !reply->is_object()) {
    if (entry.error) entry.error(nullptr);
    return;
  }
  // errnoOf decides the path: 0 goes to the completion, and any other value goes to the error
  // callback with the same reply.
  auto& callback = KORULoginService::errnoOf(*reply) == 0 ? entry.completion : entry.error;
  if (callback) callback(*reply);
}

void KORURegisterService::cancelAllRequest() {
  // requests_ is emptied before any request is cancelled, so a finish reached during cancelling
  // finds nothing to call.
  auto open = std::move(requests_);
  requests_.clear();
  for (auto& entry : open) entry.request->clearDelegatesAndCancel();
}

}  // namespace koru
