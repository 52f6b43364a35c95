/*
 * Tests the social user record: how a token answer becomes a record, when that record counts as
 * valid, how API parameters are signed, and how the shared user vector keeps records across
 * restarts, split between the settings file and the keychain. HeldStoresTest lets another process
 * hold the keychain or the settings lock while the vector reads or writes, and advances the test
 * clock in steps of kKeychainRetrySeconds to drive its retries. relaunch() throws away every
 * in-memory singleton and any write still waiting, so the next lookup reads the disk the way a new
 * process would. whose() reduces a record to one short tag, so the table-driven cases can state
 * their expected outcome in a word.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/security/Keychain.h"
#include "social/VRSocialShareSDK_mbaas.h"
#include "support/LockHolder.h"
#include "support/QuickStoreWaits.h"

using social::VRSocialUserInfo;
using social::VRSocialUserVector;
using socialtest::SocialWorld;

namespace {

// A complete answer with every field storeTokenInfo reads; expires_in is relative seconds and
// social_uid is a number, while the stored record holds text for the id.
const kit::Value kTokenAnswer = {{"access_token", "AT-4f1c9e"}, {"expires_in", 3600},
                                 {"session_key", "SK-77"},       {"session_secret", "SS-secret-0a9b"},
                                 {"name", "小明"},               {"social_uid", 1234567},
                                 {"media_uid", "m-88"}};

// Reads the whole file as raw bytes, so the find() checks see exactly what sits on disk, non-ASCII
// text included.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Validity needs the token, the session key, the secret and an expiry strictly later than the
// clock.
TEST(VRSocialUserInfo, ValidityNeedsEveryFieldAndAFutureExpiry) {
  SocialWorld world;
  const double now = kit::clock().timeIntervalSince1970();
  VRSocialUserInfo info;
  info.storeTokenInfo(kTokenAnswer);
  EXPECT_TRUE(info.isTokenInfoValid());
  // The relative 3600 is stored as an absolute time: the clock's now plus 3600 seconds since 1970.
  EXPECT_DOUBLE_EQ(*info.expires_in, now + 3600);
  EXPECT_EQ(info.userId, "1234567");
  EXPECT_EQ(info.userName, "小明");

  world.time().fastForward(3599);
  EXPECT_TRUE(info.isTokenInfoValid());
  // After 3599 + 1 seconds the clock equals the expiry, and the strict comparison makes the record
  // invalid.
  world.time().fastForward(1);  // exactly the expiry: no longer valid
  EXPECT_FALSE(info.isTokenInfoValid());

  VRSocialUserInfo noExpiry;
  kit::Value answer = kTokenAnswer;
  answer.erase("expires_in");
  noExpiry.storeTokenInfo(answer);
  // With no expires_in in the answer, the optional stays empty, and that alone makes the record
  // invalid.
  EXPECT_FALSE(noExpiry.expires_in);
  EXPECT_FALSE(noExpiry.isTokenInfoValid());

  // Removes each required field one at a time; streaming `missing` labels whichever case fails.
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
  // The parameters go in as b before a; the expected sig at the next check hashes them in key
  // order ("a=1b=2"), then the added session_key pair, then the secret appended with no separator.
  const auto signedParams = info.addAuthorizeApiParam(social::Params{{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(signedParams.text("session_key"), "SK");
  EXPECT_EQ(signedParams.text("sig"), social::VRSocialUtility::md5HexDigest("a=1b=2session_key=SKSS"));
  VRSocialUserInfo unsignedInfo;
  // With no session key or secret, nothing is added: no session_key and no sig, so the size stays
  // 1.
  EXPECT_EQ(unsignedInfo.addAuthorizeApiParam(social::Params{{"a", "1"}}).size(), 1u);
}

// Checks that a stored record survives a restart while the token and the secret stay out of the
// plain-text settings file.
TEST(VRSocialUserVector, StoredTokensSurviveARestartAndTheSecretsAreNotInTheDefaultsFile) {
  SocialWorld world;
  SocialWorld::registeredConfig();
  auto vector = VRSocialUserVector::defaultUserVector();
  // The registered configuration gives this vector six platform entries.
  ASSERT_EQ(vector->userList().size(), 6u);
  auto info = std::make_shared<VRSocialUserInfo>();
  info->storeTokenInfo(kTokenAnswer);
  vector->updateUserInfo(info, "renren");
  const double expiry = *info->expires_in;

  // What is in the defaults file: the public fields, never the token or the secret.
  const std::string file = fileText(kit::UserDefaults::standard().path());
  // The settings entry is keyed "share_sdk_" plus the platform and holds the session key in the
  // clear.
  EXPECT_NE(file.find("share_sdk_renren"), std::string::npos);
  EXPECT_NE(file.find("SK-77"), std::string::npos);
  EXPECT_EQ(file.find("SS-secret-0a9b"), std::string::npos);
  EXPECT_EQ(file.find("AT-4f1c9e"), std::string::npos);
  // Nor in the keychain file in the clear.
  const std::string keychainFile = fileText(kit::AppFolders::deviceDir() / kit::Keychain::kFileName);
  // The secret's bytes must not appear in the keychain's backing file either.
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
  // The absolute expiry comes back unchanged; it is not worked out again from 3600.
  EXPECT_DOUBLE_EQ(*reread->expires_in, expiry);
  // 3600 seconds after the original store, the reread record has expired as well.
  world.time().fastForward(3600);
  EXPECT_FALSE(reread->isTokenInfoValid());
}

// Clearing keeps a record object for the platform, but empty, with its settings entry and keychain
// secret gone.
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
  // A platform with no record answers null rather than an empty record.
  EXPECT_FALSE(vector->getUserInfoWithPlatformType("weixin_session"));

  // A record stored without a secret does not pick up an older one.
  vector->updateUserInfo(info, "kaixin");
  auto noSecret = std::make_shared<VRSocialUserInfo>(*info);
  noSecret->session_secret.reset();
  vector->updateUserInfo(noSecret, "kaixin");
  VRSocialUserVector::destroyUserVector();
  EXPECT_FALSE(VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType("kaixin")->session_secret);
}

// A vector made before registeredConfig() ignores settings already on disk and starts with no
// entries.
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
  // A null record is ignored, and the record already stored stays in place.
  vector->updateUserInfo(nullptr, "renren");
  EXPECT_EQ(vector->getUserInfoWithPlatformType("renren"), info);
}

namespace {

// A token answer whose fields all end in `tag`.
kit::Value tokenAnswer(const std::string& tag) {
  // social_uid is text here and there is no name or media_uid, which is what whose() requires of
  // an unmixed record.
  return {{"access_token", "AT-" + tag},
          {"expires_in", 3600},
          {"session_key", "SK-" + tag},
          {"session_secret", "SS-" + tag},
          {"social_uid", "u-" + tag}};
}

// Whose authorization a record holds whole ("A", "B", ...), "none" for an empty one; anything else
// is a mix, told with its fields.
std::string whose(const VRSocialUserInfo& info) {
  // Compares against a default-constructed record, so only a record with every field empty reads
  // as "none".
  if (info == VRSocialUserInfo{}) return "none";
  for (const std::string tag : {"A", "B", "C"}) {
    if (info.access_token == "AT-" + tag && info.session_key == "SK-" + tag &&
        info.session_secret == "SS-" + tag && info.userId == "u-" + tag && info.expires_in &&
        !info.userName && !info.mediaId)
      return tag;
  }
  // Any partial or crossed record is labelled with its fields, cut to 200 characters to keep
  // failure messages short.
  return "mix " + info.prepareDictionaryParams().dump().substr(0, 200);
}

// A registered store on a device whose keychain or settings another process can hold.
class HeldStoresTest : public ::testing::Test {
 protected:
  // Registers the platforms first, then makes waits_, which lives until TearDown.
  void SetUp() override {
    SocialWorld::registeredConfig();
    waits_.emplace();
  }
  void TearDown() override {
    // Lets go of both locks before waits_ is reset, so no lock is still held once it goes.
    keychainHolder_.reset();
    settingsHolder_.reset();
    waits_.reset();
  }

  void holdKeychain() {
    // Holds the keychain file with an sqlite-style lock; settings use a flock on the defaults lock
    // path.
    keychainHolder_ = std::make_unique<testsupport::LockHolder>(testsupport::QuickStoreWaits::keychainFile(),
                                                                testsupport::LockHolder::Kind::sqlite);
  }
  void releaseKeychain() { keychainHolder_.reset(); }
  void holdSettings() {
    settingsHolder_ = std::make_unique<testsupport::LockHolder>(
        kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
        testsupport::LockHolder::Kind::flock);
  }
  // Also forgets which stores were marked busy, so one case's busy marks cannot carry into the
  // next.
  void releaseStores() {
    keychainHolder_.reset();
    settingsHolder_.reset();
    testsupport::QuickStoreWaits::forgetBusyStores();
  }

  // The app starts again over the same data folder: what the last run held in memory is gone.
  static void relaunch() {
    // forgetUnwritten drops writes still waiting for a retry, so anything the held stores did not
    // take is lost, as it would be when a process quits.
    VRSocialUserVector::destroyUserVector();
    VRSocialUserVector::forgetUnwritten();
    social::VRSocialConfig::destroyConfig();
    kit::UserDefaults::resetStandard();
    SocialWorld::registeredConfig();
  }
  static void authorize(const std::string& platform, const std::string& tag) {
    auto info = std::make_shared<VRSocialUserInfo>();
    info->storeTokenInfo(tokenAnswer(tag));
    VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
  }
  // An authorization kept as the earlier form of the store kept it: the token and the secret as
  // keychain items of their own beside the entry's other fields.
  static void keepInTheEarlierForm(const std::string& platform, const std::string& tag) {
    // Writes the token and the secret as separate keychain items under the platform's service, and
    // the rest as a settings entry with an absolute expiry an hour ahead.
    const auto service = VRSocialUserVector::keychainService(platform);
    ASSERT_EQ(kit::Keychain::shared().save(service, "access_token", kit::toBytes("AT-" + tag)),
              kit::KeychainStatus::ok);
    ASSERT_EQ(kit::Keychain::shared().save(service, "session_secret", kit::toBytes("SS-" + tag)),
              kit::KeychainStatus::ok);
    ASSERT_TRUE(kit::UserDefaults::standard().setDictionary(
        "share_sdk_" + platform, {{"expires_in", kit::clock().timeIntervalSince1970() + 3600},
                                  {"session_key", "SK-" + tag},
                                  {"social_uid", "u-" + tag}}));
  }
  static std::shared_ptr<VRSocialUserInfo> record(const std::string& platform) {
    return VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
  }
  // Whose record the keychain keeps, as another process finds it.
  static std::string keptInKeychain(const std::string& platform) {
    // Reads the single-record account that the current form of the store writes, not the separate
    // items of the earlier form.
    const auto found = kit::Keychain::shared().find(VRSocialUserVector::keychainService(platform),
                                                    VRSocialUserVector::kKeychainRecordAccount);
    // Only called once the keychain is released, so a busy answer here would itself be a failure.
    EXPECT_NE(found.status, kit::KeychainStatus::busy);
    if (!found.found()) return "none";
    const auto kept = VRSocialUserInfo::fromKeychainRecord(found.data);
    // A record that is stored but cannot be parsed is reported as "unreadable", kept apart from
    // "none".
    return kept ? whose(*kept) : "unreadable";
  }

  SocialWorld world;
  std::optional<testsupport::QuickStoreWaits> waits_;
  std::unique_ptr<testsupport::LockHolder> keychainHolder_;
  std::unique_ptr<testsupport::LockHolder> settingsHolder_;
};

}  // namespace

TEST_F(HeldStoresTest, WhatTheKeychainCouldNotTakeOrGiveSettlesOnceItFrees) {
  enum class WhileHeld { nothing, authorize, clear };
  struct Case {
    const char* name;
    bool authorizedBefore;  // "renren" authorized with "A" while the keychain was free
    bool launchWhileHeld;   // the app starts again, and reads its store, while another process holds it
    WhileHeld whileHeld;    // then the run authorizes "B", or clears
    const char* kept;       // whose authorization renren has once it frees, in that run and after a restart
  };
  const Case cases[] = {
      {"a kept token read at a launch", true, true, WhileHeld::nothing, "A"},
      {"an authorization", false, false, WhileHeld::authorize, "B"},
      {"an authorization over a kept token not yet read", true, true, WhileHeld::authorize, "B"},
      {"a clear", true, false, WhileHeld::clear, "none"},
      {"a clear of a kept token not yet read", true, true, WhileHeld::clear, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no busy marks, a fresh run, and renren cleared.
    testsupport::QuickStoreWaits::forgetBusyStores();
    relaunch();
    VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
    if (c.authorizedBefore) authorize("renren", "A");

    holdKeychain();
    if (c.launchWhileHeld) {
      relaunch();
      // Making the vector here forces the launch read to happen while the keychain is held.
      VRSocialUserVector::defaultUserVector();
    }
    if (c.whileHeld == WhileHeld::authorize) authorize("renren", "B");
    if (c.whileHeld == WhileHeld::clear)
      VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
    // Tried again every second while held, and no try waits for the keychain again.
    world.time().fastForward(3 * VRSocialUserVector::kKeychainRetrySeconds);
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    // While held, only a fresh authorization is valid; a kept "A" that could not be read at launch
    // is not.
    EXPECT_EQ(record("renren")->isTokenInfoValid(), c.whileHeld == WhileHeld::authorize);
    if (c.whileHeld == WhileHeld::clear) {
      EXPECT_FALSE(kit::UserDefaults::standard().objectForKey("share_sdk_renren"));
    }

    releaseKeychain();
    // With no call needed, the keychain takes what the run left it.
    world.time().fastForward(VRSocialUserVector::kKeychainRetrySeconds);
    // When the run changed nothing, there is no pending write, so the keychain is checked only
    // through the record.
    if (c.whileHeld != WhileHeld::nothing) {
      EXPECT_EQ(keptInKeychain("renren"), c.kept);
    }
    for (const char* when : {"in the same run", "after a restart"}) {
      SCOPED_TRACE(when);
      if (std::string(when) == "after a restart") relaunch();
      auto info = record("renren");
      ASSERT_TRUE(info);
      EXPECT_EQ(whose(*info), c.kept);
      EXPECT_EQ(info->isTokenInfoValid(), std::string(c.kept) != "none");
    }
  }
}

// "B" is authorized while the keychain is held and the run ends before it frees; the next launch
// must read all of "A", never B's settings fields mixed with A's secret.
TEST_F(HeldStoresTest, AQuitBeforeTheKeychainTakesAnAuthorizationLeavesTheLastOneWrittenWhole) {
  authorize("renren", "A");
  holdKeychain();
  authorize("renren", "B");
  relaunch();
  releaseKeychain();

  auto info = record("renren");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isTokenInfoValid());
  EXPECT_EQ(info->access_token, "AT-A");
  EXPECT_EQ(info->session_key, "SK-A");
  EXPECT_EQ(info->session_secret, "SS-A");
  EXPECT_EQ(info->userId, "u-A");
}

TEST_F(HeldStoresTest, WhateverStoreIsHeldWhenTheRunEndsAnAuthorizationReadsBackWholeOrNone) {
  enum class Before { nothing, authorized, earlierForm };
  enum class Held { none, settings, keychain, both };
  enum class Then { nothing, authorize, clear };
  struct Case {
    const char* name;
    Before before;  // renren's "A" as the run finds it
    Held held;      // what another process holds while the run authorizes "B" or clears, until it ends
    Then then;
    const char* reads;  // whose authorization the next launch reads, once both are free
  };
  const Case cases[] = {
      {"an authorization of the earlier form", Before::earlierForm, Held::none, Then::nothing, "A"},
      {"an earlier form replaced", Before::earlierForm, Held::none, Then::authorize, "B"},
      {"an authorization under held settings", Before::authorized, Held::settings, Then::authorize, "B"},
      {"the first authorization under held settings", Before::nothing, Held::settings, Then::authorize,
       "none"},
      {"an earlier form replaced under held settings", Before::earlierForm, Held::settings, Then::authorize,
       "B"},
      {"an authorization under a held keychain", Before::authorized, Held::keychain, Then::authorize, "A"},
      {"an authorization with both held", Before::authorized, Held::both, Then::authorize, "A"},
      {"a clear under held settings", Before::authorized, Held::settings, Then::clear, "none"},
      {"a clear of the earlier form under held settings", Before::earlierForm, Held::settings, Then::clear,
       "none"},
      {"a clear under a held keychain", Before::authorized, Held::keychain, Then::clear, "none"},
      {"a clear with both held", Before::authorized, Held::both, Then::clear, "A"},
  };
  // Each case sets up "A" as stored, as kept in the earlier form, or not at all, then holds
  // stores, acts, and ends the run before release.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    releaseStores();
    relaunch();
    VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
    if (c.before == Before::authorized) authorize("renren", "A");
    if (c.before == Before::earlierForm) {
      keepInTheEarlierForm("renren", "A");
      relaunch();
      // The relaunch must read the earlier form as a whole "A" record before the case goes on.
      ASSERT_EQ(whose(*record("renren")), "A");
    }

    if (c.held == Held::settings || c.held == Held::both) holdSettings();
    if (c.held == Held::keychain || c.held == Held::both) holdKeychain();
    if (c.then == Then::authorize) authorize("renren", "B");
    if (c.then == Then::clear)
      VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
    // This run has the newest whatever the stores took.
    const std::string newest = c.then == Then::authorize ? "B" : c.then == Then::clear ? "none" : "A";
    EXPECT_EQ(whose(*record("renren")), newest);

    // The run ends before the stores free.
    relaunch();
    releaseStores();
    for (const char* when : {"at the launch", "once the stores are free", "after another launch"}) {
      SCOPED_TRACE(when);
      if (std::string(when) == "once the stores are free")
        world.time().fastForward(2 * VRSocialUserVector::kKeychainRetrySeconds);
      if (std::string(when) == "after another launch") relaunch();
      auto info = record("renren");
      ASSERT_TRUE(info);
      EXPECT_EQ(whose(*info), c.reads);
      EXPECT_EQ(info->isTokenInfoValid(), std::string(c.reads) != "none");
    }
  }
}

TEST_F(HeldStoresTest, WhatWaitsForTheKeychainOutlivesTheStoreAndTheNewestWins) {
  enum class Step { authorizeB, authorizeC, clear, destroyShare, destroyLogin };
  struct Case {
    const char* name;
    std::vector<Step> whileHeld;  // after "A" was stored, with the keychain held
    const char* reads;            // whose authorization renren has, while held and once it frees
  };
  const Case cases[] = {
      {"an authorization, then the share facade's destroy", {Step::authorizeB, Step::destroyShare}, "B"},
      {"an authorization, then the login facade's destroy", {Step::authorizeB, Step::destroyLogin}, "B"},
      {"another authorization in the next store",
       {Step::authorizeB, Step::destroyShare, Step::authorizeC, Step::destroyShare},
       "C"},
      {"a clear in the next store", {Step::authorizeB, Step::destroyShare, Step::clear}, "none"},
      {"a clear, then destroy", {Step::clear, Step::destroyLogin}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    releaseStores();
    relaunch();
    VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
    authorize("renren", "A");

    holdKeychain();
    // Re-registers after each step, so a destroy is followed by a new facade and store, as the app
    // would make.
    for (const Step step : c.whileHeld) {
      switch (step) {
        case Step::authorizeB:
          authorize("renren", "B");
          break;
        case Step::authorizeC:
          authorize("renren", "C");
          break;
        case Step::clear:
          VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("renren");
          break;
        case Step::destroyShare:
          social::VRSocialShareSDK_mbaas::destroy();
          break;
        case Step::destroyLogin:
          social::VRSocialLoginSDK_mbaas::destroy();
          break;
      }
      SocialWorld::registeredConfig();
    }
    // While held, the latest step wins even though the store that made an earlier step was
    // destroyed.
    world.time().fastForward(2 * VRSocialUserVector::kKeychainRetrySeconds);
    EXPECT_EQ(whose(*record("renren")), c.reads) << "while held";

    // Another store is made only once the keychain frees: the run's own retry wrote what waited.
    social::VRSocialShareSDK_mbaas::destroy();
    SocialWorld::registeredConfig();
    releaseStores();
    world.time().fastForward(VRSocialUserVector::kKeychainRetrySeconds);
    // Once released, the keychain's single record holds the newest authorization, or nothing after
    // a clear.
    EXPECT_EQ(keptInKeychain("renren"), std::string(c.reads) == "none" ? "none" : c.reads);
    for (const char* when : {"in the same run", "after a restart"}) {
      SCOPED_TRACE(when);
      if (std::string(when) == "after a restart") relaunch();
      EXPECT_EQ(whose(*record("renren")), c.reads);
    }
  }
}

TEST_F(HeldStoresTest, AKeptRecordThatIsNotOneReadsAsNone) {
  // Built without its closing brace, so cases can take it whole, truncate it, or extend it.
  const std::string whole = R"({"access_token":"AT-A","expires_in":)" +
                            std::to_string(kit::clock().timeIntervalSince1970() + 3600) +
                            R"(,"session_key":"SK-A","session_secret":"SS-A","social_uid":"u-A")";
  // A name of the full byte bound pushes the record past kMaxKeychainRecordBytes.
  const std::string longName(VRSocialUserInfo::kMaxKeychainRecordBytes, 'n');
  struct Case {
    const char* name;
    std::string bytes;
    // readable is what fromKeychainRecord answers directly; reads is what a launch makes of those
    // bytes.
    bool readable;      // a dictionary within the bound: fields of the wrong type read as absent
    const char* reads;  // whose authorization the launch reads
  };
  const Case cases[] = {
      {"whole", whole + "}", true, "A"},
      {"truncated", whole, false, "none"},
      {"too large", whole + R"(,"name":")" + longName + R"("})", false, "none"},
      {"nested deep", std::string(30000, '[') + std::string(30000, ']'), false, "none"},
      {"a list", R"(["AT-A","SK-A"])", false, "none"},
      {"not text", std::string("\xff\xfe\x00{", 4), false, "none"},
      {"wrong types",
       R"({"access_token":["AT-A"],"expires_in":"tomorrow","session_key":{"k":1},"session_secret":true,"social_uid":null})",
       true, "none"},
      {"an endless expiry", whole.substr(0, whole.find("\"expires_in\"")) + R"("expires_in":1e999})", false,
       "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    authorize("renren", "A");
    // Overwrites the record that the authorization just wrote with the case's bytes, so the next
    // launch has to read them.
    ASSERT_EQ(kit::Keychain::shared().save(VRSocialUserVector::keychainService("renren"),
                                           VRSocialUserVector::kKeychainRecordAccount, kit::toBytes(c.bytes)),
              kit::KeychainStatus::ok);
    EXPECT_EQ(VRSocialUserInfo::fromKeychainRecord(kit::toBytes(c.bytes)).has_value(), c.readable);
    relaunch();
    auto info = record("renren");
    ASSERT_TRUE(info);
    EXPECT_EQ(whose(*info), c.reads);
    // Only the whole, well-typed record gives a valid token; every other case must read back as
    // empty, not as a partial record.
    EXPECT_EQ(info->isTokenInfoValid(), std::string(c.reads) == "A");
  }
}
