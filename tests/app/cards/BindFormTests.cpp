// The bind-card form as a user meets it: the SMS-code button against the two region rows, the
// agreement names as links to their pages, the keyboard moving the form, the opaque headers, the
// code field beside its button, what the next step checks (the address length, the phone number
// again), and its answers across the end of a session.
#include <gtest/gtest.h>

#include "api/ApiHosts.h"
#include "app/account/SessionEndTestSupport.h"
#include "app/account/SessionTestSupport.h"
#include "base/KTWebViewController.h"
#include "cards/AccountAndCardManager.h"
#include "cards/KTBindCardViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/render/Renderer.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Window.h"

using namespace kestrova;

namespace {

class BindFormTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    // A chooser that answers at once with the city the test names.
    KTBindCardViewController::setRegionChooser(
        [this](kit::ViewController&, const std::string&, const std::string&,
               std::function<void(std::string, std::string)> reply) { reply(nextProvince, nextCity); });
  }
  void TearDown() override {
    KTBindCardViewController::setRegionChooser(nullptr);
    sessiontest::SessionTest::TearDown();
  }
  std::shared_ptr<KTBindCardViewController> open() {
    auto form = KTBindCardViewController::create();
    form->setIntoType(KTIntoTypeMyCards);
    root->pushViewController(form, false);
    EXPECT_TRUE(tester.pumpUntil([&] { return form->bindCardInfo() != nullptr; }));
    tester.pump(1);
    return form;
  }
  KTWebViewController* page() const { return dynamic_cast<KTWebViewController*>(root->topViewController()); }

  std::string nextProvince = "北京";
  std::string nextCity = "北京市";
};

constexpr const char* kSendSms = "/_u/app/card/auth/sendsms";
constexpr const char* kBind = "/_u/app/card/auth/bind";

// The first `n` characters of `text`.
std::string firstCharacters(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size() && seen < n; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// Bank, bank city, card number and phone, as a user fills them; the code is then sent.
void fillUpToTheCode(kit::ScreenTester& tester, KTBindCardViewController& form) {
  form.clickCardIndex(0);
  tester.pump(1);
  tester.tap("开户行所在地");
  tester.pump(1);
  ASSERT_TRUE(tester.focus("请输入银行卡号"));
  tester.type("6225880000001234");
  ASSERT_TRUE(tester.focus("请输入银行预留手机号"));
  tester.type("13800138000");
  ASSERT_TRUE(form.resendButton()->isEnabled());
}

// The code typed, the contact region chosen and `address` typed.
void fillTheRest(kit::ScreenTester& tester, const std::string& address) {
  ASSERT_TRUE(tester.focus("请输入短信验…"));
  tester.type("123456");
  tester.tap("省市");
  tester.pump(1);
  ASSERT_TRUE(tester.focus("请输入联系地址"));
  tester.type(address);
}

TEST_F(BindFormTest, TheContactCityDoesNotStandInForTheBankCity) {
  auto form = open();
  form->clickCardIndex(0);
  tester.pump(1);
  ASSERT_TRUE(tester.focus("请输入银行卡号"));
  tester.type("6225880000001234");
  ASSERT_TRUE(tester.focus("请输入银行预留手机号"));
  tester.type("13800138000");
  form->hideKeyBoard();
  EXPECT_FALSE(form->resendButton()->isEnabled());  // the bank city is still empty
  tester.tap("省市");
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("北京 北京市"));
  EXPECT_FALSE(form->resendButton()->isEnabled());
  tester.tap("开户行所在地");
  tester.pump(1);
  EXPECT_TRUE(form->resendButton()->isEnabled());
}

