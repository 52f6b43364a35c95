// The buy form and the two sell steps against the sample service: limits, tips and buttons, the
// card and channel choices, and the order through to the result screen.
#include <gtest/gtest.h>

#include "support/Answers.h"
#include "app/account/SessionTestSupport.h"
#include "app/trading/TradingEvents.h"
#include "kit/foundation/Localized.h"
#include "kit/net/TextEncoding.h"
#include "sample-service/OrderStates.h"
#include "support/PercentDecoding.h"
#include "trading/AmountText.h"
#include "trading/KTBuyViewController.h"
#include "trading/KTSellMoneyViewController.h"
#include "trading/KTSellPassViewController.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// Every test that sets its own card list answers this path through service.on; the JSON from
// cardList below lists the cards under item 1001, the same fund id each screen is created with.
constexpr const char* kCardsPath = "/app/0/bank/0/get_bank_card_list_by_item_id/0";
// Answering this path with a 404 leaves the buy form with no tip file, so only the card's own
// minimum and maximum bound the amount.
constexpr const char* kTipsPath = "/content/resource/mobile/tips_1001.cfg";

// Builds one bank_info entry. The limits are strings in fen, so a min of "10000" shows as "≥
// 100.00元". bank_name and display_account_no are built from code and tail, which gives the "银行1002
// 尾号5678" row text. The city code is the province plus "市" only when a province is given;
// otherwise it stays empty. Arguments are pasted in unescaped, so they must not contain quotes.
std::string cardJson(const std::string& code, const std::string& tail, const std::string& min, const std::string& max,
                     const std::string& isDefault, const std::string& province = "") {
  return R"({"bank_code":")" + code + R"(","bank_name":"银行)" + code + R"(","account_no":"62258800000)" + tail +
         R"(","display_account_no":"**** )" + tail + R"(","max_amount":")" + max + R"(","min_amount":")" + min +
         R"(","default":")" + isDefault + R"(","bind_status":"1","bank_province_code":")" + province +
         R"(","bank_city_code":")" + (province.empty() ? "" : province + "市") + R"("})";
}

// Wraps the entries as item 1001's bank_info with ret "0". An empty vector gives an empty card
// array, which the no-card test relies on.
std::string cardList(const std::vector<std::string>& cards) {
  std::string joined;
  // The comma goes only before the second and later entries, because joined is still empty while
  // the first one is added.
  for (const auto& c : cards) joined += (joined.empty() ? "" : ",") + c;
  return R"({"ret":"0","ret_msg":"","item_bank_list":[{"item_id":"1001","bank_info":[)" + joined + "]}]}";
}

// Looks up one key in an &-separated form body. It percent-decodes the value and then decodes it
// as GB18030, keeping the raw bytes when that decoding fails. A missing key returns "<absent>", so
// a comparison fails visibly instead of matching an empty value.
std::string formField(const std::string& body, const std::string& key) {
  size_t start = 0;
  // The <= lets a trailing empty pair be examined too. For "a=1&b=2", the second pass takes "b=2"
  // with end equal to size, and start then becomes 8, which ends the loop.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    // Comparing the first key.size()+1 characters against key plus "=" means "amount" does not
    // match a pair such as "amountx=5".
    if (pair.compare(0, key.size() + 1, key + "=") == 0) {
      const std::string raw = testsupport::percentDecode(pair.substr(key.size() + 1));
      return kit::decodeText(raw, kit::TextEncoding::kGB18030).value_or(raw);
    }
    start = end + 1;
  }
  return "<absent>";
}

