#include <gtest/gtest.h>

#include "app/account/SessionEndTestSupport.h"
#include "app/account/SessionTestSupport.h"
#include "cards/AccountAndCardManager.h"
#include "cards/KTBindCardViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ProgressOverlay.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

class GateReturnsTest : public sessiontest::SessionTest {
 protected:
  std::shared_ptr<AccountAndCardManager> gateFor(int kind) {
    auto gate = AccountAndCardManager::create();
    gate->setRootViewController(home);
    gate->setIntoType(kind);
    return gate;
  }
  // Pushes a screen over home so that a return has something to pop.
  void pushOver() {
    root->pushViewController(std::make_shared<kit::ViewController>(), false);
    tester.pump(1);
    ASSERT_EQ(root->viewControllers().size(), 2u);
  }
  // An animated pop slides home in from the left; a plain one puts it in place at once.
  bool homeSlidesIn() const { return home->view()->frame().x() != 0; }
};

// Notes which of the gate's outcomes its starter heard.
class HeardOutcomes : public AccountAndCardManagerDelegate {
 public:
  void successBindCard() override { heard.push_back("successBindCard"); }
  void errorBindCard() override { heard.push_back("errorBindCard"); }
  void successOpenAccount() override { heard.push_back("successOpenAccount"); }
  std::vector<std::string> heard;
};

}  // namespace

TEST_F(GateReturnsTest, OnlyTheRealNameKindAndTheFormsCancelAnimateTheReturn) {
  using Return = void (AccountAndCardManager::*)();
  const struct {
    const char* name;
    Return op;
    bool alwaysAnimated;
    std::vector<std::string> heard;  // what the gate's starter is told
  } returns[] = {
      {"cancelBindCardFromBindCard", &AccountAndCardManager::cancelBindCardFromBindCard, true, {}},
      {"successBindCardFromBindCard", &AccountAndCardManager::successBindCardFromBindCard, false, {"successBindCard"}},
      {"errorBindCardFromBindCard", &AccountAndCardManager::errorBindCardFromBindCard, false, {"errorBindCard"}},
      {"cancelBindCardFromOpenAccount", &AccountAndCardManager::cancelBindCardFromOpenAccount, false, {}},
      {"successBindCardFromOpenAccount", &AccountAndCardManager::successBindCardFromOpenAccount, false,
       {"successBindCard"}},
      {"errorBindCardFromOpenAccount", &AccountAndCardManager::errorBindCardFromOpenAccount, false, {"errorBindCard"}},
      {"successOpenAccount", &AccountAndCardManager::successOpenAccount, false, {"successOpenAccount"}},
  };
  for (int kind : {KTIntoTypeMyCards, KTIntoTypeCrowdfund, KTIntoTypeInsurance, KTIntoTypeRealName}) {
    for (const auto& r : returns) {
      SCOPED_TRACE(std::string(r.name) + " kind " + std::to_string(kind));
      auto gate = gateFor(kind);
      auto starter = std::make_shared<HeardOutcomes>();
      gate->setDelegate(starter);
      pushOver();
      ((*gate).*r.op)();
      EXPECT_EQ(starter->heard, r.heard);
      EXPECT_EQ(root->viewControllers().size(), 1u);
      EXPECT_EQ(homeSlidesIn(), r.alwaysAnimated || kind == KTIntoTypeRealName);
      tester.pump(1);
      EXPECT_EQ(home->view()->frame().x(), 0);
    }
  }
}

TEST_F(GateReturnsTest, AnAuthenticatedUserEndsTheRealNameGateSilently) {
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"0","sign_status":"2"})"));
  auto gate = gateFor(KTIntoTypeRealName);
  gate->bindCard();
  ASSERT_TRUE(service.waitForRequest(1));
  // The answer is in once the gate has put its overlay away.
  ASSERT_TRUE(tester.pumpUntil([&] {
    const auto overlays = kit::ProgressOverlay::overlaysOn(*home->view());
    return std::none_of(overlays.begin(), overlays.end(), [](const auto& o) { return o->isShowing(); });
  }));
  tester.pump(1);
  EXPECT_EQ(tester.count(kit::find::byClass<kit::AlertView>()), 0u);
  EXPECT_EQ(root->viewControllers().size(), 1u);
  EXPECT_TRUE(received("GET", "/app/0/user/0/info_repair/0").empty());
}

