/*
 * Checks the my-cards screen and its helpers. It covers how the bank list (products per card) and
 * the card list (each card's own limits) merge into rows, and the tail, limit and section-title
 * texts. It also runs the screen itself against the sample service. The merge and text cases call
 * static helpers directly. The fixture tests hold a session, push a fresh MyCardViewController
 * over the root and wait until it stops loading before they look at rows, the detail screen and
 * the statistics events gathered by Events. A screen test may replace the packaged answers of the
 * two list paths before open().
 */
#include <gtest/gtest.h>

#include "api/AnswerReading.h"
#include "app/account/SessionTestSupport.h"
#include "base/StatisticsRecorder.h"
#include "cards/CardProductLookup.h"
#include "cards/KTBindCardViewController.h"
#include "cards/MyCardDetailViewController.h"
#include "cards/MyCardViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Toast.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// Bank-list path: its answer gives each card the products it supports, each with a single and a
// daily limit in fen.
constexpr const char* kBankListPath = "/app/0/bank/0/get_user_bank_card_list/0";
// Card-list path: its answer gives each card its own single and daily limits. The detail shows
// these under the "-1" product's title. The packaged answer also brings the contact address that
// the sample test checks.
constexpr const char* kCardListPath = "/app/bank/get_user_bank_card_list/";

// Builds a supported product with the given id and single and daily limits; every other field
// keeps its default.
std::shared_ptr<SupportProductItem> product(const std::string& id, double single, double daily) {
  auto item = std::make_shared<SupportProductItem>();
  item->itemId = id;
  item->maxAmount = single;
  item->dayAmount = daily;
  return item;
}

// The default bank name lets the merge test tell which list's record a merged row was built from.
std::shared_ptr<BankInfoItem> card(const std::string& number, std::vector<std::shared_ptr<SupportProductItem>> items,
                                   const std::string& bank = "招商银行") {
  auto item = std::make_shared<BankInfoItem>();
  item->accountNumber = number;
  item->bankName = bank;
  item->supportItemArray = std::move(items);
  return item;
}

std::vector<std::string> numbers(const BankInfoList& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(c->accountNumber);
  return out;
}

// A card whose product array is absent gives an empty list instead of failing.
std::vector<std::string> productIds(const BankInfoItem& c) {
  std::vector<std::string> out;
  for (const auto& p : c.supportItemArray.value_or(std::vector<std::shared_ptr<SupportProductItem>>{})) {
    out.push_back(p->itemId);
  }
  return out;
}

