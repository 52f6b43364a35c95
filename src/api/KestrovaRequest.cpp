#include "api/KestrovaRequest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <mutex>
#include <string_view>

#include "api/AnswerReading.h"
#include "api/ApiHosts.h"
#include "api/CheckNetwork.h"
#include "api/JSONExtensions.h"
#include "api/SafeValue.h"
#include "api/SessionCookieGate.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/TextEncoding.h"
#include "kit/net/URL.h"
#include "passport/KORULoginModel.h"
#include "passport/KORUMainManager.h"

namespace kestrova {

namespace {

kit::TextEncoding encodingFor(bool useGBK) {
  return useGBK ? kit::TextEncoding::kGB18030 : kit::TextEncoding::kUTF8;
}

// Every byte but the unreserved ones as %XX, the text first written in `encoding`.
std::string percentEncoded(const std::string& text, kit::TextEncoding encoding) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto bytes = kit::encodeText(text, encoding);
  const kit::Bytes raw = bytes ? *bytes : kit::toBytes(text);
  std::string out;
  out.reserve(raw.size() * 3);
  for (uint8_t b : raw) {
    if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~') {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0f]);
    }
  }
  return out;
}

std::string textOfParam(const RequestParam& param) {
  if (const auto* text = std::get_if<std::string>(&param.value)) return *text;
  return kit::toString(std::get<kit::Bytes>(param.value));
}

// The host of an address exactly as written (no case folding); none when it is no address.
std::optional<std::string> literalHostOf(std::string_view text) {
  if (!kit::parseURL(text)) return std::nullopt;
  const size_t scheme = text.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string host = hostWithoutPort(std::string(rest));
  if (host.empty()) return std::nullopt;
  return host;
}

int32_t codeForRet(int64_t ret) {
  switch (ret) {
    case 0:
      return KTResultCodeSuccess;
    case 50000:
      return KTResultCodeSessionInvalid;
    case 60035:
      return KTResultCodeProcessing;
    case 52011:
    case 52012:
      return KTResultCodeServerAlert;
    case 41017:
      return KTResultCodeInsuranceProcessing;
    case 1:
      return 1;
    default:
      return KTResultCodeBadResponse;
  }
}

// Whether one of an answer's Set-Cookie values sets (or clears) a cookie of that name.
bool setsCookieNamed(const std::vector<std::string>& values, std::string_view name) {
  return std::any_of(values.begin(), values.end(), [name](const std::string& value) {
    return kit::CookieStorage::nameInSetCookie(value) == name;
  });
}

}  // namespace

void addParam(RequestParams& params, std::string name, std::string value) {
  params.push_back(RequestParam{std::move(name), std::move(value)});
}

void addParamIfNotEmpty(RequestParams& params, std::string name, const std::string& value) {
  if (!value.empty()) addParam(params, std::move(name), value);
}

void addParamIfPresent(RequestParams& params, std::string name, const std::optional<std::string>& value) {
  if (value) addParam(params, std::move(name), *value);
}

std::string currentVruss() {
  const auto login = currentLogin();
  return login && login->vruss ? *login->vruss : std::string();
}

std::string appVersionForRequests() { return kit::Bundle::main().shortVersion(); }

// --- Hooks ----------------------------------------------------------------------------------------

RequestParams fromOnly() {
  RequestParams params;
  addParamIfNotEmpty(params, "from", appVersionForRequests());
  return params;
}

std::string pageText(int32_t value, const char* notGiven) {
  return value == kNotGiven ? std::string(notGiven) : std::to_string(value);
}

std::string KestrovaRequest::requestURL() const {
  const auto wire = endpoint();
  if (!wire) throw NoImplementationException();
  return (wire->host == Host::api ? apiAddress() : resourceBaseAddress()) + wire->path;
}

int KestrovaRequest::requestMethod() const {
  const auto wire = endpoint();
  if (!wire) throw NoImplementationException();
  return wire->method == HttpMethod::GET ? 1 : 0;
}

bool KestrovaRequest::requestUseGBK() const {
  const auto wire = endpoint();
  return !wire || wire->encoding == Encoding::gbk;
}

bool KestrovaRequest::requestCMS() const {
  const auto wire = endpoint();
  return wire && wire->host == Host::resourceFile;
}
std::optional<RequestParams> KestrovaRequest::requestParams() const { throw NoImplementationException(); }

std::string KestrovaRequest::getCurrentVruss() const { return sessionMark_.ticket; }

// --- Building -------------------------------------------------------------------------------------

std::shared_ptr<kit::HttpRequest> KestrovaRequest::getCurrentRequest() {
  try {
    return buildRequest();
  } catch (const NoImplementationException&) {
    reportMissingHook();
    return nullptr;
  }
}

