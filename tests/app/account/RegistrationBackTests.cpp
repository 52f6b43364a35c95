// Back on the registration screen goes back a page while the page has history, and only then
// leaves the screen; leaving it while fast registration checks lets the checks go on.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/SessionTestSupport.h"
#include "kit/device/MessageComposer.h"
#include "passport/KORURegisterService.h"
#include "session/AccountCoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "session/KORUHudHelper.h"
#include "session/KORULoginViewController.h"
#include "session/KORURegViewController.h"

using namespace kestrova;

namespace {

constexpr const char* kCheckPath = "/v2/koru/smsgetlogin";

class RegistrationBackTest : public sessiontest::SessionTest {
 protected:
  // From the login page to the registration screen, as the user taps there.
  void openTheRegistration(kit::NavigationController*& nav, std::shared_ptr<KORURegViewController>& reg) {
    manager.loginAccount();
    tester.pump(kit::ViewController::kPresentationDuration);
    ASSERT_NE(loginScreen(), nullptr);
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); }));
    ASSERT_TRUE(tester.tap(KORULoginViewController::kRegisterTitle));
    tester.pump(0.5);
    nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
    ASSERT_NE(nav, nullptr);
    reg = std::dynamic_pointer_cast<KORURegViewController>(nav->viewControllers().back());
    ASSERT_NE(reg, nullptr);
  }

  // On the registration screen the user sends the prepared text (the page then checks whether it has
  // arrived) and, a second later, goes back to the login page.
  void leaveTheRegistrationWhileTheTextIsChecked() {
    kit::NavigationController* nav = nullptr;
    std::shared_ptr<KORURegViewController> opened;
    openTheRegistration(nav, opened);
    if (HasFatalFailure()) return;
    // Only the navigation keeps the screen, as in the app.
    std::weak_ptr<KORURegViewController> reg = opened;
    opened.reset();
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("短信快速注册"); }));
    ASSERT_TRUE(tester.tap("短信快速注册"));
    tester.pump(kit::ViewController::kPresentationDuration);
    ASSERT_TRUE(tester.tap(kit::MessageComposer::kSendTitle));
    tester.pump(kit::ViewController::kPresentationDuration);
    EXPECT_TRUE(tester.isShown(KORURegisterPlugin::kCheckingCaption));
    tester.pump(1);
    auto arrow = reg.lock()->navigationBar()->leftButton();
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(tester.tap(*arrow));
    tester.pump(0.5);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), loginScreen());
    EXPECT_TRUE(reg.expired());
  }
};

TEST_F(RegistrationBackTest, BackStepsThroughThePagesHistoryBeforeLeaving) {
  kit::NavigationController* nav = nullptr;
  std::shared_ptr<KORURegViewController> reg;
  openTheRegistration(nav, reg);
  if (HasFatalFailure()) return;
  auto web = reg->mainWebView();
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && web->request().has_value(); }));

  // A second page of the registration: back asks the page to go back and stays.
  web->loadRequest(web->request()->url + (web->request()->url.find('?') == std::string::npos ? "?" : "&") + "step=2");
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && web->canGoBack(); }));
  const size_t scripts = web->evaluatedScripts().size();
  reg->backAction();
  tester.pump(0.5);
  EXPECT_EQ(nav->viewControllers().back(), reg);
  const std::vector<std::string> after(web->evaluatedScripts().begin() + static_cast<std::ptrdiff_t>(scripts),
                                       web->evaluatedScripts().end());
  EXPECT_EQ(std::count(after.begin(), after.end(), "history.go(-1)"), 1) << after.size();

  // The page went back (as its script would): back now leaves the registration.
  web->goBack();
  ASSERT_TRUE(tester.pumpUntil([&] { return !web->isLoading() && !web->canGoBack(); }));
  reg->backAction();
  tester.pump(0.5);
  EXPECT_NE(nav->viewControllers().back(), reg);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(RegistrationBackTest, LeavingWhileTheTextIsCheckedStillLogsTheNewAccountIn) {
  leaveTheRegistrationWhileTheTextIsChecked();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(received("POST", kCheckPath).empty());

  // The checks go on: the passport has not received the text yet, then it has made the account.
  auto& checks = *hub.registerService();
  tester.pump(KORURegisterPlugin::kCheckInterval);
  ASSERT_TRUE(tester.pumpUntil([&] { return checks.openRequestCount() == 0; }));
  EXPECT_EQ(received("POST", kCheckPath).size(), 1u);
  EXPECT_EQ(count(UserDidLogin_Notification), 0u);
  tester.pump(KORURegisterPlugin::kCheckInterval);
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  EXPECT_EQ(received("POST", kCheckPath).size(), 2u);

  // The new account is logged in as after a login: the flow closes and its pattern is offered.
  EXPECT_TRUE(manager.hasLogin());
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "880002");
  tester.pump(kit::ViewController::kPresentationDuration);
  auto* lock = dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->drawMode(), DrawPatternLockViewController::kDrawModeCreate);
  EXPECT_NE(KORUHudHelper::getInstance().showingCaption(), KORURegisterPlugin::kCheckingCaption);

  // That ended the checks.
  tester.pump(4 * KORURegisterPlugin::kCheckInterval);
  EXPECT_EQ(received("POST", kCheckPath).size(), 2u);
  EXPECT_EQ(count(UserDidLogin_Notification), 1u);
}

// The user leaves the registration screen and logs in with another account on the login page: the
// checks belong to the visit they began in and end with it; the registered account never replaces
// the one logged in.
TEST_F(RegistrationBackTest, ALoginMeanwhileEndsTheChecks) {
  leaveTheRegistrationWhileTheTextIsChecked();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(tapLink("登录"));
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  ASSERT_EQ(currentLogin()->uid, std::optional<std::string>("880001"));
  auto& checks = *hub.registerService();
  for (int tick = 0; tick < 4; ++tick) {
    tester.pump(KORURegisterPlugin::kCheckInterval);
    ASSERT_TRUE(tester.pumpUntil([&] { return checks.openRequestCount() == 0; }));
  }
  EXPECT_TRUE(received("POST", kCheckPath).empty()) << "no check after the login";
  EXPECT_EQ(count(UserDidLogin_Notification), 1u);
  EXPECT_EQ(currentLogin()->uid, std::optional<std::string>("880001"));
  EXPECT_NE(KORUHudHelper::getInstance().showingCaption(), KORURegisterPlugin::kCheckingCaption);
}

}  // namespace
