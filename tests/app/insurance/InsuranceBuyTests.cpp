// The insurance buy form (its rule chain, the limit tip, the card row) and the buy screen (the
// answers of the payment as the user sees them, the risk messages, the pickers, the whole road
// against the sample service).
#include <gtest/gtest.h>

#include "api/AnswerReading.h"
#include "app/insurance/InsuranceTestSupport.h"
#include "base/KTWebViewController.h"
#include "cards/ChangeCardChannelVC.h"
#include "insurance/InsuranceScreens.h"
#include "insurance/KTInsuranceBuyDataSource.h"
#include "insurance/KTInsuranceBuyVC.h"
#include "insurance/KTInsuranceConfirmOrderVC.h"
#include "kit/dispatch/Queue.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "products/KTHomeViewController.h"
#include "trading/KTTransationResultViewController.h"

namespace {

using kestrova::InsuranceResultInfo;
using kestrova::KTInsuranceBuyDataSource;
using kestrova::KTInsuranceBuyVC;

class InsuranceFormTest : public insurancetest::InsuranceTest {
 protected:
  // The product minimum is 1000, and the one card allows 500000 per payment and 1000000 per day.
  // With countCard at 1 the card row has no arrow. The reload and pump come after the form is
  // wired as both source and delegate, so the cells are laid out before any test reads them.
  void SetUp() override {
    insurancetest::InsuranceTest::SetUp();
    form = std::make_shared<KTInsuranceBuyDataSource>();
    form->productItem = std::make_shared<kestrova::ProductItem>();
    form->productItem->productMinAmount = 1000;
    form->bankInfoItem = card(500000, 1000000);
    form->countCard = 1;
    table = std::make_shared<kit::TableView>(kit::Rect(0, 0, 320, 568));
    table->setDataSource(form);
    table->setDelegate(form);
    window->addSubview(table);
    table->reloadData();
    tester.pump();
  }
  void TearDown() override {
    table->removeFromSuperview();
    insurancetest::InsuranceTest::TearDown();
  }
  // Limits are in fen, so 500000 shows as 5000 yuan in the tip. The lower limit is left open and
  // the branch province and city are filled in, so only the two arguments move the limit checks.
  static std::shared_ptr<kestrova::BankInfoItem> card(double single, double day) {
    auto c = std::make_shared<kestrova::BankInfoItem>();
    c->bankName = "招商银行";
    c->bankCode = "4004";
    c->accountNumberDisplay = "**** **** **** 1234";
    c->maxAmount = single;
    c->maxAmountDay = day;
    c->minAmount = kestrova::kNoLowerLimit;
    c->bankProvinceCode = "浙江省";
    c->bankCityCode = "杭州市";
    return c;
  }
  // Writes every input the rule chain reads, except the branch city, which the caller sets apart.
  void fill(const std::string& amount, const std::string& password, const std::string& province,
            const std::string& city, const std::string& street) {
    form->moneyCell()->valueTextField()->setText(amount);
    form->passwordCell()->valueTextField()->setText(password);
    form->address->province = province;
    form->address->city = city;
    form->addressDetailCell()->textView()->setText(street);
  }
  std::shared_ptr<KTInsuranceBuyDataSource> form;
  std::shared_ptr<kit::TableView> table;
};

TEST_F(InsuranceFormTest, TheFirstFailingRuleShowsItsToast) {
  // Each row breaks at most one rule, so the toast it expects names that rule. 999 is under the
  // product minimum of 1000, and 5001 is over the 5000 yuan single limit. Passwords of 5 and 21
  // characters fall outside 6 to 20. The address counts province, city and street together: 3 + 3
  // + 24 characters passes at 30, and one more fails. Three decimals or an exponent make the
  // amount unreadable.
  struct Case {
    std::string amount, password, province, city, street;
    bool bankCity;
    std::string toast;  // empty: the order may be placed
  } cases[] = {
      {"999", "123456", "浙江省", "杭州市", "文三路1号", true, "请输入正确的购买金额"},
      {"", "123456", "浙江省", "杭州市", "文三路1号", true, "请输入正确的购买金额"},
      {"5001", "123456", "浙江省", "杭州市", "文三路1号", true,
       "请输入正确的购买金额"},  // over the single limit
      {"1000", "12345", "浙江省", "杭州市", "文三路1号", true, "请输入6-20位的支付密码"},
      {"1000", "123456", "浙江省", "杭州市", "文三路1号", false, "请选择开户行所在地"},
      {"1000", "123456", "", "杭州市", "文三路1号", true, "请选择所在省市"},
      {"1000", "123456", "浙江省", "杭州市", "", true, "请输入正确的联系地址"},
      {"1000", "123456", "黑龙江", "齐齐哈", "一二三四五六七八九十一二三四五六七八九十一二三四", true, ""},
      {"1000", "123456", "黑龙江", "齐齐哈", "一二三四五六七八九十一二三四五六七八九十一二三四五", true,
       "联系地址包含省市最长30个汉字，请重新输入"},
      {"5000", "12345678901234567890", "浙江省", "杭州市", "文三路1号", true, ""},
      {"5000", "123456789012345678901", "浙江省", "杭州市", "文三路1号", true, "请输入6-20位的支付密码"},
      {"1000.50", "123456", "浙江省", "杭州市", "文三路1号", true, ""},
      {"1000.505", "123456", "浙江省", "杭州市", "文三路1号", true, "请输入正确的购买金额"},  // read strictly
      {"1e4", "123456", "浙江省", "杭州市", "文三路1号", true, "请输入正确的购买金额"},
  };
  for (const auto& c : cases) {
    fill(c.amount, c.password, c.province, c.city, c.street);
    // The branch city is set on every case, because all the cases share one card and only one case
    // blanks it.
    form->bankInfoItem->bankCityCode = c.bankCity ? "杭州市" : "";
    const bool passes = form->checkButtonState(nullptr, std::nullopt);
    EXPECT_EQ(passes, c.toast.empty()) << c.toast;
    const auto shown = toasts();
    if (c.toast.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{c.toast});
    }
  }
  // A card whose daily limit is below its single limit: an amount between the two is refused.
  form->bankInfoItem = card(500000, 300000);
  const struct {
    std::string amount;
    bool passes;
  } daily[] = {{"3000", true}, {"3000.01", false}, {"4000", false}};
  for (const auto& c : daily) {
    fill(c.amount, "123456", "浙江省", "杭州市", "文三路1号");
    EXPECT_EQ(form->checkButtonState(nullptr, std::nullopt), c.passes) << c.amount;
    EXPECT_EQ(toasts(), c.passes ? std::vector<std::string>{} : std::vector<std::string>{"请输入正确的购买金额"})
        << c.amount;
  }
}

