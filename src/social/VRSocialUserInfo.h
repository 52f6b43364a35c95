#pragma once
// The token records of authorized outside services: one per service, kept across restarts. A
// record is kept whole in one sealed keychain item of the device, so that no moment of writing and
// no process holding a store can leave a token paired with another authorization's key or user. The
// user defaults keep, under "share_sdk_" followed by the platform type, the fields that are not
// secret; their entry is what says the platform has a record. A clear removes the entry first, an
// authorization writes the keychain's item first: so whatever a run managed to write before it
// ended, a launch reads one authorization whole (the one before, or the new one) or none. Main
// thread only.
//
// Another process may hold the keychain for a while. What it could not take is not lost: the last
// record stored for a platform (or its clear) waits, for the life of the process and not of the
// store object, and is written once the keychain frees; a store made meanwhile reads it as the
// platform's record. A record kept from an earlier run that the keychain cannot give reads as none
// until it frees, and is read then. Both are tried again at the platform's next use and every
// kKeychainRetrySeconds of the app clock. Records of the earlier form (the token and the secret as
// items of their own beside the entry) still read.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/dispatch/DelayedCall.h"
#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialUserInfo {
 public:
  std::optional<std::string> access_token;
  std::optional<double> expires_in;  // seconds since 1970 at which the token stops being valid
  std::optional<std::string> session_key;
  std::optional<std::string> session_secret;
  std::optional<std::string> userName;  // "name"
  std::optional<std::string> userId;    // "social_uid"
  std::optional<std::string> mediaId;   // "media_uid"

  // Takes a token answer of the open API; "expires_in" counts seconds from now.
  void storeTokenInfo(const kit::Value& answer);
  // Each set field under its key (the expiry as seconds since 1970).
  kit::Value prepareDictionaryParams() const;
  // Sets every field from a dictionary of that form, absent where a key is absent.
  void replyUserInfo(const kit::Value& dictionary);
  // A copy with "session_key" and "sig" when the record can sign.
  Params addAuthorizeApiParam(const Params& params) const;
  void clearUserInfo();
  // Token, expiry, key and secret all set, and the expiry strictly after now.
  bool isTokenInfoValid() const;

  bool operator==(const VRSocialUserInfo&) const = default;

  // The largest keychain item read as a record.
  static constexpr std::size_t kMaxKeychainRecordBytes = 64 * 1024;
  // The whole record as its keychain item holds it, and back: none for anything but a dictionary
  // within kMaxKeychainRecordBytes (a field of the wrong type reads as absent).
  kit::Bytes keychainRecord() const;
  static std::optional<VRSocialUserInfo> fromKeychainRecord(const kit::Bytes& data);
};

class VRSocialUserVector {
 public:
  static constexpr const char* kKeyPrefix = "share_sdk_";
  static constexpr double kKeychainRetrySeconds = 1.0;

  static std::shared_ptr<VRSocialUserVector> defaultUserVector();
  static void destroyUserVector();

  // Loads a record for each platform of the configuration's authorization list.
  VRSocialUserVector();

  // Settles first what the keychain could not take or give for the platform, if it can now.
  std::shared_ptr<VRSocialUserInfo> getUserInfoWithPlatformType(const std::string& platform);
  // Stores the record (a null one changes nothing) and makes it the platform's.
  void updateUserInfo(const std::shared_ptr<VRSocialUserInfo>& info, const std::string& platform);
  // Empties the platform's record and removes what was kept of it.
  void clearUserInfoWithPlatformType(const std::string& platform);

  const std::map<std::string, std::shared_ptr<VRSocialUserInfo>>& userList() const { return userList_; }

  // Where a platform's record is kept in the keychain: the item of kKeychainRecordAccount.
  static std::string keychainService(const std::string& platform);
  static constexpr const char* kKeychainRecordAccount = "record";

  // Drops what waits for the keychain without writing it, as the end of the process does.
  static void forgetUnwritten();

 private:
  // Reads again the record kept from an earlier run, if the keychain gives it now.
  void readAgain(const std::string& platform);
  void readAllAgain();
  void scheduleRetry();

  std::map<std::string, std::shared_ptr<VRSocialUserInfo>> userList_;
  std::set<std::string> unread_;  // platforms whose kept record the keychain has not given yet
  kit::DelayedCall keychainRetry_;
};

}  // namespace social
