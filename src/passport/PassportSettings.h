#pragma once
// Keys of the passport library that are settings, not code: each is read from the process
// environment and falls back to its default. None of them is ever logged.
//   KESTROVA_PASSPORT_APPKEY         signing key of the native requests (32 lower-case hex digits)
//   KESTROVA_PASSPORT_DEVICE_ID_KEY  key of the device-id cipher (18 printable characters)
//   KESTROVA_PASSPORT_SHARE_KEY      key text of the shared keychain copies (UUID form, 36 characters)
//   KESTROVA_PASSPORT_SHARE_IV       IV text of the shared keychain copies (UUID form, 36 characters)
// Apps that share accounts must be given the same share key and IV.
#include <string>

namespace koru {

class PassportSettings {
 public:
  static std::string appKey();
  static std::string deviceIdKey();
  static std::string shareKeyText();
  static std::string shareIvText();
};

}  // namespace koru
