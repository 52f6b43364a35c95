#include "social/VRSocialUserInfo.h"

#include <filesystem>
#include <mutex>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Json.h"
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

// The entry's mark that its record is the keychain's item of kKeychainRecordAccount (an entry of
// the earlier form has the token and the secret as items of their own).
constexpr const char* kInKeychain = "in_keychain";

// The settings entry of a record: the fields that are not secret, and the mark.
kit::Value entryOf(const VRSocialUserInfo& info) {
  kit::Value entry = info.prepareDictionaryParams();
  entry.erase(kAccessToken);
  entry.erase(kSessionSecret);
  entry[kInKeychain] = true;
  return entry;
}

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

struct StoredRead {
  bool held = false;        // another process holds the keychain: nothing could be read
  VRSocialUserInfo record;  // empty for none
};

// The platform's record as the stores hold it: one authorization whole, or none.
StoredRead readStored(const std::string& platform) {
  const auto entry = kit::UserDefaults::standard().dictionaryForKey(defaultsKey(platform));
  // A clear that reached the settings: none, whatever the keychain still holds.
  if (!entry) return {};
  const auto kept = kit::Keychain::shared().find(VRSocialUserVector::keychainService(platform),
                                                 VRSocialUserVector::kKeychainRecordAccount);
  if (kept.status == kit::KeychainStatus::busy) return {.held = true, .record = {}};
  if (kept.status != kit::KeychainStatus::notFound) {
    // The item is the last record the keychain took; the entry may still be the one before it, when
    // the run that wrote the item ended before the settings took theirs.
    if (!kept.found()) return {};
    return {.held = false,
            .record = VRSocialUserInfo::fromKeychainRecord(kept.data).value_or(VRSocialUserInfo{})};
  }
  // The entry's item was removed by a clear whose removal of the entry did not reach the settings.
  if (entry->contains(kInKeychain)) return {};
  // The earlier form. Its clear removed the token first: without it, whatever is left reads as none.
  const auto token = readSecret(platform, kAccessToken);
  if (token.held) return {.held = true, .record = {}};
  if (!token.value) return {};
  const auto secret = readSecret(platform, kSessionSecret);
  if (secret.held) return {.held = true, .record = {}};
  StoredRead read;
  read.record.replyUserInfo(*entry);
  read.record.access_token = token.value;
  read.record.session_secret = secret.value;
  return read;
}

// Writes a platform's record (none: removes it); false while the keychain is held, with nothing
// lost: the write is whole again at the next try.
bool writeStored(const std::string& platform, const std::optional<VRSocialUserInfo>& record) {
  const auto& keychain = kit::Keychain::shared();
  const auto service = VRSocialUserVector::keychainService(platform);
  if (!record) {
    for (const char* account : {VRSocialUserVector::kKeychainRecordAccount, kAccessToken, kSessionSecret}) {
      if (keychain.remove(service, account) == kit::KeychainStatus::busy) return false;
    }
    return true;
  }
  auto& defaults = kit::UserDefaults::standard();
  const auto saved =
      keychain.save(service, VRSocialUserVector::kKeychainRecordAccount, record->keychainRecord());
  if (saved == kit::KeychainStatus::busy) return false;
  if (saved != kit::KeychainStatus::ok) {
    // The keychain refused: an entry left would give back the record this one replaced.
    defaults.removeObjectForKey(defaultsKey(platform));
    defaults.synchronize();
    return true;
  }
  // The item speaks for the platform from now on; the earlier form's items are of no more use.
  for (const char* account : {kAccessToken, kSessionSecret}) {
    if (keychain.remove(service, account) == kit::KeychainStatus::busy) return false;
  }
  defaults.setDictionary(defaultsKey(platform), entryOf(*record));
  defaults.synchronize();
  return true;
}

// The records the keychain has not taken yet, the last one stored for each platform (none for a
// clear). They belong to the process rather than to a store, which the facades' destroy drops.
class Unwritten {
 public:
  static Unwritten& shared() {
    static auto* unwritten = new Unwritten();
    return *unwritten;
  }

  // In place of whatever waited for the platform: this one is the newest.
  void keep(const std::string& platform, std::optional<VRSocialUserInfo> record) {
    sameDevice();
    records_[platform] = std::move(record);
    if (!settle(platform)) scheduleRetry();
  }
  // What waits for the platform, if anything does: the record (or none) that it is to have.
  const std::optional<VRSocialUserInfo>* waiting(const std::string& platform) {
    sameDevice();
    auto it = records_.find(platform);
    return it == records_.end() ? nullptr : &it->second;
  }
  // Tries once to write what waits for the platform; false while the keychain is still held.
  bool settle(const std::string& platform) {
    sameDevice();
    auto it = records_.find(platform);
    if (it == records_.end()) return true;
    if (!writeStored(platform, it->second)) return false;
    records_.erase(it);
    return true;
  }
  void forget() {
    records_.clear();
    retry_.cancel();
  }

