// What a session's end, a forgotten pattern and a notification in the background leave on the
// screen, seen as a user sees it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/KTMoreViewController.h"
#include "app/account/SessionTestSupport.h"
#include "cards/MyCardDetailViewController.h"
#include "cards/MyCardViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/Switch.h"
#include "session/AccountCoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"

using namespace kestrova;

namespace {

class SessionSurvivorTest : public sessiontest::SessionTest {
 protected:
  void TearDown() override {
    kit::Application::shared().reset();
    if (root->presentedViewController()) root->dismissViewController(false);
    root->popToRootViewController(false);
    tester.pump(1);
    sessiontest::SessionTest::TearDown();
  }
  DrawPatternLockViewController* presentedLock() const {
    return dynamic_cast<DrawPatternLockViewController*>(presentedRoot());
  }
};

// A card's limits are the account's: pushed over my cards kept as the menu's centre, they leave
// with the session, while the centre stays.
TEST_F(SessionSurvivorTest, ACardsLimitsLeaveWhenTheSessionEnds) {
  holdSession();
  auto cards = std::make_shared<MyCardViewController>();
  cards->isInMenuFrame = true;
  root->setViewControllers({cards}, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return !cards->isLoading(); }));
  tester.pump(1);
  tester.tap("尾号1234");
  tester.pump(1);
  ASSERT_EQ(root->viewControllers().size(), 2u);
  std::weak_ptr<kit::ViewController> detail = root->viewControllers().back();
  ASSERT_TRUE(dynamic_cast<MyCardDetailViewController*>(detail.lock().get()));
  ASSERT_TRUE(tester.isShown("每日限额(元):  100000.00"));

  manager.logoutAccount();
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().size(), 1u);
  EXPECT_EQ(root->topViewController(), cards.get());
  EXPECT_FALSE(tester.isShown("每日限额(元):  100000.00"));
  EXPECT_FALSE(tester.isShown("单笔限额(元):  50000.00"));
}

// A notification that comes while the app is not in front shows no alert (nobody would see it
// come); the badge is cleared whatever the state.
TEST_F(SessionSurvivorTest, ARemoteNotificationAlertsOnlyWhileTheAppIsActive) {
  auto& app = kit::Application::shared();
  app.reset();
  auto delegate = std::make_shared<AppDelegate>();
  app.setDelegate(delegate);
  const struct {
    const char* name;
    std::function<void()> bringTo;
    kit::ApplicationState state;
    bool alert;
  } cases[] = {
      {"not yet active", [] {}, kit::ApplicationState::Inactive, false},
      {"in the background", [&] { app.enterBackground(); }, kit::ApplicationState::Background, false},
      {"back in front", [&] { app.becomeActive(); }, kit::ApplicationState::Active, true},
      {"resigning", [&] { app.resignActive(); }, kit::ApplicationState::Inactive, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.bringTo();
    ASSERT_EQ(app.state(), c.state);
    app.setApplicationIconBadgeNumber(3);
    app.receiveRemoteNotification(kit::Value::parse(R"({"aps":{"alert":"新产品上线"}})"));
    tester.pump(1);
    EXPECT_EQ(tester.isShown("新产品上线"), c.alert);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    if (c.alert) tester.tap("确定");
    tester.pump(1);
  }
}

// The settings remember a forgotten pattern: after it, the login page opens on every logout they
// see, the footer's too.
TEST_F(SessionSurvivorTest, AfterAForgottenPatternTheFootersLogoutOpensTheLoginAgain) {
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string("01020304")));
  kit::UserDefaults::standard().setBool(AccountCoreDataHelper::kPatternSwitchKey, true);
  holdCurrentAccount("880001", std::string("sample-session-880001"));
  manager.koruManagerDidLoginSucceed(hub, loginModel("880001", std::string("sample-session-880001")));
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  tester.pump(1);
  root->pushViewController(std::make_shared<KTMoreViewController>(), false);
  tester.pump(1);

  // Turning the lock off asks for the pattern; the user has forgotten it.
  auto toggle = std::dynamic_pointer_cast<kit::Switch>(tester.findOne(kit::find::byClass<kit::Switch>()));
  ASSERT_NE(toggle, nullptr);
  toggle->setOn(false);
  toggle->sendActions(kit::ControlEvent::ValueChanged);
  tester.pump(1);
  ASSERT_NE(presentedLock(), nullptr);
  tester.tap("忘记手势密码？");
  tester.pump(1);
  ASSERT_TRUE(tester.isShown(DrawPatternLockViewController::kForgotMessage));
  tester.tap(DrawPatternLockViewController::kForgotConfirmTitle);
  tester.pump(1);
  ASSERT_NE(loginScreen(), nullptr) << "the login page";
  EXPECT_FALSE(manager.hasLogin());

  // The user logs in there; the new pattern is skipped.
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); })) << tester.dump();
  ASSERT_TRUE(tapLink("登录"));
  ASSERT_TRUE(waitFor(UserDidLogin_Notification, 2));
  ASSERT_TRUE(tester.pumpUntil([&] {
    tester.pump(1);
    return presentedLock() != nullptr;
  }));
  tester.tap("跳过");
  ASSERT_TRUE(tester.pumpUntil([&] {
    tester.pump(1);
    return root->presentedViewController() == nullptr;
  }));
  ASSERT_TRUE(manager.hasLogin());

  // Later the user logs out from the settings' footer: the login page opens again.
  tester.tap(KTMoreViewController::kLogoutTitle);
  tester.pump(1);
  ASSERT_TRUE(tester.isShown(KTMoreViewController::kLogoutMessage));
  tester.tap("确定");
  ASSERT_TRUE(tester.pumpUntil([&] {
    tester.pump(1);
    return !manager.hasLogin();
  }));
  EXPECT_TRUE(tester.pumpUntil([&] {
    tester.pump(1);
    return loginScreen() != nullptr;
  })) << "the login page opens again";
}

}  // namespace
