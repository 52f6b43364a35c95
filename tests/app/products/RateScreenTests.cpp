// The yield screen against the sample service's 45 days of history: the chart mode's page of 30
// with its averages and charts, the list continuing 14 rows a page, the cover and its retry; and
// the road from a home row to the detail and on to the yield screen.
#include <gtest/gtest.h>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/net/Reachability.h"
#include "kit/ui/NavigationController.h"
#include "products/KTHomeViewController.h"
#include "products/KTProductRateViewController.h"

namespace {

using kestrova::KTProductRateViewController;

// The history request; paramOf reads its ps (page size) and pn (page number) parameters.
constexpr const char* kHistory = "/app/0/mall/0/get_history_yield/0";

class RateScreenTest : public productstest::ProductsTest {
 protected:
  // Builds the yield screen for item 1001 in the chosen measure and keeps the navigation
  // controller so pushed screens can be counted.
  std::shared_ptr<KTProductRateViewController> open(bool sevenDay) {
    auto screen = std::make_shared<KTProductRateViewController>();
    screen->setItemID("1001");
    screen->setIsSevenDayRate(sevenDay);
    screen->setTitle("瓦诺货币A");
    nav = std::make_shared<kestrova::XJNavigationController>(screen);
    window->setRootViewController(nav);
    tester.pump();
    return screen;
  }
  // Unlike the home fixture this waits for at least the given rows, and for no next page still
  // loading.
  bool rowsReach(KTProductRateViewController& screen, size_t rows) {
    return tester.pumpUntil([&] { return screen.dataArray()->size() >= rows && !screen.isLoadingNextPage(); });
  }
  std::shared_ptr<kestrova::XJNavigationController> nav;
};

TEST_F(RateScreenTest, ChartModeLoadsAMonthAndShowsTheWeekAndMonthAverages) {
  auto screen = open(true);
  EXPECT_EQ(screen->title(), "7日年化收益率");  // the measure, not the product
  EXPECT_EQ(screen->rateLabel()->text(), "--");
  // The first request asks for 30 rows of page 0; the service's total is 45, so one page has been
  // read.
  ASSERT_TRUE(rowsReach(*screen, 30));
  EXPECT_EQ(paramOf(kHistory, "ps"), (std::vector<std::string>{"30"}));
  EXPECT_EQ(paramOf(kHistory, "pn"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(screen->totalCount(), 45);
  EXPECT_EQ(screen->currentPage(), 1);

  // The week average is taken over rows 0 to 6 and the month average over all 30; "4.527" is the
  // week average as formatted by the screen.
  double week = 0, month = 0;
  for (size_t i = 0; i < 30; ++i) {
    month += (*screen->dataArray())[i]->itemRateSevenDays;
    if (i < 7) week += (*screen->dataArray())[i]->itemRateSevenDays;
  }
  EXPECT_DOUBLE_EQ(screen->rateWeek(), week / 7);
  EXPECT_DOUBLE_EQ(screen->rateMonth(), month / 30);
  EXPECT_EQ(screen->rateLabel()->text(), screen->formatted(week / 7));
  EXPECT_EQ(screen->rateLabel()->text(), "4.527");

  // The bars are the newest seven of the thirty slots.
  EXPECT_EQ(screen->stringOnXAxisForIndex(6), "03.04");
  EXPECT_EQ(screen->stringOnXAxisForIndex(0), "02.26");
  EXPECT_DOUBLE_EQ(screen->heightForBarViewAtAtIndex(*screen->barChartView(), 6), 4.512);
  EXPECT_EQ(screen->currentBarIndex(), 6);
  // The seven-day measure uses font 12 for the bars; the other measure uses 10.
  EXPECT_EQ(screen->fontSizeOfBar(), 12);

  // The right segment shows the line chart over the month: 31 points for 30 rows, with index 30
  // the newest day and index 1 the oldest.
  screen->segamentVC()->clickRightButton();
  tester.pump(0.3);
  ASSERT_NE(screen->lineChartView(), nullptr);
  EXPECT_TRUE(screen->barChartView()->isHidden());
  EXPECT_EQ(screen->rateLabel()->text(), screen->formatted(month / 30));
  EXPECT_EQ(screen->numberOfPointsInGraph(), 31);
  EXPECT_EQ(*screen->labelOnXAxisForIndex(30), "03.04");
  EXPECT_EQ(*screen->labelOnXAxisForIndex(1), "02.03");
  // Going back to the bars restores the week average in the label.
  screen->segamentVC()->clickLeftButton();
  EXPECT_EQ(screen->rateLabel()->text(), "4.527");
}

TEST_F(RateScreenTest, TheListContinuesWhereTheChartStoppedFourteenRowsAPage) {
  auto chart = open(false);
  ASSERT_TRUE(rowsReach(*chart, 30));
  EXPECT_EQ(chart->fontSizeOfBar(), 10);
  // The detail list is pushed once however often the button is tapped.
  chart->clickDetailButton();
  chart->clickDetailButton();  // a second tap pushes nothing more
  tester.pump(1);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto list = std::dynamic_pointer_cast<KTProductRateViewController>(nav->viewControllers().back());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->displayDetail());
  EXPECT_EQ(list->title(), "万份收益");
  // The list starts with its own array of the first 14 rows, not the chart's 30.
  ASSERT_EQ(list->dataArray()->size(), 14u);
  EXPECT_NE(list->dataArray(), chart->dataArray());  // its own list of the first 14 rows
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshNormal);
  EXPECT_TRUE(tester.isShown("2015-03-04"));
  EXPECT_TRUE(tester.isShown("1.2034 元"));

  service.clearRequests();
  // Paging on: page 1 of 14 rows starts at row 14, which is 14 days before 2015-03-04, that is
  // 2015-02-18. Pages of 14 reach 28 and 42, and the last brings the remaining 3 up to 45, after
  // which the footer reports everything loaded.
  list->tovRefreshTableFooterDidTriggerRefresh(*list->refreshFooterView());
  ASSERT_TRUE(rowsReach(*list, 28));
  EXPECT_EQ(paramOf(kHistory, "pn"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(paramOf(kHistory, "ps"), (std::vector<std::string>{"14"}));
  EXPECT_EQ((*list->dataArray())[14]->itemDate, "2015-02-18");
  list->tovRefreshTableFooterDidTriggerRefresh(*list->refreshFooterView());
  ASSERT_TRUE(rowsReach(*list, 42));
  list->tovRefreshTableFooterDidTriggerRefresh(*list->refreshFooterView());
  ASSERT_TRUE(rowsReach(*list, 45));
  EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
  // The chart's rows stay as they were.
  EXPECT_EQ(chart->dataArray()->size(), 30u);

  // The second back must not pop the chart, which is the root; only one screen stays.
  list->backAction();
  list->backAction();
  tester.pump(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Rows are handed to the screen directly, so no request is needed; a yield of 0 shows "--", and a
// total equal to the 2 rows leaves nothing more to load.
TEST_F(RateScreenTest, ListCellsShowDashesForNoValue) {
  auto screen = std::make_shared<KTProductRateViewController>();
  screen->setItemID("1001");
  screen->setDisplayDetail(true);
  auto rows = std::make_shared<KTProductRateViewController::Rows>();
  for (double v : {4.5, 0.0}) {
    auto row = std::make_shared<kestrova::RateItem>();
    row->itemDate = v > 0 ? "2015-03-04" : "2015-03-03";
    row->itemRateSevenDays = v;
    rows->push_back(row);
  }
  screen->setDataArray(rows);
  screen->setTotalCount(2);
  window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(screen));
  tester.pump();
  EXPECT_TRUE(tester.isShown("4.500 %"));
  EXPECT_TRUE(tester.isShown("--"));
  EXPECT_EQ(screen->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
}

TEST_F(RateScreenTest, NoNetworkShowsTheCoverAndARetryStartsOver) {
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  auto screen = open(true);
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->coverShown(); }));
  EXPECT_TRUE(tester.isShown("请点击重试"));
  screen->clickDetailButton();  // nothing to push without the network
  tester.pump(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  // A retry builds a new bar chart and keeps the cover until the first page is in.
  const auto oldChart = screen->barChartView();
  screen->retryView()->pressRetryButton();
  EXPECT_NE(screen->barChartView(), oldChart);
  EXPECT_TRUE(screen->coverShown());  // until the page arrives
  ASSERT_TRUE(rowsReach(*screen, 30));
  EXPECT_FALSE(screen->coverShown());
  EXPECT_EQ(screen->currentPage(), 1);
}

// Tapping a home row adds the detail as a view inside the home screen rather than pushing it, and
// hides the bar once the 0.3-second transition has run.
TEST_F(RateScreenTest, AHomeRowOpensTheDetailAndItsPanelsOpenTheYieldScreen) {
  auto home = kestrova::KTHomeViewController::create();
  auto homeNav = std::make_shared<kestrova::XJNavigationController>(home);
  window->setRootViewController(homeNav);
  ASSERT_TRUE(tester.pumpUntil([&] { return home->financeDataSource()->count() == 10 && !home->isReloading(); }));
  tester.tap("瓦诺货币A");
  ASSERT_NE(home->currentDetail(), nullptr);
  EXPECT_EQ(home->currentDetail()->productItem()->itemId, "1001");
  EXPECT_TRUE(home->currentDetail()->view()->isDescendantOf(home->view().get()));
  tester.pump(0.3);
  EXPECT_TRUE(home->navBarHidden());
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("03.04"); }));

  // The detail's yield panel pushes the yield screen for the same item in the ten-thousand-unit
  // measure.
  home->currentDetail()->rateBarVC()->clickButton();
  tester.pump(1);
  auto rate = std::dynamic_pointer_cast<KTProductRateViewController>(homeNav->viewControllers().back());
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->itemID(), "1001");
  EXPECT_FALSE(rate->isSevenDayRate());
  rate->backAction();
  tester.pump(1);

  // Closing the detail gives the home screen its bar back.
  tester.tap(*home->currentDetail()->leftBarButton());
  tester.pump(0.3);
  EXPECT_FALSE(home->navBarHidden());
  EXPECT_EQ(home->currentDetail()->view()->superview(), nullptr);
}

}  // namespace
