#pragma once
// One JSON request of the role and user objects to the platform REST API: the checks made before
// it starts, the requester named by the hub's current account, the synchronous exchange with its
// behaviour record, and the strict reading of the reply.
//
// A reply counts as a success only when it is a JSON object that carries "response_params" or an
// "error_code" of 0; an object with a non-zero code is the platform's error; anything else (not
// JSON, not an object, no code at all) is a failure, never a silent success.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "platform/behavior/Behavior.h"

namespace orbitra {

inline constexpr const char* kGeneralErrorMessage =
    "General error, such as parameter invalid, unexpected exception and so on";
inline constexpr const char* kNoNetworkMessage = "No Network Access";

// A started request that its caller may call off. Cancelling ends this request's exchange and
// silences its listeners; other requests, on the same object or not, go on.
class OrbitraRequestHandle {
 public:
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }

  // The exchange in flight, so that a cancel can end it (used by the request itself).
  bool attach(const std::shared_ptr<kit::HttpRequest>& request);
  void detach();

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  std::weak_ptr<kit::HttpRequest> request_;
};

struct RestOutcome {
  std::int32_t errorCode = 0;
  std::string errorMessage;
  // The reply object of a success.
  std::optional<kit::Value> reply;
  bool cancelled = false;

  bool succeeded() const { return errorCode == 0 && !cancelled && reply.has_value(); }
};

class PlatformRestCall {
 public:
  // The failure to report at once: no API key (-1, general message) or no network (-1, "No Network
  // Access"); none when the request may start.
  static std::optional<std::pair<std::int32_t, std::string>> precheck();
  // "?requester=user:<access token>" for a current user, "?requester=role:<id>" for a current
  // role, else empty. The value is percent-escaped whole, so it cannot add query members.
  static std::string requesterQuery();
  // POSTs the JSON body to <platform REST base>/<path><requester>, synchronously; `record` gets
  // its error or answer and its answer time, and goes to the behaviour log whatever the outcome.
  static RestOutcome send(const std::string& path, const std::string& body, ApiBehavior record,
                          OrbitraRequestHandle& handle);
  // The strict reading of a reply (see above).
  static RestOutcome readReply(const std::string& text);
};

}  // namespace orbitra