// Sessions are held and order states installed before each test, and every statistics event goes
// into this fixture's TradingEvents.
class FundFormsTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    sampleservice::installOrderStates(service);
    setStatisticsRecorder(events);
  }
  void TearDown() override {
    // The recorder is detached before the base teardown so it no longer refers to this fixture's
    // events object.
    setStatisticsRecorder(nullptr);
    sessiontest::SessionTest::TearDown();
  }
  // Tests compare the whole vector, so both the order and the count of events matter.
  const std::vector<std::string>& logged() const { return events->logged; }
  // Created along with the fixture, so it already exists when SetUp hands it to the recorder.
  std::shared_ptr<tradingtest::TradingEvents> events = std::make_shared<tradingtest::TradingEvents>();
  // Pushes without animation and pumps half a second so the screen can start its requests, then
  // returns the same pointer for chaining.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }
  // Fields are found by their displayed placeholder text. Because ASSERT in a void helper only
  // returns from the helper, the calling test goes on after a failed focus; the field name is
  // streamed so the failure points at it.
  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(tester.focus(field)) << field;
    tester.type(text);
  }
  // Deletes until deleteBackward reports that nothing was removed, so it works whatever length the
  // field had.
  void clearField(TransationInputCell& cell) {
    cell.focusInput();
    while (tester.deleteBackward()) {
    }
  }
  // Counts every state query the service has received so far in this test.
  size_t stateQueries() const { return received("GET", "/app/0/query_trans_state/0").size(); }
  // The answers of requests on their way are handled before the clock moves on.
  void settleAnswers() { EXPECT_TRUE(testsupport::answersHandled(tester)); }
  // Pumps the clock in 5 s steps until `done`, letting each state query be answered first.
  bool followOrder(const std::function<bool()>& done) {
    // At most 12 steps of 5 s, so at most 60 s of clock. done() is checked again after settling so
    // the clock is not moved past the moment it became true.
    for (int step = 0; step < 12 && !done(); ++step) {
      settleAnswers();
      if (!done()) tester.pump(5);
    }
    // A final settle lets the last answer take effect before done() is read.
    settleAnswers();
    return done();
  }
  // Null whenever the top screen is not a result screen, so it doubles as a polling condition.
  KTTransationResultViewController* resultScreen() const {
    return dynamic_cast<KTTransationResultViewController*>(root->topViewController());
  }
};

TEST_F(FundFormsTest, TheBuyButtonFollowsTheCardLimitsAndThePassword) {
  // Min 10000 fen and max 5000000 fen give the 100.00 and 50000.00 yuan bounds tested below.
  service.on("GET", kCardsPath, Answer::json(cardList({cardJson("1002", "5678", "10000", "5000000", "1")})));
  service.on("GET", kTipsPath, Answer::json("{}", 404));
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  // The form's requests must finish before its cells and limits can be read.
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("银行1002 尾号5678"));
  EXPECT_TRUE(tester.isShown("≥ 100.00元"));
  // A single card of a fund: no arrow, and the row does nothing.
  EXPECT_FALSE(screen->dataSource()->cardCell()->image());

  // An empty tip means the form is expected to show no tip for that amount.
  struct Case {
    std::string amount, password;
    bool enabled;
    std::string tip;
  };
  // 99 and 50001 fall just outside the bounds, and 100 and 50000 show both bounds are inclusive. A
  // five-character password keeps the button off.
  const std::vector<Case> cases = {
      {"99", "135790", false, "投钱金额不满足银行最小限额100.00元要求"},
      {"50001", "135790", false, "投钱金额不满足银行最大限额50000.00元要求"},
      {"100", "135790", true, ""},
      {"50000", "135790", true, ""},
      {"100", "13579", false, ""},
      {"100", "123456789012345678901", true, ""},  // the 21st character is not taken
  };
  for (const auto& c : cases) {
    // Both fields are emptied each round so the typing does not append to the previous case.
    clearField(*screen->dataSource()->moneyCell());
    clearField(*screen->dataSource()->passwordCell());
    typeInto("≥ 100.00元", c.amount);
    typeInto("瓦诺钱包支付密码", c.password);
    // Focus leaves the password field before the button state is read.
    screen->dataSource()->passwordCell()->resignInput();
    tester.pump(0.3);
    EXPECT_EQ(screen->buyButton()->isEnabled(), c.enabled) << c.amount << " " << c.password;
    EXPECT_EQ(screen->dataSource()->getTipString(), c.tip) << c.amount;
    if (!c.tip.empty()) {
      EXPECT_TRUE(tester.isShown(c.tip)) << c.amount;
    }
  }
  // The last case typed 21 characters and 20 were kept.
  EXPECT_EQ(screen->dataSource()->passwordCell()->valueText().size(), 20u);
  // The form's own rule holds the cap too, whatever the field lets through.
  const auto* password = screen->dataSource()->passwordCell().get();
  // Calls the rule directly with a 20- and a 21-character value, bypassing the field's own length
  // cap.
  EXPECT_TRUE(screen->dataSource()->checkButtonState(password, std::string(20, '7')));
  EXPECT_FALSE(screen->dataSource()->checkButtonState(password, std::string(21, '7')));
}

