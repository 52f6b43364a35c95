/*
 * Tests the AccountAndCardManager gate and the KTBindCardViewController form it leads to. From the
 * account's authentication status and the entry kind, the gate either pushes the form at once or
 * shows an alert first. SetUp seeds the region tables and installs the card screens, so region
 * rows open a picker; TearDown removes the region chooser and the product lookup before the base
 * teardown. startGate wires a manager to home and a recording delegate, then calls bindCard.
 * settled() pumps until a screen has been pushed or an alert shown. The form tests fill the fields
 * in turn, request the SMS and submit, checking the requests the fake service received.
 */
#include <gtest/gtest.h>

#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "app/CardScreens.h"
#include "app/account/SessionTestSupport.h"
#include "cards/AccountAndCardManager.h"
#include "cards/CardProductLookup.h"
#include "cards/KTBindCardViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Toast.h"
#include "support/PercentDecoding.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

class Outcomes : public AccountAndCardManagerDelegate {
 public:
  // Counts the success and error callbacks from the gate.
  void successBindCard() override { ++success; }
  void errorBindCard() override { ++error; }
  int success = 0;
  int error = 0;
};

class GateTest : public sessiontest::SessionTest {
 protected:
  // The form as the app has it: the region tables seeded, their picker installed.
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    // If the region tables cannot be seeded, the test stops here, since the region pickers depend
    // on them.
    ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreData());
    installCardScreens();
  }
  void TearDown() override {
    KTBindCardViewController::setRegionChooser(nullptr);
    setCardProductLookup(nullptr);
    sessiontest::SessionTest::TearDown();
  }
  // Opens the row's region picker, turns the province wheel to `province` (its first city comes
  // with it) and taps Done.
  void chooseRegion(const std::string& row, const std::string& province) {
    tester.tap(row);
    tester.pump(0.35);
    auto wheels = tester.findOne(kit::find::byClass<kit::PickerView>());
    // The wheels' superview is the sheet, and searching within it keeps the form's own region
    // labels out of the matches.
    auto sheet = std::static_pointer_cast<kit::View>(wheels->superview()->shared_from_this());
    // A province already turned to shows in both wheels (the municipalities): nothing to turn.
    const auto rows = tester.findAll(kit::find::text(province).within(sheet));
    ASSERT_FALSE(rows.empty()) << province << " is not on the wheel";
    // One match means the province shows only on the province wheel, and tapping turns to it. Two
    // matches mean it is already selected and also shown as its own city, so nothing is tapped.
    if (rows.size() == 1) tester.tap(*rows.front());
    tester.tap(kit::find::text("完成").within(sheet));
    tester.pump(1);
  }
  std::shared_ptr<AccountAndCardManager> startGate(int kind) {
    auto gate = AccountAndCardManager::create();
    gate->setRootViewController(home);
    gate->setDelegate(outcomes);
    gate->setIntoType(kind);
    gate->bindCard();
    return gate;
  }
  bool settled() {
    // Returns false if neither a push nor an alert happens within pumpUntil's limit; callers
    // assert on it.
    return tester.pumpUntil([&] { return root->viewControllers().size() > 1 || tester.count(kit::find::byClass<kit::AlertView>()) > 0; });
  }
  void authenticated(bool yes) {
    // true answers sign_status "2" and false answers "1"; the gate tests treat these as having and
    // lacking an account.
    service.on("GET", "/app/0/user/0/get_user_auth_status/0",
               Answer::json(yes ? R"({"ret":"0","sign_status":"2"})" : R"({"ret":"0","sign_status":"1"})"));
  }
  KTBindCardViewController* form() const {
    // Null when the top controller is not the bind form, so EXPECT_TRUE(form()) checks that a push
    // happened.
    return dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get());
  }
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

