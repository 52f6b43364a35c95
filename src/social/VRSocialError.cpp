/*
 * Builds VRSocialError values from a code and optional message, from an open-API answer, or as a
 * transport error that differs only in domain. localizedDescription prefers the stored message and
 * otherwise composes a description from domain and code.
 */
#include "social/VRSocialError.h"

#include "kit/foundation/Json.h"

namespace social {

VRSocialError VRSocialError::errorWithErrorCode(int code, std::optional<std::string> message) {
  VRSocialError error;
  error.code_ = code;
  error.devErrorDescription_ = std::move(message);
  return error;
}

VRSocialError VRSocialError::errorWithResponseInfo(const kit::Value& answer) {
  int code = 0;
  std::optional<std::string> message;
  // A non-object answer, or one without "error_code", yields code 0.
  if (answer.is_object()) {
    // A code that is no whole number in range still marks a failure: it must not read as 0.
    if (auto it = answer.find("error_code"); it != answer.end())
      code = kit::resultCodeOr(*it, kUnreadableCode);
    // A non-string "error_msg" is ignored, so the standard description is used instead.
    if (auto it = answer.find("error_msg"); it != answer.end() && it->is_string())
      message = it->get<std::string>();
  }
  return errorWithErrorCode(code, std::move(message));
}

VRSocialError VRSocialError::networkError(int code, std::string message) {
  VRSocialError error = errorWithErrorCode(code, std::move(message));
  error.domain_ = kNetworkDomain;
  return error;
}

kit::Value VRSocialError::userInfo() const {
  kit::Value info = kit::Value::object();
  if (devErrorDescription_) info["error_msg"] = *devErrorDescription_;
  return info;
}

std::string VRSocialError::localizedDescription() const {
  if (devErrorDescription_) return *devErrorDescription_;
  // For example, code 102 in the default domain with no message gives "The operation couldn’t be
  // completed. (Varno Social SDK error 102.)".
  return "The operation couldn’t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

}  // namespace social
