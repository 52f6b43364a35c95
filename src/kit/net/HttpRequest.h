#pragma once
// One HTTP exchange: what to send, how to send it, and afterwards what came back.
//
// Set the inputs, then either startSynchronous() (blocks the calling thread, never the main one
// in the app) or startAsynchronous() (callbacks on the main queue). Outputs are read once the
// exchange has ended. Redirects are followed, compressed answers are decoded, the shared cookie
// store's cookies are sent and every cookie an answer sets is stored (each as far as the process's
// cookie gates let it, see setCookieGateMaker). Nothing is retried.
//
// Redirects: an exchange that has reached https never continues over plain http (it fails). A hop
// to another origin (scheme, host or port) carries neither the request's own cookies nor its
// Cookie and Authorization headers nor any other header that may hold a key: only the harmless
// ones (Accept..., Content-Type, User-Agent, caching) follow.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/TextEncoding.h"

namespace kit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpError {
  enum class Kind {
    kTimeout,     // no progress for the request's time-out
    kCancelled,   // cancel() or clearDelegatesAndCancel()
    kTLS,         // handshake failed or the server's certificate was not trusted
    kConnection,  // no connection, or it broke
    kOther,       // an invalid address, a body that cannot be encoded, too many redirects...
  };
  Kind kind = Kind::kOther;
  std::string message;

  // The phone platform's URL-loading error number for this kind (-1001 time-out, -999 cancelled,
  // -1202 untrusted server, -1004 no connection, -1 other), which the SDKs report to their callers.
  int urlErrorCode() const;
};

struct HttpFilePart {
  std::string name;
  Bytes data;
  std::string fileName;
  std::string contentType;
};

