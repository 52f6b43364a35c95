// The transaction and income lists of one holding and of every holding against the sample service
// (25 transactions and 25 income lines of 瓦诺现金宝, 10 a page), their rows and cells, and the
// transaction detail screen.
#include <gtest/gtest.h>

#include "app/trading/TradingTestSupport.h"
#include "kit/foundation/Localized.h"
#include "trading/KTLoadMoreCell.h"
#include "trading/KTTransationDetailViewController.h"
#include "trading/MyAllDetailViewController.h"
#include "trading/MyFinanceItemHeaderView.h"
#include "trading/MyItemDetailViewController.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace {

using kestrova::BuyDetailItem;
using kestrova::IncomeDetailItem;
using kestrova::KTTransationDetailViewController;
using kestrova::TransactionTexts;

constexpr const char* kTransactions = "/app/0/account/0/get_item_trans_detail/0";
constexpr const char* kIncome = "/app/0/account/0/get_item_income_detail/0";

// Transaction amounts are in hundredths, so 1500 prints as 15.00. Type 1 gets a plus sign, type 2
// a minus sign and type 3 an empty text. For a negative type-1 amount the minus sign wins: -50
// gives "-0.50元" with no doubled sign.
TEST(TransactionTexts, AmountsOfTransactionsAndIncome) {
  struct Case {
    double amount;
    int32_t type;
    const char* text;
  } cases[] = {{1500, 1, "+15.00元"}, {1500, 2, "-15.00元"}, {-50, 1, "-0.50元"}, {1500, 3, ""}, {0, 1, "+0.00元"}};
  for (const auto& c : cases) {
    BuyDetailItem item;
    item.amount = c.amount;
    item.type = c.type;
    EXPECT_EQ(TransactionTexts::amountText(item), c.text) << c.amount << " " << c.type;
  }
  // Income lines have no type, so the sign comes from the amount alone. -1 gives "-0.01元", and 0
  // still prints with a plus sign.
  for (auto [amount, text] : std::vector<std::pair<int32_t, std::string>>{{-1, "-0.01元"}, {0, "+0.00元"}, {987, "+9.87元"}}) {
    IncomeDetailItem item;
    item.incomeAmount = amount;
    EXPECT_EQ(TransactionTexts::incomeText(item), text);
  }
}

// The colour run is built when the text is set, using the type set before it, so setType has to
// come first. Here the run covers all six characters of "-12.00元".
TEST(ListCells, TheAmountIsColouredByTheTypeSetBeforeIt) {
  kestrova::KTBuyDetailCell cell;
  cell.setType(2);
  cell.setTextIncome("-12.00元");
  ASSERT_EQ(cell.amountLabel()->styleRuns().size(), 1u);
  EXPECT_EQ(cell.amountLabel()->styleRuns()[0].range, (kit::TextRange{0, 6}));
  EXPECT_EQ(*cell.amountLabel()->styleRuns()[0].color, kit::Color::rgba(13 / 255.0, 172 / 255.0, 1 / 255.0));
  EXPECT_EQ(cell.textTitle(), "取钱");
  // Reused for a buy: orange; for another kind: no title.
  cell.setType(1);
  cell.setTextIncome("+12.00元");
  EXPECT_EQ(*cell.amountLabel()->styleRuns()[0].color, kit::Color::rgba(1.0, 114 / 255.0, 0));
  EXPECT_EQ(cell.textTitle(), "投钱");
  cell.setType(3);
  cell.setTextIncome("");
  EXPECT_EQ(cell.textTitle(), "");
  // An empty amount text leaves no style run behind, even though the cell earlier held a coloured
  // one.
  EXPECT_TRUE(cell.amountLabel()->styleRuns().empty());

  kestrova::KTIncomeDetailCell income;
  // Channel and status go to the same label, so the channel getter reads back the status.
  income.setTextChannel("招商银行");
  income.setTextStatus("已到账");
  EXPECT_EQ(income.textChannel(), "已到账");  // the one set last shows
}

