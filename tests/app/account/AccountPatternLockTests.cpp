// The session owner's side of the pattern lock: when the lock shows, what a right, new, skipped or
// forgotten pattern does, and how running out of tries ends the session.
#include "app/account/PatternLockTestSupport.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/security/Keychain.h"
#include "kit/ui/Toast.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountPatternLock.h"
#include "support/LockHolder.h"
#include "support/QuickStoreWaits.h"
#include "ui/KTAppComponentManager.h"

#include <filesystem>
#include <vector>

namespace {

using kestrova::AccountCoreDataHelper;
using kestrova::AccountPatternLock;
using kestrova::DrawPatternLockViewController;
using patternlocktest::PatternLockFixture;

using Calls = std::vector<std::string>;
const std::vector<int> kPattern = {1, 4, 7, 8};
const std::vector<int> kOtherPattern = {3, 6, 9, 8};
const std::string kUncheckedHint = "暂时无法验证手势密码，请稍后再试";

class AccountPatternLockTest : public PatternLockFixture {
 protected:
  AccountPatternLockTest() {
    kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
    lockAppeared = kit::NotificationCenter::defaultCenter().addObserver(
        kestrova::LockDidAppear_Notification, [this](const kit::Notification&) { ++appearances; });
    AccountCoreDataHelper::addAccount("10086");
    patternlocktest::leaveLoggedIn("10086");
    AccountCoreDataHelper::setCurrentPassword(std::nullopt);
    owner = AccountPatternLock::create(AccountPatternLock::Hooks{
        [this] { calls.push_back("logout"); }, [this] { calls.push_back("login"); },
        [this] { return loggedIn; }, [this] { calls.push_back("updateAccountInfo"); }});
  }
  ~AccountPatternLockTest() override {
    kit::NotificationCenter::defaultCenter().removeObserver(lockAppeared);
    kit::Reachability::forceFlags(std::nullopt);
  }

  void storePattern() {
    AccountCoreDataHelper::setCurrentPassword("01040708");
    setStoredTries("5");
  }
  // The lock the owner presented, for the finger helpers.
  bool adoptPresentedLock() {
    lock = owner->lockViewController();
    tester.pump(1);
    return lock && home->presentedViewController() != nullptr;
  }
  bool lockShown() const { return home->presentedViewController() != nullptr; }
  std::string triesText(int tries) const {
    return kit::localizedString("password_hint_error_header") + std::to_string(tries) +
           kit::localizedString("password_hint_error_footer");
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> texts;
    for (const auto& toast : kit::Toast::toastsIn(*window)) texts.push_back(toast->text());
    return texts;
  }

  std::shared_ptr<AccountPatternLock> owner;
  kit::ObserverToken lockAppeared;
  int appearances = 0;
  bool loggedIn = true;
  Calls calls;
};

TEST_F(AccountPatternLockTest, CheckShowsOnlyWithTheSwitchOnAndAStoredPattern) {
  owner->checkPassword();
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(appearances, 0);

  AccountCoreDataHelper::setPatternSwitch(true);
  owner->checkPassword();
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(appearances, 0);

  storePattern();  // also turns the switch on
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
  EXPECT_EQ(appearances, 1);

  // Switched off with the pattern kept: no lock.
  nav = nullptr;
  home->dismissViewController(false);
  tester.pump();
  AccountCoreDataHelper::setPatternSwitch(false);
  owner->checkPassword();
  EXPECT_FALSE(lockShown());
}

TEST_F(AccountPatternLockTest, CreateOffersTheLockOnlyWithoutAPatternAndStoresTheNewOne) {
  storePattern();
  owner->createPassword();
  EXPECT_FALSE(lockShown());

  AccountCoreDataHelper::setCurrentPassword(std::nullopt);
  owner->createPassword();
  ASSERT_TRUE(adoptPresentedLock());
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
  EXPECT_EQ(appearances, 1);
  draw(kOtherPattern);
  draw(kOtherPattern);
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_TRUE(AccountCoreDataHelper::checkPassword("03060908"));
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey));
}

