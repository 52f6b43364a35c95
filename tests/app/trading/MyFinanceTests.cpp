// My finance against the sample service's asset answer (three listed holdings and a hidden one):
// totals, rows, the new-income marks and their clearing, the empty and failed states; the holding
// detail's figures and its sell and buy bar; the income card's eight points.
#include <gtest/gtest.h>

#include <cfloat>

#include "api/KestrovaRequest.h"
#include "app/AppNavigator.h"
#include "app/UserCenterController.h"
#include "app/trading/TradingEvents.h"
#include "app/trading/TradingTestSupport.h"
#include "base/StatisticsRecorder.h"
#include "base/XJMenuFrameController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/TextMetrics.h"
#include "kit/render/Renderer.h"
#include "products/KTHomeViewController.h"
#include "sample-service/SampleService.h"
#include "session/AccountCoreDataHelper.h"
#include "support/Answers.h"
#include "support/RecordingNavigator.h"
#include "trading/MyAllDetailViewController.h"
#include "trading/MyFinanceController.h"
#include "trading/MyFinanceDetailViewController.h"
#include "trading/MyItemDetailViewController.h"
#include "trading/MyProfitChartViewController.h"

namespace {

using kestrova::AccountItemAsset;
using kestrova::MFDFundCell;
using kestrova::MyFinanceCellContentView;
using kestrova::MyFinanceController;
using kestrova::MyFinanceDetailViewController;
using sampleservice::Answer;

// The tests override this asset path to feed the screen other totals and holdings.
constexpr const char* kAssetPath = "/app/0/account/0/get_asset_info/0";

class MyFinanceTest : public tradingtest::TradingTest {
 protected:
  // Waits until the rows, the update notification and the data source agree on the count. It also
  // waits until both totals have stopped counting up, so text checks read final values rather than
  // animation frames.
  std::shared_ptr<MyFinanceController> openFinance(size_t rows) {
    auto screen = push(std::make_shared<MyFinanceController>());
    EXPECT_TRUE(settleUntil([&] {
      return screen->assetItemArray().size() == rows && count(kestrova::AccountAssetDidUpdate_Notification) > 0 &&
             screen->dataSource()->count() == static_cast<int>(rows) && screen->totalAssetView() &&
             !screen->totalAssetView()->detailLabel()->isJumping() &&
             !screen->totalIncomeView()->detailLabel()->isJumping();
    }));
    return screen;
  }
  MyFinanceCellContentView* rowView(MyFinanceController& screen, int row) {
    auto cell = screen.dataSource()->cellForRow(*screen.financeTableView(), {0, row});
    cells.push_back(cell);  // the content view lives with its cell
    auto* base = dynamic_cast<kestrova::BaseCell*>(cell.get());
    // Returns null when the cell is not a BaseCell or its content view is of another kind. Callers
    // assert before dereferencing.
    return base ? dynamic_cast<MyFinanceCellContentView*>(base->cellContentView().get()) : nullptr;
  }
  // Grows by one cell per rowView call and is dropped with the fixture, so the raw pointers
  // rowView returns stay valid.
  std::vector<std::shared_ptr<kit::TableViewCell>> cells;
  // Reads the new-income dictionary from user defaults. A missing entry reads as an empty object,
  // so comparisons need no special case.
  kit::Value marks() const {
    return kit::UserDefaults::standard().dictionaryForKey(kestrova::kNewIncomeIndicatorKey).value_or(kit::Value::object());
  }
};

// The sample answer lists four holdings. The one marked hidden is kept in allAssetItemArray but
// never becomes a row.
TEST_F(MyFinanceTest, TotalsAndListedHoldingsComeFromTheAssetAnswer) {
  auto screen = openFinance(3);
  EXPECT_EQ(screen->title(), "我的理财");
  EXPECT_EQ(screen->allAssetItemArray().size(), 4u);  // the hidden holding opens the lists only
  EXPECT_EQ(screen->totalAssetView()->detailLabel()->text(), "40200.00");
  EXPECT_EQ(screen->totalIncomeView()->detailLabel()->text(), "168.50");
  EXPECT_TRUE(screen->numberHasJump());
  EXPECT_TRUE(tester.isShown("总资产 (元)"));
  EXPECT_TRUE(tester.isShown("我购买的理财"));
  // With listed holdings the table header is 402 points tall. The no-holding case below measures
  // 363.
  EXPECT_DOUBLE_EQ(screen->financeTableView()->tableHeaderView()->frame().size.height, 402);
  EXPECT_FALSE(tester.isShown("我要赚钱"));
  EXPECT_FALSE(tester.isShown("瓦诺货币B"));

  // Rows form one card: top, middle, bottom.
  ASSERT_NE(rowView(*screen, 0), nullptr);
  EXPECT_EQ(rowView(*screen, 0)->roundCornerType(), 1u);
  EXPECT_EQ(rowView(*screen, 1)->roundCornerType(), 2u);
  EXPECT_EQ(rowView(*screen, 2)->roundCornerType(), 3u);
  // Fund rows show recent income and held funds, both in yuan. The bank product row shows its
  // expected annual rate with three decimals instead.
  EXPECT_EQ(rowView(*screen, 0)->incomeLabel()->text(), "最近收益（元）: 3.56");
  EXPECT_EQ(rowView(*screen, 0)->investLabel()->text(), "持有资金（元）: 15200.00");
  EXPECT_EQ(rowView(*screen, 2)->incomeLabel()->text(), "预期年化收益率: 5.200%");

  // The marks follow the holdings' income dates: the funds (the hidden one has no date remembered
  // yet), not the bank product.
  EXPECT_EQ(marks(), (kit::Value{{"1001", true}, {"1002", true}, {"1005", true}}));
  // A true mark shows the row's dot.
  EXPECT_FALSE(rowView(*screen, 0)->indicatorView()->isHidden());
  EXPECT_FALSE(rowView(*screen, 1)->indicatorView()->isHidden());
  EXPECT_TRUE(rowView(*screen, 2)->indicatorView()->isHidden());
}

// Opening a holding sets its own mark to false and keeps the key; the other marks are untouched.
TEST_F(MyFinanceTest, OpeningAHoldingClearsItsMarkAndShowsItsDetail) {
  auto screen = openFinance(3);
  ASSERT_TRUE(tester.tap("瓦诺货币A"));
  tester.pump(0.5);
  auto detail = top<MyFinanceDetailViewController>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->itemAsset()->itemId, "1001");
  EXPECT_EQ(marks(), (kit::Value{{"1001", false}, {"1002", true}, {"1005", true}}));

