// The settings, feedback, notice and web page screens on a simulated phone, against the sample
// service on loopback, on the manual clock.
#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "app/AppStatus.h"
#include "app/KTAboutViewController.h"
#include "app/KTFeedBackViewController.h"
#include "app/KTMoreViewController.h"
#include "app/KTNoticeCenterViewController.h"
#include "app/UpdateCheck.h"
#include "app/account/SessionTestSupport.h"
#include "base/KTWebViewController.h"
#include "feedback/FeedbackTestSupport.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Regex.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/security/Keychain.h"
#include "kit/ui/Application.h"
#include "kit/ui/Switch.h"
#include "kit/ui/Toast.h"
#include "products/FinanceManager.h"
#include "session/AccountCoreDataHelper.h"
#include "support/LockHolder.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;

// Adds helpers to the session fixture for pushing a screen, logging a user in, reading the
// settings rows and flipping the pattern switch. The navigation root, the tester, the hub, the
// manager and the sample service used here all come from the base fixture.
class ShellScreensTest : public sessiontest::SessionTest {
 protected:
  // Pops every pushed screen without animation and runs one second of the manual clock before the
  // base teardown, so each test hands the next a bare navigation stack.
  void TearDown() override {
    root->popToRootViewController(false);
    tester.pump(1);
    sessiontest::SessionTest::TearDown();
  }
  // Pushes without animation and runs one second so the screen has appeared. It returns the same
  // pointer, so a test can write `auto more = push(std::make_shared<...>())` and keep the typed
  // screen.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump(1);
    return screen;
  }
  // A user with a stored pattern logs in, so no pattern offer comes up.
  void logIn() {
    // Account 880001 gets a stored pattern before the passport reports the login. A test that
    // wants no pattern clears it again right after logIn.
    ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
    // The passport stores the account, then reports that same account.
    auto model = loginModel("880001", std::string("ticket-1"));
    // This display name is what the feedback report later carries as data.username.
    model->displayname = "测试用户";
    hub.loginShareService().saveCurrentLoginModel(*model);
    // The manager learns of the login through the hub. The helper then waits for
    // UserDidLogin_Notification; if it never comes, the assert fails and only this helper returns.
    manager.koruManagerDidLoginSucceed(hub, model);
    ASSERT_TRUE(waitFor(UserDidLogin_Notification));
    tester.pump(1);
  }
  // Walks every section and row the table reports and maps each shown row through
  // realRowWithIndexPath to one of six fixed names. An index outside 0..5 comes out as "(row N)",
  // so an unexpected row shows in the failure text instead of reading past the array.
  static std::vector<std::string> visibleRows(KTMoreViewController& more) {
    std::vector<std::string> out;
    auto& table = *more.tableView();
    for (int s = 0; s < more.numberOfSections(table); ++s) {
      for (int r = 0; r < more.numberOfRows(table, s); ++r) {
        // Order matters: real row i is named keys[i]. Indices 0 and 1 are the two pattern rows
        // only a logged-in user sees, so a visitor's four rows are real rows 2 to 5.
        static const char* keys[6] = {"手势密码", "修改手势密码", "帮助中心", "客服电话", "意见反馈", "关于我们"};
        const int real = more.realRowWithIndexPath({s, r});
        out.push_back(real >= 0 && real < 6 ? keys[real] : "(row " + std::to_string(real) + ")");
      }
    }
    return out;
  }
  // The pattern screen the settings presented, if one is up.
  DrawPatternLockViewController* presentedLock() const {
    // nullptr both when nothing is presented and when the presented screen is not a pattern
    // screen.
    return dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  }
  // Expects exactly one Switch on screen. setOn sets the state, and sendActions delivers the
  // ValueChanged event the settings act on, as a user's flip would.
  void flipSwitch(bool on) {
    auto toggle = std::dynamic_pointer_cast<kit::Switch>(tester.findOne(kit::find::byClass<kit::Switch>()));
    ASSERT_NE(toggle, nullptr);
    toggle->setOn(on);
    toggle->sendActions(kit::ControlEvent::ValueChanged);
    tester.pump(1);
  }
  // The persisted flag, as opposed to passwordSwitch(), which is what the screen itself holds.
  // Several tests check both to see that they agree.
  bool storedSwitch() { return kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey); }
};

// ---- Settings

TEST_F(ShellScreensTest, AVisitorSeesFourRowsAndALoginButtonThatOpensTheLogin) {
  // The fixture starts with no session, so the settings show only the four common rows.
  auto more = push(std::make_shared<KTMoreViewController>());
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"帮助中心", "客服电话", "意见反馈", "关于我们"}));
  EXPECT_FALSE(tester.isShown("手势密码"));
  EXPECT_TRUE(tester.isShown("帮助中心"));
  // For a visitor the same button carries the login title instead of the logout title.
  EXPECT_EQ(more->logoutButton()->titleForState(kit::controlstate::Normal), "登录");
  ASSERT_TRUE(tester.tap("登录"));
  tester.pump(1);
  ASSERT_NE(loginScreen(), nullptr);

  // Back from a login the screen shows the account's rows and the logout button.
  logIn();
  tester.pump(1);
  EXPECT_EQ(loginScreen(), nullptr);
  ASSERT_TRUE(storedSwitch());  // the account's stored pattern keeps its lock on
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"手势密码", "修改手势密码", "帮助中心", "客服电话", "意见反馈",
                                                           "关于我们"}));
  EXPECT_EQ(more->logoutButton()->titleForState(kit::controlstate::Normal), "退出登录");
  EXPECT_TRUE(tester.isShown("手势密码"));
}

