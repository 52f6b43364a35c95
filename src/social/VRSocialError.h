#pragma once
// The social SDK's error: domain "Varno Social SDK", an integer code and, when there is one, the
// message that callers show. Transport failures travel as the same class under the network domain.

#include <optional>
#include <string>

#include "kit/foundation/Error.h"
#include "kit/foundation/Value.h"

namespace social {

namespace errorcode {
inline constexpr int kSSOFailed = 1;
inline constexpr int kTokenInvalid = 102;
inline constexpr int kNotInitialised = 1000;
inline constexpr int kNoNetwork = 1001;
inline constexpr int kBadArgument = 1002;
inline constexpr int kWXNotInstalled = 1003;
inline constexpr int kWXTooOld = 1004;
inline constexpr int kWXFailed = 1005;
inline constexpr int kQQNotInstalled = 1006;
inline constexpr int kQQUnsupported = 1007;
inline constexpr int kQQFailed = 1008;
inline constexpr int kSMSFailed = 1009;
inline constexpr int kMailFailed = 1010;
}  // namespace errorcode

class VRSocialError {
 public:
  static constexpr const char* kDomain = "Varno Social SDK";
  static constexpr const char* kNetworkDomain = "kit.net";
  // The code of a server error whose own code is no whole number in range.
  static constexpr int kUnreadableCode = -1;

  static VRSocialError errorWithErrorCode(int code, std::optional<std::string> message);
  // From an open-API answer: the code in "error_code" (kUnreadableCode when it is none) and the text
  // of "error_msg".
  static VRSocialError errorWithResponseInfo(const kit::Value& answer);
  // A failed exchange, with the platform's URL-loading error number.
  static VRSocialError networkError(int code, std::string message);

  const std::string& domain() const { return domain_; }
  int code() const { return code_; }
  // The user-info dictionary: "error_msg" when there is a message.
  kit::Value userInfo() const;
  const std::optional<std::string>& devErrorDescription() const { return devErrorDescription_; }
  // The message when there is one, else the platform's standard description.
  std::string localizedDescription() const;
  kit::Error toError() const { return kit::Error{domain_, code_, localizedDescription()}; }

  bool operator==(const VRSocialError&) const = default;

 private:
  std::string domain_ = kDomain;
  int code_ = 0;
  std::optional<std::string> devErrorDescription_;
};

}  // namespace social
