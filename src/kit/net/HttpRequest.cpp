/*
 * Keeps a request's inputs, runs its exchanges through the shared HttpClient, and holds what came
 * back. Each request takes its cookie gates once, when it is made, from a process-wide maker
 * guarded by its own mutex. beginExchange and endExchange bracket every run through an atomic
 * running flag, so a start while one runs is ignored, and each run first clears the previous
 * outputs. An asynchronous run goes to the global queue and then to the main queue, reading the
 * callbacks only at the end so that clearing them still holds.
 */
#include "kit/net/HttpRequest.h"

#include <strings.h>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/HttpClient.h"

namespace kit {

int HttpError::urlErrorCode() const {
  switch (kind) {
    case Kind::kTimeout:
      return -1001;
    case Kind::kCancelled:
      return -999;
    case Kind::kTLS:
      return -1202;
    case Kind::kConnection:
      return -1004;
    case Kind::kOther:
      return -1;
  }
  // Reached only for a value outside the listed kinds, such as an integer cast to Kind.
  return -1;
}

namespace {

// The sizes are compared first, so strncasecmp compares exactly a.size() bytes and never reads
// past either view.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The charset parameter of a Content-Type value, if any.
std::optional<std::string> charsetOf(std::string_view contentType) {
  size_t pos = 0;
  // Trace for "text/html; charset=UTF-8": pos lands after ';', the leading space is trimmed, the
  // key is "charset", and "UTF-8" is returned. A parameter without '=' is skipped, since pos has
  // already moved past its ';'. The value is returned as it stands, up to the next ';'.
  while ((pos = contentType.find(';', pos)) != std::string_view::npos) {
    ++pos;
    std::string_view param = contentType.substr(pos);
    param = param.substr(0, param.find(';'));
    while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
    const size_t eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = param.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (equalsIgnoringCase(key, "charset")) return std::string(param.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

namespace {

std::mutex& gateMakerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<HttpRequest::CookieGates()>& gateMaker() {
  static std::function<HttpRequest::CookieGates()> maker;
  return maker;
}

HttpRequest::CookieGates madeCookieGates() {
  std::function<HttpRequest::CookieGates()> maker;
  {
    std::lock_guard<std::mutex> guard(gateMakerMutex());
    // The maker is copied under the lock so that a concurrent setCookieGateMaker cannot replace it
    // while it runs.
    maker = gateMaker();
  }
  // Called outside the lock: the maker may ask its own layer about the moment the request is made.
  return maker ? maker() : HttpRequest::CookieGates();
}

}  // namespace

std::shared_ptr<HttpRequest> HttpRequest::make(std::string url) {
  return std::make_shared<HttpRequest>(Token{}, std::move(url));
}

// The gates are fixed here, so a maker installed later does not change requests that already
// exist.
HttpRequest::HttpRequest(Token, std::string url) : url_(std::move(url)), cookieGates_(madeCookieGates()) {}

void HttpRequest::setCookieGateMaker(std::function<CookieGates()> maker) {
  std::lock_guard<std::mutex> guard(gateMakerMutex());
  gateMaker() = std::move(maker);
}

HttpRequest::~HttpRequest() = default;

std::string HttpRequest::method() const {
  if (!method_.empty()) return method_;
  // A body set to empty bytes still counts, because only the optional's presence is tested.
  return body_ || !formFields_.empty() || !files_.empty() ? "POST" : "GET";
}

void HttpRequest::addHeader(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::setHeader(std::string name, std::string value) {
  // Every line of that name is removed regardless of case, and the new line goes to the end of the
  // header order.
  std::erase_if(headers_, [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
  headers_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

void HttpRequest::addFormField(std::string name, std::string value) {
  formFields_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::addFile(std::string name, Bytes data, std::string fileName, std::string contentType) {
  files_.push_back(
      HttpFilePart{std::move(name), std::move(data), std::move(fileName), std::move(contentType)});
}

void HttpRequest::setBody(Bytes body, std::string contentType) {
  body_ = std::move(body);
  if (!contentType.empty()) setHeader("Content-Type", std::move(contentType));
}

void HttpRequest::setCompletion(Callback callback) {
  std::lock_guard<std::mutex> guard(mutex_);
  callbacks_.completion = std::move(callback);
  // Setting any callback after clearDelegatesAndCancel() turns delivery back on.
  callbacksCleared_ = false;
}

void HttpRequest::setFailure(Callback callback) {
  std::lock_guard<std::mutex> guard(mutex_);
  callbacks_.failure = std::move(callback);
  callbacksCleared_ = false;
}

void HttpRequest::setUploadProgress(ProgressCallback callback) {
  std::lock_guard<std::mutex> guard(mutex_);
  callbacks_.progress = std::move(callback);
  callbacksCleared_ = false;
}

std::optional<HttpRequest::Callbacks> HttpRequest::callbacks() const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (callbacksCleared_) return std::nullopt;
  return callbacks_;
}

bool HttpRequest::beginExchange() {
  bool expected = false;
  // Only the caller that flips running_ from false to true proceeds, so a concurrent or repeated
  // start returns without effect.
  if (!running_.compare_exchange_strong(expected, true)) return false;
  cancelled_ = false;
  finished_ = false;
  // Outputs of a previous run are cleared before this one writes any.
  resetResponse();
  return true;
}

void HttpRequest::endExchange() {
  finished_ = true;
  running_ = false;
}

void HttpRequest::resetResponse() {
  status_ = 0;
  bytesReceived_ = 0;
  responseHeaders_.clear();
  responseData_.clear();
  responseURL_.clear();
  error_.reset();
}

void HttpRequest::startSynchronous() {
  if (!beginExchange()) return;
  HttpClient::shared().perform(*this, /*reportProgress=*/false);
  endExchange();
}

void HttpRequest::startAsynchronous() {
  if (!beginExchange()) return;
  // The captured shared pointer keeps the request alive through both queue hops, even if the
  // caller drops its own.
  auto self = shared_from_this();
  globalQueue().async([self] {
    HttpClient::shared().perform(*self, /*reportProgress=*/true);
    // Ended before the main-queue hop, so a callback sees isRunning() false and may start the
    // request again.
    self->endExchange();
    mainQueue().async([self] {
      // Looked up only now, so a clearDelegatesAndCancel() made meanwhile on the main thread holds.
      auto callbacks = self->callbacks();
      if (!callbacks) return;
      // Failure versus completion is chosen by error_ alone; an answer with any status, 500
      // included, goes to completion.
      if (self->error_) {
        if (callbacks->failure) callbacks->failure(*self);
      } else if (callbacks->completion) {
        callbacks->completion(*self);
      }
    });
  });
}

void HttpRequest::cancel() {
  std::lock_guard<std::mutex> guard(mutex_);
  cancelled_ = true;
  // The wake-up runs under mutex_ and only when one is set, so cancelling a request that is not
  // running only sets the flag.
  if (wakeExchange_) wakeExchange_();
}

void HttpRequest::clearDelegatesAndCancel() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replacing the callbacks releases whatever they captured right away.
    callbacks_ = Callbacks{};
    callbacksCleared_ = true;
  }
  cancel();
}

std::optional<std::string> HttpRequest::responseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::string HttpRequest::responseString() const {
  TextEncoding encoding = defaultResponseEncoding_;
  if (auto contentType = responseHeader("Content-Type")) {
    if (auto charset = charsetOf(*contentType)) {
      // For "text/plain; charset=utf-8", the encoding that textEncodingForCharset returns is used.
      // An unrecognised charset keeps the default encoding, and bytes that cannot be decoded give
      // an empty string.
      if (auto declared = textEncodingForCharset(*charset)) encoding = *declared;
    }
  }
  return decodeText(responseData_, encoding).value_or(std::string());
}

}  // namespace kit
