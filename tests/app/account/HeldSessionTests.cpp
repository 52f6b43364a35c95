// Who is logged in is held in memory from the login on: a keychain another process holds for a
// moment changes no session, a logout ends the session at once whatever the stores answer (and
// stays ended at the next launch), and a login over a live session ends that one first.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "app/KTMoreViewController.h"
#include "app/account/HeldSessionTestSupport.h"
#include "kit/foundation/Localized.h"
#include "support/OtherProcess.h"

using namespace heldsessiontest;

namespace {

TEST_F(HeldSessionTest, APaymentAnsweredWhileTheKeychainIsHeldReachesTheUserWhoPaid) {
  passportLogin("880001", "ticket-A");
  ASSERT_TRUE(manager.hasLogin());
  service.stall("POST", kPayPath);
  auto pay = std::make_shared<KestrovaPayRequest>();
  pay->itemID = "1001";
  pay->amuont = "10000";
  auto sent = std::async(std::launch::async, [pay] { pay->sendHttpRequest(); });
  ASSERT_TRUE(service.waitForRequest(service.requestCount() + 1)) << "the payment reached the service";
  holdKeychain();
  service.releaseStalled();
  sent.get();
  EXPECT_EQ(pay->resultCode(), KTResultCodeSuccess) << "the service took the money: its answer is read";
  EXPECT_EQ(pay->orderID(), std::optional<std::string>("P-1"));
  tester.pump(1.0);
  EXPECT_TRUE(manager.hasLogin()) << "nobody logged out";
  EXPECT_EQ(loginScreen(), nullptr) << "no login page offered";
  EXPECT_EQ(count(UserDidLogout_Notification), 0u);
  EXPECT_EQ(ticketsSentTo("POST", kPayPath), std::vector<std::string>{"ticket-A"});
}

TEST_F(HeldSessionTest, ALogoutAndALoginWhileTheKeychainIsHeldStandAndReachTheStoresOnceItFrees) {
  hub.setLoginShareMode(1);
  passportLogin("880001", "ticket-A");
  holdKeychain();
  manager.logoutAccount();
  EXPECT_FALSE(manager.hasLogin()) << "the logout ends the session at once";
  EXPECT_TRUE(hub.hasUnwrittenAccountChange());
  restoreSession();  // a launch now
  EXPECT_EQ(currentLogin(), nullptr) << "a logout the stores could not take yet is still a logout";

  passportLogin("880003", "ticket-B");
  ASSERT_TRUE(manager.hasLogin());
  EXPECT_EQ(currentLogin()->uid, std::optional<std::string>("880003"));
  EXPECT_EQ(sendAssetRequest(), KTResultCodeSuccess);

  releaseKeychain();
  tester.pump(koru::KORUMainManager::kUnwrittenRetrySeconds);
  EXPECT_FALSE(hub.hasUnwrittenAccountChange()) << "written once the keychain freed";
  EXPECT_EQ(sendAssetRequest(), KTResultCodeSuccess);
  EXPECT_EQ(ticketsSentTo("GET", kAssetPath), (std::vector<std::string>{"ticket-B", "ticket-B"}));

  auto stored = hub.loginShareService().readCurrentLoginModel();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->uid, std::optional<std::string>("880003"));
  restoreSession();  // the next launch
  ASSERT_NE(currentLogin(), nullptr);
  EXPECT_EQ(currentLogin()->vruss, std::optional<std::string>("ticket-B"));
  tester.pump(AccountManager::kCatchUpSeconds);
  EXPECT_EQ(localListTicket("880001"), std::nullopt) << "the logged-out account leaves the local list";
  EXPECT_EQ(sharedCopyTicket("880001"), std::nullopt) << "and the shared copy";
  EXPECT_EQ(localListTicket("880003"), std::optional<std::string>("ticket-B")) << "the login joins both";
  EXPECT_EQ(sharedCopyTicket("880003"), std::optional<std::string>("ticket-B"));
}

// A run that ended before its logout reached the keychain left the account current there: the next
// launch reads nobody from the app's record of the session, and the stores follow once they can. An
// older version's folder has no record but a note of such a logout (its own file; older still, the
// settings): read once, with the same outcome, and the record starts from it.
TEST_F(HeldSessionTest, ALaunchAfterAnUnwrittenLogoutReadsNobody) {
  passportLogin("880001", "ticket-A");
  holdKeychain();
  manager.logoutAccount();
  relaunch();  // the app ends before the keychain frees
  EXPECT_EQ(currentLogin(), nullptr);
  EXPECT_FALSE(cannotTellWhoIsLoggedIn()) << "known without the keychain";
  EXPECT_EQ(storedCurrentUid(), std::optional<std::string>("880001")) << "not taken yet";
  releaseKeychain();
  tester.pump(AccountManager::kCatchUpSeconds);
  EXPECT_EQ(storedCurrentUid(), std::nullopt) << "the stores follow";
  EXPECT_FALSE(recordHasUnwritten());

  for (const bool earlierVersion : {false, true}) {
    SCOPED_TRACE(earlierVersion ? "noted in the settings" : "noted in its file");
    ASSERT_TRUE(hub.loginShareService().saveCurrentLoginModel(*loginModel("880001", "ticket-A")));
    ASSERT_TRUE(std::filesystem::remove(SessionRecord::path()));
    if (earlierVersion) {
      kit::UserDefaults::standard().setString(koru::KORUMainManager::kUnwrittenLogoutKey, "880001");
    } else {
      ASSERT_TRUE(kit::writeFileAtomically(koru::KORUMainManager::unwrittenLogoutNotePath(), "880001"));
    }
    relaunch();
    EXPECT_EQ(currentLogin(), nullptr);
    EXPECT_EQ(hub.loginShareService().readCurrentLoginModel(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(koru::KORUMainManager::unwrittenLogoutNotePath()));
    EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(koru::KORUMainManager::kUnwrittenLogoutKey));
    ASSERT_TRUE(SessionRecord::load()) << "the record starts";
    EXPECT_EQ(recordedUid(), std::nullopt);
  }
  // A later login clears the way as usual.
  passportLogin("880001", "ticket-A2");
  relaunch();
  ASSERT_NE(currentLogin(), nullptr);
  EXPECT_EQ(currentLogin()->vruss, std::optional<std::string>("ticket-A2"));
}