TEST_F(InsuranceFormTest, TheLimitTipNamesTheCardsLimitsAndTurnsRedOverThem) {
  // single and day are in fen and the tip is in yuan. A limit of kNoUpperLimit drops its half of
  // the tip, and with both dropped the tip is empty. An amount over either limit adds the
  // over-limit lead and turns the tip red.
  struct Case {
    double single, day;
    std::string amount;
    std::string tip;
    bool red;
  } cases[] = {
      {500000, 1000000, "1000", "该银行卡单笔限额5000元，单日累计限额10000元", false},
      {500000, kestrova::kNoUpperLimit, "1000", "该银行卡单笔限额5000元", false},
      {kestrova::kNoUpperLimit, 1000000, "1000", "单日累计限额10000元", false},
      {kestrova::kNoUpperLimit, kestrova::kNoUpperLimit, "1000", "", false},
      {500000, 1000000, "6000", "购买金额超限，该银行卡单笔限额5000元，单日累计限额10000元", true},
      {500000, 300000, "4000", "购买金额超限，该银行卡单笔限额5000元，单日累计限额3000元", true},
  };
  for (const auto& c : cases) {
    form->bankInfoItem = card(c.single, c.day);
    form->moneyCell()->valueTextField()->setText(c.amount);
    const auto tip = form->getTipString();
    EXPECT_EQ(tip.text, c.tip);
    // The red tip shows as style runs in the tip's text; a plain tip has none.
    EXPECT_EQ(!tip.runs.empty(), c.red) << c.tip;
    EXPECT_EQ(form->hintView()->highlightTitle(), c.red) << c.tip;
    // Section 1's header carries the tip: without one it collapses to kEmptyHeaderHeight, with one
    // it is taller than 15.
    const double header = *form->heightForHeader(*table, 1);
    if (c.tip.empty()) {
      EXPECT_EQ(header, KTInsuranceBuyDataSource::kEmptyHeaderHeight);
    } else {
      EXPECT_GT(header, 15);
    }
  }
}

