// The home screen against the sample service: two pages then the end of the list, refresh,
// the retry cover, the tabs keeping their lists; and the yield texts of the product cards.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <thread>

#include "app/products/ProductsTestSupport.h"
#include "base/XJNavigationController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/ui/ProgressOverlay.h"
#include "products/CrowdFundManager.h"
#include "products/HomeFinanceCell.h"
#include "products/KTHomeViewController.h"

namespace {

using kestrova::HomeFinanceTexts;
using kestrova::KTHomeViewController;
using kestrova::ProductItem;

// Each case builds a product from an id, a type, the seven-day and ten-thousand-unit yields, a
// rate and a duration, and expects two titles and two value texts. The rows show that id "3" takes
// its own first title whatever the type, that -DBL_MAX and 0 both read "--", that yields print
// with three decimals (2.5 gives "2.500") and ten-thousand-unit income with four (1.1 gives
// "1.1000").
TEST(HomeFinanceTextsTest, YieldColumnsOfEachKindOfProduct) {
  struct Case {
    std::string id;
    uint32_t type;
    double seven, ten, rate;
    std::string duration;
    HomeFinanceTexts expected;
  };
  // The all-ones unsigned value, 4294967295, used as a type distinct from 1 and 3; with rate 0 it
  // still shows "5.100", so for this type the value text does not come from productRate.
  const uint32_t bank = static_cast<uint32_t>(-1);
  const std::vector<Case> cases = {
      {"1", 1, 2.5, 0.6789, 0, "", {"7日年化收益率(%)", "2.500", "万份收益(元)", "0.6789"}},
      {"1", 1, -DBL_MAX, -DBL_MAX, 0, "", {"7日年化收益率(%)", "--", "万份收益(元)", "--"}},
      {"1", 1, 0, 0, 0, "", {"7日年化收益率(%)", "--", "万份收益(元)", "--"}},
      {"9", 3, 4.8, 0, 4.8, "365", {"预期年化收益率(%)", "4.800", "建议持有期限（天）", "365"}},
      {"9", 3, 4.8, 0, 4.8, "", {"预期年化收益率(%)", "4.800", "建议持有期限（天）", "--"}},
      {"9", bank, 5.1, 0, 0, "90", {"预期年化收益率(%)", "5.100", "建议持有期限（天）", "90"}},
      {"3", 1, 3.2, 1.1, 0, "", {"综合年化收益率(%)", "3.200", "万份收益(元)", "1.1000"}},
      {"3", bank, 3.2, 0, 0, "30", {"综合年化收益率(%)", "3.200", "建议持有期限（天）", "30"}},
  };
  for (const auto& c : cases) {
    ProductItem p;
    p.itemId = c.id;
    p.productType = c.type;
    p.rateSevenProfit = c.seven;
    p.rateTenProfit = c.ten;
    p.productRate = c.rate;
    p.productDuration = c.duration;
    // HomeFinanceTexts::of needs nothing but the item, so no screen or service is set up for these
    // cases.
    const auto t = HomeFinanceTexts::of(p);
    SCOPED_TRACE(c.id + " " + std::to_string(c.type));
    EXPECT_EQ(t.sevenTitle, c.expected.sevenTitle);
    EXPECT_EQ(t.sevenValue, c.expected.sevenValue);
    EXPECT_EQ(t.tenTitle, c.expected.tenTitle);
    EXPECT_EQ(t.tenValue, c.expected.tenValue);
  }
}

// A 200-character name would wrap over many lines at width 320; its frame is held to a height of
// 35, the description sits 6 below it, and the whole cell comes to 150.
TEST(HomeFinanceCellTest, SoldOutMarkAndCappedNameHeight) {
  ProductItem p;
  p.productName = std::string(200, 'x');
  p.productDescription = "短";
  p.productSold = 1;
  auto info = kestrova::HomeFinanceCell::displayInfoForData(p, 320);
  EXPECT_TRUE(info->isSoldOut);
  EXPECT_EQ(info->titleLabelFrame.size.height, 35);
  EXPECT_EQ(info->descriptionLabelFrame.origin.y, info->titleLabelFrame.maxY() + 6);
  EXPECT_EQ(info->cellHeight(), 150);
  // Only productSold == 1 counts as sold out here; 2 does not.
  p.productSold = 2;
  EXPECT_FALSE(kestrova::HomeFinanceCell::displayInfoForData(p, 320)->isSoldOut);
}

class HomeTest : public productstest::ProductsTest {
 protected:
  // One pump after making the navigation root lets the screen's first load begin before the test
  // looks at it.
  std::shared_ptr<KTHomeViewController> open() {
    auto home = KTHomeViewController::create();
    window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(home));
    tester.pump();
    return home;
  }
  // Tab 0 is the funds list, any other tab the crowdfunding list. The count must match exactly, so
  // a page appended twice fails, and no reload or next page may still be running.
  bool rowsReach(KTHomeViewController& home, int tab, int rows) {
    return tester.pumpUntil([&] {
      const int n = tab == 0 ? home.financeDataSource()->count() : home.crowdfundDataSource()->count();
      return n == rows && !home.isReloading() && !home.isLoadingNextPage();
    });
  }
};