  // Without network nothing opens and the mark stays.
  root->popViewController(false);
  tester.pump(0.5);
  // With flags forced to 0 the network reads as unreachable. Selecting a row then only shows the
  // toast: no screen is pushed and no mark changes.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  screen->didSelectRow(*screen->financeTableView(), {0, 1});
  EXPECT_TRUE(toastShown("网络不可用，请检查网络设置"));
  EXPECT_EQ(marks(), (kit::Value{{"1001", false}, {"1002", true}, {"1005", true}}));
  EXPECT_EQ(top<MyFinanceController>(), screen);
}

// The only holding is hidden, and the totals are "--" and empty; both totals render as "--".
TEST_F(MyFinanceTest, NoListedHoldingOffersTheProductsAndAbsentTotalsShowDashes) {
  service.on("GET", kAssetPath,
             Answer::json(R"({"ret":"0","total_asset":"--","total_income":"","item_asset":[
               {"item_id":"1005","item_name":"瓦诺货币B","item_type":"1","asset":"0","display_flag":"0"}]})"));
  // Counts delegate calls, proving the "我要赚钱" button routes through the delegate rather than
  // opening a screen itself.
  struct Listener : kestrova::MyFinanceControllerDelegate {
    void didClickToShowFinanceProducts(MyFinanceController&) override { ++asked; }
    int asked = 0;
  };
  auto listener = std::make_shared<Listener>();
  auto screen = std::make_shared<MyFinanceController>();
  screen->delegate = listener;
  push(screen);
  ASSERT_TRUE(tester.pumpUntil([&] {
    // The header the refreshed summary builds (the first one showed the empty cached summary).
    return screen->allAssetItemArray().size() == 1 && screen->totalAssetView() &&
           screen->totalAssetView()->detailLabel()->text() == "--";
  }));
  tester.pump(1);
  EXPECT_TRUE(screen->assetItemArray().empty());
  EXPECT_EQ(screen->totalAssetView()->detailLabel()->text(), "--");
  EXPECT_EQ(screen->totalIncomeView()->detailLabel()->text(), "--");
  EXPECT_DOUBLE_EQ(screen->financeTableView()->tableHeaderView()->frame().size.height, 363);
  EXPECT_FALSE(tester.isShown("我购买的理财"));
  ASSERT_TRUE(tester.tap("我要赚钱"));
  EXPECT_EQ(listener->asked, 1);

  // An absent income opens nothing; the hidden holding still opens the transactions.
  screen->didClickFinanceButtonView(*screen->totalIncomeView());
  tester.pump(0.5);
  EXPECT_EQ(top<MyFinanceController>(), screen);
  // The asset total opens the every-holding lists on transactions (index 1). These lists carry the
  // hidden holding too, since they are built from all holdings.
  screen->didClickFinanceButtonView(*screen->totalAssetView());
  tester.pump(0.5);
  auto lists = top<kestrova::MyAllDetailViewController>();
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->currentIndex, 1);
  EXPECT_EQ(lists->itemArray.size(), 1u);
}