// Whatever posts a login while someone is logged in (a plugin, an outside login, the page offered
// after a refusal) ends that session first, as a logout does.
TEST_F(HeldSessionTest, ALoginOverALiveSessionEndsItFirst) {
  passportLogin("880001", "ticket-A");
  auto [form, alert] = showFirstUsersScreens();
  ASSERT_NE(form->navigationController(), nullptr);
  ASSERT_NE(alert->window(), nullptr);
  const auto first = currentSessionMark();

  passportLogin("880003", "ticket-B");
  EXPECT_EQ(count(UserDidLogout_Notification), 1u);
  EXPECT_EQ(form->navigationController(), nullptr) << "the first user's screen is gone";
  EXPECT_EQ(alert->window(), nullptr) << "and so is the first user's alert";
  EXPECT_FALSE(isCurrentSession(first));
  EXPECT_EQ(currentLogin()->uid, std::optional<std::string>("880003"));
  EXPECT_EQ(count(UserDidLogin_Notification), 2u);
}

// An SDK's own window is key (its screen shows over the app) when the session ends: the app's
// window below is swept all the same.
TEST_F(HeldSessionTest, ASessionEndWhileAnotherWindowIsKeySweepsTheAppsWindowToo) {
  passportLogin("880001", "ticket-A");
  auto [form, alert] = showFirstUsersScreens();
  auto sdkWindow = std::make_shared<kit::Window>();
  sdkWindow->setWindowLevel(kit::Window::kLevelAlert);
  sdkWindow->makeKeyAndVisible();
  manager.logoutAccount();
  tester.pump(1.0);
  EXPECT_EQ(form->navigationController(), nullptr);
  EXPECT_EQ(alert->window(), nullptr);
  window->makeKey();
}

// --- A launch while another process holds the keychain: who is logged in cannot be told ----------

// The user forgets the pattern at the lock of such a launch: whoever the stores hold is logged out,
// and stays so at the next launch, whether the keychain frees first or the app ends first, and with
// the settings held too (the note of the logout needs neither).
TEST_F(HeldSessionTest, AForgottenPatternAtALaunchThatCannotTellLogsOutWhoeverTheStoresHold) {
  for (const bool settingsHeld : {false, true}) {
    for (const bool endsFirst : {false, true}) {
      SCOPED_TRACE(std::string(settingsHeld ? "settings held too, " : "") +
                   (endsFirst ? "the app ends first" : "the keychain frees first"));
      passportLogin("880001", "ticket-A");
      ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
      holdKeychain();
      relaunch();
      ASSERT_TRUE(cannotTellWhoIsLoggedIn());
      EXPECT_FALSE(manager.hasLogin()) << "no account is shown while it cannot be told";
      manager.checkPassword();
      tester.pump(1.0);
      ASSERT_NE(lockShown(), nullptr) << "the pattern may be on: the lock guards whoever it is";
      auto settings = settingsHeld ? holdSettings() : nullptr;

      ASSERT_NE(tester.tap(kit::find::text("忘记手势密码？")), nullptr);
      ASSERT_NE(tester.tap(kit::find::text(DrawPatternLockViewController::kForgotConfirmTitle)), nullptr);
      tester.pump(1.0);
      EXPECT_FALSE(cannotTellWhoIsLoggedIn()) << "the logout decided it: nobody";
      EXPECT_EQ(count(UserDidLogout_Notification), 1u);
      EXPECT_EQ(recordedUid(), std::nullopt) << "the record says nobody";
      EXPECT_TRUE(recordHasUnwritten()) << "what the keychain could not take yet";
      EXPECT_NE(loginScreen(), nullptr) << "the login page is offered";

      if (endsFirst) {
        relaunch();  // before the keychain frees
        EXPECT_FALSE(cannotTellWhoIsLoggedIn()) << "an unwritten logout is known without the keychain";
        EXPECT_EQ(currentLogin(), nullptr);
      }
      settings.reset();
      releaseKeychain();
      tester.pump(koru::KORUMainManager::kUnwrittenRetrySeconds);
      tester.pump(koru::KORUMainManager::kUnwrittenRetrySeconds);
      EXPECT_EQ(storedCurrentUid(), std::nullopt) << "the logout reached the keychain";
      EXPECT_FALSE(recordHasUnwritten());
      relaunch();
      EXPECT_EQ(currentLogin(), nullptr) << "nobody at the next launch";
      EXPECT_EQ(lockShown(), nullptr);
      posted.clear();
    }
  }
}

