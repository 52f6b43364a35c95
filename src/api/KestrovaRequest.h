#pragma once
// The base of every call to the service's HTTP API. One object stands for one exchange: set the
// inputs, send it, then read resultCode() and, when it is 0, the subclass's outputs; otherwise show
// retMsg(). Screens and managers send with sendAsync() (below): the exchange runs on the global
// queue and the reply comes back on the main queue while its owner lives. sendHttpRequest() blocks;
// debug builds refuse it on the main thread.
//
// A subclass fills the hooks (address, method, parameters) and may switch the flags; the base
// builds the HTTP request, attaches the session ticket, sends it and maps every outcome to one
// integer code. Outputs of subclasses are computed from the stored answer on every read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "api/SessionMark.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"

namespace kestrova {

// Result codes.
inline constexpr int32_t KTResultCodeSuccess = 0;
inline constexpr int32_t KTResultCodeNotAcceptable = 406;
inline constexpr int32_t KTResultCodeInsuranceProcessing = 41017;
inline constexpr int32_t KTResultCodeSessionInvalid = 50000;
inline constexpr int32_t KTResultCodeProcessing = 60035;
inline constexpr int32_t KTResultCodeServerAlert = 800000;
inline constexpr int32_t KTResultCodeNoNetwork = 900000;
inline constexpr int32_t KTResultCodeHttpFailure = 900001;
inline constexpr int32_t KTResultCodeBadResponse = 900002;
// Not sent, or its answer dropped: the session the request was made in has ended.
inline constexpr int32_t KTResultCodeSessionEnded = 900003;

// The user-defaults keys of the three answer caches.
inline constexpr const char* kAccountInfoRequestCacheKey = "account_info_request_cache";
inline constexpr const char* kAccountAssetRequestCacheKey = "account_asset_request_cache";
inline constexpr const char* kRateItemRequestCacheKey = "rate_item_request_cache";
// In an account cache (info, asset): the uid of the account it was answered for. A cache without
// it, or of another uid, is nobody's to read.
inline constexpr const char* kAccountCacheUidKey = "cache_uid";

inline constexpr double kRequestTimeoutSeconds = 15.0;

// One request parameter: text, or raw bytes (sent as a file part when the request allows data).
struct RequestParam {
  std::string name;
  std::variant<std::string, kit::Bytes> value;
};
using RequestParams = std::vector<RequestParam>;

// Appends a text parameter; `addParamIfNotEmpty` leaves out an empty value.
void addParam(RequestParams& params, std::string name, std::string value);
void addParamIfNotEmpty(RequestParams& params, std::string name, const std::string& value);
// Sent whenever set, even empty (a field the user cleared); left out only when absent.
void addParamIfPresent(RequestParams& params, std::string name, const std::optional<std::string>& value);
// The parameters most requests start from: "from", the app's version (left out when unknown).
RequestParams fromOnly();
// A page number or size as sent: its digits, or `notGiven` while it is unset (kNotGiven).
std::string pageText(int32_t value, const char* notGiven);

// How one endpoint goes on the wire.
enum class HttpMethod { GET, POST };
// The API over HTTPS, carrying the session ticket; or a configuration file on the plain resource
// address, never carrying the ticket, whose answer has no "ret".
enum class Host { api, resourceFile };
// The text of the query or form, and a GET answer's default: the simplified-Chinese GB encoding,
// or UTF-8 throughout.
enum class Encoding { gbk, utf8 };
struct Endpoint {
  HttpMethod method;
  Host host;
  std::string path;  // after the host's address
  Encoding encoding = Encoding::gbk;
};

// The session ticket of the passport's current account; empty when nobody is logged in.
std::string currentVruss();

// The app's short version, sent as "from" by the API requests.
std::string appVersionForRequests();

// What a base hook raises when a subclass does not fill it. sendHttpRequest() turns it into
// implementationError(); it never leaves the request.
class NoImplementationException : public std::logic_error {
 public:
  NoImplementationException() : std::logic_error("You must implement the method in subclass") {}
  static constexpr const char* kName = "NoImplementationException";
};

class KestrovaRequest {
 public:
  // The request belongs to the session it is made in (see SessionMark.h).
  KestrovaRequest() : sessionMark_(ambientSessionMark()) {}
  virtual ~KestrovaRequest() = default;
  KestrovaRequest(const KestrovaRequest&) = delete;
  KestrovaRequest& operator=(const KestrovaRequest&) = delete;