TEST_F(AccountPatternLockTest, IgnoreRemovesThePatternAndTurnsTheSwitchOff) {
  owner->createPassword();
  ASSERT_TRUE(adoptPresentedLock());
  ASSERT_TRUE(tester.tap(kit::localizedString("password_button_ignore")));
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey));
}

TEST_F(AccountPatternLockTest, RightPatternClosesTheLockAndRefreshesTheAccount) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  draw(kPattern);
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(calls, Calls{"updateAccountInfo"});
}

TEST_F(AccountPatternLockTest, RightPatternWithoutNetworkOnlyShowsTheToast) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  kit::Reachability::forceFlags(std::optional<std::optional<uint32_t>>(std::optional<uint32_t>()));
  draw(kPattern);
  tester.pump(0.5);
  EXPECT_FALSE(lockShown());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(toasts(), Calls{kit::localizedString("no_network_string")});
}

// At launch and on return the check shows what the pattern guards only after the right pattern:
// the back action and a tap where an arrow would be leave it up.
TEST_F(AccountPatternLockTest, TheCheckCannotBeSkipped) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  EXPECT_EQ(lock->navigationBar()->leftButton(), nullptr);
  tester.tapAt(kit::Point{22, 42});
  lock->backAction();
  tester.pump(1);
  EXPECT_TRUE(lockShown());
  EXPECT_TRUE(calls.empty());
  draw(kPattern);
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(calls, Calls{"updateAccountInfo"});
}

TEST_F(AccountPatternLockTest, FiveMissesLogOutWithAToast) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  for (int miss = 0; miss < 4; ++miss) draw(kOtherPattern);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(lockShown());

  draw(kOtherPattern);
  EXPECT_EQ(calls, Calls{"logout"});
  EXPECT_EQ(toasts(), Calls{AccountPatternLock::kTriesRunOutToast});
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  tester.pump(3);
  EXPECT_TRUE(toasts().empty());
}

// The tries left are held by the app: another process over the same data folder that writes the
// settings' copy back to full gives the finger no more tries here.
TEST_F(AccountPatternLockTest, TheTriesAreTheAppsWhateverTheSettingsSayOfThem) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  for (int miss = 0; miss < 3; ++miss) draw(kOtherPattern);
  {
    kit::UserDefaults other(kit::UserDefaults::standard().path());
    ASSERT_TRUE(other.setString(DrawPatternLockViewController::kErrorCountKey, "5"));
  }
  // This app's store reads the file again at its next write.
  ASSERT_TRUE(kit::UserDefaults::standard().setBool("another_setting", true));
  ASSERT_EQ(kit::UserDefaults::standard().integerForKey(DrawPatternLockViewController::kErrorCountKey), 5);
  draw(kOtherPattern);
  EXPECT_TRUE(calls.empty());
  draw(kOtherPattern);
  EXPECT_EQ(calls, Calls{"logout"});
}

// Another process holds the keychain: a pattern cannot be stored, so none is turned on; a pattern
// drawn on the lock cannot be checked, so it counts as no try, right or wrong, and the lock asks
// again; once the keychain is free the stored pattern opens the lock.
TEST_F(AccountPatternLockTest, ABusyKeychainIsNoWrongPatternAndTurnsNoPatternOn) {
  const testsupport::QuickStoreWaits waits;
  const auto file = testsupport::QuickStoreWaits::keychainFile();
  {
    testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
    EXPECT_FALSE(AccountCoreDataHelper::setCurrentPassword("01040708"));
    EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
    EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey));
  }
  storePattern();
  ASSERT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  {
    testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
    for (int attempt = 0; attempt < 6; ++attempt) draw(kOtherPattern);
    draw(kPattern);
    EXPECT_EQ(AccountCoreDataHelper::verifyPassword("01040708"),
              AccountCoreDataHelper::PasswordCheck::unavailable);
    EXPECT_FALSE(AccountCoreDataHelper::setCurrentPassword("03060908")) << "a new pattern while busy";
  }
  tester.pump(1);
  EXPECT_TRUE(calls.empty()) << "no logout";
  EXPECT_TRUE(lockShown());
  EXPECT_EQ(storedTries(), "5");
  EXPECT_EQ(hint(), kUncheckedHint);
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());

  draw(kPattern);
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(calls, Calls{"updateAccountInfo"});
}