TEST_F(BindFormTest, TheAgreementNamesAreLinksToTheirPages) {
  auto form = open();
  const auto linkRuns = [&] {
    std::vector<size_t> starts;
    for (const auto& run : form->labelArgreement()->styleRuns()) {
      EXPECT_EQ(run.color, kit::Color::rgba(0, 138.0 / 255, 1));
      starts.push_back(run.range.location);
    }
    return starts;
  };
  EXPECT_EQ(linkRuns(), std::vector<size_t>{7});
  struct Case {
    std::optional<int> bank;  // none: before any choice (the first bank, "4004", decides)
    bool lower;
    std::string page, title;
  } cases[] = {
      {std::nullopt, false, "/helpcenter/xy_kjzf.html", "瓦诺钱包快捷支付协议"},
      {std::nullopt, true, "/helpcenter/xy_cmb.html", "招商银行借记卡快捷支付线上服务协议"},
      {0, true, "/helpcenter/xy_cmb.html", "招商银行借记卡快捷支付线上服务协议"},
      {0, false, "/helpcenter/xy_kjzf.html", "瓦诺钱包快捷支付协议"},
      {1, true, "/helpcenter/xy_kjzf.html", "瓦诺钱包快捷支付协议"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + (c.lower ? " lower" : " upper"));
    if (c.bank) {
      form->clickCardIndex(*c.bank);
      tester.pump(1);
    }
    tester.tap(c.lower ? *form->agreementCMBButton() : *form->agreementButton());
    tester.pump(1);
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->title(), c.title);
    EXPECT_EQ(page()->urlString, kestrova::resourceBaseAddress() + c.page);
    root->popToViewController(form.get(), false);
    tester.pump(1);
  }
  form->clickCardIndex(0);
  tester.pump(1);
  EXPECT_EQ(linkRuns(), (std::vector<size_t>{7, 20}));  // both names, the bank's after "和"
  form->clickCardIndex(1);
  tester.pump(1);
  EXPECT_EQ(linkRuns(), std::vector<size_t>{7});
}

TEST_F(BindFormTest, AFieldUnderTheKeyboardMovesTheFormUpAndHidingItPutsItBack) {
  auto form = open();
  ASSERT_TRUE(form->recordContentSize());
  auto& table = *form->tableview();
  EXPECT_EQ(*form->recordContentSize(), table.contentSize());
  const kit::Size recorded = *form->recordContentSize();
  const double top = table.contentOffset().y;
  // The contact address row ends under the keyboard.
  ASSERT_TRUE(tester.focus("请输入联系地址"));
  tester.pump(1);
  EXPECT_GT(table.contentOffset().y, top + 30);
  EXPECT_EQ(table.contentSize().height - recorded.height, table.contentOffset().y - top);
  form->hideKeyBoard();
  tester.pump(1);
  EXPECT_EQ(table.contentSize(), recorded);
  EXPECT_EQ(table.contentOffset().y, top);
  // Without a keyboard shift, hiding the keyboard leaves the scroll where the user put it.
  table.setContentOffset({0, top + 20});
  form->hideKeyBoard();
  tester.pump(1);
  EXPECT_EQ(table.contentOffset().y, top + 20);
}

TEST_F(BindFormTest, AFormLeftWithTheKeyboardUpComesBackAtItsSizeAndTop) {
  // Covered by a screen (the pattern lock after a stay away), or left by its back arrow.
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "back" : "covered");
    auto form = open();
    auto& table = *form->tableview();
    ASSERT_TRUE(form->recordContentSize());
    const kit::Size recorded = *form->recordContentSize();
    const double top = table.contentOffset().y;
    ASSERT_TRUE(tester.focus("请输入银行预留手机号"));
    tester.type("138");
    tester.pump(1);
    ASSERT_GT(table.contentOffset().y, top + 30);  // moved up for the keyboard
    if (back) {
      form->backAction();
    } else {
      root->presentViewController(std::make_shared<kit::ViewController>(), false);
      tester.pump(1);
      root->dismissViewController(false);
    }
    tester.pump(1);
    EXPECT_FALSE(window->isKeyboardVisible());
    EXPECT_EQ(table.contentSize(), recorded);
    EXPECT_EQ(table.contentOffset().y, top);
    if (back && tester.isShown(kit::localizedString("string_alert_bind_card_cancel"))) tester.tap("取消");
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(BindFormTest, ARefusedCodeSendShowsWhyAndStartsNoCountdown) {
  holdSession();
  service.on("POST", "/_u/app/card/auth/sendsms",
             sampleservice::Answer::json(R"({"ret":"1","ret_msg":"发送过于频繁"})"));
  auto form = open();
  fillUpToTheCode(tester, *form);
  if (HasFatalFailure()) return;
  const std::string normal = form->resendLabel()->text();
  form->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("发送过于频繁"); }));
  EXPECT_EQ(received("POST", "/_u/app/card/auth/sendsms").size(), 1u);
  tester.tap(kit::localizedString("alert_confirm"));
  tester.pump(2);
  EXPECT_FALSE(form->hasSendSms());
  EXPECT_TRUE(form->resendButton()->isEnabled());
  EXPECT_EQ(form->resendLabel()->text(), normal);
  // The user can ask again at once.
  service.on("POST", "/_u/app/card/auth/sendsms", sampleservice::Answer::json(R"({"ret":"0"})"));
  form->clickResendButton();
  ASSERT_TRUE(tester.pumpUntil([&] { return form->hasSendSms(); }));
  EXPECT_EQ(received("POST", "/_u/app/card/auth/sendsms").size(), 2u);
}