TEST_F(InsuranceFormTest, TheCardRowShowsTheTailAndAnArrowOnlyWithSeveralCards) {
  // cardTail puts the tail prefix before the last four characters, even when the string is only
  // those four. A shorter string comes back unchanged, and empty stays empty.
  EXPECT_EQ(KTInsuranceBuyDataSource::cardTail("**** **** **** 1234"), "尾号1234");
  EXPECT_EQ(KTInsuranceBuyDataSource::cardTail("1234"), "尾号1234");
  EXPECT_EQ(KTInsuranceBuyDataSource::cardTail("234"), "234");  // too short to cut: shown whole
  EXPECT_EQ(KTInsuranceBuyDataSource::cardTail(""), "");
  EXPECT_EQ(form->cardCell()->valueText().text, "招商银行 尾号1234");
  EXPECT_FALSE(form->cardCell()->image());
  // A second card shows the arrow image after a reload and grows the table to three sections, with
  // row 1 of section 2 at 57 points.
  form->countCard = 2;
  table->reloadData();
  EXPECT_TRUE(form->cardCell()->image());
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(*form->heightForRow(*table, {2, 1}), 57);
}

TEST(InsuranceResultMapping, EveryAnswerOfThePaymentHasItsStep) {
  kestrova::ProductItem product;
  product.itemId = "1004";
  product.productName = "安心意外险";
  kestrova::InsuranceTransationOrder paid;
  paid.payTime = "2015-12-14 10:05:00";
  paid.hasUpload = true;
  using Step = KTInsuranceBuyVC::ResultStep;
  // An empty code means no error, and withOrder passes the paid order. Codes 900000, 900001, 1 and
  // -900001 give pending state 6, and 60035 gives timeout state 7. -41017 and -1 give failure
  // state 5 with the server's text as its description. -900000, -406 and -800000 give alerts that
  // carry no result state.
  struct Case {
    std::optional<long> code;
    bool withOrder;
    Step::Kind kind;
    std::optional<int> state;
    std::string status, desc;
  } cases[] = {
      {std::nullopt, true, Step::Result, 0, "预约成功", ""},
      {900000, false, Step::Result, 6, "预约中", ""},
      {900001, false, Step::Result, 6, "预约中", ""},
      {60035, false, Step::Result, 7, "受理超时", ""},
      {1, false, Step::Result, 6, "预约中", ""},
      {-900000, false, Step::NoNetworkAlert, std::nullopt, "", ""},
      {-406, false, Step::BusyAlert, std::nullopt, "", ""},
      {-900001, false, Step::Result, 6, "预约中", ""},
      {-800000, false, Step::ServerAlert, std::nullopt, "", ""},
      {-41017, false, Step::Result, 5, "预约失败", "服务器说"},
      {-1, false, Step::Result, 5, "预约失败", "服务器说"},
  };
  for (const auto& c : cases) {
    std::optional<kit::Error> error;
    // Both text fields of the error hold the same string, so either one may feed statusDesc and
    // the server alert's message.
    if (c.code) error = kit::Error{"服务器说", *c.code, "服务器说"};
    const auto step = KTInsuranceBuyVC::resultFor(error, c.withOrder ? &paid : nullptr, product);
    const long code = c.code.value_or(0);
    EXPECT_EQ(step.kind, c.kind) << code;
    EXPECT_EQ(step.info.transationState, c.state) << code;
    EXPECT_EQ(step.info.status, c.status) << code;
    EXPECT_EQ(step.info.statusDesc, c.desc) << code;
    if (step.kind == Step::Result) {
      EXPECT_EQ(step.info.itemName, "安心意外险");
    }
    if (step.kind == Step::ServerAlert) {
      EXPECT_EQ(step.message, "服务器说");
    }
  }
  // The success step copies the order's pay time into buyTime and carries over its upload flag.
  const auto success = KTInsuranceBuyVC::resultFor(std::nullopt, &paid, product);
  EXPECT_EQ(success.info.buyTime, "2015-12-14 10:05:00");
  EXPECT_TRUE(success.info.hasUpload);
}

