#include "kit/net/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/URL.h"

namespace kit {

struct HttpClient::Session {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

namespace {

constexpr size_t kMaxIdleSessions = 8;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Wakes the exchange's poll when the clock moves or on cancel, and tells a manual clock where the
// exchange's time-out falls so that advancing stops there.
class ExchangeWaker final : public Clock::Observer {
 public:
  ExchangeWaker(CURLM* multi, Clock::TimePoint deadline) : multi_(multi), deadline_(deadline) {}

  std::optional<Clock::TimePoint> nextDeadline() override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!multi_) return std::nullopt;
    return deadline_;
  }
  void timeChanged() override { wake(); }

  void wake() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (multi_) curl_multi_wakeup(multi_);
  }
  // Moves the deadline later, never earlier: of the bytes moved in one step, the last stamp wins.
  void extendDeadline(Clock::TimePoint deadline) {
    std::lock_guard<std::mutex> guard(mutex_);
    deadline_ = std::max(deadline_, deadline);
  }
  Clock::TimePoint deadline() {
    std::lock_guard<std::mutex> guard(mutex_);
    return deadline_;
  }
  // After this the waker no longer touches the transfer handle (the clock may still hold it).
  void detach() {
    std::lock_guard<std::mutex> guard(mutex_);
    multi_ = nullptr;
  }

 private:
  std::mutex mutex_;
  CURLM* multi_;
  Clock::TimePoint deadline_;
};

// Decodes a gzip or deflate body as it arrives, so that the size limit holds for the decoded bytes
// and an answer cut short is noticed.
class BodyDecoder {
 public:
  enum class Result { kOk, kCorrupt, kRefused };
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;  // false: stop

  BodyDecoder() = default;
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;
  ~BodyDecoder() { end(); }

  // The answer's Content-Encoding decides; anything but gzip and deflate passes through as it is.
  void start(std::string_view contentEncoding) {
    end();
    coding_ = Coding::kIdentity;
    if (equalsIgnoringCase(contentEncoding, "gzip") || equalsIgnoringCase(contentEncoding, "x-gzip")) {
      coding_ = Coding::kGzip;
    } else if (equalsIgnoringCase(contentEncoding, "deflate")) {
      coding_ = Coding::kDeflate;
    }
    sawInput_ = false;
    ended_ = false;
    pending_.clear();
  }

  Result feed(const uint8_t* data, size_t size, const Sink& sink) {
    if (size == 0) return Result::kOk;
    if (coding_ == Coding::kIdentity) return sink(data, size) ? Result::kOk : Result::kRefused;
    sawInput_ = true;
    if (!open_) {
      // A deflate body is meant to be zlib-wrapped, but some servers send it raw: the first two
      // bytes tell.
      pending_.insert(pending_.end(), data, data + size);
      if (coding_ == Coding::kDeflate && pending_.size() < 2) return Result::kOk;
      int windowBits = 15 + 16;
      if (coding_ == Coding::kDeflate) {
        const bool zlibHeader = (pending_[0] & 0x0f) == 8 && ((pending_[0] << 8) | pending_[1]) % 31 == 0;
        windowBits = zlibHeader ? 15 : -15;
      }
      stream_ = z_stream{};
      if (inflateInit2(&stream_, windowBits) != Z_OK) return Result::kCorrupt;
      open_ = true;
      const std::vector<uint8_t> first = std::move(pending_);
      pending_.clear();
      return inflateSome(first.data(), first.size(), sink);
    }
    return inflateSome(data, size, sink);
  }

  // True when a compressed body began but its stream never ended.
  bool endedEarly() const { return coding_ != Coding::kIdentity && sawInput_ && !ended_; }

 private:
  enum class Coding { kIdentity, kGzip, kDeflate };