TEST_F(ShellScreensTest, ALoggedInUserSeesThePatternRowsAndLogsOutAfterConfirming) {
  // The flag is stored before the login, so the lock is already on when the settings first appear.
  kit::UserDefaults::standard().setBool(AccountCoreDataHelper::kPatternSwitchKey, true);
  logIn();
  auto more = push(std::make_shared<KTMoreViewController>());
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"手势密码", "修改手势密码", "帮助中心", "客服电话", "意见反馈",
                                                           "关于我们"}));
  EXPECT_TRUE(tester.isShown("修改手势密码"));

  // With the switch off the change row goes.
  AccountCoreDataHelper::setPatternSwitch(false);
  more->viewWillAppear(false);
  tester.pump(0.5);
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"手势密码", "帮助中心", "客服电话", "意见反馈", "关于我们"}));

  // Logging out asks first; cancelling keeps the session.
  ASSERT_TRUE(tester.tap("退出登录"));
  tester.pump(0.5);
  ASSERT_TRUE(tester.isShown(KTMoreViewController::kLogoutMessage));
  ASSERT_TRUE(tester.tap("取消"));
  tester.pump(0.5);
  EXPECT_TRUE(manager.hasLogin());
  ASSERT_TRUE(tester.tap("退出登录"));
  tester.pump(0.5);
  ASSERT_TRUE(tester.tap("确定"));
  tester.pump(1);
  // After the confirmed logout, the rows fall back to the visitor's four and the button to the
  // login title.
  EXPECT_FALSE(manager.hasLogin());
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"帮助中心", "客服电话", "意见反馈", "关于我们"}));
  EXPECT_EQ(more->logoutButton()->titleForState(kit::controlstate::Normal), "登录");
}

TEST_F(ShellScreensTest, TheSwitchTurnsTheLockOnThroughANewPatternAndOffOnlyAfterTheCurrentOne) {
  logIn();
  // logIn stored a pattern, so it is cleared here to make turning the lock on require a new one.
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
  AccountCoreDataHelper::setPatternSwitch(false);
  auto more = push(std::make_shared<KTMoreViewController>());

  // On without a pattern: the pattern screen asks for a new one.
  flipSwitch(true);
  auto* lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
  // The flag stays off while the pattern screen is up. It is stored on only once a pattern has
  // been made.
  EXPECT_FALSE(storedSwitch());
  // Calls the pattern screen's success callback directly with a drawn pattern, which is what the
  // settings receive when the user finishes drawing.
  more->creatOrUpdateSuccessBy(*lock, "0104070809");
  tester.pump(1);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_TRUE(storedSwitch());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  // Six rows: with the lock on, the change row is back.
  EXPECT_EQ(more->rowCount(), 6);

  // Off: the current pattern is asked for; leaving the screen keeps the lock on.
  flipSwitch(false);
  lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
  more->dismissViewController(false);
  tester.pump(1);
  more->viewWillAppear(false);
  EXPECT_TRUE(more->passwordSwitch());
  EXPECT_TRUE(storedSwitch());

  flipSwitch(false);
  lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  // A passed check turns the flag off and removes the change row, giving five rows.
  more->checkSuccessBy(*lock);
  tester.pump(1);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_FALSE(storedSwitch());
  EXPECT_EQ(more->rowCount(), 5);

  // The pattern stays stored: turning the lock on again needs no new one.
  flipSwitch(true);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_TRUE(storedSwitch());
  EXPECT_EQ(more->rowCount(), 6);

  // Skipping a new pattern leaves the lock off and no pattern stored.
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
  AccountCoreDataHelper::setPatternSwitch(false);
  more->viewWillAppear(false);
  tester.pump(0.5);
  flipSwitch(true);
  lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  // Skipping the create screen must undo the flip: no flag, no pattern, five rows.
  more->ignorePasswordBy(*lock);
  tester.pump(1);
  EXPECT_FALSE(storedSwitch());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_EQ(more->rowCount(), 5);
}

// Turning the lock off asks for the current pattern; giving up there by the check's back arrow
// changes nothing: the switch shows on and the change row is still there.
TEST_F(ShellScreensTest, TheSwitchOffCheckClosedByItsBackArrowLeavesTheLockOn) {
  logIn();
  auto more = push(std::make_shared<KTMoreViewController>());
  // logIn left a stored pattern and flag, so the switch starts on.
  ASSERT_TRUE(more->passwordSwitch());
  flipSwitch(false);
  auto* lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCheck);
  // The check screen the settings present has its own back arrow. Tapping it must close the screen
  // and leave everything as it was.
  auto arrow = lock->navigationBar()->leftButton();
  ASSERT_NE(arrow, nullptr) << "the settings' own check has a way back";
  tester.tap(*arrow);
  tester.pump(1);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_TRUE(storedSwitch());
  EXPECT_TRUE(more->passwordSwitch());
  // The control itself is read back as well, not only the screen's state, so a switch left showing
  // off would fail here.
  auto toggle = std::dynamic_pointer_cast<kit::Switch>(tester.findOne(kit::find::byClass<kit::Switch>()));
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(visibleRows(*more), (std::vector<std::string>{"手势密码", "修改手势密码", "帮助中心", "客服电话",
                                                          "意见反馈", "关于我们"}));
  EXPECT_TRUE(tester.isShown("修改手势密码"));
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_TRUE(manager.hasLogin());
}

