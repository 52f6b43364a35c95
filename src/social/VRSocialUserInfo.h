#pragma once
// The token records of authorized outside services: one per service, kept across restarts. The
// access token and the session secret live in the device keychain, sealed; the other fields in the
// user defaults under "share_sdk_" followed by the platform type. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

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

  static std::shared_ptr<VRSocialUserVector> defaultUserVector();
  static void destroyUserVector();

  // Loads a record for each platform of the configuration's authorization list.
  VRSocialUserVector();

  std::shared_ptr<VRSocialUserInfo> getUserInfoWithPlatformType(const std::string& platform) const;
  // Stores the record (a null one changes nothing) and makes it the platform's.
  void updateUserInfo(const std::shared_ptr<VRSocialUserInfo>& info, const std::string& platform);
  // Empties the platform's record and removes what was kept of it.
  void clearUserInfoWithPlatformType(const std::string& platform);

  const std::map<std::string, std::shared_ptr<VRSocialUserInfo>>& userList() const { return userList_; }

  // Where a platform's secrets are kept in the keychain.
  static std::string keychainService(const std::string& platform);

 private:
  std::map<std::string, std::shared_ptr<VRSocialUserInfo>> userList_;
};

}  // namespace social
