#pragma once
// The token records of authorized outside services: one per service, kept across restarts. The
// access token and the session secret live in the device keychain, sealed; the other fields in the
// user defaults under "share_sdk_" followed by the platform type. Main thread only.
//
// Another process may hold the keychain for a while. What it could not take or give then is not
// lost: a record stored is kept in memory and written once the keychain frees (its settings entry
// only after its secrets, so a restart in between reads the last record written whole, never a
// mix); a record cleared is emptied and its settings entry removed at once, its secrets once the
// keychain frees; secrets kept from an earlier run are read again once it frees. Each is tried
// again at the platform's next use and every kKeychainRetrySeconds of the app clock.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/dispatch/DelayedCall.h"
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

  // Where a platform's secrets are kept in the keychain.
  static std::string keychainService(const std::string& platform);

 private:
  // What the keychain has not taken or given yet for a platform, while another process holds it.
  struct Unsettled {
    bool read = false;  // the secrets kept from an earlier run are still to be read; else written:
    std::optional<std::string> access_token;  // absent ones removed
    std::optional<std::string> session_secret;
    std::optional<kit::Value> entry;  // the settings entry, written once the keychain has the secrets
  };

  // Tries what is unsettled for the platform once; false while the keychain is still held.
  bool settle(const std::string& platform);
  void settleAll();
  void scheduleRetry();

  std::map<std::string, std::shared_ptr<VRSocialUserInfo>> userList_;
  std::map<std::string, Unsettled> unsettled_;
  kit::DelayedCall keychainRetry_;
};

}  // namespace social