// Another process holds the keychain when a new pattern is drawn: it cannot be stored, so the
// switch goes back off and no lock is on; once the keychain is free the switch works again.
TEST_F(ShellScreensTest, ANewPatternTheKeychainCannotStoreLeavesTheLockOff) {
  logIn();
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
  AccountCoreDataHelper::setPatternSwitch(false);
  auto& keychain = kit::Keychain::shared();
  // The keychain's wait is cut to 50 ms, and BusyStores is reset with the same limit, so a held
  // store fails fast instead of stalling the test.
  const auto savedLimit = keychain.waitLimit();
  keychain.setWaitLimit(std::chrono::milliseconds(50));
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  // A first save has to succeed before the store is held, so the failure below comes from the hold
  // alone.
  ASSERT_EQ(keychain.save("kestrova.test", "warm-up", kit::toBytes("x")), kit::KeychainStatus::ok);
  auto more = push(std::make_shared<KTMoreViewController>());
  flipSwitch(true);
  auto* lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  {
    // The keychain's database file is held from outside this process while the new pattern is
    // handed over, so storing it must fail.
    testsupport::LockHolder holder(keychain.folder() / kit::Keychain::kFileName,
                                   testsupport::LockHolder::Kind::sqlite);
    more->creatOrUpdateSuccessBy(*lock, "0104070809");
    // The holder lets go and its process has ended.
    ASSERT_TRUE(holder.release());
  }
  // The keychain was found held, so a call now would try it once, without waiting: a moment's read
  // of this process (longer on a loaded machine) would fail the next save. With the holder gone,
  // the store is free again and calls wait for it as they do.
  keychain.setWaitLimit(savedLimit);
  kit::BusyStores::resetForTesting();
  // With the limits restored, the clock runs so the screen can finish on the failed save. The
  // switch, the stored flag, the pattern and the rows must then all show the lock off.
  tester.pump(1);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_FALSE(storedSwitch());
  EXPECT_FALSE(more->passwordSwitch());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_EQ(more->rowCount(), 5);

  // With the store free again, the same steps store both the pattern and the flag.
  flipSwitch(true);
  lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  more->creatOrUpdateSuccessBy(*lock, "0104070809");
  tester.pump(1);
  EXPECT_TRUE(storedSwitch());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(ShellScreensTest, SkippingAPatternChangeOnlyClosesItsScreen) {
  // Lock on and a pattern stored through logIn, so the change row is tappable.
  kit::UserDefaults::standard().setBool(AccountCoreDataHelper::kPatternSwitchKey, true);
  logIn();
  auto more = push(std::make_shared<KTMoreViewController>());
  ASSERT_TRUE(tester.tap("修改手势密码"));
  tester.pump(1);
  auto* lock = presentedLock();
  ASSERT_NE(lock, nullptr);
  // The change row opens the pattern screen in update mode.
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeUpdate);
  // Skipping an update only closes the screen. The lock, the pattern, the six rows and the session
  // all stay.
  more->ignorePasswordBy(*lock);
  tester.pump(1);
  EXPECT_EQ(presentedLock(), nullptr);
  EXPECT_TRUE(storedSwitch());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_EQ(more->rowCount(), 6);
  EXPECT_TRUE(manager.hasLogin());
}

TEST_F(ShellScreensTest, AForgottenPatternLogsOutIntoTheLoginAndRunOutTriesOnlySaySo) {
  // forgot true means the user gave up on the pattern: logout into the login screen with no toast.
  // false means the tries ran out: logout with a toast and no login screen.
  const struct {
    bool forgot;
    bool toast, login;
  } cases[] = {{true, false, true}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forgot);
    kit::UserDefaults::standard().setBool(AccountCoreDataHelper::kPatternSwitchKey, true);
    logIn();
    auto more = push(std::make_shared<KTMoreViewController>());
    flipSwitch(false);  // turning the lock off asks for the pattern first
    auto* lock = presentedLock();
    ASSERT_NE(lock, nullptr);
    // Called directly, as the check screen would call it.
    more->needReloginBy(*lock, c.forgot);
    // Read right after the call, before the clock is advanced, while a toast from the call would
    // still be up.
    const bool toasted = tester.isShown(KTMoreViewController::kTriesRunOutToast);
    tester.pump(1);
    EXPECT_FALSE(manager.hasLogin());
    EXPECT_EQ(toasted, c.toast);
    EXPECT_EQ(loginScreen() != nullptr, c.login);
    // Each case clears what it left: any presented screen, the pushed stack, and four seconds of
    // clock for toasts and transitions, before the next case logs in again.
    if (root->presentedViewController()) root->dismissViewController(false);
    root->popToRootViewController(false);
    tester.pump(4);
  }
}

// ---- Feedback

class FeedbackScreenTest : public ShellScreensTest {
 protected:
  // Points the feedback host at the sample service's https port on loopback and sets the test
  // token. Both are held in optionals so one test can drop the token early.
  void SetUp() override {
    ShellScreensTest::SetUp();
    host_.emplace("KESTROVA_FEEDBACK_HOST", "127.0.0.1:" + std::to_string(service.httpsPort()));
    token_.emplace("KESTROVA_FEEDBACK_TOKEN", feedbacktest::kToken);
  }
  // Every feedback call goes to this one path. Calls are told apart by the action in their
  // envelope.
  std::vector<sampleservice::RecordedRequest> posts() const { return received("POST", "/api_mobile"); }
  std::optional<testsupport::ScopedEnvironment> host_;
  std::optional<testsupport::ScopedEnvironment> token_;
};