// The income total opens the same lists on the income segment, with all four holdings, the hidden
// one included.
TEST_F(MyFinanceTest, TheIncomeTotalOpensTheIncomeOfEveryHolding) {
  auto screen = openFinance(3);
  screen->didClickFinanceButtonView(*screen->totalIncomeView());
  tester.pump(0.5);
  auto lists = top<kestrova::MyAllDetailViewController>();
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->currentIndex, 0);
  EXPECT_EQ(lists->itemArray.size(), 4u);
  EXPECT_FALSE(lists->incomeDetailViewController()->view()->isHidden());
  EXPECT_TRUE(lists->buyDetailViewController()->view()->isHidden());
  EXPECT_EQ(lists->segmentedControl()->selectedSegmentIndex(), 0);
}

// A 500 answer shows the cover. Restoring the default answers before tapping retry lets the second
// refresh succeed and hide the cover.
TEST_F(MyFinanceTest, AFailedRefreshShowsTheCoverAndItsRetryRefreshesAgain) {
  service.on("GET", kAssetPath, Answer{500, {}, "down"});
  auto screen = push(std::make_shared<MyFinanceController>());
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->coverShown(); }));
  EXPECT_TRUE(tester.isShown("请点击重试"));
  ASSERT_TRUE(service.loadAnswers(sampleservice::defaultDataDir()));
  ASSERT_TRUE(tester.tap("请点击重试"));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->coverShown() && screen->assetItemArray().size() == 3; }));
}

// --- Holding detail ------------------------------------------------------------------------------------------

TEST(HoldingFigures, FiguresAndYieldsOfAHolding) {
  // -DBL_MAX is the value these cases use for a figure that must render as "--".
  const double marker = -DBL_MAX;
  struct Case {
    double totalIncome, asset;
    const char* income;
    const char* held;
  } cases[] = {
      {12850, 1520000, "128.50", "15200.00"},
      {0, 0, "0.00", "--"},
      {marker, -5, "--", "--"},
      {-120, marker, "-1.20", "--"},
  };
  // Column 0 is income in hundredths: 12850 gives "128.50", 0 gives "0.00" and -120 gives "-1.20".
  // Column 1 is the held amount: 1520000 gives "15200.00", but zero, negative or marker amounts
  // all give "--".
  for (const auto& c : cases) {
    AccountItemAsset holding;
    holding.itemTotalIncome = c.totalIncome;
    holding.itemAsset = c.asset;
    EXPECT_EQ(MFDFundCell::valueText(0, holding), c.income) << c.totalIncome;
    EXPECT_EQ(MFDFundCell::valueText(1, holding), c.held) << c.asset;
  }
}