TEST_F(GateTest, DecisionsByEntryKind) {
  const std::string openText = kit::localizedString("string_alert_open_account_to_bind");
  // Only the my-cards kind with an account pushes at once. Kind 7, which has no named constant
  // here, gets the same alert as crowdfund and insurance. Without an account, my-cards shows the
  // open-account text alone, while purchase kinds get it with a prefix.
  const struct {
    int kind;
    bool authenticated;
    std::optional<std::string> alert;  // none: the form is pushed at once
  } cases[] = {
      {KTIntoTypeMyCards, true, std::nullopt},
      {KTIntoTypeCrowdfund, true, "您尚未添加银行卡，无法完成支付"},
      {KTIntoTypeInsurance, true, "您尚未添加银行卡，无法完成支付"},
      {7, true, "您尚未添加银行卡，无法完成支付"},
      {KTIntoTypeMyCards, false, openText},
      {KTIntoTypeCrowdfund, false, "购买前" + openText},
      {KTIntoTypeInsurance, false, "购买前" + openText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.authenticated ? " authenticated" : " no account"));
    authenticated(c.authenticated);
    auto gate = startGate(c.kind);
    ASSERT_TRUE(settled());
    if (c.alert) {
      EXPECT_TRUE(tester.isShown(*c.alert));
      EXPECT_EQ(root->viewControllers().size(), 1u);
      // Each case restores a one-controller stack before the next one starts.
      tester.tap("取消");
      tester.pump(1);
    } else {
      EXPECT_TRUE(form());
      root->popToRootViewController(false);
      tester.pump(1);
    }
  }
}

TEST_F(GateTest, AddFromTheAlertPushesTheFormAndASuccessPopsBack) {
  authenticated(true);
  auto gate = startGate(KTIntoTypeCrowdfund);
  ASSERT_TRUE(settled());
  tester.tap("添加");
  tester.pump(1);
  ASSERT_TRUE(form());
  EXPECT_EQ(form()->nextButton()->currentTitle(), "下一步");
  // Calling the form delegate's success method directly pops back to root and reports success
  // exactly once.
  form()->delegate()->successBindCardFromBindCard();
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().size(), 1u);
  EXPECT_EQ(outcomes->success, 1);
}

TEST_F(GateTest, AFailedCheckOnlyShowsTheMessage) {
  // A failed status check shows ret_msg, pushes nothing and sends no info_repair request.
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"1","ret_msg":"busy now"})"));
  auto gate = startGate(KTIntoTypeMyCards);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(tester.isShown("busy now"));
  EXPECT_EQ(root->viewControllers().size(), 1u);
  EXPECT_TRUE(received("GET", "/app/0/user/0/info_repair/0").empty());
}

