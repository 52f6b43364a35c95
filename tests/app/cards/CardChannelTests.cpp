/*
 * Exercises the SMS check shown when a card's payment channel must change. present() fills a
 * ChangeCardChannelVC with a card, a product id and a delegate, then presents it in a navigation
 * controller from the home screen of a held session. The tests type a code, request the SMS with
 * clickResendButton, then tap next or back out. They check what the fake service received and
 * which delegate callbacks fired. The delegate gets the code only after a successful send, and
 * leaving asks for confirmation first.
 */
#include <gtest/gtest.h>

#include "app/account/SessionTestSupport.h"
#include "cards/ChangeCardChannelVC.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/AlertView.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// The insurance form answers only the changed channel.
class PaymentForm : public ChangeCardChannelDelegate {
 public:
  // Records every code handed over, so an empty vector means the callback never ran and one entry
  // means it ran once.
  void cardChannelDidChange(const std::string& code) override { codes.push_back(code); }
  std::vector<std::string> codes;
};

// Adds the cancel callback, so the leaving test can compare a delegate that overrides it with one
// that does not.
class CancellingForm : public PaymentForm {
 public:
  void cardChannelCancelChange() override { ++cancelled; }
  int cancelled = 0;
};

class CardChannelTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
  }
  void present(std::shared_ptr<ChangeCardChannelDelegate> delegate) {
    auto card = std::make_shared<BankInfoItem>();
    card->bankCode = "4004";
    card->accountNumber = "6225880000001234";
    card->mobile = "13800138000";
    screen->bankItem = card;
    screen->productId = "1003";
    screen->channelDelegate = delegate;
    // One pumped second lets the animated presentation finish before presented() is asserted. A
    // failed ASSERT here returns only from present(), and the calling test then goes on.
    home->presentViewController(std::make_shared<XJNavigationController>(screen), true);
    tester.pump(1);
    ASSERT_TRUE(presented());
  }
  bool presented() const {
    // Either controller may hold the presentation, so both are checked.
    return home->presentedViewController() != nullptr || root->presentedViewController() != nullptr;
  }
  std::shared_ptr<ChangeCardChannelVC> screen = ChangeCardChannelVC::create();
};

TEST_F(CardChannelTest, TheCodeGoesBackOnlyAfterASentSms) {
  auto form = std::make_shared<PaymentForm>();
  present(form);
  EXPECT_TRUE(tester.isShown("验证手机号"));
  EXPECT_TRUE(tester.isShown("为保证您的用卡安全，请验证以下手机号"));
  EXPECT_TRUE(tester.isShown("13800138000"));
  EXPECT_FALSE(tester.isShown("请选择开户银行"));  // the form's other rows are gone
  EXPECT_TRUE(screen->resendButton()->isEnabled());
  EXPECT_FALSE(screen->nextButton()->isEnabled());

  ASSERT_TRUE(tester.focus("请输入短信验…"));
  tester.type("123456");
  // A typed code alone does not enable next; hasSendSms turns true only after the send request has
  // been answered.
  EXPECT_FALSE(screen->nextButton()->isEnabled());  // no SMS yet

  screen->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->hasSendSms(); }));
  EXPECT_TRUE(screen->nextButton()->isEnabled());
  EXPECT_FALSE(screen->resendButton()->isEnabled());
  tester.pump(1);
  // One second after the send the label reads 59 seconds left, so the countdown starts at 60.
  EXPECT_EQ(screen->resendLabel()->text(), "剩余59秒");
  auto sms = received("POST", "/_u/app/card/auth/sendsms");
  ASSERT_EQ(sms.size(), 1u);
  // Each field of the send body must come from present(): the card, bank, mobile and product id,
  // plus channel_change_flag=1.
  for (const char* field : {"channel_change_flag=1", "product_id=1003", "card_no=6225880000001234",
                            "bank_code=4004", "mobile=13800138000", "key=key"}) {
    EXPECT_NE(sms[0].body.find(field), std::string::npos) << field;
  }

  tester.tap("下一步");
  tester.pump(1);
  EXPECT_FALSE(presented());
  // Tapping next dismisses the screen and passes the typed code exactly once.
  EXPECT_EQ(form->codes, std::vector<std::string>{"123456"});
}

TEST_F(CardChannelTest, AFailedSmsShowsTheMessageAndKeepsNextOff) {
  // A ret of "1" shows ret_msg, leaves hasSendSms false, keeps next disabled and leaves resend
  // available.
  service.on("POST", "/_u/app/card/auth/sendsms", Answer::json(R"({"ret":"1","ret_msg":"短信发送过于频繁"})"));
  present(std::make_shared<PaymentForm>());
  tester.focus("请输入短信验…");
  tester.type("123456");
  screen->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("短信发送过于频繁"); }));
  EXPECT_FALSE(screen->hasSendSms());
  EXPECT_FALSE(screen->nextButton()->isEnabled());
  EXPECT_TRUE(screen->resendButton()->isEnabled());
}

TEST_F(CardChannelTest, LeavingAsksFirstAndTellsOnlyAFormThatListens) {
  auto form = std::make_shared<PaymentForm>();
  present(form);
  // backAction only shows the confirmation. Cancel keeps the screen, and confirm dismisses it
  // without passing a code.
  screen->backAction();
  tester.pump();
  EXPECT_TRUE(tester.isShown("未完成校验，投钱会失败，确定退出？"));
  tester.tap("取消");
  tester.pump(1);
  EXPECT_TRUE(presented());
  screen->backAction();
  tester.pump();
  tester.tap("确定");
  tester.pump(1);
  EXPECT_FALSE(presented());
  EXPECT_TRUE(form->codes.empty());

  // A fresh screen is created before presenting again, and the cancelling delegate's counter must
  // reach exactly 1.
  screen = ChangeCardChannelVC::create();
  auto listening = std::make_shared<CancellingForm>();
  present(listening);
  screen->backAction();
  tester.pump();
  tester.tap("确定");
  tester.pump(1);
  EXPECT_FALSE(presented());
  EXPECT_EQ(listening->cancelled, 1);
}

}  // namespace