TEST(ListCells, MarginsAndLinesOfTheTwoListKinds) {
  struct Case {
    unsigned kind;
    bool last;
    double textX, lineX;
  } cases[] = {{0, false, 15, 0}, {0, true, 15, 0}, {1, false, 52, 52}, {1, true, 52, 0}};
  for (const auto& c : cases) {
    kestrova::KTBuyDetailCell cell;
    cell.setFrame({0, 0, 320, 66});
    cell.setCellType(c.kind);
    cell.isLast = c.last;
    cell.setType(1);
    cell.setTextIncome("+15.00元");
    cell.setTextDate("2015-03-04");
    cell.layoutSubviews();
    EXPECT_DOUBLE_EQ(cell.titleLabel()->frame().origin.x, c.textX);
    EXPECT_DOUBLE_EQ(cell.dateLabel()->frame().origin.y, 66 - 28);
    EXPECT_DOUBLE_EQ(cell.lineView()->frame().origin.x, c.lineX);
    EXPECT_DOUBLE_EQ(cell.amountLabel()->frame().maxX(), 320 - 15);
  }
  // In a 69-point header the arrow starts at y 29; openArrow then flips arrowOpen.
  kestrova::MyFinanceItemHeaderView header({0, 0, 320, 69});
  EXPECT_DOUBLE_EQ(header.arrowView()->frame().origin.y, 29);
  header.openArrow();
  EXPECT_TRUE(header.arrowOpen());
  kestrova::KTLoadMoreCell more;
  more.setFrame({0, 0, 320, 66});
  // The spinner shows only while started and sits left of the text. Stopping it hides it again.
  more.setMoreLoadText("正在查询交易明细...");
  more.setStartActivityIndicator(true);
  more.layoutSubviews();
  EXPECT_FALSE(more.activityIndicator()->isHidden());
  EXPECT_LT(more.activityIndicator()->frame().maxX(), more.moreTextLabel()->frame().origin.x);
  more.setStartActivityIndicator(false);
  EXPECT_TRUE(more.activityIndicator()->isHidden());
}

// --- Transaction detail ----------------------------------------------------------------------------------

TEST(TransactionDetail, RowsAndStatePictureByTypeAndState) {
  // Rows depend on type, start row and item id. "计算收益时间" appears only with both a title and a
  // date; the title "到账时间" with an empty date adds no row. Withdrawals list "到账银行", but item "3"
  // lists "收钱方式". Type 3 uses the withdrawal rows.
  struct Case {
    int32_t type;
    std::optional<std::string> startTitle, startDate, status;
    std::string itemId;
    std::vector<std::string> titles;
    const char* picture;
  } cases[] = {
      {1, "计算收益时间", "2015-03-06", "成功", "1001", {"投钱金额(元)", "计算收益时间", "支付方式", "投钱时间"},
       "transation_status_success"},
      {1, std::nullopt, "2015-03-06", "失败", "1001", {"投钱金额(元)", "支付方式", "投钱时间"}, "transation_status_faield"},
      {2, "到账时间", "", "预约处理中", "1001", {"取钱金额(元)", "到账银行", "取钱时间"}, "transation_detail_waiting"},
      // No state at all: waiting, as on the result screen, not a success the service never reported.
      {2, std::nullopt, std::nullopt, std::nullopt, "3", {"取钱金额(元)", "收钱方式", "取钱时间"}, "transation_detail_waiting"},
      {3, std::nullopt, std::nullopt, "处理中", "1001", {"取钱金额(元)", "到账银行", "取钱时间"}, "transation_detail_waiting"},
  };
  for (const auto& c : cases) {
    auto item = std::make_shared<BuyDetailItem>();
    item->type = c.type;
    // 150000 hundredths becomes the first value, "1500.00". The last value is the date string as
    // stored.
    item->amount = 150000;
    item->startDateTitle = c.startTitle;
    item->startDate = c.startDate;
    item->status = c.status;
    item->itemId = c.itemId;
    item->channelName = "招商银行";
    item->bankName = "工商银行";
    item->date = "2015-03-04 14:27:00";
    KTTransationDetailViewController screen;
    screen.item = item;
    screen.initData();
    EXPECT_EQ(screen.titleArray(), c.titles);
    EXPECT_EQ(screen.valueArray().front(), "1500.00");
    EXPECT_EQ(screen.valueArray().back(), "2015-03-04 14:27:00");
    EXPECT_EQ(screen.stateImage(), c.picture);
  }
}

// --- The lists against the service ----------------------------------------------------------------------------

class ListScreensTest : public tradingtest::TradingTest {};