class HoldingDetailTest : public tradingtest::TradingTest {
 protected:
  // Registers a product record under the id only when asked. Holding "3" gets a zero seven-day
  // rate. The screen counts as ready after isBuilt plus two seconds of pumping.
  std::shared_ptr<MyFinanceDetailViewController> openDetail(const std::string& itemId, bool inCatalogue) {
    if (inCatalogue) {
      auto product = std::make_shared<kestrova::ProductItem>();
      product->itemId = itemId;
      product->productName = "瓦诺货币A";
      finance.setFinanceDic(kestrova::ProductDictionary{{itemId, product}});
    }
    auto holding = std::make_shared<AccountItemAsset>();
    holding->itemId = itemId;
    holding->itemName = "瓦诺货币A";
    holding->itemType = 1;
    holding->itemTotalIncome = 12850;
    holding->itemAsset = 1520000;
    holding->rateSevenDays = itemId == "3" ? 0 : 4.512;
    holding->rateTenThousands = 1.2034;
    auto screen = std::make_shared<MyFinanceDetailViewController>();
    screen->setItemAsset(holding);
    push(screen);
    EXPECT_TRUE(tester.pumpUntil([&] { return screen->isBuilt(); }));
    tester.pump(2);  // the bar slides in, the figures count up
    return screen;
  }
  // Overrides the item-info answer with the given sold_out and can_redeem strings; the item id in
  // it is always "1001".
  void detailAnswer(const std::string& soldOut, const std::string& canRedeem) {
    service.on("GET", "/app/mall/get_item_info",
               Answer::json(R"({"ret":"0","ret_info":{"item_id":"1001","item_name":"瓦诺货币A","item_type":"1","sold_out":")" +
                            soldOut + R"(","can_redeem":")" + canRedeem + R"("}})"));
  }
};

// Sell needs both a product record and can_redeem "1". Buy is disabled and retitled "已售罄" only
// when sold_out is "1".
TEST_F(HoldingDetailTest, SellFollowsTheProductRecordAndBuyTheSoldOutFlag) {
  struct Case {
    const char* soldOut;
    const char* canRedeem;
    bool inCatalogue;
    bool sell, buy;
    const char* buyTitle;
  } cases[] = {
      {"0", "1", true, true, true, "继续投钱"},
      {"1", "1", true, true, false, "已售罄"},
      {"0", "0", true, false, true, "继续投钱"},
      {"0", "1", false, false, true, "继续投钱"},  // no product record: no sell
  };
  for (const auto& c : cases) {
    // Clears the catalogue, so a record from the previous case cannot enable sell in an unlisted
    // case.
    finance.resetForTesting();
    detailAnswer(c.soldOut, c.canRedeem);
    auto screen = openDetail("1001", c.inCatalogue);
    SCOPED_TRACE(std::string(c.soldOut) + c.canRedeem + (c.inCatalogue ? " listed" : " unlisted"));
    EXPECT_EQ(screen->footer()->sellButton()->isEnabled(), c.sell);
    EXPECT_EQ(screen->footer()->buyButton()->isEnabled(), c.buy);
    EXPECT_EQ(screen->footer()->buyButton()->currentTitle(), c.buyTitle);
    EXPECT_TRUE(screen->displayFooter());
    // Pops back to the root so each case pushes a fresh detail screen.
    root->popViewController(false);
    tester.pump(0.3);
  }
}

