#include "social/VRSocialUserInfo.h"

#include <mutex>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Keychain.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

constexpr const char* kAccessToken = "access_token";
constexpr const char* kExpiresIn = "expires_in";
constexpr const char* kSessionKey = "session_key";
constexpr const char* kSessionSecret = "session_secret";
constexpr const char* kName = "name";
constexpr const char* kSocialUid = "social_uid";
constexpr const char* kMediaUid = "media_uid";

// A text field of an answer; a number gives its decimal text.
std::optional<std::string> textOf(const kit::Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  return std::nullopt;
}

std::int64_t integerOf(const kit::Value& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!(d == d)) return 0;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) return kit::integerValueOfText(value.get_ref<const std::string&>());
  return 0;
}

std::mutex& vectorMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<VRSocialUserVector>& vectorInstance() {
  static std::shared_ptr<VRSocialUserVector> instance;
  return instance;
}

std::string defaultsKey(const std::string& platform) { return VRSocialUserVector::kKeyPrefix + platform; }

struct SecretRead {
  bool held = false;  // another process holds the keychain: nothing could be read
  std::optional<std::string> value;
};

SecretRead readSecret(const std::string& platform, const char* field) {
  const auto found = kit::Keychain::shared().find(VRSocialUserVector::keychainService(platform), field);
  if (found.status == kit::KeychainStatus::busy) return {true, std::nullopt};
  if (!found.found()) return {};
  return {false, kit::toString(found.data)};
}

// Fills the record's secrets from the keychain; false while it is held.
bool readSecrets(const std::string& platform, VRSocialUserInfo& info) {
  const auto token = readSecret(platform, kAccessToken);
  const auto secret = readSecret(platform, kSessionSecret);
  info.access_token = token.value;
  info.session_secret = secret.value;
  return !token.held && !secret.held;
}

kit::KeychainStatus writeSecret(const std::string& platform, const char* field,
                                const std::optional<std::string>& value) {
  const auto service = VRSocialUserVector::keychainService(platform);
  if (value) return kit::Keychain::shared().save(service, field, kit::toBytes(*value));
  return kit::Keychain::shared().remove(service, field);
}

bool taken(kit::KeychainStatus status) {
  return status == kit::KeychainStatus::ok || status == kit::KeychainStatus::notFound;
}

}  // namespace

void VRSocialUserInfo::storeTokenInfo(const kit::Value& answer) {
  access_token = textOf(answer, kAccessToken);
  if (answer.is_object()) {
    if (auto it = answer.find(kExpiresIn); it != answer.end() && !it->is_null()) {
      const double lifetime = static_cast<double>(integerOf(*it));
      expires_in = kit::clock().timeIntervalSince1970() + lifetime;
    }
  }
  session_key = textOf(answer, kSessionKey);
  session_secret = textOf(answer, kSessionSecret);
  userId = textOf(answer, kSocialUid);
  userName = textOf(answer, kName);
  mediaId = textOf(answer, kMediaUid);
}

kit::Value VRSocialUserInfo::prepareDictionaryParams() const {
  kit::Value dictionary = kit::Value::object();
  if (access_token) dictionary[kAccessToken] = *access_token;
  if (expires_in) dictionary[kExpiresIn] = *expires_in;
  if (session_key) dictionary[kSessionKey] = *session_key;
  if (session_secret) dictionary[kSessionSecret] = *session_secret;
  if (userName) dictionary[kName] = *userName;
  if (userId) dictionary[kSocialUid] = *userId;
  if (mediaId) dictionary[kMediaUid] = *mediaId;
  return dictionary;
}

void VRSocialUserInfo::replyUserInfo(const kit::Value& dictionary) {
  access_token = textOf(dictionary, kAccessToken);
  expires_in.reset();
  if (dictionary.is_object()) {
    if (auto it = dictionary.find(kExpiresIn); it != dictionary.end() && it->is_number())
      expires_in = it->get<double>();
  }
  session_key = textOf(dictionary, kSessionKey);
  session_secret = textOf(dictionary, kSessionSecret);
  userName = textOf(dictionary, kName);
  userId = textOf(dictionary, kSocialUid);
  mediaId = textOf(dictionary, kMediaUid);
}

Params VRSocialUserInfo::addAuthorizeApiParam(const Params& params) const {
  Params copy = params;
  if (session_key && session_secret) {
    copy.set(kSessionKey, *session_key);
    copy.set("sig", VRSocialUtility::generateSig(copy, *session_secret));
  }
  return copy;
}

void VRSocialUserInfo::clearUserInfo() { *this = VRSocialUserInfo(); }