 private:
  // Another data folder is another device: what waited was for the one before.
  void sameDevice() {
    auto folder = kit::Keychain::shared().folder();
    if (folder == folder_) return;
    forget();
    folder_ = std::move(folder);
  }
  void settleAll() {
    sameDevice();
    for (auto it = records_.begin(); it != records_.end();) {
      const std::string platform = (it++)->first;
      // Once one finds the keychain held, the others would too.
      if (!settle(platform)) break;
    }
    scheduleRetry();
  }
  void scheduleRetry() {
    if (records_.empty() || retry_.pending()) return;
    retry_ = kit::DelayedCall::after(kit::secondsF(VRSocialUserVector::kKeychainRetrySeconds),
                                     [] { shared().settleAll(); });
  }

  std::filesystem::path folder_;
  std::map<std::string, std::optional<VRSocialUserInfo>> records_;
  kit::DelayedCall retry_;
};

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

kit::Bytes VRSocialUserInfo::keychainRecord() const {
  return kit::toBytes(prepareDictionaryParams().dump(-1, ' ', false, kit::Value::error_handler_t::replace));
}

std::optional<VRSocialUserInfo> VRSocialUserInfo::fromKeychainRecord(const kit::Bytes& data) {
  if (data.size() > kMaxKeychainRecordBytes) return std::nullopt;
  const auto dictionary = kit::parseJsonObject(data);
  if (!dictionary) return std::nullopt;
  VRSocialUserInfo info;
  info.replyUserInfo(*dictionary);
  return info;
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
  for (const auto& platform : VRSocialConfig::currentConfig()->platformList(VRSocialConfig::kAuthPlatform)) {
    auto info = std::make_shared<VRSocialUserInfo>();
    if (const auto* waiting = Unwritten::shared().waiting(platform)) {
      // Stored by an earlier store of this run and not in the keychain yet: the newest there is.
      if (*waiting) *info = **waiting;
    } else if (auto stored = readStored(platform); stored.held) {
      unread_.insert(platform);
    } else {
      *info = std::move(stored.record);
    }
    userList_[platform] = std::move(info);
  }
  scheduleRetry();
}

std::shared_ptr<VRSocialUserInfo> VRSocialUserVector::getUserInfoWithPlatformType(
    const std::string& platform) {
  Unwritten::shared().settle(platform);
  readAgain(platform);
  auto it = userList_.find(platform);
  return it == userList_.end() ? nullptr : it->second;
}

void VRSocialUserVector::updateUserInfo(const std::shared_ptr<VRSocialUserInfo>& info, const std::string& platform) {
  if (!info) return;
  unread_.erase(platform);
  userList_[platform] = info;
  // A copy: what is written is the record as stored now, whatever its holders do with it later.
  Unwritten::shared().keep(platform, *info);
}

void VRSocialUserVector::clearUserInfoWithPlatformType(const std::string& platform) {
  if (auto it = userList_.find(platform); it != userList_.end() && it->second) it->second->clearUserInfo();
  unread_.erase(platform);
  // The entry goes first: without it a later launch reads no record, whatever the keychain still holds.
  auto& defaults = kit::UserDefaults::standard();
  defaults.removeObjectForKey(defaultsKey(platform));
  defaults.synchronize();
  Unwritten::shared().keep(platform, std::nullopt);
}

void VRSocialUserVector::forgetUnwritten() { Unwritten::shared().forget(); }

void VRSocialUserVector::readAgain(const std::string& platform) {
  if (!unread_.contains(platform)) return;
  auto stored = readStored(platform);
  if (stored.held) return;
  unread_.erase(platform);
  if (auto listed = userList_.find(platform); listed != userList_.end() && listed->second)
    *listed->second = std::move(stored.record);
}

void VRSocialUserVector::readAllAgain() {
  for (auto it = unread_.begin(); it != unread_.end();) {
    const std::string platform = *(it++);
    readAgain(platform);
    // Once one finds the keychain held, the others would too.
    if (unread_.contains(platform)) break;
  }
  scheduleRetry();
}

void VRSocialUserVector::scheduleRetry() {
  if (unread_.empty() || keychainRetry_.pending()) return;
  keychainRetry_ = kit::DelayedCall::after(kit::secondsF(kKeychainRetrySeconds), [this] { readAllAgain(); });
}

}  // namespace social
