/*
 * Builds signed login-service requests, sends them and routes each JSON reply to a completion or
 * an error callback. Form and multipart bodies get a "sig" parameter, an MD5 over the sorted
 * parameters and the app key, before they are encoded. send() registers each request weakly in
 * pending_ so that clearAllRequest() can cancel whatever is still waiting. The avatar and
 * user-name calls start from baseParams(), remove the stored ticket cookie through forAccount(),
 * and narrow which errno counts as success. The login, user-name and logout results are reported
 * by posting passport notifications.
 */
#include "passport/KORULoginService.h"

#include <algorithm>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Text.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUDeviceLoginMap.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUQueryUtility.h"
#include "passport/KORUStrings.h"
#include "passport/KORUUtils.h"

namespace koru {

namespace {

// Fixed multipart boundary, used both between the parts and in the request's Content-Type.
constexpr const char* kBoundary = "1HBLsZjnOf";
// The cookie the service keeps the passport's session ticket in.
constexpr const char* kTicketCookieName = "VRUSS";

// An absent value leaves the key out entirely rather than sending it with an empty value, so it is
// also left out of the signature.
void add(KORULoginService::Params& params, const char* key, const std::optional<std::string>& value) {
  if (value) params.emplace_back(key, *value);
}

}  // namespace

KORULoginService::KORULoginService() : loginQueue_(kit::makeSerialQueue("com.varno.koru.login")) {}
KORULoginService::~KORULoginService() = default;

std::string KORULoginService::certPath() const {
  return kit::AppFolders::documents().string() + "/koru/login_cert.cer";
}

std::string KORULoginService::genSig(const Params& params) {
  // The sort works on a copy, so the caller's order, which encodeDictionary keeps, is unchanged.
  // stable_sort keeps repeated keys in their given order. For example, {("tpl","a"),("appid","b")}
  // gives "appid=b&tpl=a&".
  Params sorted = params;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string base;
  for (const auto& [key, value] : sorted) base += key + "=" + value + "&";
  return base;
}

std::string KORULoginService::sigFor(const Params& params) {
  // The key is appended after genSig's trailing "&", so the hashed text ends "...&sign_key=<app
  // key>".
  return md5Encrypt(genSig(params) + "sign_key=" + KORUMainManager::sharedManager().appkey());
}

kit::Bytes KORULoginService::encodeDictionary(const Params& params) {
  std::string body;
  for (const auto& [key, value] : params) {
    // A separator goes only between pairs, so no parameters give an empty body.
    if (!body.empty()) body.push_back('&');
    body += KORUQueryUtility::URLEncoding(key) + "=" + KORUQueryUtility::URLEncoding(value);
  }
  return kit::toBytes(body);
}

kit::Value KORULoginService::transportErrorDictionary(long code, const std::string& description) {
  return kit::Value{{"errno", std::to_string(code)}, {"errmsg", description}};
}

kit::Value KORULoginService::unreadableBodyDictionary() {
  return kit::Value{{"errno", kUnreadableErrno}, {"errmsg", "未知错误"}};
}

long KORULoginService::errnoOf(const kit::Value& reply) {
  // A reply without an "errno" member reads as 0, which send() and the service wrappers treat as
  // success.
  const kit::Value* code = kit::memberOf(reply, "errno");
  if (!code) return 0;
  return kit::resultCodeOr(*code, kUnreadableErrno);
}

void KORULoginService::send(const std::shared_ptr<kit::HttpRequest>& request, Route route,
                            Callback onCompletion, Callback onError) {
  // One handler serves both the completion and the failure hook. A transport error goes first,
  // then a body that is not a JSON object, and only then the errno decides.
  auto decide = [route, onCompletion, onError](kit::HttpRequest& answered) {
    if (answered.error()) {
      if (onError)
        onError(transportErrorDictionary(answered.error()->urlErrorCode(), answered.error()->message));
      return;
    }
    auto reply = KORUJSONUtility::objectFromJSONData(answered.responseData());
    if (!reply || !reply->is_object()) {
      if (onError) onError(unreadableBodyDictionary());
      return;
    }
    const long code = errnoOf(*reply);
    // Example: errno 110000 on the form route reaches onCompletion, while the same errno on the
    // multipart route reaches onError.
    const bool success = code == 0 || (route == Route::form && (code == 110000 || code == 140001));
    // A missing callback on the chosen side means the reply is dropped; it never falls through to
    // the other callback.
    auto& callback = success ? onCompletion : onError;
    if (callback) callback(*reply);
  };
  request->setCompletion(decide);
  request->setFailure(decide);
  {
    std::lock_guard lock(mutex_);
    // Expired entries are pruned on each send so the list does not grow with finished requests.
    // The entries are weak, so the list never keeps a request alive.
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [](auto& weak) { return weak.expired(); }),
        pending_.end());
    pending_.push_back(request);
  }
  // The request is registered before it starts, so clearAllRequest() can reach it even if it is
  // answered quickly.
  request->startAsynchronous();
}