TEST_F(FundFormsTest, TheTipFileCapsTheBankAndTheLastDefaultCardIsChosen) {
  // Two cards are marked default; the test expects the last of them, tail 3333, to be chosen.
  service.on("GET", kCardsPath,
             Answer::json(cardList({cardJson("4004", "1111", "0", "5000000", "0"),
                                    cardJson("1002", "2222", "0", "5000000", "1"),
                                    cardJson("4004", "3333", "0", "5000000", "1")})));
  // The tip caps bank 4004 at "20000.9" yuan, yet upperLimitFen is 2000000, that is 20000.00 yuan,
  // so the fraction is not carried into the cap.
  service.on("GET", kTipsPath, Answer::json(R"({"buy_tips_list":[{"bank_code":"4004","max_amount":"20000.9","tip":"单笔2万"}]})"));
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  ASSERT_TRUE(screen->defaultBankInfo());
  EXPECT_EQ(screen->defaultBankInfo()->accountNumberDisplay, "**** 3333");
  EXPECT_EQ(screen->dataSource()->upperLimitFen(), 2000000);
  EXPECT_TRUE(tester.isShown("单笔2万"));
  // With a card minimum of "0", the placeholder reads "≥ 1元".
  EXPECT_TRUE(tester.isShown("≥ 1元"));
  // 20001 yuan is over the 20000 yuan cap from the tip file, not over the card's 50000.
  typeInto("≥ 1元", "20001");
  EXPECT_EQ(screen->dataSource()->getTipString(), "投钱金额不满足银行最大限额20000.00元要求");

  // Three cards: the row opens the picker, on its first row the first time.
  ASSERT_TRUE(screen->dataSource()->cardCell()->image());
  // The picker opens on row 0 even though the chosen card is the third one, so Done switches to
  // tail 1111.
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  ASSERT_TRUE(screen->cardPicker());
  EXPECT_EQ(screen->cardPicker()->recordIndex, 0);
  screen->cardPicker()->clickDone();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultBankInfo()->accountNumberDisplay, "**** 1111");
  // After Done the picker's view is removed from its superview.
  EXPECT_FALSE(screen->cardPicker()->view()->superview());
}

TEST_F(FundFormsTest, TheTipFileCapMayComeAsANumber) {
  service.on("GET", kCardsPath, Answer::json(cardList({cardJson("4004", "3333", "0", "5000000", "1")})));
  // The cap given as the JSON number 20000 yields the same 2000000 fen as the string form.
  service.on("GET", kTipsPath,
             Answer::json(R"({"buy_tips_list":[{"bank_code":"4004","max_amount":20000,"tip":"单笔2万"}]})"));
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  EXPECT_EQ(screen->dataSource()->upperLimitFen(), 2000000);
  // 100 yuan is within the cap, so with a valid password the button turns on.
  typeInto("≥ 1元", "100");
  typeInto("瓦诺钱包支付密码", "135790");
  screen->dataSource()->passwordCell()->resignInput();
  tester.pump(0.3);
  EXPECT_TRUE(screen->buyButton()->isEnabled());
  EXPECT_TRUE(tester.isShown("单笔2万"));
}

TEST_F(FundFormsTest, TheTipFollowsTheKeystrokeJustTyped) {
  // Same limits as the first buy test: 100.00 to 50000.00 yuan.
  service.on("GET", kCardsPath, Answer::json(cardList({cardJson("1002", "5678", "10000", "5000000", "1")})));
  service.on("GET", kTipsPath, Answer::json("{}", 404));
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  const std::string over = "投钱金额不满足银行最大限额50000.00元要求";
  typeInto("≥ 100.00元", "50001");  // still editing
  tester.pump(0.3);
  // The tip already shows while the field still has focus, without resignInput.
  EXPECT_TRUE(tester.isShown(over));
  EXPECT_TRUE(tester.deleteBackward());  // 5000: within the limits again
  tester.pump(0.3);
  EXPECT_FALSE(tester.isShown(over));
}

TEST_F(FundFormsTest, WithoutACardTheFormSaysSoAndCloses) {
  // An empty card list makes the form show a request error alert.
  service.on("GET", kCardsPath, Answer::json(cardList({})));
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(kit::localizedString("string_request_error")); }));
  tester.tap(kit::find::text(kit::localizedString("alert_confirm")));
  tester.pump(1);
  // Confirming the alert removes the form from the top.
  EXPECT_NE(root->topViewController(), screen.get());
}

