#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include <fstream>
#include <iterator>

#include "kit/foundation/FileIO.h"
#include "kit/security/Keychain.h"

using social::VRSocialUserInfo;
using social::VRSocialUserVector;
using socialtest::SocialWorld;

namespace {

const kit::Value kTokenAnswer = {{"access_token", "AT-4f1c9e"}, {"expires_in", 3600},
                                 {"session_key", "SK-77"},       {"session_secret", "SS-secret-0a9b"},
                                 {"name", "小明"},               {"social_uid", 1234567},
                                 {"media_uid", "m-88"}};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(VRSocialUserInfo, ValidityNeedsEveryFieldAndAFutureExpiry) {
  SocialWorld world;
  const double now = kit::clock().timeIntervalSince1970();
  VRSocialUserInfo info;
  info.storeTokenInfo(kTokenAnswer);
  EXPECT_TRUE(info.isTokenInfoValid());
  EXPECT_DOUBLE_EQ(*info.expires_in, now + 3600);
  EXPECT_EQ(info.userId, "1234567");
  EXPECT_EQ(info.userName, "小明");

  world.time().fastForward(3599);
  EXPECT_TRUE(info.isTokenInfoValid());
  world.time().fastForward(1);  // exactly the expiry: no longer valid
  EXPECT_FALSE(info.isTokenInfoValid());

  VRSocialUserInfo noExpiry;
  kit::Value answer = kTokenAnswer;
  answer.erase("expires_in");
  noExpiry.storeTokenInfo(answer);
  EXPECT_FALSE(noExpiry.expires_in);
  EXPECT_FALSE(noExpiry.isTokenInfoValid());

  for (const char* missing : {"access_token", "session_key", "session_secret"}) {
    VRSocialUserInfo partial;
    kit::Value without = kTokenAnswer;
    without.erase(missing);
    partial.storeTokenInfo(without);
    EXPECT_FALSE(partial.isTokenInfoValid()) << missing;
  }
}

TEST(VRSocialUserInfo, SigningParametersForCallers) {
  VRSocialUserInfo info;
  info.session_key = "SK";
  info.session_secret = "SS";
  const auto signedParams = info.addAuthorizeApiParam(social::Params{{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(signedParams.text("session_key"), "SK");
  EXPECT_EQ(signedParams.text("sig"), social::VRSocialUtility::md5HexDigest("a=1b=2session_key=SKSS"));
  VRSocialUserInfo unsignedInfo;
  EXPECT_EQ(unsignedInfo.addAuthorizeApiParam(social::Params{{"a", "1"}}).size(), 1u);
}

TEST(VRSocialUserVector, StoredTokensSurviveARestartAndTheSecretsAreNotInTheDefaultsFile) {
  SocialWorld world;
  SocialWorld::registeredConfig();
  auto vector = VRSocialUserVector::defaultUserVector();
  ASSERT_EQ(vector->userList().size(), 6u);
  auto info = std::make_shared<VRSocialUserInfo>();
  info->storeTokenInfo(kTokenAnswer);
  vector->updateUserInfo(info, "renren");
  const double expiry = *info->expires_in;

  // What is in the defaults file: the public fields, never the token or the secret.
  const std::string file = fileText(kit::UserDefaults::standard().path());
  EXPECT_NE(file.find("share_sdk_renren"), std::string::npos);
  EXPECT_NE(file.find("SK-77"), std::string::npos);
  EXPECT_EQ(file.find("SS-secret-0a9b"), std::string::npos);
  EXPECT_EQ(file.find("AT-4f1c9e"), std::string::npos);
  // Nor in the keychain file in the clear.
  const std::string keychainFile = fileText(kit::AppFolders::deviceDir() / kit::Keychain::kFileName);
  EXPECT_EQ(keychainFile.find("SS-secret-0a9b"), std::string::npos);

  // A restart: the store is read again from disk.
  VRSocialUserVector::destroyUserVector();
  social::VRSocialConfig::destroyConfig();
  kit::UserDefaults::resetStandard();
  SocialWorld::registeredConfig();
  auto reread = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("renren");
  ASSERT_TRUE(reread);
  EXPECT_TRUE(reread->isTokenInfoValid());
  EXPECT_EQ(reread->access_token, "AT-4f1c9e");
  EXPECT_EQ(reread->session_secret, "SS-secret-0a9b");
  EXPECT_EQ(reread->session_key, "SK-77");
  EXPECT_EQ(reread->mediaId, "m-88");
  EXPECT_DOUBLE_EQ(*reread->expires_in, expiry);
  world.time().fastForward(3600);
  EXPECT_FALSE(reread->isTokenInfoValid());
}

TEST(VRSocialUserVector, ClearingEmptiesTheRecordAndForgetsEverythingKept) {
  SocialWorld world;
  SocialWorld::registeredConfig();
  auto vector = VRSocialUserVector::defaultUserVector();
  auto info = std::make_shared<VRSocialUserInfo>();
  info->storeTokenInfo(kTokenAnswer);
  vector->updateUserInfo(info, "sinaweibo");
  vector->clearUserInfoWithPlatformType("sinaweibo");

  auto cleared = vector->getUserInfoWithPlatformType("sinaweibo");
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->access_token);
  EXPECT_FALSE(cleared->session_key);
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey("share_sdk_sinaweibo"));
  EXPECT_FALSE(kit::Keychain::shared()
                   .find(VRSocialUserVector::keychainService("sinaweibo"), "session_secret")
                   .found());
  EXPECT_FALSE(vector->getUserInfoWithPlatformType("weixin_session"));

  // A record stored without a secret does not pick up an older one.
  vector->updateUserInfo(info, "kaixin");
  auto noSecret = std::make_shared<VRSocialUserInfo>(*info);
  noSecret->session_secret.reset();
  vector->updateUserInfo(noSecret, "kaixin");
  VRSocialUserVector::destroyUserVector();
  EXPECT_FALSE(VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("kaixin")->session_secret);
}

TEST(VRSocialUserVector, AStoreMadeBeforeRegistrationHoldsNothing) {
  SocialWorld world;
  kit::UserDefaults::standard().setDictionary("share_sdk_renren", {{"session_key", "SK"}});
  auto vector = VRSocialUserVector::defaultUserVector();
  EXPECT_TRUE(vector->userList().empty());
  EXPECT_FALSE(vector->getUserInfoWithPlatformType("renren"));
  // A later authorization adds its record.
  auto info = std::make_shared<VRSocialUserInfo>();
  info->storeTokenInfo(kTokenAnswer);
  vector->updateUserInfo(info, "renren");
  EXPECT_EQ(vector->getUserInfoWithPlatformType("renren"), info);
  vector->updateUserInfo(nullptr, "renren");
  EXPECT_EQ(vector->getUserInfoWithPlatformType("renren"), info);
}