void KORULoginService::postRequestWithURL(const std::string& url, Params params, Callback onCompletion,
                                          Callback onError) {
  send(formRequest(url, std::move(params)), Route::form, std::move(onCompletion), std::move(onError));
}

void KORULoginService::postFileWithURL(const std::string& url, const kit::Bytes& fileData,
                                       const std::string& mimeType, Params params, Callback onCompletion,
                                       Callback onError) {
  send(fileRequest(url, fileData, mimeType, std::move(params)), Route::multipart, std::move(onCompletion),
       std::move(onError));
}

std::shared_ptr<kit::HttpRequest> KORULoginService::formRequest(const std::string& url, Params params) {
  // The signature is computed before "sig" is appended, so "sig" is never part of its own base.
  params.emplace_back("sig", sigFor(params));
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  request->setBody(encodeDictionary(params), "application/x-www-form-urlencoded; charset=utf-8");
  return request;
}

std::shared_ptr<kit::HttpRequest> KORULoginService::fileRequest(const std::string& url,
                                                                const kit::Bytes& fileData,
                                                                const std::string& mimeType, Params params) {
  params.emplace_back("sig", sigFor(params));
  const std::string boundary = kBoundary;
  std::string head;
  // Each parameter, "sig" included, becomes its own form-data part. The file part and the closing
  // boundary follow it.
  for (const auto& [key, value] : params) {
    head +=
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + value + "\r\n";
  }
  head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n";
  // The part's type is "image/" plus mimeType, so callers pass only the subtype.
  head += "Content-Type: image/" + mimeType + "\r\n\r\n";
  kit::Bytes body = kit::toBytes(head);
  body.insert(body.end(), fileData.begin(), fileData.end());
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  body.insert(body.end(), tail.begin(), tail.end());
  auto request = kit::HttpRequest::make(url);
  request->setMethod("POST");
  request->setBody(std::move(body), "multipart/form-data; charset=utf-8; boundary=" + boundary);
  return request;
}

std::shared_ptr<kit::HttpRequest> KORULoginService::forAccount(std::shared_ptr<kit::HttpRequest> request) {
  // The account's ticket travels in the body; a ticket cookie stored for the host may be another
  // account's (set by an answer of an earlier session), and the service would read the two as one.
  request->withholdStoredCookie(kTicketCookieName);
  return request;
}

KORULoginService::Params KORULoginService::baseParams(const KORULoginModel& model) const {
  auto& hub = KORUMainManager::sharedManager();
  Params params;
  add(params, "appid", hub.appid());
  add(params, "tpl", hub.tpl());
  // The device identifier is sent only as an MD5 hash; without an IMEI the hash of an empty text
  // is sent.
  add(params, "clientid", md5Encrypt(hub.imei().value_or("")));
  add(params, "ptoken", model.ptoken);
  return params;
}

bool KORULoginService::getPortraitInfo(const std::shared_ptr<KORULoginModel>& model, Callback onCompletion,
                                       Callback onError) {
  // Without a model nothing is sent and false tells the caller so.
  if (!model) return false;
  Params params = baseParams(*model);
  add(params, "vruss", model->vruss);
  auto url = KORUInterfaceFactory::factory().getPortraitUrl.value_or("");
  send(
      forAccount(formRequest(url, std::move(params))), Route::form,
      [onCompletion, onError](const kit::Value& reply) {
        // send() already passes errno 110000 and 140001 as completions on the form route; this
        // wrapper narrows success to errno 0 only.
        if (errnoOf(reply) != 0) {
          if (onError) onError(reply);
        } else if (onCompletion) {
          onCompletion(reply);
        }
      },
      onError);
  return true;
}