// dealCustomCards takes the card list first and the bank list second. A and B come from the bank
// list, and B again and C from the card list. B keeps the bank list's record and bank name and
// gains the card list's "-1" product after its own. C, known only to the card list, follows. The
// merged row's product array is a separate copy, since b's own array is checked unchanged.
TEST(MyCardsMerge, BankListFirstWithTheCardListsOwnLimitsThenTheCardListsOthers) {
  auto a = card("A", {product("1001", 100, 200)});
  auto b = card("B", {product("1002", 300, 400)});
  auto bOwn = card("B", {product("-1", 500, 600)}, "另一家银行");
  auto c = card("C", {product("-1", 700, 800)});
  const std::vector<std::shared_ptr<SupportProductItem>> bBefore = *b->supportItemArray;

  auto rows = MyCardViewController::dealCustomCards(BankInfoList{bOwn, c}, BankInfoList{a, b});
  EXPECT_EQ(numbers(rows), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(productIds(*rows[0]), std::vector<std::string>{"1001"});
  EXPECT_EQ(productIds(*rows[1]), (std::vector<std::string>{"1002", "-1"}));
  EXPECT_EQ(rows[1]->bankName, "招商银行");  // the bank list's card, extended
  EXPECT_EQ(rows[1]->supportItemArray->back()->maxAmount, 500);
  EXPECT_EQ(*b->supportItemArray, bBefore);  // the answer's record stays as it came

  // Either list may be empty or absent. A card in both lists still gives one row, as the last case
  // shows with B.
  const struct {
    std::optional<BankInfoList> custom, other;
    std::vector<std::string> rows;
  } cases[] = {
      {BankInfoList{c}, BankInfoList{}, {"C"}},
      {BankInfoList{c}, std::nullopt, {"C"}},
      {BankInfoList{}, BankInfoList{a, b}, {"A", "B"}},
      {std::nullopt, BankInfoList{a}, {"A"}},
      {std::nullopt, std::nullopt, {}},
      {BankInfoList{bOwn}, BankInfoList{b}, {"B"}},
  };
  for (const auto& x : cases) {
    EXPECT_EQ(numbers(MyCardViewController::dealCustomCards(x.custom, x.other)), x.rows);
  }
}

TEST(MyCardsText, TailsLimitsAndSectionTitles) {
  // tailText keeps the last four characters, counted as characters and not bytes, as the Chinese
  // case shows. A shorter text is kept whole: "34" gives the prefix plus "34", and the empty text
  // gives the prefix alone.
  EXPECT_EQ(MyCardViewController::tailText("**** **** **** 1234"), "尾号1234");
  EXPECT_EQ(MyCardViewController::tailText("34"), "尾号34");
  EXPECT_EQ(MyCardViewController::tailText(""), "尾号");
  EXPECT_EQ(MyCardViewController::tailText("卡号尾数一二三四"), "尾号一二三四");

  // Limits arrive in fen and show as yuan with two decimals: 500000 fen is 5000.00 and 1 fen is
  // 0.01. Zero, negative amounts and kNoUpperLimit show the unlimited text.
  const std::pair<double, std::string> limits[] = {
      {500000, "5000.00"}, {1, "0.01"}, {0, "无限额"}, {-100, "无限额"}, {kNoUpperLimit, "无限额"}};
  for (const auto& [fen, text] : limits) EXPECT_EQ(MyCardDetailViewController::limitText(fen), text) << fen;

  // The "-1" product gets a fixed caption, and a product with its own itemName shows that name.
  // Otherwise the lookup installed here names the product by id, and an id it does not know gets
  // the generic caption. The lookup is reset at the end so later tests see none.
  setCardProductLookup([](const std::string& id) -> std::shared_ptr<const ProductItem> {
    if (id != "2001") return nullptr;
    auto item = std::make_shared<ProductItem>();
    item->productName = "瓦诺定期B";
    return item;
  });
  auto titled = product("2001", 0, 0);
  const std::pair<std::shared_ptr<SupportProductItem>, std::string> titles[] = {
      {product("-1", 0, 0), "消费金融和保险理财产品"},
      {[] { auto p = product("1001", 0, 0); p->itemName = "瓦诺货币A"; return p; }(), "瓦诺货币A"},
      {titled, "瓦诺定期B"},
      {product("9999", 0, 0), "理财产品"},
  };
  for (const auto& [item, title] : titles) EXPECT_EQ(MyCardDetailViewController::sectionTitle(*item), title);
  setCardProductLookup(nullptr);
}

// Keeps each event as its id, or as "id:label" when a label is given; page views are ignored.
class Events : public StatisticsRecorder {
 public:
  void pageviewStartWithName(const std::string&) override {}
  void pageviewEndWithName(const std::string&) override {}
  void logEvent(const std::string& eventId, const std::optional<std::string>& label) override {
    events.push_back(eventId + (label ? ":" + *label : ""));
  }
  std::vector<std::string> events;
};

class MyCardsTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    holdSession();  // the cards are the account's own
    // Taps on the screen land in events->events; TearDown puts nullptr back before the session
    // fixture is torn down.
    setStatisticsRecorder(events);
  }
  void TearDown() override {
    setStatisticsRecorder(nullptr);
    SessionTest::TearDown();
  }
  // Pushes without animation and waits until the screen's loads are over. The final second of
  // pumping lets the table lay out its rows before assertions read them.
  void open() {
    root->pushViewController(screen, false);
    tester.pump();
    ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
    tester.pump(1);
  }
  // The top screen once a row is tapped, or null when the top screen is not a detail screen.
  MyCardDetailViewController* detail() const {
    return dynamic_cast<MyCardDetailViewController*>(root->viewControllers().back().get());
  }

  std::shared_ptr<MyCardViewController> screen = std::make_shared<MyCardViewController>();
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(MyCardsTest, TheSampleCardWithItsLimitsPerProduct) {
  open();
  ASSERT_EQ(screen->dataArray().size(), 1u);
  EXPECT_TRUE(tester.isShown("我的银行卡"));
  EXPECT_TRUE(tester.isShown("招商银行"));
  EXPECT_TRUE(tester.isShown("尾号1234"));
  EXPECT_TRUE(tester.isShown("+ 添加银行卡"));
  EXPECT_TRUE(screen->tableView()->isScrollEnabled());
  EXPECT_TRUE(screen->coverView()->isHidden());
  ASSERT_TRUE(manager.contactAddress());  // the card list brought the contact address

  tester.tap("尾号1234");
  tester.pump(1);
  ASSERT_TRUE(detail());
  // The bank list's products, then the card's own limits from the card list.
  ASSERT_EQ(detail()->supportArray().size(), 3u);
  EXPECT_TRUE(tester.isShown("瓦诺货币A"));
  EXPECT_TRUE(tester.isShown("稳盈90天"));
  EXPECT_TRUE(tester.isShown("消费金融和保险理财产品"));
  EXPECT_EQ(tester.count(kit::find::text("单笔限额(元):  50000.00")), 2u);
  EXPECT_EQ(tester.count(kit::find::text("每日限额(元):  100000.00")), 2u);
  EXPECT_TRUE(tester.isShown("单笔限额(元):  20000.00"));
  EXPECT_TRUE(tester.isShown("每日限额(元):  无限额"));
}

