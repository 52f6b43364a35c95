#include <gtest/gtest.h>

#include "app/account/SessionTestSupport.h"
#include "cards/AccountAndCardManager.h"
#include "cards/KTBindCardViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/AlertView.h"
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
