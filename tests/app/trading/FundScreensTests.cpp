// The fund order screens: typed amounts read into whole fen, the buy form's limits, tips and button,
// the outcome mapping of a fund order, and the result screen's states.
#include <gtest/gtest.h>

#include "api/AnswerReading.h"
#include "products/FinanceManager.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/NavigationController.h"
#include "support/ScreenTest.h"
#include "trading/AmountText.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTTransationResultViewController.h"

using namespace kestrova;

namespace {

TEST(AmountText, TypedAmountsAreReadStrictlyIntoWholeFen) {
  struct Case {
    std::string text;
    std::optional<int64_t> fen;
  };
  // An amount must be plain ASCII digits with an optional '.' and at most two decimals. A leading
  // '.', spaces, a sign, an exponent and full-width digits are all rejected. The largest amount
  // accepted is 1000000000000 yuan, which is kLargestAmountFen, and one yuan more fails.
  const std::vector<Case> cases = {
      {"1", 100},
      {"1.5", 150},
      {"1.55", 155},
      {"1.", 100},
      {"0", 0},
      {"0.01", 1},
      {"980.01", 98001},
      {"1.555", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {".5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"-1", std::nullopt},
      {"1e3", std::nullopt},
      {"１", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"1000000000001", std::nullopt},
      {"1000000000000", kLargestAmountFen},
  };
  for (const auto& c : cases) {
    const ParsedAmount parsed = parseAmountFen(c.text);
    EXPECT_EQ(parsed.fen, c.fen) << '"' << c.text << '"';
    // A message is set exactly when parsing fails.
    EXPECT_EQ(parsed.message.empty(), c.fen.has_value()) << '"' << c.text << '"';
  }
  EXPECT_EQ(parseAmountFen("1.555").message, "金额最多保留两位小数");
  EXPECT_EQ(parseAmountFen("abc").message, "请输入正确的金额");
  EXPECT_EQ(fenAsYuanText(98001), "980.01");
  EXPECT_EQ(fenAsYuanText(5), "0.05");
  // fenOf saturates kNoUpperLimit to the int64 maximum and rounds to the nearest fen, so 1999.6
  // becomes 2000.
  EXPECT_EQ(fenOf(kNoUpperLimit), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(fenOf(1999.6), 2000);
  // The huge values clamp, and their difference saturates at the int64 maximum instead of
  // overflowing.
  EXPECT_EQ(fenMinus(fenOf(1e300), fenOf(-1e300)), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(fenMinus(100, 236), -136);
}

TEST(FundOrderOutcome, CodesBecomeAlertsOrResultStates) {
  struct Case {
    std::optional<long> code;
    std::string domain;
    bool alert;
    std::string title;
    std::optional<int32_t> state;
    std::string statusDesc;
  };
  const std::string noNetworkTitle = kit::localizedString("alert_title");
  // The negative codes -1 and -50000 raise the 受理失败 alert with the domain as its message. -900000
  // raises the no-network alert. The codes -900001 and 900000 and above, as well as 60035, become
  // state 6, "受理中". Of the codes shown, only 52011 passes its domain on as the status description.
  const std::vector<Case> cases = {
      {std::nullopt, "", false, "", 0, ""},
      {-900000, "x", true, noNetworkTitle, std::nullopt, ""},
      {-900001, "x", false, "", 6, ""},
      {-1, "银行卡余额不足", true, "受理失败", std::nullopt, ""},
      {-50000, "登录已失效", true, "受理失败", std::nullopt, ""},
      {900000, "x", false, "", 6, ""},
      {900001, "x", false, "", 6, ""},
      {60035, "x", false, "", 6, ""},
      {52011, "订单处理失败", false, "", 6, "订单处理失败"},
      {52011, "", false, "", 6, ""},
  };
  for (const auto& c : cases) {
    std::optional<kit::Error> error;
    // The domain is also passed as the error's third field, so the message and the domain agree.
    if (c.code) error = kit::Error{c.domain, *c.code, c.domain};
    const FundOrderOutcome outcome = fundOrderOutcome(error, 0);
    const std::string label = c.code ? std::to_string(*c.code) : "success";
    EXPECT_EQ(outcome.alert, c.alert) << label;
    EXPECT_EQ(outcome.alertTitle, c.title) << label;
    EXPECT_EQ(outcome.state, c.state) << label;
    EXPECT_EQ(outcome.statusDesc, c.statusDesc) << label;
    if (outcome.state == 6) {
      EXPECT_EQ(outcome.status, "受理中") << label;
    }
    if (c.alert && c.title == "受理失败") {
      EXPECT_EQ(outcome.alertMessage, c.domain) << label;
    }
  }
  // On success the state given by the caller passes through, here 3.
  EXPECT_EQ(fundOrderOutcome(std::nullopt, 3).state, 3);
}

// --- Result screen ---------------------------------------------------------------------------------

class ResultScreenTest : public testsupport::ScreenTest {
 protected:
  // Two products are registered: "1001" with type 1 and "ins" with type 3. The result screen's
  // wording depends on the type of the item.
  ResultScreenTest() {
    ProductDictionary products;
    for (const auto& [id, type] : {std::pair<std::string, uint32_t>{"1001", 1}, {"ins", 3}}) {
      auto product = std::make_shared<ProductItem>();
      product->itemId = id;
      product->productType = type;
      products[id] = product;
    }
    FinanceManager::sharedManager().setFinanceDic(products);
  }
  // The dictionary is reset so that later tests do not see these products.
  ~ResultScreenTest() override { FinanceManager::sharedManager().resetForTesting(); }

  class Delegate : public TransationResultDelegate {
   public:
    // This counts how often the screen hands control back.
    void backTransationResult() override { ++backs; }
    int backs = 0;
  };
};

TEST_F(ResultScreenTest, StatesBecomeThePictureStatusStepsAndButtons) {
  struct Case {
    std::string itemId;
    std::optional<int32_t> state;
    std::string callerStatus;
    bool hasUpload;
    std::string image;
    std::string status;
    std::string desc;
    size_t steps;
    std::string confirm;
    bool linkHidden;
  };
  const std::string unit = kit::localizedString("unit_money");
  // Buy states 0 and 2 draw two steps, and sale states 3 and 4 draw one. State 5 hides the link.
  // States 6, 9 and no state all wait. State 7 is the only one titled 我知道了. An "ins" product uses
  // booking words and asks to set a payout method until something is uploaded.
  const std::vector<Case> cases = {
      {"1001", 0, "", false, "transation_status_success.png", "成功投钱100.00" + unit, "2015-03-05 14:27", 2, "完成", false},
      {"1001", 2, "", false, "transation_status_success.png", "成功投钱100.00" + unit, "2015-03-05 14:27", 2, "完成", false},
      {"1001", 3, "", false, "transation_status_success.png", "成功收钱100.00" + unit, "2015-03-05 14:27", 1, "完成", false},
      {"1001", 4, "", false, "transation_status_success.png", "成功收钱100.00" + unit, "2015-03-05 14:27", 1, "完成", false},
      {"1001", 5, "x", false, "transation_status_faield.png", "受理失败", "服务器说明", 0, "完成", true},
      {"1001", 6, "别的", false, "transation_detail_waiting.png", "受理中", "服务器说明", 0, "完成", false},
      // A timed-out booking and an unknown outcome wait; they are never shown as a success.
      {"1001", 7, "受理超时", false, "transation_detail_waiting.png", "受理超时", "服务器说明", 0, "我知道了", false},
      {"1001", std::nullopt, "", false, "transation_detail_waiting.png", "受理中", "服务器说明", 0, "完成", false},
      {"1001", 9, "", false, "transation_detail_waiting.png", "受理中", "服务器说明", 0, "完成", false},
      {"ins", 0, "", false, "transation_status_success.png", "预约成功", "2015-03-05 14:27", 2, "设置收钱方式", false},
      {"ins", 0, "", true, "transation_status_success.png", "预约成功", "2015-03-05 14:27", 2, "完成", false},
      {"ins", 5, "", false, "transation_status_faield.png", "预约失败", "服务器说明", 0, "完成", true},
      {"ins", 6, "核保中", false, "transation_detail_waiting.png", "核保中", "服务器说明", 0, "完成", false},
      {"ins", 7, "受理超时", false, "transation_detail_waiting.png", "受理超时", "服务器说明", 0, "我知道了", false},
  };
  for (const auto& c : cases) {
    // The label names the item and the state, so a failing check points to its case.
    const std::string label = c.itemId + " state " + (c.state ? std::to_string(*c.state) : "none");
    auto screen = KTTransationResultViewController::create();
    screen->itemId = c.itemId;
    screen->money = "100.00";
    screen->transationState = c.state;
    screen->status = StyledText{c.callerStatus, {}};
    screen->statusDesc = "服务器说明";
    screen->buyTime = "2015-03-05 14:27";
    screen->hasUpload = c.hasUpload;
    screen->textTitleOne = "收益开始时间";
    screen->textDateOne = "2015-03-06";
    screen->textTitleTwo = "收益显示时间";
    screen->textDateTwo = "2015-03-07";
    show(screen);
    EXPECT_EQ(screen->statusImageName, c.image) << label;
    EXPECT_EQ(screen->statusView()->statusLabel()->text(), c.status) << label;
    EXPECT_EQ(screen->statusView()->statusDescLabel()->text(), c.desc) << label;
    EXPECT_EQ(screen->drawnStepCount(), c.steps) << label;
    EXPECT_EQ(screen->buttonConfirm()->currentTitle(), c.confirm) << label;
    EXPECT_EQ(screen->buttonDisplay()->isHidden(), c.linkHidden) << label;
  }
}

TEST_F(ResultScreenTest, ASaleShowsOnlyTheAmountInOrangeAndOneArrivalStep) {
  auto screen = KTTransationResultViewController::create();
  screen->itemId = "1001";
  screen->money = "100.00";
  // State 3 is a sale, so the status reads 成功收钱100.00 followed by the unit.
  screen->transationState = 3;
  screen->buyTime = "2015-03-05 14:27";
  screen->textDateOne = "2015-03-06 24:00前";
  show(screen);
  const auto& runs = screen->statusView()->statusLabel()->styleRuns();
  ASSERT_EQ(runs.size(), 1u);
  // The run starts after the four characters of 成功收钱 and is six long, which covers exactly
  // "100.00".
  EXPECT_EQ(runs[0].range, (kit::TextRange{4, 6}));
  EXPECT_EQ(runs[0].color, KTTransationResultViewController::kMoneyColor);
  EXPECT_TRUE(tester.isShown("预计到账时间"));
  EXPECT_TRUE(tester.isShown("2015-03-06 24:00前"));
}

TEST_F(ResultScreenTest, AStepWithAnEmptyTextIsNotDrawnAndTheDelegateEndsTheFlow) {
  auto delegate = std::make_shared<Delegate>();
  auto screen = KTTransationResultViewController::create();
  screen->itemId = "1001";
  screen->money = "5.00";
  screen->transationState = 0;
  // With an empty first title, step one is skipped, so only the second step is drawn.
  screen->textTitleOne = "";
  screen->textDateOne = "2015-03-06";
  screen->textTitleTwo = "收益显示时间";
  screen->textDateTwo = "2015-03-07";
  // This step is not drawn either, so the count stays at 1.
  screen->textTitleThree = "第三步";  // no third date: the dates end first
  show(screen);
  EXPECT_EQ(screen->drawnStepCount(), 1u);
  EXPECT_FALSE(tester.isShown("第三步"));
  // Without a delegate the tap has no effect, which is why the count after the second tap is 1.
  tester.tap(kit::find::text("完成"));  // no delegate: nothing happens
  screen->delegate = delegate;
  tester.tap(kit::find::text("完成"));
  EXPECT_EQ(delegate->backs, 1);
}

}  // namespace

namespace {

TEST(BuyRules, ABankOrInsuranceProductIsNeverBoughtHereAndTheLimitsAreWholeFen) {
  ProductDictionary products;
  // Product 1001 (type 1) is allowed here, while "bank" (type 0xFFFFFFFF) and "ins" (type 3) are
  // refused.
  for (const auto& [id, type] : {std::pair<std::string, uint32_t>{"1001", 1}, {"bank", 0xFFFFFFFFu}, {"ins", 3}}) {
    auto product = std::make_shared<ProductItem>();
    product->itemId = id;
    product->productType = type;
    products[id] = product;
  }
  FinanceManager::sharedManager().setFinanceDic(products);
  KTBuyDataSource source;
  source.bankInfoItem = std::make_shared<BankInfoItem>();
  source.bankInfoItem->bankCode = "4004";
  // The lower limit is 10000 fen, which is 100 yuan, so the typed "100" is exactly allowed.
  // kNoUpperLimit leaves upperLimitFen() empty.
  source.bankInfoItem->minAmount = 10000;
  source.bankInfoItem->maxAmount = kNoUpperLimit;
  source.moneyCell()->setValueText("100");
  source.passwordCell()->setValueText("135790");
  source.itemId = "1001";
  EXPECT_TRUE(source.checkButtonState(nullptr, std::nullopt));
  EXPECT_EQ(source.upperLimitFen(), std::nullopt);
  // The proposed text "99.99" for the money cell is 9999 fen, one fen below the minimum, so the
  // button is disabled.
  EXPECT_FALSE(source.checkButtonState(source.moneyCell().get(), std::string("99.99")));
  for (const char* id : {"bank", "ins"}) {
    source.itemId = id;
    EXPECT_FALSE(source.checkButtonState(nullptr, std::nullopt)) << id;
  }
  // A tip entry without a cap caps at nothing, as the tip file reads.
  source.itemId = "1001";
  source.tipsItem = std::make_shared<TipsItem>();
  source.tipsItem->buyTipsDic = std::map<std::string, kit::Value>{{"4004", kit::Value::object()}};
  // A tip entry without a cap caps the upper limit at 0, so the 10000 fen amount is over the limit
  // and the button is disabled.
  EXPECT_EQ(source.upperLimitFen(), 0);
  EXPECT_FALSE(source.checkButtonState(nullptr, std::nullopt));
  // The products are cleared so that other tests do not see this dictionary.
  FinanceManager::sharedManager().resetForTesting();
}

}  // namespace