  Result inflateSome(const uint8_t* data, size_t size, const Sink& sink) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    out_.resize(64 * 1024);
    for (;;) {
      if (ended_) {
        // Another gzip member may follow; anything else after the end is ignored.
        if (stream_.avail_in == 0 || coding_ != Coding::kGzip || stream_.next_in[0] != 0x1f)
          return Result::kOk;
        inflateReset(&stream_);
        ended_ = false;
      }
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      const size_t produced = out_.size() - stream_.avail_out;
      if (produced > 0 && !sink(out_.data(), produced)) return Result::kRefused;
      if (rc == Z_STREAM_END) {
        ended_ = true;
        continue;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Result::kCorrupt;
      if (stream_.avail_in == 0 && stream_.avail_out > 0) return Result::kOk;
      if (rc == Z_BUF_ERROR && produced == 0) return Result::kCorrupt;  // no way forward
    }
  }

  void end() {
    if (open_) inflateEnd(&stream_);
    open_ = false;
  }

  Coding coding_ = Coding::kIdentity;
  z_stream stream_{};
  bool open_ = false;
  bool sawInput_ = false;
  bool ended_ = false;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> out_;
};

// One request–answer of an exchange (an exchange has one more for each redirect followed).
struct Transfer {
  const std::atomic<bool>* cancelled = nullptr;
  std::atomic<std::uint64_t>* bytesReceived = nullptr;
  std::function<void(std::uint64_t sent, std::uint64_t total)> uploadProgress;  // none: not reported
  Clock* clock = nullptr;
  Clock::Duration timeout{};
  ExchangeWaker* waker = nullptr;
  std::string url;

  int status = 0;
  HttpHeaders headers;
  std::vector<std::string> setCookies;
  // Where the answer's cookies go; the shared store when empty.
  HttpRequest::CookieSink cookieSink;
  // Which of them are kept; every one when empty.
  HttpRequest::CookieGate cookieGate;
  std::string contentEncoding;
  Bytes body;
  std::uint64_t maxBody = 0;
  BodyDecoder decoder;
  bool decoderStarted = false;
  // Why the body callback stopped the transfer, if it did.
  std::optional<HttpError> bodyError;

  curl_off_t lastUp = 0;
  curl_off_t lastReportedUp = -1;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The clock as read before the current step of the transfer began.
  Clock::TimePoint stepStart{};

  // Bytes arrived: the time-out starts again from a reading taken after they came.
  void received() { waker->extendDeadline(clock->now() + timeout); }
  // Bytes went out during the current step: the time-out starts again from a reading taken before
  // they left. The server may see them, and the clock be moved on, before this thread reads the
  // clock again; a later reading would lose that move.
  void sent() { waker->extendDeadline(stepStart + timeout); }

  // Keeps the cookies the answer set, those the request's gate lets through.
  void keepCookies() {
    const HttpRequest::KeepCookies keep = [this](const std::vector<std::string>& values) {
      if (values.empty()) return;
      if (cookieSink) {
        cookieSink(url, values);
      } else {
        CookieStorage::shared().setCookiesFromHeaders(url, values);
      }
    };
    if (cookieGate) {
      cookieGate(setCookies, keep);
    } else {
      keep(setCookies);
    }
    setCookies.clear();
  }
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->received();
  const std::string_view line = trim(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    // A new answer (an interim 1xx one comes before the real one): start its headers afresh.
    t->headers.clear();
    t->setCookies.clear();
    t->contentEncoding.clear();
    t->status = 0;
    const size_t space = line.find(' ');
    if (space != std::string_view::npos)
      t->status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
  } else if (line.empty()) {
    // The end of an answer's headers: its cookies are kept even if the body never arrives.
    if (t->status >= 200 && !t->setCookies.empty()) t->keepCookies();
  } else {
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name(trim(line.substr(0, colon)));
      std::string value(trim(line.substr(colon + 1)));
      if (equalsIgnoringCase(name, "Set-Cookie")) t->setCookies.push_back(value);
      if (equalsIgnoringCase(name, "Content-Encoding")) t->contentEncoding = value;
      t->headers.emplace_back(std::move(name), std::move(value));
    }
  }
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->received();
  if (t->bodyError) return 0;
  if (!t->decoderStarted) {
    t->decoder.start(t->contentEncoding);
    t->decoderStarted = true;
  }
  const auto keep = [t](const uint8_t* bytes, size_t length) {
    if (t->body.size() + length > t->maxBody) {
      t->bodyError =
          HttpError{HttpError::Kind::kOther, "answer larger than " + std::to_string(t->maxBody) + " bytes"};
      return false;
    }
    t->body.insert(t->body.end(), bytes, bytes + length);
    t->bytesReceived->fetch_add(length);
    return true;
  };
  const auto result = t->decoder.feed(reinterpret_cast<const uint8_t*>(data), n, keep);
  if (result == BodyDecoder::Result::kCorrupt)
    t->bodyError = HttpError{HttpError::Kind::kConnection, "compressed answer is corrupt"};
  return t->bodyError ? 0 : n;
}