TEST(InsuranceRiskCheck, TheConstraintAnswerPicksTheMessage) {
  const std::string evaluate = "本次购买需进行风险测评，请测评后再购买。";
  // valid and record are the constraint answer's two flags, type is the product's kind, and the
  // last argument is the user's style. With a valid answer and no record, type 3 asks for a test
  // and type 1 does not. A valid answer with a record asks for nothing. An invalid answer asks for
  // a test without a record, and names the style as a mismatch with one.
  struct Case {
    bool valid, record;
    uint32_t type;
    std::optional<std::string> message;
  } cases[] = {
      {true, false, 3, evaluate},
      {true, false, 1, std::nullopt},
      {true, true, 3, std::nullopt},
      {false, false, 1, evaluate},
      {false, true, 1, std::string("您的投资风格“稳健型”与所购产品不符，请重新进行投资风格测评")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KTInsuranceBuyVC::riskMessage(c.valid, c.record, c.type, std::string("稳健型")), c.message);
  }
}

class InsuranceBuyScreenTest : public insurancetest::InsuranceTest {
 protected:
  void SetUp() override {
    insurancetest::InsuranceTest::SetUp();
    insurancetest::answerInsuranceScreens(*navigator);
  }
  void TearDown() override {
    insurancetest::InsuranceTest::TearDown();
  }
  testsupport::ScopedNavigator navigator;
  // The product is type 3 with a minimum of 1000. After the push the helper waits for the default
  // card to load, then one more second for the first layout and its requests to settle.
  std::shared_ptr<KTInsuranceBuyVC> open() {
    auto product = std::make_shared<kestrova::ProductItem>();
    product->itemId = "1004";
    product->productName = "安心意外险";
    product->productMinAmount = 1000;
    product->insuranceType = 3;
    auto buy = std::make_shared<KTInsuranceBuyVC>();
    buy->productItem = product;
    push(buy);
    EXPECT_TRUE(tester.pumpUntil([&] { return buy->defaultBankInfo() != nullptr; }));
    tester.pump(1);
    return buy;
  }
};

TEST_F(InsuranceBuyScreenTest, TheSampleRoadEndsOnTheResultAndLeadsBackBeneathTheBuyScreen) {
  auto buy = open();
  auto result = [&] { return dynamic_cast<kestrova::KTTransationResultViewController*>(root->topViewController()); };
  // The card row reads the bank name and the tail of the sample card.
  EXPECT_TRUE(tester.isShown("招商银行 尾号1234"));
  // Fields are found by their placeholders; the amount field's placeholder shows the product
  // minimum.
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  tester.tap("确认投钱");
  ASSERT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("订单确认"));
  auto* flow = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
  ASSERT_TRUE(flow);
  auto* confirm = dynamic_cast<kestrova::KTInsuranceConfirmOrderVC*>(flow->viewControllers().front().get());
  ASSERT_TRUE(confirm);
  // The first table lists product, card, amount, rate and duration; the second starts with the
  // account holder's name.
  ASSERT_EQ(confirm->tables().size(), 4u);
  EXPECT_EQ(confirm->tables()[0]->valueArray(),
            (std::vector<std::string>{"安心意外险", "招商银行 尾号1234", "3000", "4.800", "365"}));
  EXPECT_EQ(confirm->tables()[1]->valueArray()[0], "测试用户");
  // The account check is polled: three requests reach the service before the confirmation shows.
  EXPECT_EQ(received("GET", "/app/cash_desk/query_account_result").size(), 3u);
  // The order as built from the form.
  const auto& order = *buy->transationOrder();
  // The order carries the amount in fen, so 3000 yuan becomes 300000. The password is sent
  // transformed, not as typed.
  EXPECT_EQ(order.amuont, "300000");
  EXPECT_EQ(order.bankCode, "4004");
  EXPECT_FALSE(order.payPassword.empty());
  EXPECT_NE(order.payPassword, "123456");
  // Both flags stay off because the address and branch city came with the cards and were left as
  // loaded.
  EXPECT_FALSE(order.changedAddress);  // the address loaded with the cards
  EXPECT_FALSE(order.changedBankCity);

  tester.tap("确认");
  ASSERT_TRUE(driveScreen([&] { return result() != nullptr; }));
  tester.pump(1);
  // Three pay posts, because the sample service takes the payment only on the third ask.
  EXPECT_EQ(received("POST", "/_u/app/cash_desk/pay").size(), 3u);
  EXPECT_EQ(result()->transationState, 0);
  EXPECT_EQ(result()->buyTime, "2015-12-14 10:05:00");
  EXPECT_EQ(result()->statusImageName, "transation_status_success.png");
  auto delegate = result()->delegate.lock();
  ASSERT_TRUE(delegate);
  // Calling the result's delegate the way its back button does returns to home, which removes the
  // buy screen from the stack.
  delegate->backTransationResult();
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), home.get());
}