// currentIndex 1 selects the transactions segment. Both lists still load their first page of 10 at
// once; only the transactions view is visible.
TEST_F(ListScreensTest, OneHoldingBothListsLoadAndTheTransactionsPageToTheEnd) {
  auto screen = std::make_shared<kestrova::MyItemDetailViewController>();
  screen->itemID = "1002";
  screen->itemName = "瓦诺现金宝";
  screen->currentIndex = 1;
  push(screen);
  auto transactions = screen->buyDetailViewController();
  auto income = screen->incomeDetailViewController();
  ASSERT_TRUE(tester.pumpUntil(
      [&] { return transactions->currentDataArrayCount() == 10 && income->currentDataArrayCount() == 10; }));
  EXPECT_FALSE(transactions->view()->isHidden());
  EXPECT_TRUE(income->view()->isHidden());
  EXPECT_TRUE(tester.isShown("+1500.00元"));
  EXPECT_TRUE(tester.isShown("-501.00元"));
  ASSERT_EQ(received("GET", kTransactions).size(), 1u);
  // The first request asks for page 0, ten rows long, counted from a fixed start date.
  EXPECT_NE(received("GET", kTransactions)[0].query.find("item_id=1002&pn=0&ps=10&ft=2013-10-20"), std::string::npos);

  // Each footer trigger fetches the next page: 10, then 20, then 25. After that the footer settles
  // on all loaded and totalCount reports 25.
  for (int rows : {20, 25}) {
    transactions->tovRefreshTableFooterDidTriggerRefresh(*transactions->refreshFooterView());
    ASSERT_TRUE(tester.pumpUntil([&] { return transactions->currentDataArrayCount() == rows; }));
  }
  tester.pump(0.5);
  EXPECT_EQ(transactions->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
  EXPECT_EQ(transactions->totalCount(), 25);

  // Switching segments only shows the other list.
  screen->segmentedControl()->setSelectedSegmentIndex(0);
  screen->clickSegmentedButton(0);
  EXPECT_FALSE(income->view()->isHidden());
  EXPECT_TRUE(transactions->view()->isHidden());
  // The income list is still requested only once, so switching segments does not refetch.
  EXPECT_EQ(received("GET", kIncome).size(), 1u);
  EXPECT_TRUE(tester.isShown("+3.56元"));

  // A transaction opens its detail; an income line opens nothing.
  screen->clickSegmentedButton(1);
  ASSERT_TRUE(tester.tap("+1500.00元"));
  tester.pump(0.5);
  // The detail takes itemName from the list screen and item from the tapped row.
  auto detail = top<KTTransationDetailViewController>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->itemName, "瓦诺现金宝");
  EXPECT_EQ(detail->item->itemId, "1002");
  EXPECT_TRUE(tester.isShown("交易详情"));
  EXPECT_TRUE(tester.isShown("1500.00"));
  EXPECT_TRUE(tester.isShown("计算收益时间"));
}

// Each holding becomes one section of the every-holding income list. Its header shows the name and
// the accumulated income: 987 prints as "累计收益：9.87元".
TEST_F(ListScreensTest, EveryHoldingSectionsFromTheHoldings) {
  std::vector<std::shared_ptr<kestrova::AccountItemAsset>> holdings;
  for (auto [id, name, income] : std::vector<std::tuple<std::string, std::string, double>>{
           {"1002", "瓦诺现金宝", 987}, {"1001", "瓦诺货币A", 12850}}) {
    auto holding = std::make_shared<kestrova::AccountItemAsset>();
    holding->itemId = id;
    holding->itemName = name;
    holding->itemTotalIncome = income;
    holdings.push_back(holding);
  }
  auto screen = std::make_shared<kestrova::MyAllDetailViewController>();
  screen->setHoldings(holdings);
  push(screen);
  auto income = screen->incomeDetailViewController();
  EXPECT_TRUE(tester.isShown("瓦诺现金宝"));
  EXPECT_TRUE(tester.isShown("累计收益：9.87元"));
  auto header = std::dynamic_pointer_cast<kestrova::MyFinanceItemHeaderView>(income->viewForHeader(*income->tableView(), 0));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->descLabel()->styleRuns().size(), 1u);
  // The run starts after the five characters of "累计收益：" and spans the four characters of "9.87",
  // leaving "元" unstyled.
  EXPECT_EQ(header->descLabel()->styleRuns()[0].range, (kit::TextRange{5, 4}));
  // Tapping a header opens its section and loads that section's first page.
  ASSERT_TRUE(tester.tap("瓦诺现金宝"));
  ASSERT_TRUE(tester.pumpUntil([&] { return income->currentDataArrayCount(0) == 10; }));
  tester.pump(0.5);
  EXPECT_EQ(income->currentFooterStateOnSection(0), kestrova::MyFinanceAllTransationOrIncomeVC::kMore);
  // The 10 rows plus one load-more row (the footer is kMore) make 11. Section 0's page counter
  // advances to 1 while section 1 stays at 0.
  EXPECT_EQ(income->numberOfRows(*income->tableView(), 0), 11);
  EXPECT_EQ(income->currentPageNum(0), 1);
  EXPECT_EQ(income->currentPageNum(1), 0);
}

}  // namespace