int onProgress(void* user, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  // Received bytes count where they arrive (onHeader, onBody); sent ones after each step, from the
  // transfer's upload counter (this report may come a step late).
  if (t->uploadProgress && ultotal > 0 && ulnow != t->lastReportedUp) {
    t->lastReportedUp = ulnow;
    t->uploadProgress(static_cast<std::uint64_t>(ulnow), static_cast<std::uint64_t>(ultotal));
  }
  return t->cancelled->load() ? 1 : 0;
}

HttpError::Kind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Kind::kTimeout;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpError::Kind::kCancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return HttpError::Kind::kTLS;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
      return HttpError::Kind::kConnection;
    default:
      return HttpError::Kind::kOther;
  }
}

// Percent-encodes every byte but the unreserved ones.
void appendPercentEncoded(std::string& out, const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (uint8_t b : bytes) {
    if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~') {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0f]);
    }
  }
}

struct EncodedField {
  std::string name;
  Bytes value;
};

// The form's text in the form's encoding; none when some text cannot be written in it.
std::optional<std::vector<EncodedField>> encodeFields(const HttpRequest& request) {
  std::vector<EncodedField> out;
  for (const auto& [name, value] : request.formFields()) {
    auto encodedName = encodeText(name, request.formEncoding());
    auto encodedValue = encodeText(value, request.formEncoding());
    if (!encodedName || !encodedValue) return std::nullopt;
    out.push_back(EncodedField{toString(*encodedName), std::move(*encodedValue)});
  }
  return out;
}

Bytes urlEncodedForm(const std::vector<EncodedField>& fields) {
  std::string out;
  for (const auto& field : fields) {
    if (!out.empty()) out.push_back('&');
    appendPercentEncoded(out, toBytes(field.name));
    out.push_back('=');
    appendPercentEncoded(out, field.value);
  }
  return toBytes(out);
}