// The confirmation and the buy form each keep a one-tap guard of their own; each holds alone.
TEST_F(InsuranceBuyScreenTest, EachLayerOfThePaymentGuardHoldsAlone) {
  constexpr const char* kPay = "/_u/app/cash_desk/pay";
  auto buy = open();
  auto result = [&] { return dynamic_cast<kestrova::KTTransationResultViewController*>(root->topViewController()); };
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  tester.tap("确认投钱");
  ASSERT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
  tester.pump(1);
  auto* flow = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
  ASSERT_TRUE(flow);
  auto* confirm = dynamic_cast<kestrova::KTInsuranceConfirmOrderVC*>(flow->viewControllers().front().get());
  ASSERT_TRUE(confirm);

  // The confirmation's guard, with a delegate that has none: two presses confirm once.
  struct Counting : kestrova::KTInsuranceConfirmOrderDelegate {
    void orderDidConfirm() override { ++confirms; }
    int confirms = 0;
  };
  auto counting = std::make_shared<Counting>();
  confirm->delegate = counting;
  // Both presses come before any pump. No payment is posted because the buy screen is no longer
  // the delegate.
  confirm->clickBuyButton();
  confirm->clickBuyButton();
  tester.pump(1);
  EXPECT_EQ(counting->confirms, 1);
  EXPECT_TRUE(received("POST", kPay).empty());

  // The buy form's guard, reached twice without the confirmation: one payment.
  buy->orderDidConfirm();
  buy->orderDidConfirm();
  ASSERT_TRUE(driveScreen([&] { return result() != nullptr; }));
  // A second chain would still be asking again after its pauses.
  for (int pause = 0; pause < 3; ++pause) {
    tester.pump(6);
    tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; });
  }
  EXPECT_EQ(received("POST", kPay).size(), 3u);  // taken on the third ask, as on the sample road
  EXPECT_EQ(received("GET", "/cash_desk/query_trans_state").size(), 1u);
}

TEST_F(InsuranceBuyScreenTest, AFailedAccountCheckAlertsAndItsButtonLeavesTheScreen) {
  // Every account-result request answers 500 before the screen opens.
  service.on("GET", "/app/cash_desk/query_account_result", sampleservice::Answer::json("{}", 500));
  auto buy = open();
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("获取开户结果失败，请稍后再试"); }));
  // The alert's button leaves the buy screen and lands back on home.
  tester.tap("我知道了");
  tester.pump(1);
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST_F(InsuranceBuyScreenTest, ATimedOutOrUnknownBookingShowsTheWaitingPicture) {
  struct Case {
    std::optional<int> state;
    std::string picture;
  } cases[] = {
      {0, "transation_status_success.png"},
      {5, "transation_status_faield.png"},
      {6, "transation_detail_waiting.png"},
      {7, "transation_detail_waiting.png"},
      {std::nullopt, "transation_detail_waiting.png"},
  };
  // Each result screen is built from the info alone, outside any navigation, and prepareContent
  // picks the picture. State 0 gives success, 5 gives failure, and 6, 7 or no state give the
  // waiting picture.
  for (const auto& c : cases) {
    InsuranceResultInfo info;
    info.itemId = "1004";
    info.transationState = c.state;
    auto screen = std::dynamic_pointer_cast<kestrova::KTTransationResultViewController>(
        kestrova::openScreen(kestrova::resultRequest(info, {})));
    ASSERT_TRUE(screen);
    screen->prepareContent();
    EXPECT_EQ(screen->statusImageName, c.picture);
  }
}