  // --- Hooks ------------------------------------------------------------------------------------
  // The endpoint's wire shape, in one line; the address, method, encoding and ticket hooks below
  // follow from it. None: the subclass fills those hooks itself.
  virtual std::optional<Endpoint> endpoint() const { return std::nullopt; }
  // The full address without query. Required (the endpoint's by default).
  virtual std::string requestURL() const;
  // Non-zero: GET; 0: POST. Required (the endpoint's by default).
  virtual int requestMethod() const;
  // The parameters, or none. Required; must answer the same on every call.
  virtual std::optional<RequestParams> requestParams() const;
  // Form text (POST) and query (GET) in the simplified-Chinese GB encoding; no UTF-8 answer
  // default for GET. Off: UTF-8 throughout.
  virtual bool requestUseGBK() const;
  // A static configuration file on the resource address: its answer carries no "ret", and it never
  // carries the session ticket.
  virtual bool requestCMS() const;
  // Raw-byte parameters travel as file parts ("phone.jpg", "image/jpeg").
  virtual bool requestParamsData() const { return false; }
  // Kept for the requests that were always secure; every API request validates the certificate.
  virtual bool requestSecretMethod() const { return false; }

  // Whether the request acts for the logged-in user or reads what only that user may see: every
  // pay, sell, bind, upload, save and delete (the API's "/_u/" addresses by default; a request
  // elsewhere that acts for the account says so itself). Such a request never goes out without a
  // session: with no ticket it ends at once as an invalid session. It belongs to the session it was
  // made in: once that session has ended it is not sent and its answer is dropped (result code
  // KTResultCodeSessionEnded), whoever is logged in by then.
  virtual bool requestNeedsSession() const;
  // Whether the request reads only what serves no account (products, yields, notices, help, the
  // configuration files): such a request made in a session does not belong to it.
  virtual bool requestServesNoAccount() const { return requestCMS(); }
  // Whether the request belongs to the session it was made in: it needs one, or it was made while
  // someone was logged in and serves the account. Once that session has ended it is not sent, its
  // answer is dropped and nothing the answer sets is stored.
  bool belongsToSession() const;
  const SessionMark& sessionMark() const { return sessionMark_; }
  void setSessionMark(SessionMark mark) { sessionMark_ = std::move(mark); }
  // Whether the request acts for a session that is no longer the app's.
  bool belongsToEndedSession() const;
  // Forgets the answer of a request whose session has ended: no outputs, KTResultCodeSessionEnded.
  void dropAnswerOfEndedSession();
  // Where an answer is taken up on the main thread: drops it when its session has ended meanwhile
  // (see above) and answers whether it did.
  bool dropIfSessionEnded();
  // Where a request refused for want of its session is reported, on the main queue (the session
  // owner offers the login page there when nobody is logged in). Installed at start-up.
  static void setSessionRefusalHandler(std::function<void()> handler);
  static bool hasSessionRefusalHandler();
  // The ticket to send: the one of the session the request was made in, empty when nobody was
  // logged in then. Never the ticket of a later login.
  virtual std::string getCurrentVruss() const;
  // Builds the HTTP request (query or form, encoding, time-out, session cookie). None when a hook
  // is missing (see implementationError()).
  std::shared_ptr<kit::HttpRequest> getCurrentRequest();
  // Reads a finished exchange into resultDictionary() and resultCode().
  virtual void setRequestResultCode(kit::HttpRequest& request);
  // Performs the exchange; blocks until it has ended. Not on the main thread (see sendAsync()).
  virtual void sendHttpRequest();

  // The answer's "ret" as a result code (kit::resultCodeOf): -1 without an answer or for a "ret" that
  // is no code, 0 when the answer has none.
  int64_t ret() const;
  // The answer's "ret_msg", else the localized request-error text; empty for 406.
  std::string retMsg() const;
  // The last send's failure as the error managers hand their callers: retMsg() as domain and
  // text, and the result code, or `code` where a caller reports it otherwise (negated, say).
  kit::Error resultError() const { return resultError(resultCode_); }
  kit::Error resultError(long code) const;

  // Forgets the three answer caches.
  static void removeAllCache();
  // Whether the address's host is one of the trusted hosts (exact, case-sensitive name).
  static bool checkHostString(std::string_view text);

