/*
 * Reads and writes the push configuration and supplies the module's small helpers. The
 * configuration is a JSON dictionary in a .plist file with two copies: a bundle copy under
 * bundleFolder that is only read, and a Documents copy made by copyPlistToDocuments that setPlist
 * rewrites whole. All reads pass through readDictionary, so an unreadable or unparsable file reads
 * as no value instead of raising an error. API keys fall back to an app setting when the file's
 * value is empty. The access token lives in the keychain under a fixed service and account.
 */
#include "platform/modules/push/OrbitraPushUtility.h"

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <mutex>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Resources.h"
#include "kit/security/Digest.h"
#include "kit/security/Keychain.h"
#include "platform/utilities/OrbitraSettings.h"

namespace orbitra {

namespace {

constexpr const char* kKeychainService = "VPushConfig";
constexpr const char* kKeychainAccount = "access_token";

// The bundle-folder override is process-wide and guarded by its own mutex, so setting and reading
// it may happen on different threads. The function-local static is created on first use.
struct BundleFolder {
  std::mutex mutex;
  std::optional<std::filesystem::path> folder;
};

BundleFolder& bundleFolderState() {
  static BundleFolder state;
  return state;
}

std::filesystem::path documentsFile(const std::string& name) {
  return kit::AppFolders::documents() / (name + ".plist");
}

std::optional<kit::Value> readDictionary(const std::filesystem::path& path) {
  const auto text = kit::readFile(path);
  if (!text) return std::nullopt;
  return kit::parseJsonObject(*text);
}

std::optional<std::string> asText(const std::optional<kit::Value>& value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // Only strings and integers convert: integer 42 gives "42", while a float, boolean or object
  // gives none.
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  return std::nullopt;
}

bool asBool(const std::optional<kit::Value>& value) {
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  // A number is true when non-zero. A string is true only for exactly "YES", "true" or "1", so
  // "yes" or "True" read as false.
  if (value->is_number()) return value->get<double>() != 0;
  if (value->is_string()) {
    const auto text = value->get<std::string>();
    return text == "YES" || text == "true" || text == "1";
  }
  return false;
}

}  // namespace

std::filesystem::path OrbitraPushUtility::bundleFolder() {
  auto& state = bundleFolderState();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Without an override the library's resources directory is used. The path is returned by value,
  // so a later override leaves an already returned path unchanged.
  return state.folder ? *state.folder : kit::resourcesDir();
}

void OrbitraPushUtility::setBundleFolder(std::optional<std::filesystem::path> folder) {
  auto& state = bundleFolderState();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.folder = std::move(folder);
}

bool OrbitraPushUtility::isDebugMode() { return asBool(getBundlePlist(kConfigName, "DEBUG")); }

int OrbitraPushUtility::getProductionMode() {
  // A missing file or key reads as false, giving 1.
  return asBool(getBundlePlist(kConfigName, "PRODUCTION_MODE")) ? 2 : 1;
}

std::string OrbitraPushUtility::md5(const std::string& text) { return kit::md5Hex(text); }

std::int64_t OrbitraPushUtility::getCurrentSenconds() {
  const double now = kit::clock().timeIntervalSince1970();
  // The time is floored to whole seconds only to look up the local offset. E.g. now = 1000.7 in a
  // zone with tm_gmtoff 3600 gives 4600.7 before the 64-bit conversion.
  const std::time_t seconds = static_cast<std::time_t>(kit::saturatedInt64(std::floor(now)));
  std::tm local{};
  localtime_r(&seconds, &local);
  return kit::saturatedInt64(now + static_cast<double>(local.tm_gmtoff));
}

void OrbitraPushUtility::copyPlistToDocuments(const std::string& name) {
  const auto target = documentsFile(name);
  std::error_code error;
  // An existing Documents copy is never overwritten, so values written there survive later
  // launches. An error from exists counts as absent.
  if (std::filesystem::exists(target, error)) return;
  const auto text = kit::readFile(bundleFolder() / (name + ".plist"));
  // With no bundle file nothing is copied, and later setPlist calls return false.
  if (!text) return;
  kit::writeFileAtomically(target, *text);
}

std::optional<kit::Value> OrbitraPushUtility::getPlist(const std::string& name, const std::string& key) {
  const auto dictionary = readDictionary(documentsFile(name));
  // A key holding JSON null is found, so it is returned as a null value, not none.
  if (!dictionary || !dictionary->contains(key)) return std::nullopt;
  return (*dictionary)[key];
}

bool OrbitraPushUtility::setPlist(const std::string& name, const std::string& key,
                                  const std::optional<kit::Value>& value) {
  const auto path = documentsFile(name);
  auto dictionary = readDictionary(path);
  if (!dictionary) return false;
  // A none or JSON null value removes the key instead of storing null.
  if (value && !value->is_null()) {
    (*dictionary)[key] = *value;
  } else {
    dictionary->erase(key);
  }
  // The whole dictionary is rewritten with 2-space indentation, not just the changed key.
  return kit::writeFileAtomically(path, dictionary->dump(2));
}

std::optional<kit::Value> OrbitraPushUtility::getBundlePlist(const std::string& name,
                                                             const std::string& key) {
  const auto dictionary = readDictionary(bundleFolder() / (name + ".plist"));
  if (!dictionary || !dictionary->contains(key)) return std::nullopt;
  return (*dictionary)[key];
}

std::optional<std::string> OrbitraPushUtility::getVPushConfigAttr(const std::string& key) {
  return asText(getPlist(kConfigName, key));
}

bool OrbitraPushUtility::setVPushConfigAttr(const std::string& key, const std::optional<std::string>& value) {
  // A none value removes the key from the Documents copy.
  if (!value) return setPlist(kConfigName, key, std::nullopt);
  return setPlist(kConfigName, key, kit::Value(*value));
}

std::optional<std::string> OrbitraPushUtility::getBundleVPushConfigAttr(const std::string& key) {
  return asText(getBundlePlist(kConfigName, key));
}

namespace {

std::optional<std::string> keyOr(std::optional<std::string> fromFile) {
  // A present, non-empty file value wins. Otherwise a non-empty setting is used. Otherwise the
  // file value is returned as it was, which may be none or "".
  if (!OrbitraPushUtility::isEmptyString(fromFile)) return fromFile;
  const std::string setting = OrbitraSettings::pushApiKey();
  if (!setting.empty()) return setting;
  return fromFile;
}

}  // namespace

std::optional<std::string> OrbitraPushUtility::channelApiKey() {
  return keyOr(getVPushConfigAttr("API_KEY"));
}

std::optional<std::string> OrbitraPushUtility::timerApiKey() {
  // The timer key reads the bundle copy, while the channel key reads the Documents copy.
  return keyOr(getBundleVPushConfigAttr("API_KEY"));
}

std::optional<std::string> OrbitraPushUtility::accessToken() {
  const auto found = kit::Keychain::shared().find(kKeychainService, kKeychainAccount);
  // A keychain miss gives none; a found but empty item gives "".
  if (!found.found()) return std::nullopt;
  return kit::toString(found.data);
}

void OrbitraPushUtility::setAccessToken(const std::optional<std::string>& token) {
  // None or "" deletes the keychain item instead of storing an empty token.
  if (isEmptyString(token)) {
    kit::Keychain::shared().remove(kKeychainService, kKeychainAccount);
  } else {
    kit::Keychain::shared().save(kKeychainService, kKeychainAccount, kit::toBytes(*token));
  }
}

std::string OrbitraPushUtility::deviceName() {
  char name[256] = {};
  // One byte is held back in the zeroed buffer, so the name stays terminated even when gethostname
  // truncates. A failure gives "".
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string OrbitraPushUtility::formEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Bytes are read as unsigned so UTF-8 bytes of 0x80 and above index kHex correctly: "é" (0xC3
  // 0xA9) becomes "%C3%A9", and a space becomes "%20".
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

void pushDebugLog(const char* file, int line, const std::string& message) {
  // The bundle configuration is re-read on every call. With DEBUG off the message is dropped, and
  // only the file's name, not its path, is printed.
  if (!OrbitraPushUtility::isDebugMode()) return;
  std::cerr << "<" << std::filesystem::path(file).filename().string() << ":(" << line << ")> " << message
            << std::endl;
}

}  // namespace orbitra