TEST_F(MyCardsTest, MergedListsAndAnUnlimitedSingleLimit) {
  // Bank list: A1 and B2. B2's product has a single limit of 300000 fen and a daily limit of 0.
  service.on("GET", kBankListPath, Answer::json(R"({"ret":"0","bank_item_list":[
    {"bank_code":"4004","bank_name":"招商银行","account_no":"A1","display_account_no":"**** 1111",
     "max_amount":"0","item_info":[{"item_id":"1001","item_name":"瓦诺货币A","bank_single_limit":"500000"}]},
    {"bank_code":"1002","bank_name":"工商银行","account_no":"B2","display_account_no":"**** 2222",
     "item_info":[{"item_id":"1001","item_name":"瓦诺货币A","bank_single_limit":"300000","bank_day_limit":"0"}]}]})"));
  // Card list: B2 repeats a bank-list card and C3 is new. B2's single_limit 0 means no limit, and
  // C3's display number is only two digits, so its tail is shown whole.
  service.on("GET", kCardListPath, Answer::json(R"({"ret":"0","bank_item_list":[
    {"bank_code":"1002","bank_name":"工商银行","account_no":"B2","display_account_no":"**** 2222",
     "single_limit":"0","day_limit":"2000000"},
    {"bank_code":"3003","bank_name":"建设银行","account_no":"C3","display_account_no":"33",
     "single_limit":"100000","day_limit":"-1"}]})"));
  open();
  // Bank-list cards come first in their order, then the card-list-only C3; B2 appears once.
  ASSERT_EQ(numbers(screen->dataArray()), (std::vector<std::string>{"A1", "B2", "C3"}));
  EXPECT_TRUE(tester.isShown("尾号1111"));
  EXPECT_TRUE(tester.isShown("尾号33"));

  tester.tap("工商银行");
  tester.pump(1);
  ASSERT_TRUE(detail());
  // B2's detail first shows the bank list's product, with 300000 fen as 3000.00 and daily 0 as
  // unlimited. Then it shows the card list's own row, with single 0 as unlimited and 2000000 fen
  // as 20000.00. So exactly one single limit reads unlimited.
  EXPECT_EQ(detail()->supportArray().size(), 2u);
  EXPECT_TRUE(tester.isShown("单笔限额(元):  3000.00"));
  EXPECT_TRUE(tester.isShown("消费金融和保险理财产品"));
  EXPECT_EQ(tester.count(kit::find::text("单笔限额(元):  无限额")), 1u);
  EXPECT_TRUE(tester.isShown("每日限额(元):  20000.00"));
  EXPECT_TRUE(tester.isShown("尾号2222"));  // the bar's second line
}

TEST_F(MyCardsTest, NoCardShowsThePictureAndTheCentredAddButton) {
  // An empty bank list, and a card list answer with no list at all: both lead to no rows.
  service.on("GET", kBankListPath, Answer::json(R"({"ret":"0","bank_item_list":[]})"));
  service.on("GET", kCardListPath, Answer::json(R"({"ret":"0"})"));
  open();
  EXPECT_TRUE(screen->dataArray().empty());
  EXPECT_TRUE(tester.isShown("请添加银行卡"));
  EXPECT_FALSE(screen->tableView()->isScrollEnabled());
  // With no rows the add button is 240 wide and centred horizontally in the screen's view.
  const auto button = screen->addButton()->frame();
  EXPECT_EQ(button.width(), 240);
  EXPECT_DOUBLE_EQ(button.midX(), screen->view()->bounds().midX());

  // Tapping add opens the product choice screen and records exactly one statistics event.
  tester.tap("+ 添加银行卡");
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back()->className(), "MyCardSelectProductVC");
  EXPECT_EQ(events->events, std::vector<std::string>{"b_click_addcare"});
}

TEST_F(MyCardsTest, FailuresCoverTheListAndRetryLoadsAgain) {
  // Reachability flags of 0 mean no network. The load fails without an alert, and the cover offers
  // a retry.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  open();
  EXPECT_FALSE(screen->coverView()->isHidden());
  EXPECT_EQ(tester.count(kit::find::byClass<kit::AlertView>()), 0u);  // no network: the cover alone
  EXPECT_TRUE(tester.isShown("请点击重试"));

  // With the network back, the card list answers ret 1. The retry shows an alert with the
  // service's message, and the cover stays until a load succeeds.
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  service.on("GET", kCardListPath, Answer::json(R"({"ret":"1","ret_msg":"银行卡服务繁忙"})"));
  tester.tap("请点击重试");
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("银行卡服务繁忙"); }));
  EXPECT_TRUE(tester.isShown("提示"));
  EXPECT_FALSE(screen->coverView()->isHidden());
  tester.tap("我知道了");
  tester.pump(1);

  // An empty card list with the packaged bank list: the cover goes, and the one row comes from the
  // bank list.
  service.on("GET", kCardListPath, Answer::json(R"({"ret":"0","bank_item_list":[]})"));
  tester.tap("请点击重试");
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isLoading(); }));
  tester.pump(1);
  EXPECT_TRUE(screen->coverView()->isHidden());
  EXPECT_EQ(screen->dataArray().size(), 1u);  // the bank list's card
  EXPECT_EQ(received("GET", kBankListPath).size(), 2u);  // none went out without network
}

}  // namespace