// However many logins and logouts follow an unwritten logout, the next launch finds nobody until
// the stores have taken the last of them.
TEST_F(HeldSessionTest, TwoUnwrittenLogoutsLeaveNobodyAtTheNextLaunch) {
  for (const bool settingsHeld : {false, true}) {
    SCOPED_TRACE(settingsHeld ? "settings held at the first logout" : "settings free");
    passportLogin("880001", "ticket-A");
    holdKeychain();
    {
      auto settings = settingsHeld ? holdSettings() : nullptr;
      manager.logoutAccount();
    }
    passportLogin("880003", "ticket-B");
    manager.logoutAccount();
    relaunch();  // the app ends before the keychain frees
    EXPECT_EQ(currentLogin(), nullptr);
    EXPECT_FALSE(cannotTellWhoIsLoggedIn());
    releaseKeychain();
    relaunch();
    EXPECT_EQ(currentLogin(), nullptr) << "the first logout is not undone";
    EXPECT_FALSE(manager.hasLogin());
    EXPECT_EQ(storedCurrentUid(), std::nullopt);
    EXPECT_FALSE(recordHasUnwritten());
  }
}

// A login after such a launch ends whatever session the stores may hold, as a login over a live
// session does: none of the first user's name or figures shows for the next one, even while the
// next one's own answers are still out.
TEST_F(HeldSessionTest, ALoginAfterALaunchThatCannotTellShowsNothingOfTheFirstUser) {
  passportLogin("880001", "ticket-A");
  manager.updateAccountInfo();
  manager.updateAccountAsset();
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  ASSERT_TRUE(waitFor(AccountAssetDidUpdate_Notification));
  ASSERT_EQ(manager.accountInfo()->itemDisplayName, "测试用户");
  holdKeychain();
  relaunch();
  ASSERT_TRUE(cannotTellWhoIsLoggedIn());

  service.stall("GET", kInfoPath);
  service.stall("GET", kAssetPath);
  passportLogin("880003", "ticket-B");
  ASSERT_TRUE(manager.hasLogin());
  EXPECT_EQ(count(UserDidLogout_Notification), 1u) << "whatever session was there ended first";
  const auto info = manager.accountInfo();
  EXPECT_TRUE(!info || info->itemDisplayName.empty()) << info->itemDisplayName;
  const auto asset = manager.accountAsset();
  EXPECT_TRUE(!asset || !asset->assetItemArray || asset->assetItemArray->empty());
  service.releaseStalled();
}

// Once the keychain answers, the session it holds is taken up and announced as a login, so that
// every screen shows the user; the lock that guarded it meanwhile stays until the pattern is drawn.
TEST_F(HeldSessionTest, TheSessionTheStoresHoldIsTakenUpAndAnnouncedOnceTheyAnswer) {
  passportLogin("880001", "ticket-A");
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
  relaunchUnderTheLockWithTheKeychainHeld();
  if (HasFatalFailure()) return;
  posted.clear();
  tester.pump(3 * AccountManager::kUntoldRetrySeconds);
  EXPECT_TRUE(cannotTellWhoIsLoggedIn()) << "still held";
  EXPECT_EQ(count(UserDidLogin_Notification), 0u);

  releaseKeychain();
  tester.pump(AccountManager::kUntoldRetrySeconds);
  EXPECT_FALSE(cannotTellWhoIsLoggedIn());
  ASSERT_TRUE(manager.hasLogin());
  EXPECT_EQ(currentLogin()->uid, std::optional<std::string>("880001"));
  EXPECT_EQ(count(UserDidLogin_Notification), 1u) << "announced as a login";
  EXPECT_TRUE(waitFor(AccountInfoDidUpdate_Notification)) << "and refreshed";
  const auto tickets = ticketsSentTo("GET", kInfoPath);
  ASSERT_FALSE(tickets.empty());
  EXPECT_EQ(tickets.back(), "ticket-A");
  EXPECT_NE(lockShown(), nullptr) << "the lock still guards it";
}

// Another account that has a pattern on this device logs in while another process holds the object
// store: its pattern cannot be read then, and the lock guards it from the first return on, also once
// the store frees.
TEST_F(HeldSessionTest, AnotherAccountsLoginWhileTheObjectStoreIsHeldKeepsItsLock) {
  passportLogin("880003", "ticket-B");
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
  passportLogin("880001", "ticket-A");
  manager.logoutAccount();
  tester.pump(1.0);
  {
    auto store = holdObjectStore();
    passportLogin("880003", "ticket-B2");
    ASSERT_TRUE(manager.hasLogin());
    manager.checkPassword();
    tester.pump(1.0);
    EXPECT_NE(lockShown(), nullptr) << "while the store cannot tell";
    if (auto* lock = lockShown()) lock->dismissViewController(false);
    tester.pump(1.0);
  }
  tester.pump(1.0);
  manager.checkPassword();
  tester.pump(1.0);
  EXPECT_NE(lockShown(), nullptr) << "and once it frees";
  relaunch();
  manager.checkPassword();
  tester.pump(1.0);
  EXPECT_NE(lockShown(), nullptr) << "and at the next launch";
}