TEST_F(FeedbackScreenTest, TheTextStopsAt150CharactersAndAReturnEndsEditing) {
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  auto& text = *screen->textView();
  // 149 characters, so exactly one more UTF-16 unit fits. Each case replaces nothing at offset
  // 149: "字" makes 150 and is taken, while "ab" makes 151 and is refused.
  text.setText(std::string(149, 'a'));
  struct Case {
    std::string replacement;
    bool accepted;
  };
  // Every line break ends editing, the Unicode ones as much as "\n": each alone would fit.
  const Case cases[] = {{"字", true},      {"ab", false},     {"", true},        {"\n", false},
                        {"a\rb", false},   {"\v", false},     {"\f", false},     {"\u0085", false},
                        {"\u2028", false}, {"\u2029", false}, {"\u2027", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    EXPECT_EQ(screen->textViewShouldChangeText(text, {149, 0}, c.replacement), c.accepted);
  }
  // Counted in UTF-16 units: 150 Chinese characters fill it.
  std::string full;
  for (int i = 0; i < 150; ++i) full += "字";
  // 150 "字" are 150 units, so inserting "a" would make 151. Deleting the last one is still allowed
  // when full.
  text.setText(full);
  EXPECT_FALSE(screen->textViewShouldChangeText(text, {150, 0}, "a"));
  EXPECT_TRUE(screen->textViewShouldChangeText(text, {149, 1}, ""));
}

TEST_F(FeedbackScreenTest, TheAddressRule) {
  struct Case {
    const char* address;
    bool valid;
  };
  const Case cases[] = {
      {"me@example.com", true},       {"a.b_c|d@mail.example.cn", true}, {"ab@x-y.example.org", true},
      {"a@example.com", false},       {"me@example", false},             {"me@@example.com", false},
      {"me.@example.com", false},     {"me@-x.example.com", false},      {"me@x--y.com", false},
      {"me@example.c", false},        {"", false},                       {"me example@x.com", false},
      {"me@example.com\n", false},    {"小明@example.com", false},
  };
  // Each case asks the static rule directly, with no screen involved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(KTFeedBackViewController::isValidateEmail(c.address), c.valid);
  }
  // Long hostile input is turned down without stalling.
  std::string longLocal(300, 'a');
  EXPECT_FALSE(KTFeedBackViewController::isValidateEmail(longLocal + "@example.com"));
  std::string manyLabels;
  for (int i = 0; i < 60; ++i) manyLabels += "a-a.";
  EXPECT_FALSE(KTFeedBackViewController::isValidateEmail("me@" + manyLabels + "1"));
}

TEST_F(FeedbackScreenTest, EmptyOrWrongInputIsNotSentAndSaysWhy) {
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  struct Case {
    const char* text;
    const char* contact;
    const char* message;
  };
  const Case cases[] = {{"", "me@example.com", KTFeedBackViewController::kEmptyContent},
                        {"太慢", "", KTFeedBackViewController::kEmptyContact},
                        {"太慢", "me@", KTFeedBackViewController::kInvalidContact}};
  // Each case sets both fields, submits, expects the alert with its message, and closes it with
  // the confirm title before the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    screen->textView()->setText(c.text);
    screen->contactTextField()->setText(c.contact);
    ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
    tester.pump(0.5);
    EXPECT_TRUE(tester.isShown(c.message));
    ASSERT_TRUE(tester.tap("确定"));
    tester.pump(0.5);
  }
  tester.pump(1);
  // One more second runs so that a report started in spite of the alert would have reached the
  // service.
  EXPECT_TRUE(posts().empty());
}

TEST_F(FeedbackScreenTest, ALoggedInUsersFeedbackGoesWithTheAccountAndAppFactsThenTheScreenCloses) {
  logIn();
  // Answers every call with errno 0 and echoes back the action it was asked for.
  service.on("POST", "/api_mobile", [](const sampleservice::RecordedRequest& request) {
    const auto envelope = feedbacktest::envelopeOf(request.body);
    return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", envelope.value("action", "")}}}});
  });
  // The report is held at the service until the overlay has been looked at.
  service.stall("POST", "/api_mobile");
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  screen->textView()->setText("查询太慢");
  screen->contactTextField()->setText("me@example.com");
  ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
  EXPECT_TRUE(screen->progressHUD()->isShowing());
  // The report is released only after it has arrived. Success is then seen as the form leaving the
  // top of the stack.
  ASSERT_TRUE(tester.pumpUntil([&] { return !posts().empty(); }));
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil([&] { return root->topViewController() != screen.get(); }));

  const auto requests = posts();
  ASSERT_EQ(requests.size(), 1u);
  const kit::Value envelope = feedbacktest::envelopeOf(requests[0].body);
  EXPECT_EQ(envelope["action"], "submit");
  EXPECT_EQ(envelope["product"], KTFeedBackViewController::kAppName);
  const kit::Value& data = envelope["data"];
  // uid and username are the account and display name logIn set up.
  EXPECT_EQ(data["uid"], 880001);
  EXPECT_EQ(data["username"], "测试用户");
  EXPECT_EQ(data["content"], "查询太慢");
  EXPECT_EQ(data["contact"], "me@example.com");
  EXPECT_EQ(data["product_version"], AppStatus::checkCurrentVersion());
  EXPECT_EQ(data["product_update_date"], KTFeedBackViewController::kUpdateDate);
  EXPECT_TRUE(tester.isShown(kit::localizedString(KTFeedBackViewController::kThanksKey)));
}