TEST_F(InsuranceBuyScreenTest, TheYieldExplanationOpensTheProductsProfitPage) {
  open();
  tester.tap("收益说明");
  tester.pump(1);
  auto* page = dynamic_cast<kestrova::KTWebViewController*>(root->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "收益说明");
  // The page address ends with the product id, so each product has its own profit page.
  EXPECT_TRUE(page->urlString.ends_with("/content/resource/mobile/crowdfund/profit_1004.html")) << page->urlString;
}

TEST_F(InsuranceBuyScreenTest, TypedAmountAndPasswordSurviveEveryReload) {
  auto buy = open();
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  // The branch picker: open, choose, and the table reloads.
  buy->clickBankCityCell();
  tester.pump(1);
  ASSERT_TRUE(buy->bankCityPicker());
  buy->bankCityPicker()->doneAction();
  tester.pump(1);
  // The contact picker, and a plain reload as a card change makes.
  buy->clickAddressCityCell();
  tester.pump(1);
  ASSERT_TRUE(buy->addressPicker());
  buy->addressPicker()->doneAction();
  tester.pump(1);
  // updateView reloads the table the same way a card change does.
  buy->updateView();
  tester.pump(1);
  // Both the cells and the screen still show what was typed, so no reload rebuilt the fields
  // empty.
  EXPECT_EQ(buy->dataSource()->moneyCell()->valueText(), "3000");
  EXPECT_EQ(buy->dataSource()->passwordCell()->valueText(), "123456");
  EXPECT_TRUE(tester.isShown("3000"));
}

TEST_F(InsuranceBuyScreenTest, AChannelSwitchThatLowersTheLimitShowsTheRedTipAndTheToast) {
  // need_switch_channel set to 1 sends the buy to the channel change screen. The new single limit
  // of 200000 fen is 2000 yuan, below the typed 3000.
  service.on("GET", "/channel/query_available_channels",
             sampleservice::Answer::json(R"({"ret":"0","ret_msg":"","need_switch_channel":"1",)"
                                         R"("bank_single_limit":"200000","bank_date_limit":"1000000"})"));
  auto buy = open();
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  tester.tap("确认投钱");
  ASSERT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
  ASSERT_TRUE(buy->cardChannel());
  EXPECT_FALSE(buy->cardChannel()->channelAvailable);
  // The channel change screen, not the confirmation.
  auto* changing = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
  ASSERT_TRUE(changing);
  ASSERT_FALSE(changing->viewControllers().empty());
  EXPECT_TRUE(dynamic_cast<kestrova::ChangeCardChannelVC*>(changing->viewControllers().front().get()));
  EXPECT_FALSE(dynamic_cast<kestrova::KTInsuranceConfirmOrderVC*>(changing->viewControllers().front().get()));
  // The channel screen is dismissed and the toasts are cleared, so anything shown later comes from
  // cardChannelDidChange.
  root->dismissViewController(false);
  tester.pump(1);
  for (const auto& toast : kit::Toast::toastsIn(*window)) toast->removeFromSuperview();
  // The channel screen finishes with its SMS code: the card's single limit falls to 2000 yuan.
  buy->cardChannelDidChange("654321");
  tester.pump(0.5);
  // Exactly one toast, the amount rule's, since 3000 is now over 2000.
  EXPECT_EQ(kit::Toast::toastsIn(*window).size(), 1u);
  EXPECT_TRUE(tester.isShown("请输入正确的购买金额"));
  EXPECT_EQ(buy->dataSource()->moneyCell()->valueText(), "3000");
  EXPECT_TRUE(buy->dataSource()->hintView()->highlightTitle());
  EXPECT_TRUE(tester.isShown("购买金额超限，该银行卡单笔限额2000元，单日累计限额10000元"));
  // No confirmation opens on its own; a new tap on the buy button is needed.
  EXPECT_EQ(root->presentedViewController(), nullptr);  // waits for a new tap
}