// A header value may hold a tab but no other control character (a line break, NUL, vertical tab,
// DEL ...): the server or a proxy on the way could read one as the end of the header.
bool isHeaderValue(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

// A header name is a token: letters, digits and !#$%&'*+-.^_`|~ only.
bool isHeaderName(std::string_view name) {
  static constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || kTokenMarks.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Headers that may follow a redirect to another origin: none of them can hold a credential.
bool followsToOtherOrigins(std::string_view name) {
  static constexpr std::string_view kHarmless[] = {
      "Accept",           "Accept-Encoding", "Accept-Language", "Cache-Control", "Content-Encoding",
      "Content-Language", "Content-Type",    "Pragma",          "User-Agent",
  };
  return std::any_of(std::begin(kHarmless), std::end(kHarmless),
                     [&](std::string_view h) { return equalsIgnoringCase(h, name); });
}

// A Cookie header value without the pairs that only https may carry.
std::string withoutSecureOnlyPairs(std::string_view value) {
  std::string out;
  while (!value.empty()) {
    const size_t semicolon = value.find(';');
    const std::string_view pair = trim(value.substr(0, semicolon));
    value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
    if (pair.empty()) continue;
    const std::string name(trim(pair.substr(0, pair.find('='))));
    if (CookieStorage::shared().isSecureOnlyName(name)) continue;
    if (!out.empty()) out += "; ";
    out += pair;
  }
  return out;
}

struct Origin {
  std::string scheme;
  std::string host;
  int port = 0;
  bool operator==(const Origin&) const = default;
};

std::string defaultCAFile() {
  const char* path = std::getenv("KESTROVA_CA_FILE");
  return path ? std::string(path) : std::string();
}

// What one transfer sends, as decided for its hop of the exchange.
struct Outgoing {
  std::string url;
  std::string method;
  bool sendBody = true;
  // The request's own cookies and credentials go to its first origin only: once a redirect has
  // left it, no later hop carries them, even one that comes back.
  bool sameOrigin = true;
  bool reachedHttps = false;
};

}  // namespace

HttpClient& HttpClient::shared() {
  // Never destroyed: exchanges on background threads may still be running when the process exits.
  static HttpClient* client = new HttpClient();
  return *client;
}

HttpClient::HttpClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpClient::~HttpClient() { closeIdleConnections(); }

HttpClient::Session* HttpClient::borrow() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!idle_.empty()) {
      Session* session = idle_.back();
      idle_.pop_back();
      return session;
    }
  }
  auto* session = new Session;
  session->multi = curl_multi_init();
  session->easy = curl_easy_init();
  return session;
}

void HttpClient::giveBack(Session* session) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (idle_.size() < kMaxIdleSessions) {
      idle_.push_back(session);
      return;
    }
  }
  curl_easy_cleanup(session->easy);
  curl_multi_cleanup(session->multi);
  delete session;
}

void HttpClient::closeIdleConnections() {
  std::vector<Session*> sessions;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    sessions.swap(idle_);
  }
  for (Session* session : sessions) {
    curl_easy_cleanup(session->easy);
    curl_multi_cleanup(session->multi);
    delete session;
  }
}

void HttpClient::setOffline(bool offline) {
  offline_ = offline;
  if (offline) closeIdleConnections();
}

std::vector<HttpClient::Exchange> HttpClient::exchangesInFlight() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<Exchange> exchanges;
  for (const auto& [exchange, overdue] : inFlight_) {
    exchanges.push_back(exchange);
    exchanges.back().overdue = overdue();
  }
  return exchanges;
}

