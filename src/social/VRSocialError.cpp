#include "social/VRSocialError.h"

#include <cmath>
#include <limits>

#include "kit/foundation/Text.h"

namespace social {

namespace {

int clampToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

VRSocialError VRSocialError::errorWithErrorCode(int code, std::optional<std::string> message) {
  VRSocialError error;
  error.code_ = code;
  error.devErrorDescription_ = std::move(message);
  return error;
}

VRSocialError VRSocialError::errorWithResponseInfo(const kit::Value& answer) {
  int code = 0;
  std::optional<std::string> message;
  if (answer.is_object()) {
    if (auto it = answer.find("error_code"); it != answer.end()) {
      if (it->is_number()) {
        code = clampToInt(it->get<double>());
      } else if (it->is_string()) {
        code = kit::intValueOfText(it->get_ref<const std::string&>());
      } else if (it->is_boolean()) {
        code = it->get<bool>() ? 1 : 0;
      }
    }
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
  return "The operation couldn’t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

}  // namespace social