// A report on its way when the user logs out: its form leaves with the session, and once the next
// login is in, the answer thanks nobody and closes nothing; the settings' feedback row then opens an
// empty form.
TEST_F(FeedbackScreenTest, AReportHeldAcrossASessionsEndThanksNobodyAfterTheNextLogin) {
  logIn();
  service.on("POST", "/api_mobile", [](const sampleservice::RecordedRequest& request) {
    const auto envelope = feedbacktest::envelopeOf(request.body);
    return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", envelope.value("action", "")}}}});
  });
  service.stall("POST", "/api_mobile");
  auto more = push(std::make_shared<KTMoreViewController>());
  // Taps the settings' feedback row. It returns the top screen only if it is a feedback form, and
  // nullptr if the tap failed.
  auto openForm = [&]() -> KTFeedBackViewController* {
    if (!tester.tap("意见反馈")) return nullptr;
    tester.pump(1);
    return dynamic_cast<KTFeedBackViewController*>(root->topViewController());
  };
  auto* form = openForm();
  ASSERT_NE(form, nullptr);
  form->textView()->setText("查询太慢");
  form->contactTextField()->setText("me@example.com");
  ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
  ASSERT_TRUE(tester.pumpUntil([&] { return !posts().empty(); }));
  // The form leaves the stack with the session, so its raw pointer is not kept.
  form = nullptr;

  manager.logoutAccount();
  tester.pump(1);
  EXPECT_FALSE(manager.hasLogin());
  EXPECT_EQ(root->topViewController(), more.get()) << "the form left with the session";
  // The next login, from the settings' own button.
  ASSERT_TRUE(tester.tap("登录"));
  tester.pump(1);
  ASSERT_NE(loginScreen(), nullptr);
  logIn();
  tester.pump(1);
  // The held answer is let through only after the next login, so it arrives in a different session
  // from the one that sent it.
  service.releaseStalled();
  // Waits for the answer to be handled before checking that it showed neither thanks nor an error
  // and closed nothing.
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);
  EXPECT_FALSE(tester.isShown(kit::localizedString(KTFeedBackViewController::kThanksKey)));
  EXPECT_FALSE(tester.isShown(KTFeedBackViewController::kErrorTitle));
  EXPECT_EQ(root->topViewController(), more.get());
  EXPECT_EQ(posts().size(), 1u);

  // A fresh form: empty text and contact, and no overlay left from the earlier report.
  form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->textView()->text().empty());
  EXPECT_TRUE(form->contactTextField()->text().empty());
  EXPECT_FALSE(form->progressHUD()->isShowing());
}

TEST_F(FeedbackScreenTest, AVisitorsFeedbackGoesWithATemporaryMark) {
  // A visitor's submit first asks for a mark ("getMark"). The handler gives "mark-5", and any
  // other action is echoed with errno 0.
  service.on("POST", "/api_mobile", [](const sampleservice::RecordedRequest& request) {
    const std::string action = feedbacktest::envelopeOf(request.body).value("action", "");
    if (action == "getMark")
      return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", "getMark"}, {"tmp_mark", "mark-5"}}}});
    return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", action}}}});
  });
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  screen->textView()->setText("建议增加夜间模式");
  screen->contactTextField()->setText("guest@example.cn");
  ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
  ASSERT_TRUE(tester.pumpUntil([&] { return root->topViewController() != screen.get(); }));
  const auto requests = posts();
  // Two posts in order: the mark request, then the report carrying that mark and no uid.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(feedbacktest::envelopeOf(requests[0].body)["action"], "getMark");
  const kit::Value data = feedbacktest::envelopeOf(requests[1].body)["data"];
  EXPECT_EQ(data["tmp_mark"], "mark-5");
  EXPECT_FALSE(data.contains("uid"));
  EXPECT_EQ(data["content"], "建议增加夜间模式");
  EXPECT_EQ(data["contact"], "guest@example.cn");
}

TEST_F(FeedbackScreenTest, ASecondSubmitWhileTheReportIsOutSendsNothing) {
  logIn();
  service.on("POST", "/api_mobile", [](const sampleservice::RecordedRequest& request) {
    const auto envelope = feedbacktest::envelopeOf(request.body);
    return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", envelope.value("action", "")}}}});
  });
  service.stall("POST", "/api_mobile");
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  screen->textView()->setText("查询太慢");
  screen->contactTextField()->setText("me@example.com");
  ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
  // A second submit while the first report is held at the service.
  screen->submit();  // pressed again while the report is held at the service
  ASSERT_TRUE(tester.pumpUntil([&] { return !posts().empty(); }));
  // A second report would be under way on the global queue beside the held one.
  tester.pumpUntil([&] { return posts().size() > 1 || kit::globalQueueTaskCount() <= 1; });
  EXPECT_EQ(posts().size(), 1u);
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil([&] { return root->topViewController() != screen.get(); }));
  // Still one post after the release and the screen closing.
  EXPECT_EQ(posts().size(), 1u);
}