bool VRSocialUserInfo::isTokenInfoValid() const {
  if (!access_token || !expires_in || !session_key || !session_secret) return false;
  return *expires_in > kit::clock().timeIntervalSince1970();
}

std::shared_ptr<VRSocialUserVector> VRSocialUserVector::defaultUserVector() {
  std::lock_guard lock(vectorMutex());
  auto& instance = vectorInstance();
  if (!instance) instance = std::make_shared<VRSocialUserVector>();
  return instance;
}

void VRSocialUserVector::destroyUserVector() {
  std::shared_ptr<VRSocialUserVector> old;
  std::lock_guard lock(vectorMutex());
  old = std::move(vectorInstance());
}

std::string VRSocialUserVector::keychainService(const std::string& platform) {
  // The keychain is the device's: the app's identifier keeps one app's tokens from another's.
  return kit::AppFolders::bundleId() + "." + defaultsKey(platform);
}

VRSocialUserVector::VRSocialUserVector() {
  auto& defaults = kit::UserDefaults::standard();
  for (const auto& platform : VRSocialConfig::currentConfig()->platformList(VRSocialConfig::kAuthPlatform)) {
    auto info = std::make_shared<VRSocialUserInfo>();
    if (auto stored = defaults.dictionaryForKey(defaultsKey(platform))) {
      info->replyUserInfo(*stored);
      if (!readSecrets(platform, *info)) unsettled_[platform] = Unsettled{.read = true, .access_token = {}, .session_secret = {}, .entry = {}};
    }
    userList_[platform] = std::move(info);
  }
  scheduleRetry();
}

std::shared_ptr<VRSocialUserInfo> VRSocialUserVector::getUserInfoWithPlatformType(
    const std::string& platform) {
  settle(platform);
  auto it = userList_.find(platform);
  return it == userList_.end() ? nullptr : it->second;
}

void VRSocialUserVector::updateUserInfo(const std::shared_ptr<VRSocialUserInfo>& info, const std::string& platform) {
  if (!info) return;
  kit::Value entry = info->prepareDictionaryParams();
  entry.erase(kAccessToken);
  entry.erase(kSessionSecret);
  // Replaces whatever was unsettled for the platform: this record is the one to keep.
  unsettled_[platform] = Unsettled{
      .access_token = info->access_token, .session_secret = info->session_secret, .entry = std::move(entry)};
  userList_[platform] = info;
  if (!settle(platform)) scheduleRetry();
}

void VRSocialUserVector::clearUserInfoWithPlatformType(const std::string& platform) {
  if (auto it = userList_.find(platform); it != userList_.end() && it->second) it->second->clearUserInfo();
  // The entry goes first: without it a later launch reads no record, whatever the keychain still holds.
  auto& defaults = kit::UserDefaults::standard();
  defaults.removeObjectForKey(defaultsKey(platform));
  defaults.synchronize();
  unsettled_[platform] = Unsettled{};
  if (!settle(platform)) scheduleRetry();
}

bool VRSocialUserVector::settle(const std::string& platform) {
  auto it = unsettled_.find(platform);
  if (it == unsettled_.end()) return true;
  Unsettled& unsettled = it->second;
  if (unsettled.read) {
    if (auto listed = userList_.find(platform); listed != userList_.end() && listed->second) {
      if (!readSecrets(platform, *listed->second)) return false;
    }
  } else {
    const auto token = writeSecret(platform, kAccessToken, unsettled.access_token);
    if (token == kit::KeychainStatus::busy) return false;
    const auto secret = writeSecret(platform, kSessionSecret, unsettled.session_secret);
    if (secret == kit::KeychainStatus::busy) return false;
    auto& defaults = kit::UserDefaults::standard();
    if (taken(token) && taken(secret)) {
      if (unsettled.entry) defaults.setDictionary(defaultsKey(platform), *unsettled.entry);
    } else {
      // The keychain refused: an entry kept beside other secrets would make a record of two.
      defaults.removeObjectForKey(defaultsKey(platform));
    }
    defaults.synchronize();
  }
  unsettled_.erase(it);
  return true;
}

void VRSocialUserVector::settleAll() {
  for (auto it = unsettled_.begin(); it != unsettled_.end();) {
    const std::string platform = (it++)->first;
    // Once one finds the keychain held, the others would too.
    if (!settle(platform)) break;
  }
  scheduleRetry();
}

void VRSocialUserVector::scheduleRetry() {
  if (unsettled_.empty() || keychainRetry_.pending()) return;
  keychainRetry_ = kit::DelayedCall::after(kit::secondsF(kKeychainRetrySeconds), [this] { settleAll(); });
}

}  // namespace social