class HttpClient;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
  struct Token {};

 public:
  using Callback = std::function<void(HttpRequest&)>;
  // Bytes of the body sent so far and the body's size.
  using ProgressCallback = std::function<void(std::uint64_t sent, std::uint64_t total)>;

  static constexpr double kDefaultTimeoutSeconds = 60.0;
  static constexpr int kMaxRedirects = 10;
  static constexpr std::uint64_t kDefaultMaxResponseSize = 64ULL * 1024 * 1024;

  static std::shared_ptr<HttpRequest> make(std::string url);
  HttpRequest(Token, std::string url);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // --- What to send ---------------------------------------------------------------------------
  const std::string& url() const { return url_; }
  void setURL(std::string url) { url_ = std::move(url); }

  // Any method. Unless set, POST when there is a body or form, else GET.
  std::string method() const;
  void setMethod(std::string method) { method_ = std::move(method); }

  const HttpHeaders& headers() const { return headers_; }
  // Adds a header line (a name may repeat).
  void addHeader(std::string name, std::string value);
  // Sets a header, replacing every line of that name (case-insensitive).
  void setHeader(std::string name, std::string value);
  std::optional<std::string> header(std::string_view name) const;

  // Cookies of this request alone, sent besides what the shared store holds for the address, to
  // the request's own origin only (a Secure one, or one of the store's secure-only names, over
  // https only). A name or value that may not stand in a Cookie header fails the exchange.
  const std::vector<Cookie>& cookies() const { return cookies_; }
  void setCookies(std::vector<Cookie> cookies) { cookies_ = std::move(cookies); }
  void addCookie(Cookie cookie) { cookies_.push_back(std::move(cookie)); }
  // A stored cookie of this name is not sent with this exchange (the request's own one still is).
  void withholdStoredCookie(std::string name) { withheldStoredCookies_.push_back(std::move(name)); }
  const std::vector<std::string>& withheldStoredCookies() const { return withheldStoredCookies_; }
  // Where the cookies an answer sets go (its address and its Set-Cookie values, on the exchange's
  // thread) instead of the shared store: a caller that owns them decides whether they are kept.
  using CookieSink = std::function<void(const std::string& url, const std::vector<std::string>& setCookies)>;
  void setCookieSink(CookieSink sink) { cookieSink_ = std::move(sink); }
  const CookieSink& cookieSink() const { return cookieSink_; }
  // Which of the cookies an answer sets are kept. A gate gets the answer's Set-Cookie values and
  // `keep`, which keeps the values handed to it (in the shared store, or through the cookie sink);
  // it hands over those it lets through, and may do so under a lock of its own, so that what it
  // checked cannot change before they are kept.
  using KeepCookies = std::function<void(const std::vector<std::string>& setCookies)>;
  using CookieGate = std::function<void(const std::vector<std::string>& setCookies, const KeepCookies& keep)>;
  // Which stored cookies each hop sends. A send gate gets `read`, which reads what the shared store
  // holds for the hop's address, and returns those of them that may go; it may read under a lock of
  // its own, so that what it checked cannot change before they are read. The request's own cookies
  // are not its to judge.
  using ReadCookies = std::function<std::vector<Cookie>()>;
  using CookieSendGate = std::function<std::vector<Cookie>(const ReadCookies& read)>;
  // A request's two gates, made together so that both judge by the same moment.
  struct CookieGates {
    CookieGate keep;
    CookieSendGate send;
  };
  // The rule of the whole process, installed by a layer that knows what a cookie may mean: each
  // request asks it once, when it is made, for its own gates. With none (or an empty gate) every
  // cookie is kept, and every stored one sent.
  static void setCookieGateMaker(std::function<CookieGates()> maker);
  const CookieGate& cookieGate() const { return cookieGates_.keep; }
  const CookieSendGate& cookieSendGate() const { return cookieGates_.send; }

  // A form: text fields, and file parts. With any file part the body is multipart form data,
  // else a URL-encoded form. Names, values and file names are sent in the form's encoding
  // (default UTF-8).
  void addFormField(std::string name, std::string value);
  void addFile(std::string name, Bytes data, std::string fileName, std::string contentType);
  void setFormEncoding(TextEncoding encoding) { formEncoding_ = encoding; }
  TextEncoding formEncoding() const { return formEncoding_; }
  const std::vector<std::pair<std::string, std::string>>& formFields() const { return formFields_; }
  const std::vector<HttpFilePart>& files() const { return files_; }

  // A body sent as it is (JSON, gzip bytes, a hand-made multipart body...); replaces any form.
  // An empty content type leaves the Content-Type header to the headers (or the form default).
  void setBody(Bytes body, std::string contentType = {});
  const std::optional<Bytes>& body() const { return body_; }

  // Used to read an answer whose Content-Type names no charset. ISO Latin-1 unless set.
  void setDefaultResponseEncoding(TextEncoding encoding) { defaultResponseEncoding_ = encoding; }
  TextEncoding defaultResponseEncoding() const { return defaultResponseEncoding_; }

  // Seconds without any byte sent or received after which the exchange fails, on kit::clock()
  // (0 or less: the default).
  void setTimeout(double seconds) { timeoutSeconds_ = seconds; }
  double timeout() const { return timeoutSeconds_; }

  // The largest answer body accepted, counted after decoding: a larger one fails the exchange
  // (kOther) as soon as it passes the limit. 0: kDefaultMaxResponseSize.
  void setMaxResponseSize(std::uint64_t bytes) { maxResponseSize_ = bytes; }
  std::uint64_t maxResponseSize() const {
    return maxResponseSize_ > 0 ? maxResponseSize_ : kDefaultMaxResponseSize;
  }

  // Server-certificate validation over https (on unless switched off). When on, the server must
  // chain to the CA file of the request, else to the file named by KESTROVA_CA_FILE, else to the
  // system's trust store.
  void setValidatesCertificate(bool on) { validatesCertificate_ = on; }
  bool validatesCertificate() const { return validatesCertificate_; }
  void setCAFile(std::string path) { caFile_ = std::move(path); }
  const std::string& caFile() const { return caFile_; }

  // Redirects are followed unless switched off; then a redirect answer (its status and Location
  // header) is the final answer, for a caller that decides each hop itself (the web view).
  void setFollowsRedirects(bool on) { followsRedirects_ = on; }
  bool followsRedirects() const { return followsRedirects_; }

  // --- Callbacks of an asynchronous exchange, all on the main queue -----------------------------
  // Completion: an answer arrived (whatever its status). Failure: no answer (see error()).
  // The request keeps its callbacks, so they should hold their owners weakly.
  void setCompletion(Callback callback);
  void setFailure(Callback callback);
  void setUploadProgress(ProgressCallback callback);

  // --- Running --------------------------------------------------------------------------------
  // Returns when the exchange has ended. Calls no callback. Ignored while an exchange runs.
  void startSynchronous();
  // Returns at once; the exchange runs on the global queue. Ignored while an exchange runs.
  void startAsynchronous();
  // Ends a running exchange with a kCancelled error.
  void cancel();
  // Drops the callbacks and cancels. Called on the main thread, no callback of this request runs
  // after it, not even one already queued.
  void clearDelegatesAndCancel();

  bool isRunning() const { return running_.load(); }
  bool isFinished() const { return finished_.load(); }
  // Bytes of the answer's body received so far (after decoding); readable while it runs.
  std::uint64_t bytesReceived() const { return bytesReceived_.load(); }

  // --- What came back (read after the exchange) -------------------------------------------------
  // The status of the final answer; 0 when the exchange failed or none was received.
  int responseStatusCode() const { return status_; }
  // The headers of the final answer, in order.
  const HttpHeaders& responseHeaders() const { return responseHeaders_; }
  std::optional<std::string> responseHeader(std::string_view name) const;
  const Bytes& responseData() const { return responseData_; }
  // The body as text, read with the charset the answer declares, else the default encoding;
  // empty when the bytes are not valid in that encoding.
  std::string responseString() const;
  // The address that gave the final answer (after redirects).
  const std::string& responseURL() const { return responseURL_; }
  const std::optional<HttpError>& error() const { return error_; }

 private:
  friend class HttpClient;

  struct Callbacks {
    Callback completion;
    Callback failure;
    ProgressCallback progress;
  };

  bool beginExchange();
  void endExchange();
  // Copies of the callbacks, or none once they were cleared.
  std::optional<Callbacks> callbacks() const;
  bool isCancelled() const { return cancelled_.load(); }
  void resetResponse();

  // Inputs.
  std::string url_;
  std::string method_;
  HttpHeaders headers_;
  std::vector<Cookie> cookies_;
  std::vector<std::string> withheldStoredCookies_;
  CookieSink cookieSink_;
  CookieGates cookieGates_;
  std::vector<std::pair<std::string, std::string>> formFields_;
  std::vector<HttpFilePart> files_;
  TextEncoding formEncoding_ = TextEncoding::kUTF8;
  std::optional<Bytes> body_;
  TextEncoding defaultResponseEncoding_ = TextEncoding::kISOLatin1;
  double timeoutSeconds_ = kDefaultTimeoutSeconds;
  std::uint64_t maxResponseSize_ = kDefaultMaxResponseSize;
  bool validatesCertificate_ = true;
  bool followsRedirects_ = true;
  std::string caFile_;

  // Callbacks and the running exchange's wake-up, shared with other threads.
  mutable std::mutex mutex_;
  Callbacks callbacks_;
  bool callbacksCleared_ = false;
  std::function<void()> wakeExchange_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> bytesReceived_{0};

  // Outputs, written by the exchange's thread before it ends.
  int status_ = 0;
  HttpHeaders responseHeaders_;
  Bytes responseData_;
  std::string responseURL_;
  std::optional<HttpError> error_;
};

}  // namespace kit