TEST_F(FeedbackScreenTest, AFailedOrRefusedSendSaysSoInTheUsersWordsAndKeepsTheText) {
  logIn();
  struct Case {
    sampleservice::Answer answer;
    std::string message;
  };
  // A refusal comes back as an answer: the service names its reason in "errno".
  const Case cases[] = {
      {sampleservice::Answer{503, {{"Content-Type", "text/plain"}}, "busy"},
       "服务器暂时无法处理，请稍后重试。"},
      {feedbacktest::encodedAnswer({{"errno", 3001}, {"data", {{"action", "submit"}}}}),
       std::string(KTFeedBackViewController::kRefused) + "：from、token参数不对"},
      {feedbacktest::encodedAnswer({{"errno", 42}, {"data", {{"action", "submit"}}}}),
       KTFeedBackViewController::kRefused},
      // A refusal need not name the action it refuses.
      {feedbacktest::encodedAnswer({{"errno", 3001}}),
       std::string(KTFeedBackViewController::kRefused) + "：from、token参数不对"},
      {feedbacktest::encodedAnswer({{"errno", 3001}, {"data", kit::Value::object()}}),
       std::string(KTFeedBackViewController::kRefused) + "：from、token参数不对"},
      {feedbacktest::encodedAnswer({{"errno", 3005}, {"data", {{"action", "xyz"}}}}),
       std::string(KTFeedBackViewController::kRefused) + "：描述为空或者描述超长"},
  };
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  // All cases run on one form. Each sets the answer for the path, fills the fields and submits,
  // then expects the error alert, the text kept, no overlay and no thanks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    service.on("POST", "/api_mobile", c.answer);
    screen->textView()->setText("查询太慢");
    screen->contactTextField()->setText("me@example.com");
    ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(KTFeedBackViewController::kErrorTitle); }));
    EXPECT_TRUE(tester.isShown(c.message));
    EXPECT_FALSE(tester.isShown("HTTP status 503"));
    EXPECT_FALSE(screen->progressHUD()->isShowing());
    EXPECT_EQ(root->topViewController(), screen.get());
    EXPECT_EQ(screen->textView()->text(), "查询太慢");
    EXPECT_FALSE(tester.isShown(kit::localizedString(KTFeedBackViewController::kThanksKey)));
    ASSERT_TRUE(tester.tap("确定"));
    tester.pump(0.5);
  }
}

TEST_F(FeedbackScreenTest, WithNoSettingGivenTheReportCarriesThePackagedToken) {
  logIn();
  // The fixture's token is dropped and the variable set empty, so the report must fall back to the
  // packaged token: 32 lowercase hex digits.
  token_.reset();
  testsupport::ScopedEnvironment unset("KESTROVA_FEEDBACK_TOKEN", "");
  service.on("POST", "/api_mobile", [](const sampleservice::RecordedRequest& request) {
    const auto envelope = feedbacktest::envelopeOf(request.body);
    return feedbacktest::encodedAnswer({{"errno", 0}, {"data", {{"action", envelope.value("action", "")}}}});
  });
  auto screen = push(std::make_shared<KTFeedBackViewController>());
  screen->textView()->setText("查询太慢");
  screen->contactTextField()->setText("me@example.com");
  ASSERT_TRUE(tester.tap(KTFeedBackViewController::kSubmitTitle));
  ASSERT_TRUE(tester.pumpUntil([&] { return root->topViewController() != screen.get(); }));
  ASSERT_EQ(posts().size(), 1u);
  const std::string token = feedbacktest::envelopeOf(posts()[0].body).value("token", "");
  EXPECT_TRUE(kit::regexMatchesWhole("[0-9a-f]{32}", token)) << token;
}

// ---- About

TEST_F(ShellScreensTest, TheAboutScreenOffersANewerVersionRatesAndFailsQuietly) {
  constexpr const char* kUpdatePath = "/content/resource/mobile/ios/update.cfg";
  const std::string store = "itms-apps://store.example/app/id100";
  auto about = push(std::make_shared<KTAboutViewController>());
  auto& app = kit::Application::shared();
  auto toastShown = [&](const std::string& text) {
    for (const auto& toast : kit::Toast::toastsIn(*window)) {
      if (toast->text() == text) return true;
    }
    return false;
  };
  // Returns how many update requests had arrived before the tap, so each step compares against its
  // own starting count.
  auto checkForUpdate = [&] {
    const size_t asked = received("GET", kUpdatePath).size();
    tester.tap(kit::localizedString("more_about_update_title"));
    return asked;
  };

  // A newer version: the alert, whose "立即更新" opens the store's address.
  service.on("GET", kUpdatePath,
             Answer::json(R"({"version":"99.0.0","forbiden":"0","jump_url":")" + store + R"("})"));
  size_t asked = checkForUpdate();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(kUpdateAlertMessage); }));
  EXPECT_EQ(received("GET", kUpdatePath).size(), asked + 1);
  EXPECT_FALSE(about->progressHUD()->isShowing());
  size_t opened = app.openedURLs().size();
  tester.tap(kUpdateNowTitle);
  tester.pump(0.5);
  ASSERT_EQ(app.openedURLs().size(), opened + 1);
  EXPECT_EQ(app.openedURLs().back(), store);

  // The rating row opens the stored address as well.
  opened = app.openedURLs().size();
  tester.tap(kit::localizedString("more_about_mark_title"));
  tester.pump(0.5);
  ASSERT_EQ(app.openedURLs().size(), opened + 1);
  EXPECT_EQ(app.openedURLs().back(), store);

  // The version running now: a toast, no alert.
  service.on("GET", kUpdatePath,
             Answer::json(R"({"version":")" + AppStatus::checkCurrentVersion() + R"(","forbiden":"0","jump_url":")" +
                          store + R"("})"));
  checkForUpdate();
  ASSERT_TRUE(tester.pumpUntil([&] { return toastShown(KTAboutViewController::kLatestVersionKey); }));
  EXPECT_FALSE(tester.isShown(kUpdateAlertMessage));
  // Four seconds run so this toast is gone before the failed check, which expects no toasts at
  // all.
  tester.pump(4);

  // A failed check says nothing: no toast, no alert, the overlay gone.
  service.on("GET", kUpdatePath, Answer::json("{}", 500));
  asked = checkForUpdate();
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kUpdatePath).size() > asked; }));
  ASSERT_TRUE(tester.pumpUntil([&] { return !about->progressHUD()->isShowing(); }));
  tester.pump(0.5);
  EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());
  EXPECT_FALSE(tester.isShown(kUpdateAlertMessage));

  // Without network: the toast, and nothing is asked.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  asked = checkForUpdate();
  ASSERT_TRUE(tester.pumpUntil([&] { return toastShown(kit::localizedString("no_network_string")); }));
  EXPECT_FALSE(about->progressHUD()->isShowing());
  EXPECT_EQ(received("GET", kUpdatePath).size(), asked);
  tester.pump(4);
}