// The switch is held with the session: a second process over the same data folder (another launch
// of the app) that logs this account out and turns its copies off changes no lock here.
TEST_F(HeldSessionTest, ASecondProcessThatTurnsTheSwitchsCopiesOffChangesNoLockHere) {
  passportLogin("880001", "ticket-A");
  // The offer to create a pattern after the login goes first: the lock asked for below is the check.
  if (auto* offer = lockShown()) offer->dismissViewController(false);
  tester.pump(1.0);
  ASSERT_EQ(lockShown(), nullptr);
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
  // What the other launch writes: its logout's switch, in the settings and in the switch's own file.
  kit::UserDefaults other(kit::UserDefaults::standard().path());
  ASSERT_TRUE(other.setBool(kPatternSwitchKey, false));
  ASSERT_TRUE(kit::writeFileAtomically(kit::AppFolders::library() / "pattern_switch", "0"));
  kit::UserDefaults::standard().setString("unrelated", "a write that reads the file again");
  manager.checkPassword();
  tester.pump(1.0);
  ASSERT_NE(lockShown(), nullptr);
  EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
}

// What the user was told is stored survives a kill: a pattern set while another process holds the
// settings' lock, then the app ends before they free: the next launch asks for it.
TEST_F(HeldSessionTest, APatternSetWhileTheSettingsAreHeldIsAskedForAfterAKill) {
  passportLogin("880001", "ticket-A");
  {
    auto settings = holdSettings();
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
    relaunch();  // the settings' memory goes with the process
  }
  manager.checkPassword();
  tester.pump(1.0);
  EXPECT_NE(lockShown(), nullptr);
}

// Every login starts with the full tries, whatever the last session left and whether or not the
// settings can take the copy now (another process holding them).
TEST_F(HeldSessionTest, ALoginStartsWithFullTries) {
  for (const bool settingsHeld : {false, true}) {
    SCOPED_TRACE(settingsHeld ? "settings held elsewhere" : "settings free");
    manager.logoutAccount();
    tester.pump(1.0);
    DrawPatternLockViewController::setStoredTries(1);
    std::unique_ptr<testsupport::LockHolder> settings;
    if (settingsHeld)
      settings = std::make_unique<testsupport::LockHolder>(
          kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()),
          testsupport::LockHolder::Kind::flock);
    passportLogin("880001", "ticket-A");
    ASSERT_TRUE(manager.hasLogin());
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), DrawPatternLockViewController::kFullTryCount);
    settings.reset();
    testsupport::QuickStoreWaits::forgetBusyStores();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey(DrawPatternLockViewController::kErrorCountKey),
              std::optional<std::string>("5"));
  }
}

// --- The lock guards the logged-in account, and only it ---------------------------------------------

const std::vector<int> kPatternDots = {1, 2, 3, 6};

// A visitor who never logged in meets no lock, whichever store another process holds at a check
// (at a launch, after the guide, after a long stay), nor does anyone once the last user logged out.
TEST_F(HeldSessionTest, NobodyLoggedInMeetsNoLockWhateverIsHeld) {
  struct Case {
    const char* name;
    bool keychain, objectStore, settings;
  };
  const Case cases[] = {{"object store", false, true, false},
                        {"keychain", true, false, false},
                        {"object store and settings", false, true, true},
                        {"all three", true, true, true}};
  for (const bool afterALogout : {false, true}) {
    if (afterALogout) {
      passportLogin("880001", "ticket-A");
      createPatternAtTheOffer(kPatternDots);
      manager.logoutAccount();
      tester.pump(1.0);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (afterALogout ? ", after a logout" : ", a visitor"));
      if (c.keychain) holdKeychain();
      auto store = c.objectStore ? holdObjectStore() : nullptr;
      auto settings = c.settings ? holdSettings() : nullptr;
      relaunch();
      EXPECT_FALSE(cannotTellWhoIsLoggedIn()) << "nobody current: known without the keychain";
      manager.checkPassword();
      tester.pump(1.0);
      EXPECT_EQ(lockShown(), nullptr);
      EXPECT_FALSE(AccountCoreDataHelper::patternLockMayBeOn());
      settings.reset();
      store.reset();
      releaseKeychain();
    }
  }
}

// The right pattern drawn the moment the keychain frees opens the lock for good: the take-up that
// follows announces the session and asks for no second lock.
TEST_F(HeldSessionTest, ALockOpenedAsTheKeychainFreesStaysOpen) {
  passportLogin("880001", "ticket-A");
  createPatternAtTheOffer(kPatternDots);
  relaunchUnderTheLockWithTheKeychainHeld();
  if (HasFatalFailure()) return;
  posted.clear();
  releaseKeychain();
  drawOnLock(kPatternDots);  // before the take-up asks the keychain again
  tester.pump(AccountManager::kUntoldRetrySeconds);
  tester.pump(1.0);
  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(count(UserDidLogin_Notification), 1u) << "announced";
  EXPECT_EQ(count(LockDidAppear_Notification), 0u) << "no second lock";
  EXPECT_EQ(lockShown(), nullptr);
}

// A launch that could not tell whose session the stores hold guards the one the record names; when
// the keychain frees and names another account (a login that never reached it), nobody is logged
// in, and the lock that guarded goes.
TEST_F(HeldSessionTest, AGuardingLockGoesWhenTheSessionTurnsOutToBeNobodys) {
  passportLogin("880001", "ticket-A");
  createPatternAtTheOffer(kPatternDots);
  // Another account is current in the stores, as a run that ended after writing them but before
  // writing its record left them.
  ASSERT_TRUE(hub.loginShareService().saveCurrentLoginModel(*loginModel("880003", "ticket-B")));
  holdKeychain();
  relaunch();
  posted.clear();
  manager.checkPassword();
  tester.pump(1.0);
  ASSERT_NE(lockShown(), nullptr) << "the record's account may be logged in: its lock guards";
  releaseKeychain();
  tester.pump(AccountManager::kUntoldRetrySeconds);
  tester.pump(1.0);
  EXPECT_EQ(currentLogin(), nullptr);
  EXPECT_EQ(lockShown(), nullptr);
  EXPECT_EQ(storedCurrentUid(), std::nullopt) << "the other account's entry is no session";
  EXPECT_EQ(count(UserDidLogin_Notification), 0u);
}

