/*
 * Runs the process-wide platform hub: one shared instance, the API key and the current account,
 * all kept in one mutex-guarded state, plus the key verification flow. verifyAK runs a blocking
 * verify request as a background task. On error code 0, it stores the current whole seconds as the
 * verified-key value. setVerifyApiKey then calls each observer with the new and old values,
 * outside the lock. Every request is built by createUrlRequest, which percent-escapes the URL and
 * adds the common headers, the key included.
 */
#include "platform/utilities/OrbitraImpl.h"

#include <cmath>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Format.h"
#include "kit/net/URL.h"
#include "kit/security/Base64.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/JSONValue.h"
#include "platform/utilities/OrbitraDomainManager.h"

namespace orbitra {

namespace {

// The state behind the static accessors. One mutex guards all three members; the hub's own
// verified-key value and observers use the hub's separate mutex.
struct HubState {
  std::mutex mutex;
  std::shared_ptr<OrbitraImpl> shared;
  std::string apiKey;
  std::shared_ptr<OrbitraAccount> currentUser;
};

HubState& hubState() {
  static HubState state;
  return state;
}

bool staysAsWritten(unsigned char c) {
  // Keeps printable ASCII except space and the listed characters. '?', '&', '=', '/', ':' and '#'
  // stay as written, so the URL's structure survives. '%' is escaped, so text that is already
  // percent-encoded is encoded again.
  if (c <= 0x20 || c >= 0x7f) return false;
  switch (c) {
    case '"':
    case '%':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string escapeURLText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (staysAsWritten(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // Example: a space becomes "%20" and the byte 0xC3 becomes "%C3". Each byte of multi-byte
      // UTF-8 text is escaped on its own.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

std::shared_ptr<OrbitraImpl> OrbitraImpl::defaultOrbitraImpl() {
  auto& state = hubState();
  std::lock_guard<std::mutex> guard(state.mutex);
  // The hub is made on first call. resetForTesting drops it, and the next call then makes a fresh
  // one.
  if (!state.shared) state.shared = std::make_shared<OrbitraImpl>();
  return state.shared;
}

bool OrbitraImpl::setApiKey(const std::string& key) {
  // An empty key is refused and changes nothing.
  if (key.empty()) return false;
  {
    auto& state = hubState();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.apiKey = key;
  }
  // The key itself becomes the verified-key value, and observers hear of the change, until a
  // successful verification replaces it with a time stamp.
  defaultOrbitraImpl()->setVerifyApiKey(key);
  return true;
}

std::string OrbitraImpl::getApiKey() {
  auto& state = hubState();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.apiKey;
}

std::shared_ptr<OrbitraAccount> OrbitraImpl::currentUser() {
  auto& state = hubState();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.currentUser;
}

void OrbitraImpl::setCurrentUser(std::shared_ptr<OrbitraAccount> account) {
  auto& state = hubState();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.currentUser = std::move(account);
}

void OrbitraImpl::resetForTesting() {
  auto& state = hubState();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.shared.reset();
  state.apiKey.clear();
  state.currentUser.reset();
}

void OrbitraImpl::registerUser(const std::string& token) {
  auto hub = defaultOrbitraImpl();
  // The shared pointer in the capture keeps the hub alive until the blocking request finishes on
  // the global queue.
  kit::globalQueue().async([hub, token] { hub->registerAction(token); });
}

void OrbitraImpl::registerAction(const std::string& token) {
  auto request = createUrlRequest(OrbitraDomainManager::getOrbitraDomain() + "/user?requester=user:" + token,
                                  getApiKey());
  // A URL that does not parse sends nothing. The reply and any error of the request are never
  // examined.
  if (!request) return;
  request->setHeader("Content-Type", "application/json");
  request->setMethod("POST");
  request->setBody(kit::toBytes("{}"));
  request->startSynchronous();
}

void OrbitraImpl::verifyAK() { defaultOrbitraImpl()->asyncVerifyApiKey(); }

void OrbitraImpl::asyncVerifyApiKey() {
  std::weak_ptr<OrbitraImpl> weak = weak_from_this();
  kit::postTaskAndReply(
      weak,
      [weak] {
        // A hub dropped meanwhile has nobody to tell: nothing is sent.
        auto hub = weak.lock();
        return hub ? hub->verifyApiKeyRequest() : VerifyAKResponse{};
      },
      [](OrbitraImpl& hub, const VerifyAKResponse& response) {
        // Any non-zero code leaves the stored value as it was. That covers a transport error code
        // and the -1 given for a malformed reply code.
        if (response.errorCode != 0) return;
        // Rounding down before "%.0f" keeps the seconds from rounding up: 99.6 gives "99", not
        // "100".
        hub.setVerifyApiKey(kit::stringWithFormat("%.0f", std::floor(kit::clock().timeIntervalSince1970())));
      });
}

VerifyAKResponse OrbitraImpl::verifyApiKeyRequest() {
  VerifyAKResponse response;
  auto request =
      createUrlRequest(OrbitraDomainManager::getOrbitraDomain() + "/verify?method=verifyAk", getApiKey());
  if (!request) return response;
  request->setHeader("Content-Type", "application/json");
  request->setMethod("POST");
  request->setBody(kit::toBytes("{}"));
  request->startSynchronous();
  if (const auto& error = request->error()) {
    // A transport failure reports the request's own error code and message instead of a reply.
    response.errorCode = error->urlErrorCode();
    response.message = error->message;
    return response;
  }
  const std::string text = kit::toString(request->responseData());
  const auto reply = parseJSONObject(text);
  // The reply's code only: the rest may carry the request id and tokens.
  ORBITRA_DEBUG("verify ak result is " +
                (reply ? "error_code " + std::to_string(errorCodeValue(*reply, "error_code"))
                       : std::string("no object")));
  // Only an object is an answer of the platform; anything else leaves the verification failed.
  if (!reply) return response;
  response.errorCode = errorCodeValue(*reply, "error_code");
  response.message = textValue(*reply, "error_msg");
  // On success, the message carries the request id in place of an error text.
  if (response.errorCode == 0) response.message = textValue(*reply, "request_id");
  return response;
}

std::shared_ptr<kit::HttpRequest> OrbitraImpl::createUrlRequest(const std::optional<std::string>& url,
                                                                const std::string& apiKey) const {
  if (!url) return nullptr;
  const std::string escaped = escapeURLText(*url);
  // The escaped URL must parse; otherwise no request is made and the caller gets null.
  if (!kit::parseURL(escaped)) return nullptr;
  auto request = kit::HttpRequest::make(escaped);
  request->setTimeout(kRequestTimeoutSeconds);
  request->addHeader("Accept-Encoding", "gzip, deflate");
  request->addHeader("authorization", createAuthorization(apiKey));
  request->addHeader("X-Orbitra-Agent", "platform=ios");
  // The key travels twice: inside the Basic authorization value and as the plain "ak" header.
  request->addHeader("ak", apiKey);
  return request;
}

std::string OrbitraImpl::createAuthorization(const std::string& key) {
  // One line whatever the key's length: a line break would split the header.
  return "Basic " + kit::base64Encode("Application:" + key, kit::Base64Lines::none);
}

std::optional<std::string> OrbitraImpl::verifyApiKey() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return verifyApiKey_;
}

void OrbitraImpl::setVerifyApiKey(std::string value) {
  std::optional<std::string> old;
  std::vector<VerifyObserver> observers;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    old = verifyApiKey_;
    verifyApiKey_ = value;
    for (const auto& [id, observer] : observers_) observers.push_back(observer);
  }
  // Observers are copied under the lock and called after it is released. An observer may therefore
  // add or remove observers, or set the value again, without deadlock. An observer removed in the
  // meantime may still be called this once.
  for (const auto& observer : observers) observer(value, old);
}

int OrbitraImpl::addVerifyApiKeyObserver(VerifyObserver observer) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Ids only count up, so a removed id is never handed out again.
  const int id = nextObserverId_++;
  observers_[id] = std::move(observer);
  return id;
}

void OrbitraImpl::removeVerifyApiKeyObserver(int id) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Removing an unknown id changes nothing.
  observers_.erase(id);
}

}  // namespace orbitra