// ---- Notices

TEST_F(ShellScreensTest, TheNewestUnseenNoticeIsMarkedOnceAcrossRuns) {
  // With no stored newest id, every notice in the sample list counts as unseen.
  kit::UserDefaults::standard().removeObjectForKey(kNoticeNewestIdKey);
  // Wraps the block call and runs the clock until it answers. It gives nullptr when nothing is
  // unseen.
  auto newest = [&] {
    std::optional<std::shared_ptr<NoticeItem>> out;
    FinanceManager::sharedManager().getNewestNoticeWithBlock(
        [&](const std::optional<kit::Error>& error, std::shared_ptr<NoticeItem> item) {
          EXPECT_FALSE(error.has_value());
          out = item;
        });
    EXPECT_TRUE(tester.pumpUntil([&] { return out.has_value(); }));
    return out.value_or(nullptr);
  };
  // First run: the sample list's newest displayable notice is unseen; the user sees it.
  auto first = newest();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->noticeId, "15");
  // Saving the shown notice stores its id, 15, as an integer under kNoticeNewestIdKey.
  FinanceManager::sharedManager().saveNewestNotice(*first);

  // Second run on the same data folder: nothing new until the service lists a newer notice.
  kit::UserDefaults::resetStandard();
  EXPECT_EQ(kit::UserDefaults::standard().integerForKey(kNoticeNewestIdKey), 15);
  EXPECT_EQ(newest(), nullptr);
  const std::string link = "http://127.0.0.1:" + std::to_string(service.httpPort()) + "/x.html";
  // A new list where 16 is displayable and 17 is not. 17 is hidden, so the newest unseen notice is
  // 16.
  service.on("GET", "/content/resource/mobile/noticecenter_version.cfg",
             sampleservice::Answer::json(
                 kit::Value{{"item_list", kit::Value::array({kit::Value{{"item_id", "16"},
                                                                         {"item_name", "新公告"},
                                                                         {"urlString", link},
                                                                         {"description", "d"},
                                                                         {"need_display", "1"},
                                                                         {"is_native", "1"}},
                                                              kit::Value{{"item_id", "17"},
                                                                         {"item_name", "隐藏"},
                                                                         {"urlString", link},
                                                                         {"need_display", "0"},
                                                                         {"is_native", "1"}}})}}
                     .dump()));
  auto second = newest();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->noticeId, "16");
}

// A source that answers any page request at once with the same items, whatever page and size are
// asked for.
class FixedNotices : public NoticeSource {
 public:
  explicit FixedNotices(std::vector<std::shared_ptr<NoticeItem>> items) : items_(std::move(items)) {}
  void getNoticeListAtPage(int, int, ListCompletion completion) override { completion(std::nullopt, items_); }

 private:
  std::vector<std::shared_ptr<NoticeItem>> items_;
};

// Every notice built here is displayable. Its description is derived from the title, and only the
// id, link and native flag vary.
std::shared_ptr<NoticeItem> notice(const std::string& id, const std::string& title, const std::string& link, bool native) {
  auto item = std::make_shared<NoticeItem>();
  item->noticeId = id;
  item->title = title;
  item->desc = title + "的说明";
  item->link = link;
  item->setIsNeedDisplay(true);
  item->setIsNative(native);
  return item;
}

TEST_F(ShellScreensTest, ANoticeLinkOpensInTheAppOnlyOnATrustedHost) {
  const std::string trusted = "http://127.0.0.1:" + std::to_string(service.httpPort()) + "/content/resource/mobile/help/faq.html";
  // Four notices: a native one on the sample service's loopback address, a native one on another
  // https host, and two non-native ones on http and on https.
  auto centre = push(std::make_shared<KTNoticeCenterViewController>(std::make_shared<FixedNotices>(
      std::vector<std::shared_ptr<NoticeItem>>{notice("3", "站内公告", trusted, true),
                                               notice("2", "站外公告", "https://evil.example/steal", true),
                                               notice("1", "明文外链", "http://evil.example/x", false),
                                               notice("0", "外部活动", "https://www.example.org/a", false)})));
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("明文外链"); }));
  const size_t opened = kit::Application::shared().openedURLs().size();

  // A native notice on another host opens nothing in the app. The count check after the next tap
  // shows it was not handed on either.
  ASSERT_TRUE(tester.tap("站外公告"));
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), centre.get());
  ASSERT_TRUE(tester.tap("明文外链"));
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), centre.get());
  EXPECT_EQ(kit::Application::shared().openedURLs().size(), opened);  // not https: not handed on either
  // An https page outside the app goes to the platform, not into the app.
  ASSERT_TRUE(tester.tap("外部活动"));
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), centre.get());
  ASSERT_EQ(kit::Application::shared().openedURLs().size(), opened + 1);
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "https://www.example.org/a");

  // Only the loopback link opens an in-app page, which carries the link and the notice title.
  ASSERT_TRUE(tester.tap("站内公告"));
  tester.pump(1);
  auto* page = dynamic_cast<KTWebViewController*>(root->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->urlString, trusted);
  EXPECT_EQ(page->title(), "站内公告");
}