// An account without a pattern that logs in while another process holds the object store is offered
// one (the keychain tells it has none); given none, a later launch with the store held shows no lock
// that nothing opens.
TEST_F(HeldSessionTest, AnAccountWithoutAPatternIsOfferedOneWhileTheObjectStoreIsHeld) {
  auto store = holdObjectStore();
  passportLogin("880003", "ticket-B");
  tester.pump(1.0);
  ASSERT_NE(lockShown(), nullptr) << "a pattern is offered";
  EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
  ASSERT_NE(tester.tap(kit::find::text(kit::localizedString("password_button_ignore"))), nullptr);
  tester.pump(1.0);
  ASSERT_EQ(lockShown(), nullptr);
  relaunch();
  manager.checkPassword();
  tester.pump(1.0);
  EXPECT_EQ(lockShown(), nullptr);
  EXPECT_EQ(AccountCoreDataHelper::patternSwitch(), std::optional<bool>(false));
}

// The settings screen shows the session taken up once the keychain frees, as after a login.
TEST_F(HeldSessionTest, TheSettingsScreenFollowsASessionTakenUpLater) {
  passportLogin("880001", "ticket-A");
  tester.pump(1.0);
  // No pattern: no lock comes and goes over the screen at the take-up (its return would refresh it).
  ASSERT_NE(tester.tap(kit::find::text(kit::localizedString("password_button_ignore"))), nullptr);
  tester.pump(1.0);
  holdKeychain();
  relaunch();
  auto settings = std::make_shared<KTMoreViewController>();
  root->pushViewController(settings, false);
  tester.pump(1.0);
  ASSERT_TRUE(tester.isShown(KTMoreViewController::kLoginTitle)) << "a visitor's";
  releaseKeychain();
  tester.pump(AccountManager::kUntoldRetrySeconds);
  tester.pump(1.0);
  ASSERT_TRUE(manager.hasLogin());
  ASSERT_EQ(lockShown(), nullptr);
  EXPECT_TRUE(tester.isShown(kit::localizedString("more_logout_button_title")));
  EXPECT_FALSE(tester.isShown(KTMoreViewController::kLoginTitle));
}

// An SDK's window is key (its compose sheet shows over the app) when the lock is asked and when
// the session ends: the lock and then the login page go on the app's own window, and stay there
// once the SDK's window has closed.
TEST_F(HeldSessionTest, TheLockAndTheLoginPageGoOnTheAppsWindowWhileAnSdkWindowIsKey) {
  InstalledAppWindow appWindow(window);
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
  passportLogin("880001", "ticket-A");
  ASSERT_TRUE(manager.hasLogin());
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  ASSERT_EQ(root->presentedViewController(), nullptr) << "no pattern offered: the account has one";

  auto sdk = openSdkWindow();
  manager.checkPassword();
  tester.pump(1.0);
  EXPECT_EQ(sdk->rootViewController()->presentedViewController(), nullptr) << "nothing on the SDK's window";
  closeSdkWindow(sdk);
  auto* lock = dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  ASSERT_NE(lock, nullptr) << "the lock is on the app's window";
  EXPECT_EQ(lock->view()->window(), window.get());

  sdk = openSdkWindow();
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"50000","ret_msg":"登录已失效，请重新登录"})"));
  manager.updateAccountInfo(nullptr);
  ASSERT_TRUE(waitFor(UserDidLogout_Notification));
  tester.pump(1.0);
  EXPECT_EQ(sdk->rootViewController()->presentedViewController(), nullptr) << "nothing on the SDK's window";
  closeSdkWindow(sdk);
  ASSERT_NE(loginScreen(), nullptr) << "the login page is on the app's window";
  EXPECT_EQ(loginScreen()->view()->window(), window.get());
  EXPECT_EQ(root->presentedViewController()->presentedViewController(), nullptr) << "alone on top";
}

}  // namespace

// --- Two processes of the app over one folder ----------------------------------------------------