// 12850 and 1520000 hundredths appear as 128.50 and 15200.00. The two rates appear as the holding
// gives them. The embedded chart uses the per-holding title because the screen has an item id.
TEST_F(HoldingDetailTest, FiguresYieldsAndTheirScreens) {
  auto screen = openDetail("1001", true);
  EXPECT_EQ(screen->title(), "瓦诺货币A");
  EXPECT_EQ(screen->profitCell()->valueLabel()->text(), "128.50");
  EXPECT_EQ(screen->assetCell()->valueLabel()->text(), "15200.00");
  EXPECT_EQ(screen->fundFooter()->sevenValueLabel()->text(), "4.512");
  EXPECT_EQ(screen->fundFooter()->tenValueLabel()->text(), "1.2034");
  EXPECT_EQ(screen->fundFooter()->sevenTitleLabel()->text(), "7日年化收益率（％）");
  EXPECT_EQ(screen->profitChartViewController()->titleLabel()->text(), "最近收益（元）");

  // A newer summary sets the figures at once.
  ASSERT_TRUE(tester.pumpUntil([&] { return count(kestrova::AccountAssetDidUpdate_Notification) > 0; }));
  tester.pump(2);
  EXPECT_EQ(screen->itemAsset()->itemAsset, 1520000);
  EXPECT_FALSE(screen->assetCell()->valueLabel()->isJumping());

  // Scrolling hides the bar; coming to rest shows it again.
  screen->scrollViewDidScroll(*screen->scrollView());
  tester.pump(0.5);
  EXPECT_FALSE(screen->displayFooter());
  screen->scrollViewDidEndDragging(*screen->scrollView(), false);
  tester.pump(0.5);
  EXPECT_TRUE(screen->displayFooter());

  // Index 1 opens this holding's lists on the transactions segment.
  screen->intoBuyAndIncomeDetailBy(1);
  tester.pump(0.5);
  auto lists = top<kestrova::MyItemDetailViewController>();
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->itemID, "1001");
  EXPECT_EQ(lists->currentIndex, 1);
  root->popViewController(false);
  tester.pump(0.5);

  // The buy and sell screens come from their own feature.
  testsupport::ScopedNavigator navigator;
  navigator->on<kestrova::screens::BuyFund>(
      [](const kestrova::screens::BuyFund& r) -> std::shared_ptr<kit::ViewController> {
        auto stand = std::make_shared<kestrova::BaseViewController>();
        stand->setTitle(r.title + "/" + r.itemId);
        return stand;
      });
  ASSERT_TRUE(tester.tap("继续投钱"));
  tester.pump(0.5);
  EXPECT_EQ(root->viewControllers().back()->title(), "瓦诺货币A/1001");
}

TEST_F(HoldingDetailTest, SellOpensTheSaleAndCountsTheEvent) {
  // Captures statistics events; the recorder is reset at the end so later tests do not log into
  // it.
  auto events = std::make_shared<tradingtest::TradingEvents>();
  kestrova::setStatisticsRecorder(events);
  detailAnswer("0", "1");
  auto screen = openDetail("1001", true);
  testsupport::ScopedNavigator navigator;
  navigator->on<kestrova::screens::SellFund>(
      [](const kestrova::screens::SellFund& r) -> std::shared_ptr<kit::ViewController> {
        auto stand = std::make_shared<kestrova::BaseViewController>();
        stand->setTitle(r.title + "/" + r.itemId);
        return stand;
      });
  ASSERT_TRUE(screen->footer()->sellButton()->isEnabled());
  tester.tap(*screen->footer()->sellButton());
  tester.pump(0.5);
  EXPECT_EQ(root->viewControllers().back()->title(), "瓦诺货币A/1001");
  // One tap logs exactly one event, "f_redeem:" followed by the holding's id.
  EXPECT_EQ(events->logged, std::vector<std::string>{"f_redeem:1001"});
  kestrova::setStatisticsRecorder(nullptr);
}

TEST_F(HoldingDetailTest, TheCombinedYieldTitleAndMissingYields) {
  // Holding "3" switches the rate title to the combined yield, and its zero rate shows as dashes.
  auto screen = openDetail("3", false);
  EXPECT_EQ(screen->fundFooter()->sevenTitleLabel()->text(), "综合年化收益率（％）");
  EXPECT_EQ(screen->fundFooter()->sevenValueLabel()->text(), "--");
}

