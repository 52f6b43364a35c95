// Every decision about the session, taken while another process holds one of the stores, with the
// app ending before that store frees or after: the next launch is the account the app decided or
// nobody, never another; the lock shows exactly when that account has its pattern on, and only its
// own pattern opens it; the tries are the ones left; an ended account keeps no entry (nor ticket) in
// the passport's local list or the shared copy, and the account logged in is in both, with its ticket.
// Every launch takes the stored session up as the app does, before the passport is configured.
#include "app/account/HeldSessionTestSupport.h"

using namespace heldsessiontest;

namespace {

constexpr const char* kA = "880001";
constexpr const char* kB = "880003";
constexpr const char* kC = "880005";  // has never drawn a pattern
const std::vector<int> kPatternA = {1, 2, 3, 6};
const std::vector<int> kPatternB = {7, 8, 9, 6};
const std::vector<int> kPatternA2 = {1, 5, 9, 8};

enum class Decision {
  login,                // B logs in over A
  loginWithoutPattern,  // C, who has no pattern, logs in over A
  loginAtUntoldLaunch,  // B logs in at a launch that could not tell A was logged in
  logout,               // from the menu
  forgotPattern,        // 忘记手势密码 at A's lock
  triesRunOut,          // five wrong patterns (B's)
  sessionExpired,       // a 50000
  patternSet,           // A draws a new pattern
  switchOff,            // A turns the lock off
  miss,                 // one wrong pattern
};
enum class Held { none, keychain, objectStore, settings, keychainAndObjectStore, keychainAndSettings };
enum class Ends {
  beforeItFrees,            // and launches again before it frees too
  beforeItFreesLaunchAfter, // and launches again once it has freed, with nothing held
  afterItFrees,
  afterTheKeychainFreesFirst,  // the keychain frees while the other store is still held, then that
};

const char* nameOf(Decision d) {
  switch (d) {
    case Decision::login:
      return "Login";
    case Decision::loginWithoutPattern:
      return "LoginWithoutPattern";
    case Decision::loginAtUntoldLaunch:
      return "LoginAtUntoldLaunch";
    case Decision::logout:
      return "Logout";
    case Decision::forgotPattern:
      return "ForgotPattern";
    case Decision::triesRunOut:
      return "TriesRunOut";
    case Decision::sessionExpired:
      return "SessionExpired";
    case Decision::patternSet:
      return "PatternSet";
    case Decision::switchOff:
      return "SwitchOff";
    case Decision::miss:
      return "Miss";
  }
  return "";
}
const char* nameOf(Held h) {
  switch (h) {
    case Held::none:
      return "NothingHeld";
    case Held::keychain:
      return "KeychainHeld";
    case Held::objectStore:
      return "ObjectStoreHeld";
    case Held::settings:
      return "SettingsHeld";
    case Held::keychainAndObjectStore:
      return "KeychainAndObjectStoreHeld";
    case Held::keychainAndSettings:
      return "KeychainAndSettingsHeld";
  }
  return "";
}

// What the next launch must show.
struct Outcome {
  std::optional<std::string> uid;  // who is logged in; none: nobody
  std::vector<int> pattern;        // the one pattern that opens the lock; empty: no lock
  std::int64_t tries = 5;
  bool aEnded = false;  // A's entries have left the local list and the shared copy
};

Outcome expected(Decision decision, Held held, Ends ends) {
  const bool keychainHeld =
      held == Held::keychain || held == Held::keychainAndObjectStore || held == Held::keychainAndSettings;
  // The passport's current account lives in the settings, its ticket in the keychain: a login that
  // reached neither before the app ended is no session at the next launch.
  const bool loginLost = (ends == Ends::beforeItFrees || ends == Ends::beforeItFreesLaunchAfter) &&
                         (keychainHeld || held == Held::settings || held == Held::keychainAndSettings);
  const Outcome nobody{std::nullopt, {}, 5, true};
  switch (decision) {
    case Decision::login:
    case Decision::loginAtUntoldLaunch:
      // The login ends A's session as a logout does.
      if (loginLost) return nobody;
      return Outcome{kB, kPatternB, 5, true};
    case Decision::loginWithoutPattern:
      // Whether C has a pattern cannot be told while both stores are held: the switch settles off
      // once they tell.
      if (loginLost) return nobody;
      return Outcome{kC, {}, 5, true};
    case Decision::logout:
    case Decision::forgotPattern:
    case Decision::sessionExpired:
      return nobody;
    case Decision::triesRunOut:
      // A keychain another process holds cannot check a pattern: no draw counts.
      if (keychainHeld) return Outcome{kA, kPatternA, 5, false};
      return nobody;
    case Decision::patternSet:
      // Nor can it store one: the old pattern stays, and the user was told so.
      return Outcome{kA, keychainHeld ? kPatternA : kPatternA2, 5, false};
    case Decision::switchOff:
      return Outcome{kA, {}, 5, false};
    case Decision::miss:
      return Outcome{kA, kPatternA, keychainHeld ? 5 : 4, false};
  }
  return nobody;
}

class SessionDecisionTest : public HeldSessionTest,
                            public ::testing::WithParamInterface<std::tuple<Decision, Held, Ends>> {
 protected:
  void SetUp() override {
    HeldSessionTest::SetUp();
    if (HasFatalFailure()) return;
    hub.setLoginShareMode(1);  // as the app configures it: accounts go to the shared copy too
    // B has logged in here before, with a pattern of its own; A is logged in now, with its own.
    passportLogin(kB, "ticket-B");
    createPatternAtTheOffer(kPatternB);
    manager.logoutAccount();
    tester.pump(1.0);
    passportLogin(kA, "ticket-A");
    createPatternAtTheOffer(kPatternA);
    ASSERT_EQ(currentLogin()->uid, std::optional<std::string>(kA));
    ASSERT_EQ(lockShown(), nullptr);
    posted.clear();
  }
  void TearDown() override {
    heldStore_.reset();
    HeldSessionTest::TearDown();
  }

  void askForTheLock() {
    manager.checkPassword();
    tester.pump(1.0);
  }

  void hold(Held held) {
    switch (held) {
      case Held::none:
        break;
      case Held::keychain:
        holdKeychain();
        break;
      case Held::objectStore:
        heldStore_ = holdObjectStore();
        break;
      case Held::settings:
        heldStore_ = holdSettings();
        break;
      case Held::keychainAndObjectStore:
        holdKeychain();
        heldStore_ = holdObjectStore();
        break;
      case Held::keychainAndSettings:
        holdKeychain();
        heldStore_ = holdSettings();
        break;
    }
  }
  void release() {
    heldStore_.reset();
    releaseKeychain();
  }

  void decide(Decision decision) {
    switch (decision) {
      case Decision::login:
      case Decision::loginAtUntoldLaunch:
        passportLogin(kB, "ticket-B2");
        break;
      case Decision::loginWithoutPattern:
        passportLogin(kC, "ticket-C");
        break;
      case Decision::logout:
        manager.logoutAccount();
        break;
      case Decision::forgotPattern:
        askForTheLock();
        ASSERT_NE(tester.tap(kit::find::text("忘记手势密码？")), nullptr);
        ASSERT_NE(tester.tap(kit::find::text(DrawPatternLockViewController::kForgotConfirmTitle)), nullptr);
        break;
      case Decision::triesRunOut:
        askForTheLock();
        for (int miss = 0; miss < 5 && lockShown(); ++miss) drawOnLock(kPatternB);
        break;
      case Decision::sessionExpired:
        service.on("GET", kInfoPath, Answer::json(R"({"ret":"50000","ret_msg":"登录已失效，请重新登录"})"));
        manager.updateAccountInfo(nullptr);
        ASSERT_TRUE(waitFor(UserDidLogout_Notification));
        break;
      case Decision::patternSet:
        AccountCoreDataHelper::setCurrentPassword(DrawPatternLockViewController::patternKey(kPatternA2));
        break;
      case Decision::switchOff:
        AccountCoreDataHelper::setPatternSwitch(false);
        break;
      case Decision::miss:
        askForTheLock();
        drawOnLock(kPatternB);
        break;
    }
    tester.pump(1.0);
  }

  // What a launch shows, checked with every pattern of the device.
  void expectLaunchShows(const Outcome& outcome) {
    EXPECT_FALSE(cannotTellWhoIsLoggedIn());
    const auto login = currentLogin();
    EXPECT_EQ(login ? login->uid : std::nullopt, outcome.uid);
    if (outcome.uid) {
      EXPECT_EQ(DrawPatternLockViewController::storedTries(), outcome.tries);
      // With the stores free, the switch is known: on exactly when the account has its pattern on.
      EXPECT_EQ(AccountCoreDataHelper::patternSwitch(), std::optional<bool>(!outcome.pattern.empty()));
    }
    askForTheLock();
    if (outcome.pattern.empty()) {
      EXPECT_EQ(lockShown(), nullptr) << "no lock";
      if (auto* lock = lockShown()) lock->dismissViewController(false);
      tester.pump(1.0);
      return;
    }
    ASSERT_NE(lockShown(), nullptr) << "the lock guards the account";
    EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
    for (const auto& other : {kPatternA, kPatternB, kPatternA2}) {
      if (other == outcome.pattern) continue;
      drawOnLock(other);
      EXPECT_NE(lockShown(), nullptr) << "another pattern opens nothing";
    }
    drawOnLock(outcome.pattern);
    tester.pump(1.0);
    EXPECT_EQ(lockShown(), nullptr) << "its own pattern opens it";
  }

  // The passport's stores once the app has caught them up: the current entry is who is logged in,
  // and the local list and the shared copy hold that account with its ticket and no other (B logged
  // out before A logged in).
  void expectStoresHold(const Outcome& outcome) {
    tester.pump(AccountManager::kCatchUpSeconds);
    EXPECT_EQ(storedCurrentUid(), outcome.uid) << "the passport's current entry";
    EXPECT_EQ(localListTicket(kA).has_value(), !outcome.aEnded) << "A in the local list";
    EXPECT_EQ(sharedCopyTicket(kA).has_value(), !outcome.aEnded) << "A in the shared copy";
    const bool bIn = outcome.uid == std::optional<std::string>(kB);
    EXPECT_EQ(localListTicket(kB), bIn ? std::optional<std::string>("ticket-B2") : std::nullopt)
        << "B in the local list";
    EXPECT_EQ(sharedCopyTicket(kB), bIn ? std::optional<std::string>("ticket-B2") : std::nullopt)
        << "B in the shared copy";
  }

  std::unique_ptr<testsupport::LockHolder> heldStore_;
};

TEST_P(SessionDecisionTest, TheNextLaunchIsTheAccountTheAppDecidedOrNobody) {
  const auto [decision, held, ends] = GetParam();
  const Outcome outcome = expected(decision, held, ends);
  if (decision == Decision::loginAtUntoldLaunch) {
    holdKeychain();
    relaunch();
    ASSERT_TRUE(cannotTellWhoIsLoggedIn());
    if (held != Held::keychain) releaseKeychain();
  }
  if (decision != Decision::loginAtUntoldLaunch || held != Held::keychain) hold(held);
  decide(decision);
  if (HasFatalFailure()) return;

  if (ends == Ends::beforeItFreesLaunchAfter) {
    // The app is gone while the store frees: the launch's own catch-up is the first to find it free.
    quitApp();
    release();
    launchApp();
  } else if (ends == Ends::beforeItFrees) {
    relaunch();
    const bool untold = cannotTellWhoIsLoggedIn();
    release();
    // A read of who is logged in takes nothing up quietly: the take-up announces it.
    if (untold) {
      EXPECT_EQ(currentLogin(), nullptr);
    }
    tester.pump(AccountManager::kUntoldRetrySeconds);
  } else if (ends == Ends::afterTheKeychainFreesFirst) {
    // The shared copy lives in the keychain and takes its part at once, whatever the other store
    // (the local list's, say) is waiting for: checked before any launch.
    releaseKeychain();
    tester.pump(AccountManager::kCatchUpSeconds);
    EXPECT_EQ(sharedCopyTicket(kA).has_value(), !outcome.aEnded)
        << "A in the shared copy, the other store held";
    release();
    tester.pump(AccountManager::kCatchUpSeconds);
    relaunch();
  } else {
    release();
    tester.pump(AccountManager::kCatchUpSeconds);
    relaunch();
  }
  expectLaunchShows(outcome);
  expectStoresHold(outcome);

  relaunch();  // and the launch after, with nothing held
  const auto login = currentLogin();
  EXPECT_EQ(login ? login->uid : std::nullopt, outcome.uid);
  expectStoresHold(outcome);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Decision, Held, Ends>>& info) {
  const Ends ends = std::get<2>(info.param);
  return std::string(nameOf(std::get<0>(info.param))) + nameOf(std::get<1>(info.param)) +
         (ends == Ends::beforeItFrees                ? "EndsBeforeItFrees"
          : ends == Ends::beforeItFreesLaunchAfter   ? "EndsBeforeItFreesLaunchesAfter"
          : ends == Ends::afterTheKeychainFreesFirst ? "EndsAfterTheKeychainFreesFirst"
                                                     : "EndsAfter");
}

INSTANTIATE_TEST_SUITE_P(
    EveryDecision, SessionDecisionTest,
    ::testing::Combine(::testing::Values(Decision::login, Decision::loginWithoutPattern, Decision::loginAtUntoldLaunch,
                                         Decision::logout,
                                         Decision::forgotPattern, Decision::triesRunOut,
                                         Decision::sessionExpired, Decision::patternSet, Decision::switchOff,
                                         Decision::miss),
                       ::testing::Values(Held::none, Held::keychain, Held::objectStore, Held::settings,
                                         Held::keychainAndObjectStore),
                       ::testing::Values(Ends::beforeItFrees, Ends::afterItFrees)),
    caseName);

// The app ends while the store is held, and the next launch comes once it has freed: that launch
// writes what the record holds, before the passport is configured.
INSTANTIATE_TEST_SUITE_P(
    EndedWhileHeld, SessionDecisionTest,
    ::testing::Combine(::testing::Values(Decision::login, Decision::loginWithoutPattern, Decision::loginAtUntoldLaunch,
                                         Decision::logout, Decision::forgotPattern, Decision::triesRunOut,
                                         Decision::sessionExpired),
                       ::testing::Values(Held::keychain, Held::settings, Held::keychainAndObjectStore),
                       ::testing::Values(Ends::beforeItFreesLaunchAfter)),
    caseName);

// The decisions that end A while the keychain and the settings are held, the keychain freeing first:
// each store takes its part as soon as it can, and the shared copy does not wait on the local list.
INSTANTIATE_TEST_SUITE_P(
    KeychainFreesFirst, SessionDecisionTest,
    ::testing::Combine(::testing::Values(Decision::logout, Decision::forgotPattern, Decision::sessionExpired),
                       ::testing::Values(Held::keychainAndSettings),
                       ::testing::Values(Ends::afterTheKeychainFreesFirst)),
    caseName);

}  // namespace