void HttpClient::perform(HttpRequest& request, bool reportProgress) {
  auto fail = [&](HttpError::Kind kind, std::string message) {
    request.status_ = 0;
    request.error_ = HttpError{kind, std::move(message)};
  };
  if (offline_) {
    fail(HttpError::Kind::kConnection, "the network is off");
    return;
  }

  const std::shared_ptr<Clock> clockHolder = sharedClock();
  Clock& clock = *clockHolder;
  const double seconds = request.timeout() > 0 ? request.timeout() : HttpRequest::kDefaultTimeoutSeconds;
  const Clock::Duration timeout = secondsF(seconds);

  // The body, encoded once for every hop that sends it.
  const bool multipart = !request.body() && !request.files().empty();
  const bool urlEncoded = !request.body() && request.files().empty() && !request.formFields().empty();
  std::vector<EncodedField> fields;
  Bytes formBody;
  if (multipart || urlEncoded) {
    auto encoded = encodeFields(request);
    if (!encoded) {
      fail(HttpError::Kind::kOther, "form text cannot be written in the form's encoding");
      return;
    }
    fields = std::move(*encoded);
    if (urlEncoded) formBody = urlEncodedForm(fields);
  }
  // File names travel in the form's encoding too.
  std::vector<std::string> fileNames;
  for (const auto& file : request.files()) {
    auto encodedName = encodeText(file.name, request.formEncoding());
    auto encodedFileName = encodeText(file.fileName, request.formEncoding());
    if (multipart && (!encodedName || !encodedFileName)) {
      fail(HttpError::Kind::kOther, "form text cannot be written in the form's encoding");
      return;
    }
    fileNames.push_back(encodedName ? toString(*encodedName) : file.name);
    fileNames.push_back(encodedFileName ? toString(*encodedFileName) : file.fileName);
  }
  for (const auto& [name, value] : request.headers()) {
    // Neither is echoed: a value may hold a key, and a bad name may hold anything.
    if (!isHeaderName(name) || !isHeaderValue(value)) {
      fail(HttpError::Kind::kOther, "a header name is not a token or its value holds a control character");
      return;
    }
  }
  for (const auto& cookie : request.cookies()) {
    if (!CookieStorage::isValidCookie(cookie.name, cookie.value)) {
      fail(HttpError::Kind::kOther, "a cookie holds a character not allowed in a Cookie header");
      return;
    }
  }

  Outgoing out{request.url(), upper(request.method())};
  const std::string caFile = request.caFile().empty() ? defaultCAFile() : request.caFile();
  Origin firstOrigin;

  for (int hop = 0;; ++hop) {
    auto parsed = parseURL(out.url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
      fail(HttpError::Kind::kOther, "invalid address");  // not echoed: it may carry a ticket
      return;
    }
    const bool secureHop = parsed->scheme == "https";
    if (out.reachedHttps && !secureHop) {
      fail(HttpError::Kind::kOther, "redirect from https to plain http refused");
      return;
    }
    out.reachedHttps = out.reachedHttps || secureHop;
    const Origin origin{parsed->scheme, parsed->host, parsed->port};
    if (hop == 0) firstOrigin = origin;
    out.sameOrigin = out.sameOrigin && origin == firstOrigin;
    // A 307/308 keeps the method and its body; the body (a form may hold a ticket) goes to the
    // first origin only, so such a redirect elsewhere is not followed.
    const bool carriesPayload = request.body() || multipart || urlEncoded;
    if (!out.sameOrigin && out.sendBody && carriesPayload && out.method != "GET" && out.method != "HEAD") {
      fail(HttpError::Kind::kOther, "redirect to another origin would resend the request body: refused");
      return;
    }

    Session* session = borrow();
    CURL* easy = session->easy;
    Transfer t;
    t.cancelled = &request.cancelled_;
    t.bytesReceived = &request.bytesReceived_;
    request.bytesReceived_ = 0;
    if (reportProgress) {
      t.uploadProgress = [owner = request.weak_from_this()](std::uint64_t sent, std::uint64_t total) {
        auto self = owner.lock();
        if (!self) return;
        mainQueue().async([self, sent, total] {
          // Looked up on the main thread, so clearDelegatesAndCancel() there stops it.
          auto callbacks = self->callbacks();
          if (callbacks && callbacks->progress) callbacks->progress(sent, total);
        });
      };
    }
    t.clock = &clock;
    t.timeout = timeout;
    t.url = out.url;
    t.cookieSink = request.cookieSink();
    t.cookieGate = request.cookieGate();
    t.maxBody = request.maxResponseSize();

    curl_easy_setopt(easy, CURLOPT_URL, out.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Compressed answers are decoded here (BodyDecoder), not by the transport.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    if (request.validatesCertificate()) {
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!caFile.empty()) {
        // Only this file is trusted: drop the built-in CA folder as well.
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
      }
    } else {
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    // Method and body.
    curl_mime* mime = nullptr;
    // A POST always carries a body (maybe empty); another method only when the request has one.
    const bool withBody = out.sendBody && out.method != "GET" && out.method != "HEAD" &&
                          (carriesPayload || out.method == "POST");
    if (out.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (out.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (out.method != "POST") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, out.method.c_str());
    }
    if (withBody) {
      if (multipart) {
        mime = curl_mime_init(easy);
        for (const auto& field : fields) {
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, field.name.c_str());
          curl_mime_data(part, reinterpret_cast<const char*>(field.value.data()), field.value.size());
        }
        for (size_t i = 0; i < request.files().size(); ++i) {
          const auto& file = request.files()[i];
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, fileNames[2 * i].c_str());
          curl_mime_data(part, reinterpret_cast<const char*>(file.data.data()), file.data.size());
          curl_mime_filename(part, fileNames[2 * i + 1].c_str());
          if (!file.contentType.empty()) curl_mime_type(part, file.contentType.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
      } else {
        const Bytes& bytes = request.body() ? *request.body() : formBody;
        static const char kEmpty[] = "";
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         bytes.empty() ? kEmpty : reinterpret_cast<const char*>(bytes.data()));
      }
    }
    // A request that changes something never goes out on a kept connection, so that a connection
    // found dead cannot make the transport send it a second time.
    const bool idempotent = out.method == "GET" || out.method == "HEAD" || out.method == "OPTIONS";
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, idempotent ? 0L : 1L);

    // Header lines.
    curl_slist* lines = nullptr;
    auto addLine = [&](const std::string& name, const std::string& value) {
      // An empty value needs curl's "Name;" form to be sent at all.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      lines = curl_slist_append(lines, line.c_str());
    };
    bool hasContentType = false;
    bool hasExpect = false;
    bool hasAcceptEncoding = false;
    std::string cookieLine;
    for (const auto& [name, value] : request.headers()) {
      if (equalsIgnoringCase(name, "Cookie")) {
        if (!out.sameOrigin) continue;
        const std::string pairs = secureHop ? value : withoutSecureOnlyPairs(value);
        if (!pairs.empty()) cookieLine = cookieLine.empty() ? pairs : cookieLine + "; " + pairs;
        continue;
      }
      if (!out.sameOrigin && !followsToOtherOrigins(name)) continue;
      const bool describesBody = equalsIgnoringCase(name, "Content-Type") ||
                                 equalsIgnoringCase(name, "Content-Length") ||
                                 equalsIgnoringCase(name, "Content-Encoding");
      if (describesBody && !withBody) continue;
      if (equalsIgnoringCase(name, "Content-Type")) hasContentType = true;
      if (equalsIgnoringCase(name, "Expect")) hasExpect = true;
      if (equalsIgnoringCase(name, "Accept-Encoding")) hasAcceptEncoding = true;
      addLine(name, value);
    }
    if (!hasAcceptEncoding) addLine("Accept-Encoding", "gzip, deflate");
    if (withBody && urlEncoded && !hasContentType) {
      addLine("Content-Type", "application/x-www-form-urlencoded; charset=" +
                                  std::string(charsetName(request.formEncoding())));
    }
    // Send the body at once rather than waiting for the server's go-ahead.
    if (!hasExpect) lines = curl_slist_append(lines, "Expect:");
    {
      auto& store = CookieStorage::shared();
      std::vector<Cookie> cookies;
      if (out.sameOrigin) {
        for (const auto& own : request.cookies()) {
          if (!secureHop && (own.secure || store.isSecureOnlyName(own.name))) continue;
          cookies.push_back(own);
        }
      }
      // Read afresh for each hop, through the request's gate: what may go can change between hops.
      const HttpRequest::ReadCookies read = [&store, &out] { return store.cookiesForURL(out.url); };
      const auto& sendGate = request.cookieSendGate();
      const auto& withheld = request.withheldStoredCookies();
      for (auto& stored : sendGate ? sendGate(read) : read()) {
        if (std::find(withheld.begin(), withheld.end(), stored.name) != withheld.end()) continue;
        const bool shadowed = std::any_of(cookies.begin(), cookies.end(),
                                          [&](const Cookie& c) { return c.name == stored.name; });
        if (!shadowed) cookies.push_back(std::move(stored));
      }
      const std::string fromCookies = CookieStorage::headerValue(cookies);
      if (!fromCookies.empty())
        cookieLine = cookieLine.empty() ? fromCookies : cookieLine + "; " + fromCookies;
      if (!cookieLine.empty()) addLine("Cookie", cookieLine);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);

    // Run the transfer, waking for socket activity, clock moves and cancel.
    auto waker = std::make_shared<ExchangeWaker>(session->multi, clock.now() + timeout);
    t.waker = waker.get();
    // Only a clock that moves by hand needs to wake the poll; real time is waited for directly.
    const bool manualClock = !clock.realTimeOf(clock.now());
    if (manualClock) clock.addObserver(waker);
    {
      std::lock_guard<std::mutex> guard(request.mutex_);
      request.wakeExchange_ = [waker] { waker->wake(); };
    }
    // Overdue once the clock has passed the exchange's deadline: it is about to end.
    auto overdue = [waker, clockHolder] { return clockHolder->now() >= waker->deadline(); };
    std::list<Listed>::iterator listed;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      listed = inFlight_.insert(inFlight_.end(), Listed{Exchange{out.method, out.url}, std::move(overdue)});
    }
    curl_multi_add_handle(session->multi, easy);
    std::optional<HttpError> stopped;
    CURLcode result = CURLE_OK;
    for (;;) {
      int running = 0;
      t.stepStart = clock.now();
      curl_multi_perform(session->multi, &running);
      if (curl_off_t up = 0;
          curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up) == CURLE_OK && up != t.lastUp) {
        t.lastUp = up;
        t.sent();
      }
      bool done = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(session->multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      }
      if (done) break;
      if (request.isCancelled()) {
        stopped = HttpError{HttpError::Kind::kCancelled, "cancelled"};
        break;
      }
      const auto deadline = waker->deadline();
      if (clock.now() >= deadline) {
        stopped = HttpError{HttpError::Kind::kTimeout, "no progress for " + std::to_string(seconds) + " s"};
        break;
      }
      int waitMs = 1000;  // a manual clock wakes the poll itself when it moves
      if (auto real = clock.realTimeOf(deadline)) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*real - std::chrono::steady_clock::now());
        waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
      }
      curl_multi_poll(session->multi, nullptr, 0, waitMs, nullptr);
    }
    curl_multi_remove_handle(session->multi, easy);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      inFlight_.erase(listed);
    }
    {
      std::lock_guard<std::mutex> guard(request.mutex_);
      request.wakeExchange_ = nullptr;
    }
    waker->detach();
    if (manualClock) clock.removeObserver(waker);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    std::string redirect;
    if (char* location = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      redirect = location;
    }
    // The transfer handle lets go of the header list and form only when reset.
    curl_easy_reset(easy);
    curl_slist_free_all(lines);
    curl_mime_free(mime);
    giveBack(session);

    if (!stopped && t.bodyError) stopped = t.bodyError;
    if (!stopped && result != CURLE_OK) {
      HttpError::Kind kind = request.isCancelled() ? HttpError::Kind::kCancelled : kindOf(result);
      std::string message = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
      stopped = HttpError{kind, std::move(message)};
    }
    if (stopped) {
      request.responseHeaders_ = std::move(t.headers);
      request.responseURL_ = out.url;
      fail(stopped->kind, std::move(stopped->message));
      return;
    }

    const bool redirected =
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    if (redirected && !redirect.empty() && request.followsRedirects()) {
      if (hop + 1 > HttpRequest::kMaxRedirects) {
        fail(HttpError::Kind::kOther, "too many redirects");
        return;
      }
      // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body.
      if ((status == 303 && out.method != "HEAD") ||
          ((status == 301 || status == 302) && out.method == "POST")) {
        out.method = "GET";
        out.sendBody = false;
      }
      out.url = redirect;
      continue;
    }

    if (t.decoder.endedEarly()) {
      request.responseHeaders_ = std::move(t.headers);
      request.responseURL_ = out.url;
      fail(HttpError::Kind::kConnection, "compressed answer ends early");
      return;
    }

    request.status_ = static_cast<int>(status);
    request.responseHeaders_ = std::move(t.headers);
    request.responseData_ = std::move(t.body);
    request.responseURL_ = out.url;
    return;
  }
}

}  // namespace kit