TEST_F(InsuranceBuyScreenTest, APurchaseStartingAtTheRiskCheckReachesTheConfirmation) {
  auto buy = open();
  // With the risk already updated, the buy skips the order preview request but still checks the
  // channels once.
  buy->hasUpdateRisk = true;
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  tester.tap("确认投钱");
  ASSERT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("订单确认"));
  EXPECT_TRUE(received("GET", "/app/cashdesk/query_order_info").empty());  // no preview asked
  EXPECT_EQ(received("GET", "/channel/query_available_channels").size(), 1u);
  ASSERT_TRUE(buy->displayOrder());
  // The displayed order holds the amount in yuan, while the sent order holds it in fen.
  EXPECT_EQ(buy->displayOrder()->amount, 3000);
}

TEST_F(InsuranceBuyScreenTest, PickerRowsStayWithinThePickersRows) {
  auto buy = open();
  // A branch city the region tables do not know starts the picker at its first row.
  buy->defaultBankInfo()->bankProvinceCode = "不存在省";
  buy->defaultBankInfo()->bankCityCode = "不存在市";
  buy->clickBankCityCell();
  tester.pump(1);
  ASSERT_TRUE(buy->bankCityPicker());
  EXPECT_EQ(buy->bankCityPicker()->recordProvinceIndex(), 0);
  EXPECT_EQ(buy->bankCityPicker()->recordCityIndex(), 0);
  // Cancel writes nothing back to the card.
  buy->bankCityPicker()->cancelAction();
  tester.pump(1);
  EXPECT_EQ(buy->defaultBankInfo()->bankProvinceCode, "不存在省");  // cancel changes nothing
}

TEST_F(InsuranceBuyScreenTest, TheBusyAlertsCancelSendsNothingAndItsResubmitPaysOnceMore) {
  constexpr const char* kPay = "/_u/app/cash_desk/pay";
  // Every payment answers 406, which the screen shows as the busy alert.
  service.on("POST", kPay, sampleservice::Answer::json(R"({"ret":"406"})", 406));
  const struct {
    std::string button;
    size_t morePays;
  } cases[] = {{"取消", 0}, {"重新提交", 1}};
  // True while any progress overlay on the window is showing, that is, while a payment is under
  // way.
  auto paying = [&] {
    const auto overlays = kit::ProgressOverlay::overlaysOn(*window);
    return std::any_of(overlays.begin(), overlays.end(), [](const auto& o) { return o->isShowing(); });
  };
  open();
  ASSERT_TRUE(tester.focus("≥1000元"));
  tester.type("3000");
  ASSERT_TRUE(tester.focus("瓦诺钱包支付密码"));
  tester.type("123456");
  // Both cases run on one screen. paid is read right after the confirm tap, before its post
  // arrives, so each case counts only its own posts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    tester.tap("确认投钱");
    ASSERT_TRUE(driveScreen([&] { return root->presentedViewController() != nullptr; }));
    tester.pump(1);
    tester.tap("确认");
    const size_t paid = received("POST", kPay).size();
    ASSERT_TRUE(driveScreen([&] { return tester.isShown("壕友太多了，请稍后再试"); }));
    ASSERT_EQ(received("POST", kPay).size(), paid + 1);
    // Cancel closes the alert, while resubmit posts once more.
    tester.tap(c.button);
    if (c.morePays > 0) {
      // The resubmitted payment is busy again: its alert comes back.
      ASSERT_TRUE(tester.pumpUntil([&] { return received("POST", kPay).size() == paid + 2; }));
      ASSERT_TRUE(driveScreen([&] { return !paying() && tester.isShown("壕友太多了，请稍后再试"); }));
      tester.tap("取消");
    }
    tester.pump(1);
    // Nothing is under way: no overlay, no alert back, no payment more than the case's.
    EXPECT_FALSE(paying());
    EXPECT_FALSE(tester.isShown("壕友太多了，请稍后再试"));
    EXPECT_EQ(received("POST", kPay).size(), paid + 1 + c.morePays);
  }
}

}  // namespace
