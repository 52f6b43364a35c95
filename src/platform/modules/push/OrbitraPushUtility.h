#pragma once
// The push module's helpers: the push configuration "VPushConfig.plist" (shipped with the app,
// copied once into Documents, then read and written there), its debug and production switches,
// MD5, local wall-clock seconds and form escaping.
//
// The configuration is a flat dictionary kept as a JSON document under the file name the app ships.
// The channel's access token is a credential, so it lives in the device keychain, never in the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace orbitra {

class OrbitraPushUtility {
 public:
  static constexpr const char* kConfigName = "VPushConfig";

  static bool isEmptyString(const std::optional<std::string>& text) { return !text || text->empty(); }
  // DEBUG of the bundle's configuration.
  static bool isDebugMode();
  // 2 when PRODUCTION_MODE of the bundle's configuration is true, else 1.
  static int getProductionMode();
  // 32 lower-case hexadecimal digits of the text's UTF-8 bytes.
  static std::string md5(const std::string& text);
  // Seconds since 1970 plus the local time zone's offset, in 64 bits (no wrap after 2038).
  static std::int64_t getCurrentSenconds();

  // Copies the bundle's <name>.plist to Documents unless Documents holds one already.
  static void copyPlistToDocuments(const std::string& name);
  // One key of Documents/<name>.plist; none when the file or the key is missing.
  static std::optional<kit::Value> getPlist(const std::string& name, const std::string& key);
  // Rewrites Documents/<name>.plist atomically with the key set (none removes it); false when there
  // is no Documents copy.
  static bool setPlist(const std::string& name, const std::string& key,
                       const std::optional<kit::Value>& value);
  // One key of the bundle's <name>.plist.
  static std::optional<kit::Value> getBundlePlist(const std::string& name, const std::string& key);

  // Text keys of the Documents and the bundle copies of the push configuration (a number reads as
  // its text, anything else as none).
  static std::optional<std::string> getVPushConfigAttr(const std::string& key);
  static bool setVPushConfigAttr(const std::string& key, const std::optional<std::string>& value);
  static std::optional<std::string> getBundleVPushConfigAttr(const std::string& key);

  // The push API key: API_KEY of the Documents (channel) or the bundle (timer) copy, else the
  // setting KESTROVA_PUSH_API_KEY / "OrbitraPushApiKey", so an app need not ship the key in the file.
  static std::optional<std::string> channelApiKey();
  static std::optional<std::string> timerApiKey();

  // The channel's access token, kept in the device keychain.
  static std::optional<std::string> accessToken();
  static void setAccessToken(const std::optional<std::string>& token);

  // The device's user-assigned name (the host name here).
  static std::string deviceName();
  // Percent-escapes everything but letters, digits and "-._~", for a form value.
  static std::string formEscape(const std::string& text);

  // The folder of the app's shipped files (the package's resources unless replaced by tests).
  static std::filesystem::path bundleFolder();
  static void setBundleFolder(std::optional<std::filesystem::path> folder);
};

// "<file:(line)> message" when the push configuration's DEBUG is on. Never give it a key or token.
void pushDebugLog(const char* file, int line, const std::string& message);

}  // namespace orbitra

#define VPUSH_DEBUG(message) ::orbitra::pushDebugLog(__FILE__, __LINE__, (message))