TEST_F(ShellScreensTest, ANoticeOnTheForumSiteOpensTheForumPage) {
  struct Case {
    std::string forumHost;  // the setting
    std::string link;
    bool opensForum;
  };
  const std::string port = std::to_string(service.httpPort());
  // An exact host opens the forum page with or without a port. Hosts in the query or after a user
  // part, suffixes, siblings, prefixes and scheme-less links do not. When the setting names a
  // port, the link's port must match it.
  const Case cases[] = {
      {"tieba.varno.example", "http://tieba.varno.example/f?kw=x", true},
      {"tieba.varno.example", "http://tieba.varno.example:8080/f?kw=x", true},
      {"tieba.varno.example", "http://evil.example/?tieba.varno.example", false},
      {"tieba.varno.example", "http://tieba.varno.example@evil.example/f", false},
      {"tieba.varno.example", "http://user@tieba.varno.example/f", false},
      {"tieba.varno.example", "http://tieba.varno.example", true},
      {"tieba.varno.example", "http://tieba.varno.example.evil.example/f", false},
      {"tieba.varno.example", "http://evil.varno.example/f", false},
      {"tieba.varno.example", "http://xtieba.varno.example/f", false},
      {"tieba.varno.example", "tieba.varno.example/f", false},
      {"localhost:" + port, "http://localhost:" + port + "/f?kw=x", true},
      {"localhost:" + port, "http://localhost:1/f?kw=x", false},
      {"localhost:" + port, "http://localhost/f?kw=x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forumHost + " " + c.link);
    // The forum host is read from the environment on each case, so it is set before the centre is
    // built.
    setenv("KESTROVA_FORUM_HOST", c.forumHost.c_str(), 1);
    auto centre = push(std::make_shared<KTNoticeCenterViewController>(std::make_shared<FixedNotices>(
        std::vector<std::shared_ptr<NoticeItem>>{notice("5", "吧友活动", c.link, true)})));
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("吧友活动"); }));
    ASSERT_TRUE(tester.tap("吧友活动"));
    tester.pump(1);
    auto* forum = dynamic_cast<KTSimpleWebViewController*>(root->topViewController());
    EXPECT_EQ(forum != nullptr, c.opensForum);
    if (forum) {
      EXPECT_EQ(forum->urlString, c.link);
    }
    // Each case starts again from the root, and the variable is unset after the loop so later
    // tests do not see it.
    root->popToRootViewController(false);
    tester.pump(0.5);
  }
  unsetenv("KESTROVA_FORUM_HOST");
}

// ---- Web pages

TEST_F(ShellScreensTest, ATappedLinkBecomesAPageOnlyOnATrustedHost) {
  const std::string base = "http://127.0.0.1:" + std::to_string(service.httpPort());
  auto page = std::make_shared<KTWebViewController>();
  page->urlString = base + "/content/resource/mobile/help/buy.html";
  page->setTitle("如何购买");
  push(page);
  // Waits for the first load to finish before asking about navigations.
  ASSERT_TRUE(tester.pumpUntil([&] { return !page->hud()->isShowing(); }));
  struct Case {
    std::string url;
    kit::WebNavigationType type;
    bool loadsInPlace;
    bool pushes;
  };
  // Reload and other non-click navigations load in place on any host. tel: links in any letter
  // case load in place without a new page. Clicked links to other hosts, or to javascript:, are
  // refused, and a clicked link on the same loopback service is refused in place but opened as a
  // new page.
  const Case cases[] = {
      {base + "/a.html", kit::WebNavigationType::Other, true, false},
      {"https://evil.example/a", kit::WebNavigationType::Reload, true, false},
      {"tel:4008000000", kit::WebNavigationType::LinkClicked, true, false},
      {"TEL:4008000000", kit::WebNavigationType::LinkClicked, true, false},
      {"Tel:4008000000", kit::WebNavigationType::LinkClicked, true, false},
      {"https://evil.example/a", kit::WebNavigationType::LinkClicked, false, false},
      {"https://www.kestrova.example.evil.example/", kit::WebNavigationType::LinkClicked, false, false},
      {"javascript:alert(1)", kit::WebNavigationType::LinkClicked, false, false},
      {base + "/content/resource/mobile/help/faq.html", kit::WebNavigationType::LinkClicked, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(page->webViewShouldStartLoad(*page->webView(), {c.url, {}}, c.type), c.loadsInPlace);
    tester.pump(0.5);
    auto* top = dynamic_cast<KTWebViewController*>(root->topViewController());
    ASSERT_NE(top, nullptr);
    if (c.pushes) {
      EXPECT_NE(top, page.get());
      EXPECT_EQ(top->urlString, c.url);
      // The pushed page takes the opening page's title.
      EXPECT_EQ(top->title(), "如何购买");
      root->popViewController(false);
      tester.pump(0.5);
    } else {
      EXPECT_EQ(top, page.get());
    }
  }
}

}  // namespace