// The first page brings 10 rows and page 1; the footer then loads page 2, which takes the list to
// 16 rows, after which the footer reports everything loaded and hides.
TEST_F(HomeTest, TwoPagesThenTheEndOfTheList) {
  auto home = open();
  EXPECT_TRUE(home->coverShown());
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  EXPECT_FALSE(home->coverShown());
  EXPECT_EQ(home->pageOf(0), 1);
  EXPECT_FALSE(home->refreshFooterView()->isHidden());
  EXPECT_EQ(home->refreshFooterView()->state(), kestrova::kTOVRefreshNormal);
  EXPECT_TRUE(tester.isShown("瓦诺货币A"));

  home->tovRefreshTableFooterDidTriggerRefresh(*home->refreshFooterView());
  ASSERT_TRUE(rowsReach(*home, 0, 16));
  EXPECT_EQ(home->pageOf(0), 2);
  EXPECT_EQ(home->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
  EXPECT_TRUE(home->refreshFooterView()->isHidden());
  EXPECT_EQ((*home->financeDataSource()->itemAt(15))->itemId, "1016");

  // A pull-to-refresh starts over from the first page, which replaces the rows.
  home->tovRefreshTableHeaderDidTriggerRefresh(*home->refreshHeaderView());
  // Checked before any pump: triggering the header resets the page counter at once, and the later
  // 10 rows replace the 16 rather than being appended.
  EXPECT_EQ(home->pageOf(0), 0);
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  EXPECT_EQ(home->pageOf(0), 1);
}

// Reachability flags of 0 make the network look absent, so the first load fails and the cover
// stays with its retry view and page 0.
TEST_F(HomeTest, AFailedFirstLoadShowsTheRetryCoverAndARetryLoads) {
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  auto home = open();
  ASSERT_TRUE(tester.pumpUntil([&] { return !home->isReloading(); }));
  EXPECT_TRUE(home->coverShown());
  EXPECT_FALSE(home->retryView()->isHidden());
  EXPECT_TRUE(tester.isShown("请点击重试"));
  EXPECT_EQ(home->pageOf(0), 0);

  // Once reachable again, pressing retry starts a reload at once, seen without a pump.
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  home->retryView()->pressRetryButton();
  EXPECT_TRUE(home->isReloading());
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  EXPECT_FALSE(home->coverShown());
}

// Clearing the requests before switching back proves the funds tab reuses its 10 rows instead of
// asking the service again.
TEST_F(HomeTest, SwitchingTabsKeepsEachTabsList) {
  auto home = open();
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  home->tableHeaderVC()->clickRightButton();
  EXPECT_EQ(home->dataSourceIndex(), 1);
  ASSERT_TRUE(tester.pumpUntil([&] { return home->crowdfundDataSource()->count() > 0 && !home->isReloading(); }));
  EXPECT_TRUE(tester.isShown("山间咖啡馆"));

  service.clearRequests();
  home->showFinanceProducts();
  tester.pump();
  EXPECT_EQ(home->dataSourceIndex(), 0);
  EXPECT_EQ(home->financeDataSource()->count(), 10);
  EXPECT_TRUE(tester.isShown("瓦诺货币A"));
  EXPECT_TRUE(received("GET", "/app/mall/get_all_item").empty());  // kept, not fetched again
}

// The funds request is held so the tab changes while it is still open.
TEST_F(HomeTest, AnAnswerForATabNoLongerShownIsDropped) {
  service.stall("GET", "/app/mall/get_all_item");
  auto home = open();
  ASSERT_TRUE(service.waitForRequest(1));
  home->tableHeaderVC()->clickRightButton();
  service.releaseStalled();
  // The first page asks again with the catalogue's size.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls on wall-clock time, up to 10 seconds, without pumping the tester, until the second funds
  // request has reached the service.
  while (received("GET", "/app/mall/get_all_item").size() < 2 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
  }
  ASSERT_EQ(received("GET", "/app/mall/get_all_item").size(), 2u);
  // The second held request is released too, so the manager can store its answer.
  service.releaseStalled();
  // The manager keeps the answer; the home screen, now on the other tab, drops it.
  ASSERT_TRUE(tester.pumpUntil([&] { return finance.financeDic().has_value(); }));
  // The manager has the funds answer, yet the funds list stays empty at page 0 because the screen
  // is now on the other tab.
  ASSERT_TRUE(tester.pumpUntil([&] { return home->crowdfundDataSource()->count() > 0; }));
  tester.pump();
  EXPECT_EQ(home->financeDataSource()->count(), 0);
  EXPECT_EQ(home->pageOf(0), 0);
}

// Switching away and back while the first load is held starts more loads than one.
TEST_F(HomeTest, SwitchingTabsDuringTheFirstLoadLeavesNoOverlayBehind) {
  service.stall("GET", "/app/mall/get_all_item");
  auto home = open();
  ASSERT_TRUE(service.waitForRequest(1));
  home->tableHeaderVC()->clickRightButton();
  home->showFinanceProducts();
  tester.pump();
  auto showing = [&] {
    size_t n = 0;
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*home->coverView()))
      n += overlay->isShowing();
    return n;
  };
  EXPECT_EQ(showing(), 1u);  // one load shown, however many were started
  // The funds answers come: the cover goes, and with it every overlay.
  ASSERT_TRUE(tester.pumpUntil([&] {
    // Releasing inside the predicate frees each held request on every pump, including any that
    // reaches the service after this loop starts.
    service.releaseStalled();
    return home->financeDataSource()->count() == 10 && !home->isReloading();
  }));
  tester.pump(1);
  EXPECT_FALSE(home->coverShown());
  EXPECT_EQ(showing(), 0u);
}