TEST_F(FundFormsTest, ABuyShowsProcessingThenTheSuccessAndARefusalStaysOnTheForm) {
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  // Refused by the bank: the alert, and the typed texts stay.
  typeInto("≥ 1.00元", "111");
  typeInto("瓦诺钱包支付密码", "135790");
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("银行卡余额不足"); }));
  EXPECT_TRUE(tester.isShown("受理失败"));
  // Only the button event is logged; a refusal adds no success event.
  EXPECT_EQ(logged(), std::vector<std::string>{"f_open_pay_button:1001"});  // no success for a refusal
  tester.tap(kit::find::text(kit::localizedString("alert_confirm")));
  tester.pump(0.5);
  // The typed password survives the refusal.
  EXPECT_EQ(screen->dataSource()->passwordCell()->valueText(), "135790");
  EXPECT_EQ(root->topViewController(), screen.get());

  // Processing twice, then done.
  clearField(*screen->dataSource()->moneyCell());
  typeInto("≥ 1.00元", "666");
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return resultScreen() != nullptr; }));
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("受理中"));
  EXPECT_EQ(resultScreen()->statusImageName, "transation_detail_waiting.png");
  // A second button event, and no success event while processing.
  EXPECT_EQ(logged().size(), 2u);
  ASSERT_TRUE(followOrder([&] { return tester.isShown("成功投钱666.00元"); }));
  EXPECT_EQ(logged(), (std::vector<std::string>{"f_open_pay_button:1001", "f_open_pay_button:1001",
                                                "f_open_pay_succese:1001"}));
  EXPECT_TRUE(tester.isShown("收益开始时间"));
  EXPECT_TRUE(tester.isShown("2015-03-06"));
  // Three state queries are made before the order reports success.
  EXPECT_EQ(stateQueries(), 3u);
  const auto pays = received("POST", "/_u/app/cashdesk/pay");
  ASSERT_EQ(pays.size(), 2u);
  // 666 yuan is sent as 66600 fen.
  EXPECT_EQ(formField(pays.back().body, "amount"), "66600");
  // "完成" returns beneath the form.
  tester.tap("完成");
  tester.pump(1);
  // The result screen goes back to home, skipping the form.
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST_F(FundFormsTest, AnOrderStillProcessingAtTheWindowsEndShowsProcessing) {
  auto screen = push(KTBuyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(0.5);
  // 222 is the amount these sample answers keep in processing.
  typeInto("≥ 1.00元", "222");
  typeInto("瓦诺钱包支付密码", "135790");
  tester.tap("确认投钱");
  ASSERT_TRUE(tester.pumpUntil([&] { return resultScreen() != nullptr; }));
  // Follows the clock until the sixth state query has been sent.
  ASSERT_TRUE(followOrder([&] { return stateQueries() >= 6; }));
  // The window closes at 30 s: no seventh query, and the order stays processing.
  settleAnswers();
  tester.pump(5);
  settleAnswers();
  tester.pump(5);
  EXPECT_TRUE(tester.isShown("受理中"));
  EXPECT_EQ(resultScreen()->statusImageName, "transation_detail_waiting.png");
  // While still processing, the result screen has an empty status description.
  EXPECT_EQ(resultScreen()->statusDesc, "");
  EXPECT_EQ(stateQueries(), 6u);
}

// --- Sell ------------------------------------------------------------------------------------------

TEST(SellRules, QuickWithdrawalComparesFenWithFen) {
  // The product allows quick withdrawal up to 5000000 fen with a minimum of -1. The channel allows
  // 100 to 2000000 fen and holds 3000000 with no income.
  ItemAsset product;
  product.canQuick = true;
  product.maxQuickMoney = 5000000;
  product.minQuickMoney = -1;
  ItemAssetDetail channel;
  channel.canQuick = true;
  channel.maxQuickMoney = 2000000;
  channel.minQuickMoney = 100;
  channel.asset = 3000000;
  channel.income = 0;
  struct Case {
    int64_t fen;
    bool notRealTime;
    bool quick;
  };
  // 2000000 and 100 sit exactly on the channel's bounds and are quick; 2000001 and 99 are one fen
  // outside. 1000000 is quick even when not confirmed in real time.
  const std::vector<Case> cases = {
      {2000000, false, true},  {2000001, false, false}, {100, false, true},
      {99, false, false},      {1000000, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KTSellMoneyViewController::quickOffered(product, channel, c.fen, c.notRealTime), c.quick) << c.fen;
  }
  // Not confirmed in real time: the whole channel cannot go quick, one fen less can.
  channel.maxQuickMoney = kNoUpperLimit;
  product.maxQuickMoney = kNoUpperLimit;
  // 3000000 is the whole asset; not real time it fails, and 2999999 passes.
  EXPECT_FALSE(KTSellMoneyViewController::quickOffered(product, channel, 3000000, true));
  EXPECT_TRUE(KTSellMoneyViewController::quickOffered(product, channel, 2999999, true));
  EXPECT_TRUE(KTSellMoneyViewController::quickOffered(product, channel, 3000000, false));
  // The channel's own flag turns quick off even for an amount within every bound.
  channel.canQuick = false;
  EXPECT_FALSE(KTSellMoneyViewController::quickOffered(product, channel, 100, false));
}

TEST(SellRules, TheReceivingCardIsTheChannelsOwnWhenItMustBe) {
  // The account number is code plus default flag, so each card object is distinct.
  auto card = [](std::string code, int isDefault) {
    auto c = std::make_shared<BankInfoItem>();
    c->bankCode = code;
    c->accountNumber = code + std::to_string(isDefault);
    c->defaultStatus = isDefault;
    return c;
  };
  // Only the third card, code 3003, is marked default.
  const std::vector<std::shared_ptr<BankInfoItem>> cards = {card("1001", 0), card("4004", 0), card("3003", 1)};
  ItemAssetDetail channel;
  channel.channelID = "4004";
  // The card whose bankCode equals the channel id is returned, the same shared_ptr from the list.
  EXPECT_EQ(KTSellPassViewController::receivingCard(cards, channel), cards[1]);
  channel.channelID = "9999";
  // No matching card, and other channels not allowed, gives null.
  EXPECT_EQ(KTSellPassViewController::receivingCard(cards, channel), nullptr);
  channel.canOtherChannel = true;
  // Once other channels are allowed, the default card is taken; with no default in the list, the
  // first card is.
  EXPECT_EQ(KTSellPassViewController::receivingCard(cards, channel), cards[2]);
  EXPECT_EQ(KTSellPassViewController::receivingCard({cards[0], cards[1]}, channel), cards[0]);
}

TEST_F(FundFormsTest, TheSellAmountIsHeldToTheChannelAndTheNextStepGetsTheQuickDecision) {
  auto screen = push(KTSellMoneyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->defaultAssetInfo() != nullptr; }));
  tester.pump(0.5);
  // The sample holding: 招商银行 1020000 fen with 236 of income, 工商银行 500000 with 120.
  EXPECT_TRUE(tester.isShown("10197.64 " + kit::localizedString("unit_money")));
  EXPECT_TRUE(tester.isShown("招商银行 尾号8888"));
  EXPECT_TRUE(screen->dataSource()->cardCell()->image());  // two channels: an arrow
  EXPECT_TRUE(tester.isShown("可全部取出10197.64元，最快2小时到账"));
  // One fen over the holding disables the button and shows the error header.
  typeInto("请输入收钱金额", "10197.65");
  EXPECT_FALSE(screen->sellButton()->isEnabled());
  EXPECT_TRUE(tester.isShown(kit::localizedString("sell_bank_money_hint_error_header")));
  // Replacing the last 5 with 4 gives exactly 10197.64, which is allowed.
  tester.deleteBackward();
  tester.type("4");
  EXPECT_TRUE(screen->sellButton()->isEnabled());
  // type returns how many characters were taken; a third decimal gives 0.
  EXPECT_EQ(tester.type("9"), 0u);  // a third decimal is not taken

  // The second channel: no quick withdrawal there, so no tip.
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  ASSERT_TRUE(screen->assetPicker());
  // Cancel keeps the channel already chosen, 4004.
  screen->assetPicker()->clickCancel();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "4004");
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  screen->assetPicker()->pickerView()->selectRow(1, 0, false);
  // selectRow only turns the wheel, so didSelectRow is called to report the row as a user's scroll
  // would.
  screen->assetPicker()->didSelectRow(*screen->assetPicker()->pickerView(), 1, 0);
  screen->assetPicker()->clickDone();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "1002");
  // 500000 - 120 = 499880 fen, shown as 4998.80.
  EXPECT_TRUE(tester.isShown("4998.80 " + kit::localizedString("unit_money")));
  // The amount typed earlier stays and is now over this channel's 4998.80.
  EXPECT_FALSE(screen->sellButton()->isEnabled());  // 10197.64 is more than this channel holds
  EXPECT_EQ(screen->dataSource()->getTipString(), kit::localizedString("sell_bank_money_hint_error_header"));
  clearField(*screen->dataSource()->moneyCell());
  typeInto("请输入收钱金额", "100");
  screen->dataSource()->moneyCell()->resignInput();
  EXPECT_EQ(screen->dataSource()->getTipString(), "");
  // No event is logged before Next is tapped.
  EXPECT_TRUE(logged().empty());
  tester.tap("下一步");
  tester.pump(0.5);
  EXPECT_EQ(logged(), std::vector<std::string>{"f_redeem_button_next:1001"});
  auto* next = dynamic_cast<KTSellPassViewController*>(root->topViewController());
  ASSERT_TRUE(next);
  // 100 yuan is handed on as 10000 fen, and canQuick is false for the second channel.
  EXPECT_EQ(next->amountFen, 10000);
  EXPECT_FALSE(next->canQuick);
  EXPECT_EQ(next->assetDetail->channelID, "1002");
}