std::shared_ptr<kit::HttpRequest> KestrovaRequest::buildRequest() {
  const bool useGBK = requestUseGBK();
  const kit::TextEncoding encoding = encodingFor(useGBK);
  const std::optional<RequestParams> params = requestParams();
  std::shared_ptr<kit::HttpRequest> request;
  if (requestMethod() != 0) {
    // Names and values are percent-encoded, so '&', '=', '#', '+', '%', spaces and Chinese arrive
    // as they were meant.
    std::string query;
    if (params) {
      for (const auto& param : *params) {
        query += query.empty() ? "?" : "&";
        query += percentEncoded(param.name, encoding) + "=" + percentEncoded(textOfParam(param), encoding);
      }
    }
    request = kit::HttpRequest::make(requestURL() + query);
    request->setMethod("GET");
    if (!useGBK) request->setDefaultResponseEncoding(kit::TextEncoding::kUTF8);
  } else {
    request = kit::HttpRequest::make(requestURL());
    request->setFormEncoding(encoding);
    request->setMethod("POST");
    if (params) {
      const bool allowData = requestParamsData();
      for (const auto& param : *params) {
        if (const auto* bytes = std::get_if<kit::Bytes>(&param.value); bytes && allowData) {
          request->addFile(param.name, *bytes, "phone.jpg", "image/jpeg");
        } else {
          request->addFormField(param.name, textOfParam(param));
        }
      }
    }
  }
  request->setTimeout(kRequestTimeoutSeconds);
  // Configuration files live on the plain resource address and never carry the ticket; every API
  // request goes over HTTPS with the server's certificate checked.
  request->setValidatesCertificate(true);
  installSessionCookiePolicy();
  installSessionCookieGate();
  // The ticket the request carries is decided here, once: a stored one is never picked up later by
  // the client, when another login may have stored its own.
  request->withholdStoredCookie(kSessionCookieName);
  if (!requestCMS()) attachSessionCookie(*request);
  // What the answer sets is kept only while the request's session is still the app's.
  request->setCookieSink(
      [mark = sessionMark_](const std::string& url, const std::vector<std::string>& values) {
        whileSessionIsCurrent(mark, [&] {
          auto& storage = kit::CookieStorage::shared();
          storage.setCookiesFromHeaders(url, values);
          // A ticket the service set is the session's own from now on: held with the session, not
          // taken back from the shared store, where anything may have stored one of that name.
          if (!setsCookieNamed(values, kSessionCookieName)) return;
          std::string ticket;
          for (const auto& stored : storage.cookiesForURL(url)) {
            if (stored.name == kSessionCookieName) ticket = stored.value;
          }
          noteServiceTicket(std::move(ticket));
        });
      });
  return request;
}

void KestrovaRequest::attachSessionCookie(kit::HttpRequest& request) const {
  // The session's own ticket, or one the service set during this same session; a request of a
  // session that has ended carries none at all.
  const std::string ticket = sessionTicketFor(sessionMark_);
  if (ticket.empty()) return;
  request.addCookie(kit::Cookie{.name = std::string(kSessionCookieName),
                                .value = ticket,
                                .domain = hostWithoutPort(apiHttpsHost()),
                                .path = std::string("/"),
                                .secure = true,
                                .httpOnly = false,
                                .expires = std::nullopt});
}

// --- Sending --------------------------------------------------------------------------------------

bool KestrovaRequest::prepareSend() {
  resultCode_ = 0;
  implementationError_.reset();
  if (!CheckNetwork::checkNetWorkIsOk()) {
    resultCode_ = KTResultCodeNoNetwork;
    return false;
  }
  return true;
}

void KestrovaRequest::reportMissingHook() {
  implementationError_ = kit::Error{NoImplementationException::kName, 0, NoImplementationException().what()};
  resultCode_ = KTResultCodeHttpFailure;
  std::cerr << "KestrovaRequest: " << NoImplementationException::kName << ": "
            << implementationError_->localizedDescription << "\n";
}

bool KestrovaRequest::requestNeedsSession() const {
  const auto wire = endpoint();
  return wire && wire->host == Host::api && wire->path.starts_with("/_u/");
}