TEST_F(BindFormTest, SectionHeadersHideTheRowsScrollingUnderThem) {
  auto form = open();
  auto& table = *form->tableview();
  // The contact section's header stays at the top with its first row scrolled 15 points under it.
  table.setContentOffset({0, table.rectForHeader(2).y() + 20});
  tester.pump(0.5);
  const kit::Rect band = table.convertRectTo(
      kit::Rect{0, table.contentOffset().y, table.bounds().width(), table.rectForHeader(2).height()}, nullptr);
  const kit::Image shot = kit::renderView(*window, 1.0);
  // White pixels: the row's own background, which shows wherever nothing covers it.
  auto whiteIn = [&](double top, double bottom) {
    int white = 0;
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
      for (int x = 0; x < static_cast<int>(band.width()); ++x) {
        const kit::Pixel p = shot.pixelAt(x, y);
        if (p.red > 250 && p.green > 250 && p.blue > 250) ++white;
      }
    }
    return white;
  };
  EXPECT_GT(whiteIn(band.maxY() + 2, band.maxY() + 12), 1000);  // the row goes on below the header
  EXPECT_EQ(whiteIn(band.maxY() - 15, band.maxY()), 0);         // and is hidden under it
}

// The code field stops where its button begins: the placeholder (shortened to what the field holds)
// does not run on into "获取验证码".
TEST_F(BindFormTest, TheCodeFieldEndsBeforeItsButton) {
  auto form = open();
  auto field = form->inputCellVertify()->valueTextField();
  const kit::Rect fieldFrame = field->convertRectTo(field->bounds(), nullptr);
  const kit::Rect buttonFrame = form->resendButton()->convertRectTo(form->resendButton()->bounds(), nullptr);
  EXPECT_LE(fieldFrame.maxX(), buttonFrame.x()) << tester.dump();
  // As the screen lists them: the field, then the button's title, apart.
  const auto placeholder = tester.findOne(kit::find::text("请输入短信验…"));
  const auto button = tester.findOne(kit::find::text("获取验证码"));
  ASSERT_TRUE(placeholder && button);
  kit::Rect shown;
  ASSERT_TRUE(tester.isVisible(*placeholder, &shown));
  kit::Rect title;
  ASSERT_TRUE(tester.isVisible(*button, &title));
  EXPECT_LE(shown.maxX(), title.x());
}