TEST_F(FundFormsTest, TheChannelWheelOpensOnTheChannelThatDoneWouldSellFrom) {
  auto screen = push(KTSellMoneyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->defaultAssetInfo() != nullptr; }));
  tester.pump(0.5);
  // The wheel is turned to the second channel, then the sheet is cancelled.
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  ASSERT_TRUE(screen->assetPicker());
  auto wheel = screen->assetPicker()->pickerView();
  // The wheel moves to row 1 and the row is reported, but Cancel follows.
  wheel->selectRow(1, 0, false);
  screen->assetPicker()->didSelectRow(*wheel, 1, 0);
  screen->assetPicker()->clickCancel();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "4004");
  // Opened again: the wheel shows the channel sold from, and "完成" keeps it.
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  // The cancelled row is not kept: the wheel and recordIndex are back on row 0.
  EXPECT_EQ(wheel->selectedRow(0), 0);
  EXPECT_EQ(screen->assetPicker()->recordIndex, 0);
  screen->assetPicker()->clickDone();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "4004");
  // A real pick of the second channel: opened again, the wheel stands on it.
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  wheel = screen->assetPicker()->pickerView();
  wheel->selectRow(1, 0, false);
  screen->assetPicker()->didSelectRow(*wheel, 1, 0);
  screen->assetPicker()->clickDone();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "1002");
  tester.tap(*screen->dataSource()->cardCell());
  tester.pump(0.5);
  // After a pick confirmed with Done, the wheel reopens on row 1.
  EXPECT_EQ(screen->assetPicker()->pickerView()->selectedRow(0), 1);
  EXPECT_EQ(screen->assetPicker()->recordIndex, 1);
  screen->assetPicker()->clickDone();
  tester.pump(0.5);
  EXPECT_EQ(screen->defaultAssetInfo()->channelID, "1002");
}