// A draw the keychain cannot check (another process holds it) says so rather than nothing, on the
// guard and on the settings' change alike, with the tries as they were; once the keychain frees
// the next draw is checked as usual.
TEST_F(AccountPatternLockTest, ADrawTheKeychainCannotCheckSaysSo) {
  const auto file = testsupport::QuickStoreWaits::keychainFile();
  struct Case {
    const char* name;
    bool guard;  // the owner's lock, else the change of the settings
  };
  for (const Case c : {Case{"guard", true}, Case{"change", false}}) {
    SCOPED_TRACE(c.name);
    calls.clear();
    storePattern();
    if (c.guard) {
      owner->checkPassword();
      ASSERT_TRUE(adoptPresentedLock());
    } else {
      present(DrawPatternLockViewController::kDrawModeUpdate);
    }
    {
      const testsupport::QuickStoreWaits waits;
      testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
      draw(kOtherPattern);
      EXPECT_EQ(hint(), kUncheckedHint);
      draw(kPattern);
      EXPECT_EQ(hint(), kUncheckedHint);
    }
    // The holder has ended: the keychain is waited for as usual again.
    EXPECT_EQ(storedTries(), "5");
    EXPECT_TRUE(lockShown());
    EXPECT_EQ(lock->createCount(), c.guard ? 2 : 3) << "the old pattern is still to be drawn";
    draw(kOtherPattern);
    EXPECT_EQ(hint(), triesText(4));
    draw(kPattern);
    tester.pump(1);
    if (c.guard) {
      EXPECT_FALSE(lockShown());
      EXPECT_EQ(calls, Calls{"updateAccountInfo"});
    } else {
      EXPECT_EQ(lock->createCount(), 2);
      EXPECT_EQ(hint(), kit::localizedString("password_hint_draw"));
      home->dismissViewController(false);
      tester.pump(1);
    }
  }
}

// A launch's first read of the object store finds it held by another process: that is not "no
// account". The keychain then tells whether the account has a pattern (its secret is there), and the
// right pattern opens the lock at once; with the keychain held as well nothing can be told, the lock
// shows, a draw it cannot check counts nothing, and once they free the pattern opens it.
TEST_F(AccountPatternLockTest, AStoreHeldAtTheLaunchsFirstReadShowsTheLock) {
  const testsupport::QuickStoreWaits waits;
  const auto keychainFile = testsupport::QuickStoreWaits::keychainFile();
  for (const bool keychainHeld : {false, true}) {
    SCOPED_TRACE(keychainHeld ? "the keychain held too" : "the store held");
    calls.clear();
    testsupport::QuickStoreWaits::forgetBusyStores();
    storePattern();
    ASSERT_TRUE(kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey));
    AccountCoreDataHelper::forgetHeldAccount();  // a new launch
    {
      testsupport::LockHolder store(kestrova::CoreDataHelper::storePath(),
                                    testsupport::LockHolder::Kind::sqlite);
      std::optional<testsupport::LockHolder> keychain;
      if (keychainHeld) keychain.emplace(keychainFile, testsupport::LockHolder::Kind::sqlite);
      EXPECT_EQ(AccountCoreDataHelper::currentPasswordState(),
                keychainHeld ? AccountCoreDataHelper::PatternState::unknown
                             : AccountCoreDataHelper::PatternState::set);
      owner->checkPassword();
      ASSERT_TRUE(adoptPresentedLock()) << "the lock shows";
      EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
      if (keychainHeld) {
        draw(kPattern);
        tester.pump(1);
        EXPECT_TRUE(lockShown());
        EXPECT_EQ(hint(), kUncheckedHint);
        EXPECT_TRUE(calls.empty());
      }
    }
    testsupport::QuickStoreWaits::forgetBusyStores();
    draw(kPattern);
    tester.pump(1);
    EXPECT_FALSE(lockShown());
    EXPECT_EQ(calls, Calls{"updateAccountInfo"});
  }
}