// What 下一步 checks once the code is sent: province, city and address together hold 30 characters
// (31 are refused), and a phone number changed since the code went out must still be a mobile one.
TEST_F(BindFormTest, TheNextStepChecksTheAddressLengthAndThePhoneAgain) {
  holdSession();
  const std::string street = "海淀区中关村大街二十七号中关村大厦北楼十二层一二零八室及其附属楼";
  const struct {
    size_t characters;           // with "北京" and "北京市"
    std::string phoneAfterCode;  // typed in place of the number once the code is sent; empty: kept
    std::optional<std::string> refusal;
  } cases[] = {
      {30, "", std::nullopt},
      {31, "", "联系地址包含省市最长30个汉字，请重新输入"},
      {30, "23800138000", "手机号格式不正确"},  // eleven digits, but no mobile number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.characters) + " " + c.phoneAfterCode);
    service.clearRequests();
    auto form = open();
    fillUpToTheCode(tester, *form);
    form->clickResendButton();
    ASSERT_TRUE(tester.pumpUntil([&] { return form->hasSendSms(); }));
    tester.pump(1);
    if (!c.phoneAfterCode.empty()) {
      ASSERT_TRUE(tester.focus("13800138000"));
      while (tester.deleteBackward()) {
      }
      tester.type(c.phoneAfterCode);
      ASSERT_EQ(form->inputCellPhone()->resultText(), c.phoneAfterCode);
    }
    fillTheRest(tester, firstCharacters(street, c.characters - 5));
    form->clickNextButton();
    if (c.refusal) {
      EXPECT_TRUE(tester.isShown(*c.refusal));
      tester.pump(4);
      EXPECT_TRUE(received("POST", kBind).empty());
    } else {
      EXPECT_TRUE(tester.pumpUntil([&] { return !received("POST", kBind).empty(); }));
      EXPECT_FALSE(tester.isShown("联系地址包含省市最长30个汉字，请重新输入"));
    }
    tester.pump(4);
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

// The form across the end of a session: the first sample user fills it, its code or its binding is
// held at the service while that user logs out and the next one logs in, then answers.
class BindFormSessionTest : public sessiontest::SessionEndTest {
 protected:
  class Told : public BindCardDelegate {
   public:
    void cancelBindCardFromBindCard() override { ++told; }
    void successBindCardFromBindCard() override { ++told; }
    void errorBindCardFromBindCard() override { ++told; }
    int told = 0;
  };

  void SetUp() override {
    sessiontest::SessionEndTest::SetUp();
    KTBindCardViewController::setRegionChooser(
        [](kit::ViewController&, const std::string&, const std::string&,
           std::function<void(std::string, std::string)> reply) { reply("北京", "北京市"); });
    // The next user has logged in before (a pattern is kept): their login offers no pattern.
    logInAs(kNextUser);
    logOut();
  }
  void TearDown() override {
    KTBindCardViewController::setRegionChooser(nullptr);
    sessiontest::SessionEndTest::TearDown();
  }

  std::shared_ptr<Told> delegate = std::make_shared<Told>();
};

// The sweep takes the form away; here someone still holds it, so its answers arrive: the banks
// offered, the contact kept, the code sent or the binding. They show the next user nothing, tell
// nobody, and leave the form without the first user's banks.
TEST_F(BindFormSessionTest, AHeldAnswerReleasedAfterTheNextLoginShowsNothing) {
  const struct Case {
    const char* method;
    const char* path;
  } cases[] = {{"GET", "/app/card/auth/query"},
               {"GET", "/app/user/query_contact/"},
               {"POST", kSendSms},
               {"POST", kBind}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string held = c.path;
    logInAs("880001");
    if (held != kSendSms && held != kBind) service.stall(c.method, c.path);
    auto form = KTBindCardViewController::create();
    form->setIntoType(KTIntoTypeMyCards);
    form->setDelegate(delegate);
    root->pushViewController(form, false);
    if (held == kSendSms || held == kBind) {
      ASSERT_TRUE(tester.pumpUntil([&] { return form->bindCardInfo() != nullptr; }));
      tester.pump(1);
      fillUpToTheCode(tester, *form);
      if (held == kBind) {
        form->clickResendButton();
        ASSERT_TRUE(tester.pumpUntil([&] { return form->hasSendSms(); }));
        tester.pump(1);
        fillTheRest(tester, "海淀区中关村大街1号");
      }
      service.stall(c.method, c.path);
      held == kBind ? form->clickNextButton() : form->clickResendButton();
    }
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() == 1; }));
    const bool hadSentTheCode = form->hasSendSms();

    logOut();
    logInAs(kNextUser);
    service.releaseStalled();
    // The answer arrives (the form's overlay goes with it); nothing of it shows meanwhile.
    bool alerted = false;
    ASSERT_TRUE(tester.pumpUntil([&] {
      alerted |= tester.count(kit::find::byClass<kit::AlertView>()) > 0;
      for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*form->view()))
        if (overlay->isShowing()) return false;
      return service.heldRequests() == 0;
    }));
    tester.pump(1);
    alerted |= tester.count(kit::find::byClass<kit::AlertView>()) > 0;
    EXPECT_FALSE(alerted);
    EXPECT_TRUE(kit::Toast::toastsIn(*window).empty());
    EXPECT_EQ(delegate->told, 0);
    if (held != kBind) {
      EXPECT_FALSE(form->isCounting());
    }
    EXPECT_EQ(form->hasSendSms(), hadSentTheCode);
    if (held != kSendSms && held != kBind) {
      EXPECT_FALSE(form->bindCardInfo());
    }
    EXPECT_EQ(root->viewControllers().size(), 1u);

    logOut();
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

}  // namespace