  int32_t resultCode() const { return resultCode_; }
  void setResultCode(int32_t code) { resultCode_ = code; }
  const std::optional<kit::Value>& resultDictionary() const { return resultDictionary_; }
  void setResultDictionary(std::optional<kit::Value> dictionary) {
    resultDictionary_ = std::move(dictionary);
  }
  const std::shared_ptr<kit::HttpRequest>& currentRequest() const { return currentRequest_; }
  void setCurrentRequest(std::shared_ptr<kit::HttpRequest> request) { currentRequest_ = std::move(request); }

  // Set when the last send failed because a hook was missing: {"NoImplementationException", 0,
  // "You must implement the method in subclass"}; the result code is then 900001.
  const std::optional<kit::Error>& implementationError() const { return implementationError_; }

 protected:
  // The stored answer when the last exchange succeeded (result code 0 and an answer); else null.
  const kit::Value* successAnswer() const;
  // The same, and only when the answer is a dictionary.
  const kit::Value* successDictionary() const;
  // The common start of a send: resets the code; false (code 900000) when there is no network.
  bool prepareSend();
  // Records a missing hook: implementationError() and result code 900001.
  void reportMissingHook();

 private:
  std::shared_ptr<kit::HttpRequest> buildRequest();
  void attachSessionCookie(kit::HttpRequest& request) const;

  // Refused for want of its session: reports it and keeps `code`.
  void refuseForSession(int32_t code);

  SessionMark sessionMark_;
  int32_t resultCode_ = 0;
  std::optional<kit::Value> resultDictionary_;
  std::shared_ptr<kit::HttpRequest> currentRequest_;
  std::optional<kit::Error> implementationError_;
};

// Where an answer is handled: the handling runs inside the session of the request answered, when
// that request belongs to one. What it starts (a request at once, work handed to a worker, work put
// on the main queue, a delayed call) belongs to that session too, and is refused once it has ended,
// whoever has logged in since. A request of no session leaves the handling in the session it runs in.
class AnswerScope {
 public:
  explicit AnswerScope(const KestrovaRequest& answered);
  AnswerScope(const AnswerScope&) = delete;
  AnswerScope& operator=(const AnswerScope&) = delete;

 private:
  std::optional<SessionScope> scope_;
};

// Sends `request` on the global queue; once it has ended, `reply(owner, request)` runs on the main
// queue if `owner` still lives (a screen closed meanwhile is not called):
//   sendAsync(request, weak_from_this(), [](KTHomeViewController& self, KestrovaRateRequest& r) {...});
template <class Request, class Owner, class Reply>
void sendAsync(std::shared_ptr<Request> request, std::weak_ptr<Owner> owner, Reply reply) {
  static_assert(std::is_base_of_v<KestrovaRequest, Request>, "sendAsync sends API requests");
  static_assert(std::is_invocable_v<Reply&, Owner&, Request&>, "the reply takes (Owner&, Request&)");
  kit::postTaskAndReply(
      std::move(owner),
      [request = std::move(request)] {
        request->sendHttpRequest();
        return request;
      },
      [reply = std::move(reply)](Owner& alive, std::shared_ptr<Request> sent) mutable {
        // The session may have ended while the answer was on its way: nothing of it is applied.
        sent->dropIfSessionEnded();
        const AnswerScope scope(*sent);
        reply(alive, *sent);
      });
}

template <class Request, class Owner, class Reply>
void sendAsync(std::shared_ptr<Request> request, const std::shared_ptr<Owner>& owner, Reply reply) {
  sendAsync(std::move(request), std::weak_ptr<Owner>(owner), std::move(reply));
}

// A manager's read: sends `request` on the global queue; then on the main queue `block` gets
// (request.resultError(), an empty result) when the result code is not 0, else (none,
// read(request)). Nothing is sent without a block.
template <class Request, class Block, class Read>
void sendAndRead(std::shared_ptr<Request> request, Block block, Read read) {
  static_assert(std::is_base_of_v<KestrovaRequest, Request>, "sendAndRead sends API requests");
  using Result = std::invoke_result_t<Read&, Request&>;
  if (!block) return;
  kit::globalQueue().async(
      [request = std::move(request), block = std::move(block), read = std::move(read)]() mutable {
        request->sendHttpRequest();
        kit::mainQueue().async([request, block = std::move(block), read = std::move(read)]() mutable {
          // The session may have ended while the answer was on its way: nothing of it is read.
          request->dropIfSessionEnded();
          const AnswerScope scope(*request);
          if (request->resultCode() != 0) {
            block(request->resultError(), Result{});
            return;
          }
          block(std::nullopt, read(*request));
        });
      });
}

}  // namespace kestrova