// --- Income card ----------------------------------------------------------------------------------------------

class ProfitChartTest : public tradingtest::TradingTest {};

TEST_F(ProfitChartTest, EightPointsFromTheDaySeriesWithGapsCarried) {
  // Held until the figure before it has been read: an early answer would start the count already.
  service.stall("GET", "/app/0/account/0/get_user_total_income_detail/0");
  // Without an item id the card uses the total-income title. It shows dashes until its history
  // arrives.
  auto card = kestrova::MyProfitChartViewController::create({10, 10, 300, 281}, 0, std::nullopt, true);
  push(std::make_shared<kestrova::BaseViewController>())->view()->addSubview(card->view());
  EXPECT_EQ(card->titleLabel()->text(), "最近总收益（元）");
  EXPECT_EQ(card->valueLabel()->text(), "--");
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil([&] { return card->chartShown(); }));
  tester.pump(2);
  // The service lists 03.01 to 03.04; today (03.05) repeats 03.04, the days before 03.01 are 0.
  EXPECT_EQ(card->chartDateArray(),
            (std::vector<std::string>{"", "02.27", "02.28", "03.01", "03.02", "03.03", "03.04", "03.05"}));
  EXPECT_EQ(card->numberOfPointsInGraph(), 8);
  EXPECT_EQ(card->numberOfGapsBetweenLabels(), 0);
  // Point 0 has a blank date. The two days before 03.01 are 0, then come the four service values,
  // and 03.05 repeats 3.56.
  const std::vector<float> expected{0, 0, 0, 3.40f, 3.52f, 3.49f, 3.56f, 3.56f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(card->valueForIndex(i), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(card->valueLabel()->text(), "3.56");
  // Axis labels print the value with two decimals.
  EXPECT_EQ(*card->lineLabelStringWithValue(3.4), "3.40");
}

TEST_F(ProfitChartTest, TheLeadInContinuesTheFirstTwoDaysAndAFailureKeepsDashes) {
  auto card = kestrova::MyProfitChartViewController::create({10, 10, 300, 281}, 0, std::string("1001"));
  EXPECT_EQ(card->titleLabel()->text(), "最近收益（元）");
  auto history = std::make_shared<kestrova::HistoryIncome>();
  // Seven values give eight points. Point 0 continues the slope of the first two: 1.20 - (1.50 -
  // 1.20) = 0.90.
  history->valuesArray = {1.20, 1.50, 1.50, 0, 2, 2, 2};
  history->datesArray = {"02.27", "02.28", "03.01", "03.02", "03.03", "03.04", "03.05"};
  card->didLoadHistory(std::nullopt, history);
  EXPECT_FLOAT_EQ(card->valueForIndex(0), 0.90f);
  EXPECT_FLOAT_EQ(card->valueForIndex(1), 1.20f);
  // Point 4 is the fourth value, 0. A zero the service reports stays 0 rather than being carried
  // from the day before.
  EXPECT_FLOAT_EQ(card->valueForIndex(4), 0.0f);

  auto failed = kestrova::MyProfitChartViewController::create({10, 10, 300, 281}, 0, std::string());
  EXPECT_EQ(failed->titleLabel()->text(), "最近总收益（元）");  // an empty id still asks the product history
  // A failed load leaves the value at "--" and shows no chart.
  failed->didLoadHistory(kit::Error{"无网络", kestrova::KTResultCodeNoNetwork, ""}, nullptr);
  EXPECT_EQ(failed->valueLabel()->text(), "--");
  EXPECT_FALSE(failed->chartShown());
  testsupport::answersHandled(tester);
}

TEST_F(ProfitChartTest, TheLineStaysInsideItsCard) {
  // A host as my finance lays it out: the card 10 points in from each side, on a plain backdrop.
  auto host = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 300));
  host->setBackgroundColor(kit::Color::white());
  auto card = kestrova::MyProfitChartViewController::create({10, 10, 300, 281}, 0, std::string("1001"));
  host->addSubview(card->view());
  window->addSubview(host);
  auto history = std::make_shared<kestrova::HistoryIncome>();
  history->valuesArray = {1.0, 3.0, 1.5, 2, 2.5, 2, 3};
  history->datesArray = {"02.27", "02.28", "03.01", "03.02", "03.03", "03.04", "03.05"};
  card->didLoadHistory(std::nullopt, history);
  tester.pump(2);
  const kit::Image shot = kit::renderView(*host, 1.0);
  // Left of the card, beside the chart, the backdrop shows untouched.
  for (int y = 10 + 112; y < 10 + 281; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(shot.pixelAt(x, y), (kit::Pixel{255, 255, 255, 255})) << x << "," << y;
    }
  }
  host->removeFromSuperview();
}