// One process waits at the launch lock of A's session while the other logs A out (the keychain held
// meanwhile, so the stores cannot follow yet) or logs B in, and quits. The first then draws a wrong
// pattern: the other's decision stands in the record, A's session ends here too, as one the service
// ended (the login is offered), and nothing of it is written back or sent again.
TEST_F(HeldSessionTest, ASessionAnotherProcessEndedEndsHereAndIsNeverWrittenBack) {
  const std::vector<int> kWrongDots = {7, 8, 9, 6};
  for (const bool otherLogsBIn : {false, true}) {
    SCOPED_TRACE(otherLogsBIn ? "the other process logs B in" : "the other process logs A out");
    hub.setLoginShareMode(1);
    passportLogin("880001", "ticket-A");
    if (auto* offer = lockShown()) offer->dismissViewController(false);
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
    relaunch();
    manager.checkPassword();
    tester.pump(1.0);
    ASSERT_NE(lockShown(), nullptr) << "this process waits at A's lock";
    service.clearRequests();
    posted.clear();

    if (otherLogsBIn) {
      ASSERT_TRUE(testsupport::inAnotherProcess([this] {
        kit::NotificationCenter::defaultCenter().post(koru::kLoginSucceedNotification,
                                                      loginModel("880003", "ticket-B"));
      }));
    } else {
      holdKeychain();
      ASSERT_TRUE(testsupport::inAnotherProcess([this] { manager.logoutAccount(); }));
      releaseKeychain();
    }
    const auto decided = SessionRecord::load();
    ASSERT_TRUE(decided);
    ASSERT_EQ(decided->uid, otherLogsBIn ? std::optional<std::string>("880003") : std::nullopt);
    if (otherLogsBIn) {
      // A miss judged here as the other process logged B in is not counted against B.
      DrawPatternLockViewController::setStoredTries(SessionRecord::kFullTries - 1);
      EXPECT_EQ(SessionRecord::load()->triesLeft, SessionRecord::kFullTries)
          << "the other session's tries stay full";
    }

    drawOnLock(kWrongDots);
    tester.pump(1.0);
    EXPECT_EQ(currentLogin(), nullptr) << "A's session has ended here too";
    EXPECT_EQ(count(UserDidLogout_Notification), 1u);
    EXPECT_NE(loginScreen(), nullptr) << "the login is offered, as after a 50000";
    const auto record = SessionRecord::load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uid, decided->uid) << "the other process's decision stands";
    EXPECT_EQ(record->patternOn, decided->patternOn);
    // What that decision ended is carried out here too (the keychain is free): each such account is
    // still to leave the lists or has left them, and nothing else ended.
    for (const auto& ended : record->endedAccounts) {
      EXPECT_NE(std::find(decided->endedAccounts.begin(), decided->endedAccounts.end(), ended),
                decided->endedAccounts.end());
    }
    for (const auto& ended : decided->endedAccounts) {
      if (std::find(record->endedAccounts.begin(), record->endedAccounts.end(), ended) !=
          record->endedAccounts.end())
        continue;
      EXPECT_EQ(localListTicket(ended), std::nullopt) << ended;
      EXPECT_EQ(sharedCopyTicket(ended), std::nullopt) << ended;
    }
    EXPECT_EQ(record->triesLeft, decided->triesLeft) << "neither B's tries nor nobody's are this lock's";
    sendAssetRequest();
    for (const auto& ticket : ticketsSentTo("GET", kAssetPath)) EXPECT_NE(ticket, "ticket-A");

    relaunch();
    EXPECT_EQ(currentLogin() ? currentLogin()->uid : std::nullopt, decided->uid);
    manager.checkPassword();
    tester.pump(AccountManager::kCatchUpSeconds);
    EXPECT_EQ(lockShown(), nullptr) << "no lock of A's at the next launch";
    EXPECT_EQ(localListTicket("880001"), std::nullopt) << "A's entries left the lists";
    EXPECT_EQ(sharedCopyTicket("880001"), std::nullopt);

    // The next round starts over with nobody logged in.
    if (auto* shown = presentedRoot()) shown->dismissViewController(false);
    manager.logoutAccount();
    tester.pump(AccountManager::kCatchUpSeconds);
    posted.clear();
  }
}