// Another process holds a store after the account and its pattern are known: the object store (in
// an exclusive transaction), then the settings (their writers' lock). Neither is "no account" or
// "no pattern": the lock shows, the right pattern opens it, and wrong ones still count to five.
TEST_F(AccountPatternLockTest, AStoreHeldElsewhereLeavesTheLockWhole) {
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  storePattern();
  struct Case {
    const char* name;
    std::filesystem::path file;
    testsupport::LockHolder::Kind kind;
  };
  const std::vector<Case> cases = {
      {"object store", kestrova::CoreDataHelper::storePath(), testsupport::LockHolder::Kind::sqlite},
      {"settings", kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
       testsupport::LockHolder::Kind::flock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    patternlocktest::leaveLoggedIn("10086");  // again: the last case's fifth miss ended the session
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01040708"));
    DrawPatternLockViewController::setStoredTries(5);
    testsupport::LockHolder holder(c.file, c.kind);
    EXPECT_EQ(AccountCoreDataHelper::currentPasswordState(), AccountCoreDataHelper::PatternState::set);
    owner->checkPassword();
    ASSERT_TRUE(adoptPresentedLock()) << "the lock shows";
    draw(kOtherPattern);
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), 4);
    EXPECT_EQ(hint(), kit::localizedString("password_hint_error_header") + "4" +
                          kit::localizedString("password_hint_error_footer"));
    draw(kPattern);
    tester.pump(1);
    EXPECT_FALSE(lockShown()) << "the right pattern opens it";
    EXPECT_EQ(calls, Calls{"updateAccountInfo"});
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), 5);

    owner->checkPassword();
    ASSERT_TRUE(adoptPresentedLock());
    for (int attempt = 0; attempt < 4; ++attempt) draw(kOtherPattern);
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), 1);
    EXPECT_EQ(calls, Calls{"updateAccountInfo"}) << "four wrong patterns: still locked";
    draw(kOtherPattern);
    tester.pump(1);
    EXPECT_EQ(calls, (Calls{"updateAccountInfo", "logout"})) << "the fifth ends the session";
    EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  }
  kit::BusyStores::resetForTesting();
  // What the stores could not take reaches them once free.
  EXPECT_EQ(DrawPatternLockViewController::storedTries(), 1);
  EXPECT_EQ(storedTries(), "1");
  EXPECT_FALSE(AccountCoreDataHelper::hasUnwrittenChange());
  kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();  // read back, as a launch does
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), std::optional<std::string>("10086"));
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
}

// A new pattern the keychain cannot store is not taken silently: the user hears so.
TEST_F(AccountPatternLockTest, ANewPatternTheKeychainCannotStoreIsReported) {
  const testsupport::QuickStoreWaits waits;
  owner->createPassword();
  ASSERT_TRUE(adoptPresentedLock());
  {
    testsupport::LockHolder holder(testsupport::QuickStoreWaits::keychainFile(),
                                   testsupport::LockHolder::Kind::sqlite);
    draw(kPattern);
    draw(kPattern);
  }
  tester.pump(1);
  EXPECT_FALSE(lockShown());
  EXPECT_EQ(toasts(), Calls{kit::localizedString("password_save_failed")});
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(AccountPatternLockTest, ForgotLogsOutClosesAtOnceAndAsksForALogin) {
  storePattern();
  owner->checkPassword();
  ASSERT_TRUE(adoptPresentedLock());
  ASSERT_TRUE(tester.tap(kit::localizedString("password_button_forgot")));
  ASSERT_TRUE(tester.tap("确定"));
  EXPECT_EQ(calls, (Calls{"logout", "login"}));
  EXPECT_FALSE(lockShown());  // no animation
  EXPECT_TRUE(toasts().empty());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
}

}  // namespace