TEST_F(ProfitChartTest, TheDaySeriesOfAHistoryWithRowsOnTwoDays) {
  auto history = std::make_shared<kestrova::HistoryIncome>();
  // Only 03.01 and 03.03 have rows. fillDaySeries(7) spreads them over seven days: 03.02 carries
  // 1.5, 03.04 and 03.05 carry 2.25, and the two earlier days are 0. The lead-in continues 0, 0 as
  // 0.
  history->historyIncomeDictionary = std::map<std::string, double>{{"2015-03-01", 1.5}, {"2015-03-03", 2.25}};
  history->fillDaySeries(7);
  auto card = kestrova::MyProfitChartViewController::create({10, 10, 300, 281}, 0, std::nullopt);
  card->didLoadHistory(std::nullopt, history);
  const std::vector<float> expected{0, 0, 0, 1.5f, 1.5f, 2.25f, 2.25f, 2.25f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(card->valueForIndex(i), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(card->chartDateArray().back(), "03.05");
}

}  // namespace

namespace {

// The logout notification pops the stack from the finance screen back to its single root.
TEST_F(MyFinanceTest, ALogoutTakesTheStackBackToItsRoot) {
  auto screen = openFinance(3);
  ASSERT_EQ(root->viewControllers().size(), 2u);
  kit::NotificationCenter::defaultCenter().post(kestrova::UserDidLogout_Notification);
  tester.pump(0.5);
  EXPECT_EQ(root->viewControllers().size(), 1u);
}

TEST_F(MyFinanceTest, StartUpPutsMyFinanceInTheMenuAndTheHomeHeader) {
  auto center = kestrova::UserCenterController::create();
  auto homeScreen = std::make_shared<kestrova::BaseViewController>();
  center->setHomeViewController(homeScreen);
  auto frame = kestrova::XJMenuFrameController::create(center, homeScreen);
  window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(frame));
  testsupport::ScopedNavigator navigator(std::make_shared<kestrova::AppNavigator>());
  // Stores an account and password, then reports a successful login. The test waits for the
  // account info update before using the menu.
  ASSERT_TRUE(kestrova::AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(kestrova::AccountCoreDataHelper::setCurrentPassword("01020304"));
  manager.koruManagerDidLoginSucceed(hub, loginModel("880001", std::string("ticket-1")));
  ASSERT_TRUE(waitFor(kestrova::AccountInfoDidUpdate_Notification));
  tester.pump(1);

  // Menu index 1 puts a finance screen in the centre, flagged as being in the menu frame.
  center->selectIndex(1);
  tester.pump(1);
  auto menuScreen = std::dynamic_pointer_cast<MyFinanceController>(frame->centerViewController());
  ASSERT_NE(menuScreen, nullptr);
  EXPECT_TRUE(menuScreen->isInMenuFrame);
  // "我要赚钱" from the menu goes back to the home entry.
  menuScreen->showFinanceProducts();
  tester.pump(1);
  EXPECT_EQ(center->selectedIndex(), 0);
  EXPECT_EQ(frame->centerViewController(), homeScreen);

  // Opened through the navigator, the screen is not in the menu frame. Its delegate, a weak
  // reference, is still alive.
  auto headerScreen = std::dynamic_pointer_cast<MyFinanceController>(kestrova::openScreen(kestrova::screens::MyFinance{}));
  ASSERT_NE(headerScreen, nullptr);
  EXPECT_FALSE(headerScreen->isInMenuFrame);
  EXPECT_NE(headerScreen->delegate.lock(), nullptr);
}

}  // namespace

namespace {

// 123456789012 hundredths gives "1234567890.12". The asset label's font shrinks below 24 until the
// measured text fits the label width, while the income label keeps size 24.
TEST_F(MyFinanceTest, ALargeTotalShrinksToFitItsButton) {
  service.on("GET", kAssetPath, Answer::json(R"({"ret":"0","total_asset":"123456789012","total_income":"16850","item_asset":[]})"));
  auto screen = push(std::make_shared<MyFinanceController>());
  ASSERT_TRUE(settleUntil([&] {
    return screen->totalAssetView() && screen->totalAssetView()->detailLabel()->text() == "1234567890.12";
  }));
  const auto& label = *screen->totalAssetView()->detailLabel();
  EXPECT_EQ(label.text(), "1234567890.12");
  EXPECT_LT(label.font().size, 24);
  EXPECT_LE(kit::TextMetrics::measure(label.text(), label.font()).width, label.frame().size.width);
  EXPECT_EQ(screen->totalIncomeView()->detailLabel()->font().size, 24);
}

}  // namespace

namespace {

// The dot sits 67 points past the measured width of the title. Once a name fills the line, the dot
// is clamped to 285 (320 - 35). The row is 90 points tall.
TEST(HoldingRowLayout, TheDotFollowsTheNameUntilTheNameFillsTheLine) {
  AccountItemAsset holding;
  holding.itemName = "瓦诺货币A";
  auto info = kestrova::MyFinanceCell::displayInfoForData(holding, 320);
  const double width = kit::TextMetrics::measure(holding.itemName, MyFinanceCellContentView::titleFont(), 1000).width;
  EXPECT_DOUBLE_EQ(info->indicatorRect.origin.x, width + 67);
  EXPECT_DOUBLE_EQ(info->cellHeight(), 90);
  holding.itemName = "一个名字很长很长很长很长很长很长很长很长的理财产品";
  info = kestrova::MyFinanceCell::displayInfoForData(holding, 320);
  EXPECT_DOUBLE_EQ(info->indicatorRect.origin.x, 320 - 35);
}

TEST_F(MyFinanceTest, BankHoldingsShowTheIdentityHintUntilTheCardIsInReview) {
  // Any state but in review (2) and audited (3) replaces the held amount by the status line; only 1
  // and 4 have words in it.
  struct Case {
    int status;
    bool hinted;
    const char* text;
  };
  for (auto [status, hinted, text] : std::vector<Case>{
           {1, true, "     请上传身份证照片"}, {4, true, "     请上传身份证照片"}, {2, false, ""}, {3, false, ""}, {0, true, "     "}}) {
    // Each case answers account info with its status and refreshes the account before opening the
    // finance screen, so the bank row reads the new status.
    service.on("GET", "/app/user/get_account_info/",
               Answer::json(R"({"ret":"0","idcard_audit_status":")" + std::to_string(status) + R"("})"));
    bool done = false;
    manager.updateAccountInfo([&](const std::optional<kit::Error>&, auto) { done = true; });
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
    auto screen = openFinance(3);
    auto* bank = rowView(*screen, 2);
    ASSERT_NE(bank, nullptr);
    SCOPED_TRACE(status);
    EXPECT_EQ(bank->statusLabel()->isHidden(), !hinted);
    EXPECT_EQ(bank->investLabel()->isHidden(), hinted);
    if (hinted) {
      EXPECT_EQ(bank->statusLabel()->text(), text);
    }
    // Funds always show their held amount.
    EXPECT_FALSE(rowView(*screen, 0)->investLabel()->isHidden());
    // Pops back so the next status opens a fresh finance screen.
    root->popViewController(false);
    tester.pump(0.3);
  }
}

}  // namespace
