#pragma once
// One feedback exchange: the Base64 envelope posted as the multipart field "query", 20 s without
// progress at most. The answer's bytes go to the success handler when the service answered with a
// 2xx status and a readable (Base64 JSON) body; anything else goes to the failure handler.

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"

namespace feedback {

using SuccessHandler = std::function<void(const kit::Bytes& answer)>;
using FailureHandler = std::function<void(const kit::Error& error)>;

class NetwokRequest : public std::enable_shared_from_this<NetwokRequest> {
 public:
  static constexpr const char* kBoundary = "087aujjujewyxtshaavy94xhndmc820y57srwimssofj0zd";
  static constexpr double kTimeoutSeconds = 20;
  static constexpr const char* kErrorDomain = "FeedbackNetwork";
  // Codes of kErrorDomain beside the URL-loading numbers of transport failures.
  static constexpr long kUnreadableAnswer = -1017;

  // What a failure says to the user, by its code (URL-loading numbers, HTTP statuses, the codes
  // above): the texts the feedback screen shows, never the HTTP client's own wording.
  static std::string descriptionForCode(long code);

  // True when both handlers are set (a missing one is simply not called).
  bool setEngine(SuccessHandler success, FailureHandler failed);
  // Posts the field text; returns at once, the handlers run on the main queue.
  void httpPostRequest(const std::string& url, const std::string& field);

  // The multipart body for the field.
  static std::string multipartBody(const std::string& field);

 private:
  SuccessHandler success_;
  FailureHandler failed_;
};

}  // namespace feedback