bool KORULoginService::uploadPortrait(const std::optional<kit::Bytes>& image,
                                      const std::optional<std::string>& mimeType,
                                      const std::shared_ptr<KORULoginModel>& model, Callback onCompletion,
                                      Callback onError) {
  // Any missing input means nothing is sent and false is returned.
  if (!image || !mimeType || !model) return false;
  Params params = baseParams(*model);
  add(params, "stoken", model->stoken);
  add(params, "vruss", model->vruss);
  send(forAccount(fileRequest(KORUInterfaceFactory::factory().uploadPortraitUrl.value_or(""), *image,
                              *mimeType, std::move(params))),
       Route::multipart, std::move(onCompletion), std::move(onError));
  return true;
}

bool KORULoginService::fillUname(const std::optional<std::string>& username,
                                 const std::shared_ptr<KORULoginModel>& model, Callback onCompletion,
                                 Callback onError) {
  if (!username || !model) return false;
  Params params = baseParams(*model);
  add(params, "vruss", model->vruss);
  add(params, "username", username);
  send(
      forAccount(formRequest(KORUInterfaceFactory::factory().fillUnameUrl.value_or(""), std::move(params))),
      Route::form,
      [this, onCompletion, onError](const kit::Value& reply) {
        // Here only errno 110000 counts as success, so a reply with errno 0 goes to onError. On
        // success the notification is posted before onCompletion runs.
        if (errnoOf(reply) != 110000) {
          if (onError) onError(reply);
          return;
        }
        fillUnameWithLoginModel(KORULoginModel::initWithDictionary(reply));
        if (onCompletion) onCompletion(reply);
      },
      onError);
  return true;
}

void KORULoginService::loginWithLoginModel(const std::shared_ptr<KORULoginModel>& model) {
  if (!model) return;
  auto& center = kit::NotificationCenter::defaultCenter();
  // A model missing any of the four fields is reported as a failure, not ignored.
  if (model->uid && model->vruss && model->ptoken && model->displayname) {
    center.post(kLoginSucceedNotification, KORUUtils::transferLoginModelFromAPIModel(model.get()));
  } else {
    center.post(kLoginFailNotification, model);
  }
}

void KORULoginService::fillUnameWithLoginModel(const std::shared_ptr<KORULoginModel>& model) {
  if (!model) return;
  kit::NotificationCenter::defaultCenter().post(kFillUnameSucceedNotification, model);
}

bool KORULoginService::logout(const std::shared_ptr<KORULoginModel>& model) {
  if (!model) return false;
  kit::NotificationCenter::defaultCenter().post(kLogOutNotification, model);
  return true;
}

std::optional<kit::Value> KORULoginService::readLoginActionInfoByUid(const std::string& uid) {
  return KORULoginShareService::sharedInstance().readLoginActionInfoByUid(uid);
}

bool KORULoginService::saveLoginActionInfo(const kit::Value& info) {
  return KORULoginShareService::sharedInstance().saveLoginActionInfo(info);
}

void KORULoginService::clearLoginDeviceToken() { KORULoginShareService::sharedInstance().clearDeviceToken(); }

bool KORULoginService::modelFromDeviceLogin(const KORULoginModel& model) {
  return KORUDeviceLoginMap::modelFromDeviceLogin(model);
}

void KORULoginService::clearAllRequest() {
  // The list is swapped out under the lock and cancelled outside it. The pending list ends up
  // empty, and requests sent afterwards are not touched.
  std::vector<std::weak_ptr<kit::HttpRequest>> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(pending_);
  }
  for (auto& weak : pending) {
    // Requests already destroyed are skipped. Clearing the delegates before cancelling keeps their
    // callbacks from running.
    if (auto request = weak.lock()) request->clearDelegatesAndCancel();
  }
}

}  // namespace koru