// Another process of the app that lives on between the steps it is given: each runs there when this
// one asks for it, and this one waits until it is done.
class LiveProcess {
 public:
  explicit LiveProcess(std::vector<std::function<bool()>> steps) {
    if (::pipe(go_) != 0 || ::pipe(done_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::close(go_[1]);  // a parent that is gone reads as the end
    ::close(done_[0]);
    bool allWell = true;
    for (const auto& step : steps) {
      char byte = 0;
      if (::read(go_[0], &byte, 1) != 1) ::_exit(2);
      const bool well = step();
      allWell = allWell && well;
      if (::write(done_[1], well ? "Y" : "N", 1) != 1) ::_exit(2);
    }
    ::_exit(allWell ? 0 : 1);
  }
  ~LiveProcess() { end(); }
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;

  // Runs the next step there; true when it went well.
  bool next() {
    char answer = 0;
    return pid_ > 0 && ::write(go_[1], "G", 1) == 1 && ::read(done_[0], &answer, 1) == 1 && answer == 'Y';
  }
  // Waits for the process to end; true when every step went well.
  bool end() {
    if (pid_ <= 0) return false;
    ::close(go_[1]);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    for (const int fd : {go_[0], done_[0], done_[1]}) ::close(fd);
    return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  int done_[2] = {-1, -1};
};

// Both processes take A up. The other one logs A out and B in; here A's session ends at the next
// tap, and A logs in again: that login ends B's session (the record names it), as a logout would. B
// leaves the local list and the shared copy with its ticket, and its session ends in the other
// process too.
TEST_F(HeldSessionTest, ALoginOverAnotherProcesssLiveSessionEndsThatAccount) {
  hub.setLoginShareMode(1);
  passportLogin("880001", "ticket-A");
  if (auto* offer = lockShown()) offer->dismissViewController(false);
  tester.pump(AccountManager::kCatchUpSeconds);
  ASSERT_EQ(localListTicket("880001"), std::optional<std::string>("ticket-A"));
  ASSERT_EQ(sharedCopyTicket("880001"), std::optional<std::string>("ticket-A"));
  // A fork copies no thread: none may be in the middle of anything the other process needs.
  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));

  LiveProcess other({[this] {
                       manager.logoutAccount();
                       kit::NotificationCenter::defaultCenter().post(koru::kLoginSucceedNotification,
                                                                     loginModel("880003", "ticket-B"));
                       const auto login = currentLogin();
                       return login && login->uid == std::optional<std::string>("880003") &&
                              localListTicket("880003") == std::optional<std::string>("ticket-B");
                     },
                     [] { return currentLogin() == nullptr; }});
  ASSERT_TRUE(other.next()) << "the other process logs A out and B in";
  ASSERT_EQ(recordedUid(), std::optional<std::string>("880003"));
  ASSERT_EQ(sharedCopyTicket("880003"), std::optional<std::string>("ticket-B"));

  EXPECT_EQ(currentLogin(), nullptr) << "A's session ends here at the next tap";
  tester.pump(1.0);
  ASSERT_NE(loginScreen(), nullptr) << "the login is offered";
  passportLogin("880001", "ticket-A2");
  if (auto* offer = lockShown()) offer->dismissViewController(false);
  tester.pump(AccountManager::kCatchUpSeconds);
  EXPECT_EQ(recordedUid(), std::optional<std::string>("880001"));
  EXPECT_EQ(localListTicket("880003"), std::nullopt) << "B left the local list";
  EXPECT_EQ(sharedCopyTicket("880003"), std::nullopt) << "and the shared copy, with its ticket";
  EXPECT_EQ(localListTicket("880001"), std::optional<std::string>("ticket-A2"));
  EXPECT_EQ(sharedCopyTicket("880001"), std::optional<std::string>("ticket-A2"));
  EXPECT_FALSE(recordHasUnwritten());
  EXPECT_TRUE(other.next()) << "B's session ended in the other process";
  EXPECT_TRUE(other.end());

  relaunch();
  const auto login = currentLogin();
  EXPECT_EQ(login ? login->uid : std::nullopt, std::optional<std::string>("880001"));
  tester.pump(AccountManager::kCatchUpSeconds);
  EXPECT_EQ(localListTicket("880003"), std::nullopt);
  EXPECT_EQ(sharedCopyTicket("880003"), std::nullopt);
}

// The other process logs A out while the keychain is held, and quits before it frees: this process,
// whose session that ended, carries the removals out once the keychain frees, while it lives.
TEST_F(HeldSessionTest, AnAccountAnotherProcessEndedLeavesTheStoresWhileThisProcessLives) {
  hub.setLoginShareMode(1);
  passportLogin("880001", "ticket-A");
  if (auto* offer = lockShown()) offer->dismissViewController(false);
  tester.pump(AccountManager::kCatchUpSeconds);
  ASSERT_FALSE(recordHasUnwritten());
  ASSERT_EQ(sharedCopyTicket("880001"), std::optional<std::string>("ticket-A"));

  ASSERT_TRUE(tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); }));
  holdKeychain();
  ASSERT_TRUE(testsupport::inAnotherProcess([this] { manager.logoutAccount(); }));
  ASSERT_EQ(recordedUid(), std::nullopt);
  ASSERT_TRUE(recordHasUnwritten()) << "what the keychain could not take before that process quit";
  EXPECT_EQ(currentLogin(), nullptr) << "A's session ends here at the next tap";
  tester.pump(1.0);

  releaseKeychain();
  tester.pump(AccountManager::kCatchUpSeconds);
  EXPECT_EQ(localListTicket("880001"), std::nullopt);
  EXPECT_EQ(sharedCopyTicket("880001"), std::nullopt) << "A's ticket left the shared copy";
  EXPECT_EQ(storedCurrentUid(), std::nullopt);
  EXPECT_FALSE(recordHasUnwritten());
}

// An account without a pattern logs in while the keychain and the object store are held: the
// settings show the switch on, and turning it off opens their own check lock. Once the stores tell,
// the switch settles off and that lock goes with it: the offer of a pattern is the one lock up,
// and after 跳过 nothing is left to answer draws or to log out through 忘记手势密码？.
TEST_F(HeldSessionTest, TheSettingsCheckLockFollowsTheSwitchOnceItSettles) {
  holdKeychain();
  auto store = holdObjectStore();
  passportLogin("880005", "ticket-C");
  ASSERT_EQ(AccountCoreDataHelper::patternSwitch(), std::nullopt);
  auto settings = std::make_shared<KTMoreViewController>();
  root->pushViewController(settings, false);
  tester.pump(1.0);
  ASSERT_TRUE(settings->passwordSwitch()) << "shown on while it cannot be told";
  ASSERT_TRUE(tester.isShown(kit::localizedString("more_password_change_title")));
  auto toggle = std::dynamic_pointer_cast<kit::Switch>(tester.findOne(kit::find::byClass<kit::Switch>()));
  ASSERT_NE(toggle, nullptr);
  toggle->setOn(false);
  toggle->sendActions(kit::ControlEvent::ValueChanged);
  tester.pump(1.0);
  ASSERT_NE(lockShown(), nullptr);
  ASSERT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCheck);

  releaseKeychain();
  store.reset();
  tester.pump(AccountManager::kCatchUpSeconds);
  tester.pump(1.0);
  EXPECT_EQ(AccountCoreDataHelper::patternSwitch(), std::optional<bool>(false));
  ASSERT_NE(lockShown(), nullptr);
  EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCreate)
      << "the settings' check lock went: the offer is the one lock up";
  EXPECT_EQ(root->presentedViewController()->presentedViewController(), nullptr) << "nothing stacked";
  ASSERT_NE(tester.tap(kit::find::text(kit::localizedString("password_button_ignore"))), nullptr);
  tester.pump(1.0);
  EXPECT_EQ(lockShown(), nullptr) << "no lock is left";
  EXPECT_FALSE(settings->passwordSwitch());
  EXPECT_FALSE(tester.isShown(kit::localizedString("more_password_change_title")));
  EXPECT_TRUE(manager.hasLogin());
}