TEST_F(FundFormsTest, ASaleNeedsTheBranchAndAPasswordAndEndsOnTheResult) {
  // The card matches channel 4004 but has no province, so a branch must be picked before selling.
  service.on("GET", kCardsPath, Answer::json(cardList({cardJson("4004", "1234", "0", "5000000", "1")})));
  auto sellAmount = push(KTSellMoneyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return sellAmount->defaultAssetInfo() != nullptr; }));
  auto channel = sellAmount->defaultAssetInfo();
  // 500000 fen, with quick withdrawal allowed from the previous step.
  auto screen = push(KTSellPassViewController::create("1001", "瓦诺货币A", channel, 500000, true));
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->defaultBankInfo() != nullptr; }));
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("银行4004 尾号1234"));
  EXPECT_TRUE(tester.isShown(kit::localizedString("sell_sencond_bank_hint")));
  // The normal way is preselected.
  EXPECT_TRUE(tester.isShown("普通收钱"));
  typeInto("瓦诺钱包支付密码", "135790");
  EXPECT_FALSE(screen->sellButton()->isEnabled());  // no branch yet

  auto picker = std::make_shared<KTProvincePickerViewController>();
  // Picker choice given directly as names and indices; it fills the branch row and lifts the hint.
  screen->selectPicker(*picker, "北京", 0, "北京市", 0);
  tester.pump(0.5);
  EXPECT_TRUE(screen->sellButton()->isEnabled());
  EXPECT_TRUE(tester.isShown("北京 北京市"));
  EXPECT_FALSE(tester.isShown(kit::localizedString("sell_sencond_bank_hint")));

  screen->chooseWay(true);
  tester.pump(0.3);
  EXPECT_TRUE(tester.isShown("快速收钱"));
  // The quick way's time tip has two lines joined by a newline.
  EXPECT_EQ(screen->dataSource()->getTimeTipString().text, "预计今天24:00前到账\n快速收钱，最快2小时到账");

  tester.tap("确认收钱");
  tester.pump(0.1);
  // The event is logged at tap time, with the chosen way's label.
  EXPECT_EQ(logged(), std::vector<std::string>{"f_redeem_password_button_next:1001（快速收钱）"});
  // 500000 fen shows as 5000.00 yuan.
  ASSERT_TRUE(followOrder([&] { return resultScreen() && tester.isShown("成功收钱5000.00元"); }));
  EXPECT_EQ(logged(), (std::vector<std::string>{"f_redeem_password_button_next:1001（快速收钱）",
                                                "f_redeem_seccess:1001"}));
  EXPECT_TRUE(tester.isShown("预计到账时间"));
  const auto sells = received("POST", "/_u/app/withdraw/hx");
  ASSERT_EQ(sells.size(), 1u);
  EXPECT_EQ(formField(sells[0].body, "amount"), "500000");
  // The quick way is sent as service_type 1.
  EXPECT_EQ(formField(sells[0].body, "service_type"), "1");
  EXPECT_EQ(formField(sells[0].body, "from_bank_code"), "4004");
  // The province and city go as names, read back through the GB18030 decoding in formField.
  EXPECT_EQ(formField(sells[0].body, "bank_area_name"), "北京");
  EXPECT_EQ(formField(sells[0].body, "bank_city_name"), "北京市");
  // "完成" goes back to the screen that opened the sale.
  tester.tap("完成");
  tester.pump(1);
  // Both sell screens are left, back to home.
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST_F(FundFormsTest, ASaleTheNormalWayGoesWithItsServiceTypeAndLabel) {
  service.on("GET", kCardsPath, Answer::json(cardList({cardJson("4004", "1234", "0", "5000000", "1")})));
  auto sellAmount = push(KTSellMoneyViewController::create("1001", "瓦诺货币A"));
  ASSERT_TRUE(tester.pumpUntil([&] { return sellAmount->defaultAssetInfo() != nullptr; }));
  auto channel = sellAmount->defaultAssetInfo();
  auto screen = push(KTSellPassViewController::create("1001", "瓦诺货币A", channel, 500000, true));
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->defaultBankInfo() != nullptr; }));
  tester.pump(0.5);
  typeInto("瓦诺钱包支付密码", "135790");
  auto picker = std::make_shared<KTProvincePickerViewController>();
  screen->selectPicker(*picker, "北京", 0, "北京市", 0);
  tester.pump(0.5);
  // The quick way chosen, then the normal one again.
  screen->chooseWay(true);
  tester.pump(0.3);
  // Switching back to the normal way drops the quick choice.
  screen->chooseWay(false);
  tester.pump(0.3);
  EXPECT_TRUE(tester.isShown("普通收钱"));
  tester.tap("确认收钱");
  tester.pump(0.1);
  EXPECT_EQ(logged(), std::vector<std::string>{"f_redeem_password_button_next:1001（普通收钱）"});
  ASSERT_TRUE(followOrder([&] { return resultScreen() != nullptr; }));
  const auto sells = received("POST", "/_u/app/withdraw/hx");
  ASSERT_EQ(sells.size(), 1u);
  // The normal way is sent as service_type 2.
  EXPECT_EQ(formField(sells[0].body, "service_type"), "2");
  EXPECT_EQ(formField(sells[0].body, "amount"), "500000");
}

}  // namespace