TEST_F(GateReturnsTest, EditingThePhoneDuringTheCountdownKeepsTheCodeButtonOff) {
  holdSession();
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"0","sign_status":"2"})"));
  auto gate = gateFor(KTIntoTypeMyCards);
  gate->bindCard();
  ASSERT_TRUE(tester.pumpUntil([&] { return root->viewControllers().size() > 1; }));
  auto* form = dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(form);
  ASSERT_TRUE(tester.pumpUntil([&] { return form->bindCardInfo() != nullptr; }));
  tester.pump(1);
  form->clickCardIndex(0);
  tester.pump(1);
  // The region is not under test here: the chooser answers at once.
  KTBindCardViewController::setRegionChooser(
      [](kit::ViewController&, const std::string&, const std::string&, auto reply) { reply("北京", "北京市"); });
  tester.tap("开户行所在地");
  KTBindCardViewController::setRegionChooser(nullptr);
  tester.pump(1);
  ASSERT_TRUE(tester.focus("请输入银行卡号"));
  tester.type("6225880000001234");
  ASSERT_TRUE(tester.focus("请输入银行预留手机号"));
  tester.type("13800138000");
  ASSERT_TRUE(form->resendButton()->isEnabled());

  form->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return form->hasSendSms(); }));
  tester.pump(10);
  // The number is made whole again while the countdown runs: the button waits for the countdown.
  ASSERT_TRUE(tester.focus("13800138000"));
  ASSERT_TRUE(tester.deleteBackward());
  EXPECT_FALSE(form->resendButton()->isEnabled());
  tester.type("0");
  EXPECT_FALSE(form->resendButton()->isEnabled());
  tester.pump(50);
  EXPECT_TRUE(form->resendButton()->isEnabled());
}

namespace {

constexpr const char* kAuthStatus = "/app/0/user/0/get_user_auth_status/0";

// The gate across the end of a session, held by someone past the sweep (the screens that start it
// let it go then): the first sample user's question to the service outlives that user's session.
class GateSessionTest : public sessiontest::SessionEndTest {
 protected:
  void SetUp() override {
    sessiontest::SessionEndTest::SetUp();
    service.on("GET", kAuthStatus, Answer::json(R"({"ret":"0","sign_status":"2"})"));
    // The next user has logged in before (a pattern is kept): their login offers no pattern.
    logInAs(kNextUser);
    logOut();
  }
  // The next user logs in as the passport reports it, without waiting for anything.
  void nextUserLogsIn() {
    const std::string ticket = std::string("sample-session-") + kNextUser;
    holdCurrentAccount(kNextUser, ticket);
    manager.koruManagerDidLoginSucceed(hub, loginModel(kNextUser, ticket));
  }
};

}  // namespace

// The gate's answer comes back once the next user is in: held at the service until then, or
// answered in its own session with its reply still waiting on the main queue. It pushes nothing,
// asks nothing and tells its starter nothing, even when a form of it ends well afterwards.
TEST_F(GateSessionTest, AnAnswerOfAnEndedSessionLeadsTheNextUserToNothing) {
  const struct Case {
    const char* name;
    int kind;
    bool heldAtTheService;  // else answered, the reply waiting
  } cases[] = {
      {"held, my cards", KTIntoTypeMyCards, true},
      {"reply waiting, my cards", KTIntoTypeMyCards, false},
      {"reply waiting, crowdfunding", KTIntoTypeCrowdfund, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logInAs("880001");
    auto starter = std::make_shared<HeardOutcomes>();
    auto gate = AccountAndCardManager::create();
    gate->setRootViewController(home);
    gate->setDelegate(starter);
    gate->setIntoType(c.kind);
    service.stall("GET", kAuthStatus);
    gate->bindCard();
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() == 1; }));
    const size_t infos = count(kestrova::AccountInfoDidUpdate_Notification);

    if (c.heldAtTheService) {
      logOut();
      nextUserLogsIn();
      service.releaseStalled();
    } else {
      tester.pump();
      const size_t queued = kit::RunLoop::main().pendingTaskCount();
      service.releaseStalled();
      ASSERT_TRUE(waitForQueuedTasks(queued + 1));
      manager.logoutAccount();
      nextUserLogsIn();
    }
    // The next user's refresh and the gate's reply both run; nothing of the gate shows meanwhile.
    bool asked = false;
    ASSERT_TRUE(tester.pumpUntil([&] {
      asked |= tester.count(kit::find::byClass<kit::AlertView>()) > 0;
      return count(kestrova::AccountInfoDidUpdate_Notification) > infos && !AccountManager::hasWorkInFlight();
    }));
    ASSERT_TRUE(testsupport::answersHandled(tester));
    tester.pump(1);
    asked |= tester.count(kit::find::byClass<kit::AlertView>()) > 0;
    EXPECT_FALSE(asked);
    EXPECT_EQ(root->viewControllers().size(), 1u)
        << "pushed for the next user: " << root->topViewController()->className();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // A form of the gate ending well now tells its starter nothing.
    gate->successBindCardFromBindCard();
    gate->successOpenAccount();
    tester.pump(1);
    EXPECT_EQ(starter->heard, std::vector<std::string>{});

    logOut();
    root->popToRootViewController(false);
    tester.pump(1);
  }
}