// The offset of the top is taken after the first page so it can be compared after the switch.
TEST_F(HomeTest, TheOtherTabShowsItsListFromTheTop) {
  auto home = open();
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  const double top = home->productTabelView()->contentOffset().y;
  home->tovRefreshTableFooterDidTriggerRefresh(*home->refreshFooterView());
  ASSERT_TRUE(rowsReach(*home, 0, 16));
  // Scrolled to the end of the funds list.
  auto& table = *home->productTabelView();
  // Scrolls to the bottom: content height minus visible height; the check above 1000 makes sure
  // the list really moved.
  table.setContentOffset({0, table.contentSize().height - table.bounds().size.height});
  ASSERT_GT(table.contentOffset().y, 1000);
  home->tableHeaderVC()->clickRightButton();
  ASSERT_TRUE(
      tester.pumpUntil([&] { return home->crowdfundDataSource()->count() > 0 && !home->isReloading(); }));
  EXPECT_EQ(table.contentOffset().y, top);
  EXPECT_TRUE(tester.isShown("山间咖啡馆"));
}

// The notice is checked on both tabs: on funds it must cause no crowdfunding request.
TEST_F(HomeTest, AFinishedCrowdfundingOrderReloadsTheShownProjectsQuietly) {
  auto home = open();
  ASSERT_TRUE(rowsReach(*home, 0, 10));
  // On the funds tab the notice changes nothing.
  service.clearRequests();
  kit::NotificationCenter::defaultCenter().post(kestrova::CrowdfundDidTransation_Notification);
  tester.pump(1);
  EXPECT_TRUE(received("GET", "/app/mall/get_all_cfproject").empty());

  home->tableHeaderVC()->clickRightButton();
  ASSERT_TRUE(
      tester.pumpUntil([&] { return home->crowdfundDataSource()->count() > 0 && !home->isReloading(); }));
  tester.pump(1);
  service.clearRequests();
  kit::NotificationCenter::defaultCenter().post(kestrova::CrowdfundDidTransation_Notification);
  // Read before any pump: the post resets the crowdfunding page to 0 at once, shows no cover, and
  // the request asks page_no=0.
  EXPECT_EQ(home->pageOf(1), 0);
  EXPECT_FALSE(home->coverShown());  // no overlay for this reload
  ASSERT_TRUE(tester.pumpUntil([&] { return home->pageOf(1) == 1; }));
  const auto asked = received("GET", "/app/mall/get_all_cfproject");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].query.find("page_no=0"), std::string::npos) << asked[0].query;
  EXPECT_TRUE(tester.isShown("山间咖啡馆"));
}

}  // namespace
