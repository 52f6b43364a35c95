#pragma once
// The legacy keychain item of the device-id login token.
#include <string>
#include <string_view>

namespace koru {

class KeychainAssistant {
 public:
  static constexpr const char* kItemService = "koru_legacy_device_token_item";
  static constexpr const char* kItemAccount = "koru_legacy_device_token";
  // Stores a non-empty token; an empty one changes nothing. Returns 0.
  static int writeDeviceToken(std::string_view token);
  // Stores the empty text. Returns 0.
  static int deleteDeviceToken();
  // The stored token; empty when there is none.
  static std::string readDeviceToken();
};

}  // namespace koru