TEST_F(GateTest, TheFormChecksItsFieldsAndCountsDownAfterTheCode) {
  authenticated(true);
  auto gate = startGate(KTIntoTypeMyCards);
  ASSERT_TRUE(settled());
  auto* bind = form();
  ASSERT_TRUE(bind);
  // Filling the form must wait until its card info has loaded. Entered from my-cards, the form's
  // button reads "完成", not "下一步" as when entered through the alert.
  ASSERT_TRUE(tester.pumpUntil([&] { return bind->bindCardInfo() != nullptr; }));
  tester.pump(1);
  EXPECT_EQ(bind->nextButton()->currentTitle(), "完成");
  EXPECT_FALSE(bind->resendButton()->isEnabled());

  // Nothing filled: the first field's error.
  tester.tap("完成");
  // With nothing filled in, the first error is the missing bank choice.
  EXPECT_TRUE(tester.isShown("请选择银行"));
  tester.pump(4);

  bind->clickCardIndex(0);
  tester.pump(1);
  // Choosing card 0 puts that bank's agreement name in the agreement label; choosing card 1 does
  // not.
  EXPECT_NE(bind->labelArgreement()->text().find("招商银行借记卡快捷支付线上服务协议"), std::string::npos);
  // A province whose first city has another name: the bank's province and city are told apart.
  chooseRegion("开户行所在地", "河北省");
  EXPECT_TRUE(tester.isShown("河北省 石家庄市"));
  ASSERT_TRUE(tester.focus("请输入银行卡号"));
  tester.type("6225880000001234");
  ASSERT_TRUE(tester.focus("请输入银行预留手机号"));
  // Resend stays disabled with 10 digits and turns on with the eleventh.
  tester.type("1380013800");
  EXPECT_FALSE(bind->resendButton()->isEnabled());
  tester.type("0");
  EXPECT_TRUE(bind->resendButton()->isEnabled());

  // Everything but the code sent.
  ASSERT_TRUE(tester.focus("请输入短信验…"));
  tester.type("123456");
  chooseRegion("省市", "北京市");
  ASSERT_TRUE(tester.focus("请输入联系地址"));
  tester.type("海淀区中关村大街1号");
  bind->clickNextButton();
  // A typed code without a sent SMS gives the "get the SMS code first" message rather than a bind
  // request.
  EXPECT_TRUE(tester.isShown("请先获取短信验证码"));
  tester.pump(4);

  bind->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return bind->hasSendSms(); }));
  EXPECT_FALSE(bind->resendButton()->isEnabled());
  tester.pump(1);
  // The countdown runs from 60: 59 after one second, 1 after 58 more. One more second restores the
  // normal resend label and re-enables the button.
  EXPECT_EQ(bind->resendLabel()->text(), "剩余59秒");
  tester.pump(58);
  EXPECT_EQ(bind->resendLabel()->text(), "剩余1秒");
  tester.pump(1);
  EXPECT_EQ(bind->resendLabel()->text(), kit::localizedString("string_vcode_resend_normal"));
  EXPECT_TRUE(bind->resendButton()->isEnabled());
  auto sms = received("POST", "/_u/app/card/auth/sendsms");
  ASSERT_EQ(sms.size(), 1u);
  EXPECT_NE(sms[0].body.find("key=key"), std::string::npos);
  // Unlike the channel-change screen, the bind flow's send body carries no channel_change_flag.
  EXPECT_EQ(sms[0].body.find("channel_change_flag"), std::string::npos);

  bind->clickNextButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return outcomes->success == 1; }));
  auto bound = received("POST", "/_u/app/card/auth/bind");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_NE(bound[0].body.find("card_no=6225880000001234"), std::string::npos);
  EXPECT_NE(bound[0].body.find("trans_place_mobile=3"), std::string::npos);
  const std::pair<const char*, const char*> regions[] = {{"bank_province_name", "河北省"},
                                                         {"bank_city_name", "石家庄市"},
                                                         {"contact_province_name", "北京市"},
                                                         {"contact_city_name", "北京市"}};
  for (const auto& [key, value] : regions) {
    // The body is form-encoded, so values are percent-decoded before comparison. The bank's region
    // is Hebei's first city, while the contact region is Beijing, listed under both province and
    // city.
    EXPECT_EQ(testsupport::percentDecode(testsupport::queryValue(bound[0].body, key)), value) << key;
  }
}

TEST_F(GateTest, ABindTheServiceRefusesKeepsTheForm) {
  authenticated(true);
  // When the service refuses the bind, ret_msg is shown, no success is reported, and the form
  // stays with the phone number as typed.
  service.on("POST", "/_u/app/card/auth/bind", Answer::json(R"({"ret":"1","ret_msg":"card refused"})"));
  auto gate = startGate(KTIntoTypeMyCards);
  ASSERT_TRUE(settled());
  auto* bind = form();
  ASSERT_TRUE(tester.pumpUntil([&] { return bind->bindCardInfo() != nullptr; }));
  tester.pump(1);
  bind->clickCardIndex(1);
  tester.pump(1);
  EXPECT_EQ(bind->labelArgreement()->text().find("招商银行"), std::string::npos);
  // Tianjin is a municipality, so the row shows the same name for province and city.
  chooseRegion("开户行所在地", "天津市");
  EXPECT_TRUE(tester.isShown("天津市 天津市"));
  tester.focus("请输入银行卡号");
  tester.type("6222020000005678");
  tester.focus("请输入银行预留手机号");
  tester.type("13800138000");
  bind->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return bind->hasSendSms(); }));
  tester.pump(1);
  tester.focus("请输入短信验…");
  tester.type("654321");
  chooseRegion("省市", "天津市");
  tester.focus("请输入联系地址");
  tester.type("浦东新区世纪大道100号");
  bind->clickNextButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("card refused"); }));
  EXPECT_EQ(outcomes->success, 0);
  EXPECT_TRUE(form());
  EXPECT_EQ(bind->inputCellPhone()->resultText(), "13800138000");
}

}  // namespace
