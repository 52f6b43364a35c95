#pragma once
// An identifier of the device shared by every app on it: 40 random hexadecimal digits kept in the
// device keychain, made on first use.

#include <string>

#include "kit/security/Keychain.h"

namespace kit {

class OpenDeviceId {
 public:
  static constexpr const char* kService = "org.kestrova.opendeviceid";
  static constexpr const char* kAccount = "device";

  // The stored id, or a fresh one stored in its place ("" only when no random bytes can be had).
  static std::string value();
  static std::string value(const Keychain& keychain);
};

}  // namespace kit