// An account logs in while another process holds both the keychain and the object store: whether it
// has a pattern cannot be told, so the lock guards as on, and no draw counts as a miss. Once the
// stores tell, the switch settles: off for an account without a pattern (the guarding lock goes and
// a pattern is offered), on for one with a pattern (the lock keeps guarding with it).
TEST_F(HeldSessionTest, ASwitchThatCouldNotBeToldSettlesOnceTheStoresAnswer) {
  const std::vector<int> kDots = {1, 2, 3, 6};
  for (const bool hasPattern : {false, true}) {
    SCOPED_TRACE(hasPattern ? "an account with a pattern" : "an account without one");
    const std::string uid = hasPattern ? "880001" : "880005";
    if (hasPattern) {
      passportLogin(uid, "ticket-1");
      if (auto* offer = lockShown()) offer->dismissViewController(false);
      ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(DrawPatternLockViewController::patternKey(kDots)));
      manager.logoutAccount();
      tester.pump(AccountManager::kCatchUpSeconds);
      relaunch();  // a run that has not read whether it has a pattern
    }
    holdKeychain();
    auto store = holdObjectStore();
    passportLogin(uid, "ticket-2");
    EXPECT_EQ(lockShown(), nullptr) << "no pattern is offered while it cannot be told";
    EXPECT_EQ(AccountCoreDataHelper::patternSwitch(), std::nullopt);
    manager.checkPassword();
    tester.pump(1.0);
    ASSERT_NE(lockShown(), nullptr) << "the lock guards as on";
    drawOnLock({7, 8, 9, 6});
    drawOnLock({7, 8, 9, 6});
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), SessionRecord::kFullTries) << "no draw is a miss";
    // The keychain frees first: it can tell now, but until the switch settles a draw is no miss.
    releaseKeychain();
    drawOnLock({7, 8, 9, 6});
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), SessionRecord::kFullTries)
        << "no miss while the switch is not known";

    store.reset();
    tester.pump(AccountManager::kCatchUpSeconds);
    tester.pump(1.0);
    EXPECT_EQ(AccountCoreDataHelper::patternSwitch(), std::optional<bool>(hasPattern)) << "the switch settled";
    ASSERT_NE(lockShown(), nullptr);
    if (hasPattern) {
      EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCheck) << "it keeps guarding";
      drawOnLock(kDots);
      tester.pump(1.0);
      EXPECT_EQ(lockShown(), nullptr) << "with the account's own pattern";
    } else {
      EXPECT_EQ(lockShown()->drawMode(), DrawPatternLockViewController::kDrawModeCreate)
          << "the guarding lock went, and a pattern is offered";
      lockShown()->dismissViewController(false);
      relaunch();
      manager.checkPassword();
      tester.pump(1.0);
      EXPECT_EQ(lockShown(), nullptr) << "no lock at the next launch";
    }
    EXPECT_EQ(DrawPatternLockViewController::storedTries(), SessionRecord::kFullTries);
    if (auto* shown = presentedRoot()) shown->dismissViewController(false);
    manager.logoutAccount();
    tester.pump(AccountManager::kCatchUpSeconds);
  }
}

// The last wrong pattern and a forgotten pattern end the session and drop the pattern as one
// decision: no state the record is ever written in (where a kill may leave it) has the session over
// with the pattern kept, or the pattern gone with the session still on.
TEST_F(HeldSessionTest, TheLockEndsTheSessionAndDropsThePatternInOneWrite) {
  const std::vector<int> kDots = {1, 2, 3, 6};
  for (const bool forgot : {false, true}) {
    SCOPED_TRACE(forgot ? "忘记手势密码" : "the fifth miss");
    passportLogin("880001", "ticket-A");
    if (auto* offer = lockShown()) offer->dismissViewController(false);
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(DrawPatternLockViewController::patternKey(kDots)));
    manager.checkPassword();
    tester.pump(1.0);
    ASSERT_NE(lockShown(), nullptr);
    std::vector<SessionRecord> written;
    SessionRecord::setWriteObserverForTesting([&written](const SessionRecord& record) { written.push_back(record); });
    if (forgot) {
      ASSERT_NE(tester.tap(kit::find::text("忘记手势密码？")), nullptr);
      ASSERT_NE(tester.tap(kit::find::text(DrawPatternLockViewController::kForgotConfirmTitle)), nullptr);
    } else {
      for (int miss = 0; miss < 5 && lockShown(); ++miss) drawOnLock({7, 8, 9, 6});
    }
    tester.pump(1.0);
    SessionRecord::setWriteObserverForTesting({});
    ASSERT_EQ(recordedUid(), std::nullopt) << "the session ended";
    bool ended = false;
    for (const auto& record : written) {
      const auto flag = record.patternFlags.find("880001");
      const bool patternDropped = flag != record.patternFlags.end() && !flag->second;
      if (!ended && !record.uid) {
        ended = true;
        EXPECT_TRUE(patternDropped) << "the write that ends the session drops the pattern";
      }
      EXPECT_FALSE(record.uid && patternDropped) << "the pattern never goes before the session";
    }
    EXPECT_TRUE(ended);
    if (auto* shown = presentedRoot()) shown->dismissViewController(false);
    tester.pump(AccountManager::kCatchUpSeconds);
  }
}