namespace {

std::mutex& refusalMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<void()>& refusalHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void KestrovaRequest::setSessionRefusalHandler(std::function<void()> handler) {
  std::lock_guard lock(refusalMutex());
  refusalHandler() = std::move(handler);
}

bool KestrovaRequest::hasSessionRefusalHandler() {
  std::lock_guard lock(refusalMutex());
  return static_cast<bool>(refusalHandler());
}

bool KestrovaRequest::belongsToSession() const {
  return requestNeedsSession() || (!requestServesNoAccount() && !sessionMark_.ticket.empty());
}

bool KestrovaRequest::belongsToEndedSession() const {
  return belongsToSession() && !isCurrentSession(sessionMark_);
}

void KestrovaRequest::dropAnswerOfEndedSession() {
  resultDictionary_.reset();
  resultCode_ = KTResultCodeSessionEnded;
}

AnswerScope::AnswerScope(const KestrovaRequest& answered) {
  if (answered.belongsToSession()) scope_.emplace(answered.sessionMark());
}

bool KestrovaRequest::dropIfSessionEnded() {
  if (!belongsToEndedSession()) return false;
  dropAnswerOfEndedSession();
  return true;
}

void KestrovaRequest::refuseForSession(int32_t code) {
  resultDictionary_.reset();
  resultCode_ = code;
  std::function<void()> handler;
  {
    std::lock_guard lock(refusalMutex());
    handler = refusalHandler();
  }
  // A read or a follow-up of a session that ended goes quietly; an act that needs a session is
  // reported, so the user can log in for it.
  if (handler && requestNeedsSession()) kit::mainQueue().async(std::move(handler));
}

void KestrovaRequest::sendHttpRequest() {
  kit::requireOffMainThread("KestrovaRequest::sendHttpRequest blocks until the answer; use sendAsync");
  if (!prepareSend()) return;
  // Made for a session that has ended (a logout, another login since): nothing is sent for it.
  if (belongsToEndedSession()) return refuseForSession(KTResultCodeSessionEnded);
  // Nobody is logged in: nothing is sent for them.
  if (requestNeedsSession() && getCurrentVruss().empty()) return refuseForSession(KTResultCodeSessionInvalid);
  auto request = getCurrentRequest();
  if (!request) return;
  currentRequest_ = request;
  request->startSynchronous();
  setRequestResultCode(*request);
  // The session ended while the answer was on its way: it is not this session's to read.
  dropIfSessionEnded();
}

void KestrovaRequest::setRequestResultCode(kit::HttpRequest& request) {
  const int status = request.responseStatusCode();
  if (status == 200) {
    resultDictionary_ = objectFromJSONString(request.responseString());
    const std::optional<kit::Value> retValue =
        resultDictionary_ ? stringValueForKeySafely(*resultDictionary_, "ret") : std::nullopt;
    if (!requestCMS() && textLengthOf(retValue) == 0) {
      resultCode_ = KTResultCodeBadResponse;
      return;
    }
    // A configuration file has no "ret" at all; a "ret" that is no whole number in range is never
    // read as 0.
    const std::optional<int32_t> ret = retValue ? kit::resultCodeOf(*retValue) : std::optional<int32_t>(0);
    resultCode_ = ret ? codeForRet(*ret) : KTResultCodeBadResponse;
  } else if (status == 406) {
    resultCode_ = KTResultCodeNotAcceptable;
  } else {
    resultCode_ = KTResultCodeHttpFailure;
  }
}

// --- Outcome --------------------------------------------------------------------------------------

int64_t KestrovaRequest::ret() const {
  if (!resultDictionary_) return -1;
  const auto value = stringValueForKeySafely(*resultDictionary_, "ret");
  return value ? kit::resultCodeOr(*value, -1) : 0;
}

std::string KestrovaRequest::retMsg() const {
  if (resultCode_ == KTResultCodeNotAcceptable) return {};
  // Refused here for want of its session: the user is told the login has ended, not that the
  // network failed.
  if (!resultDictionary_ &&
      (resultCode_ == KTResultCodeSessionEnded || resultCode_ == KTResultCodeSessionInvalid))
    return kit::localizedString("string_session_ended");
  if (resultDictionary_) {
    const auto message = stringValueForKeySafely(*resultDictionary_, "ret_msg");
    if (textLengthOf(message) > 0) return message->get<std::string>();
  }
  return kit::localizedString("string_request_error");
}

kit::Error KestrovaRequest::resultError(long code) const {
  const std::string message = retMsg();
  return kit::Error{message, code, message};
}

const kit::Value* KestrovaRequest::successAnswer() const {
  if (resultCode_ != 0 || !resultDictionary_) return nullptr;
  return &*resultDictionary_;
}

const kit::Value* KestrovaRequest::successDictionary() const {
  const kit::Value* answer = successAnswer();
  return answer && answer->is_object() ? answer : nullptr;
}

// --- Class operations -----------------------------------------------------------------------------

void KestrovaRequest::removeAllCache() {
  auto& defaults = kit::UserDefaults::standard();
  defaults.removeObjectForKey(kAccountInfoRequestCacheKey);
  defaults.removeObjectForKey(kAccountAssetRequestCacheKey);
  defaults.removeObjectForKey(kRateItemRequestCacheKey);
  defaults.synchronize();
}

bool KestrovaRequest::checkHostString(std::string_view text) {
  const auto host = literalHostOf(text);
  if (!host) return false;
  const std::array<std::string, 7> trusted = {
      apiHostName(),            // the API host
      "www.kestrova.example",   // the service's web site
      "wallet.varno.example",   // the maker's wallet site
      "pay.varno.example",      // the maker's payment service
      "cashier.varno.example",  //
      "mpay.varno.example",     //
      "m.weibo.cn",             // the Weibo mobile site
  };
  if (std::find(trusted.begin(), trusted.end(), *host) != trusted.end()) return true;
  // Where the environment has moved the API (loopback in tests and the simulator) counts as it.
  return *host == hostWithoutPort(apiHttpsHost()) || *host == hostWithoutPort(apiHttpHost());
}

}  // namespace kestrova
