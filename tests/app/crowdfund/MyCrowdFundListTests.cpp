// "我的项目" against the sample service: 25 backed projects in pages of ten, the count header, the
// load-more footer, the empty state, failures, the reload after a payment, and where a card leads.
#include <gtest/gtest.h>

#include <numeric>

#include "app/AppNavigator.h"
#include "app/UserCenterController.h"
#include "app/crowdfund/CrowdFundMineTestSupport.h"
#include "crowdfund/mine/MyCrowFundDetailVC.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "products/KTHomeViewController.h"
#include "ui/TOVRefreshTableHeaderView.h"

namespace {

using kestrova::MyCrowdFundController;
using sampleservice::Answer;

constexpr const char* kAssets = "/app/account/get_cfproject_asset_list";

// Fixture for the "我的项目" list; `screen` holds the controller that open() pushed, and every helper
// below reads through it.
class MyCrowdFundListTest : public crowdfundtest::MineTest {
 protected:
  // Pushes a fresh controller and keeps it in `screen`, so open() must come before any helper that
  // reads `screen`.
  std::shared_ptr<MyCrowdFundController> open() {
    screen = push(std::make_shared<MyCrowdFundController>());
    return screen;
  }
  // Counts cards in the data source, which can be fewer than the holdings in allDataArray because
  // a holding without rights gets no card.
  int rows() const { return screen->dataSource()->count(); }
  // Waits for the card count and for the screen to be idle, so a passing wait also means the
  // request has finished. It returns pumpUntil's result so callers can ASSERT on a timeout.
  bool loadedTo(int cards) {
    return tester.pumpUntil([&] { return rows() == cards && !screen->isBusy(); });
  }
  // Calls the footer's delegate method directly instead of dragging, so a next-page load starts
  // whatever the scroll position is.
  void pullUp() { screen->tovRefreshTableFooterDidTriggerRefresh(*screen->refreshFooterView()); }
  int footerState() const { return screen->refreshFooterView()->state(); }
  std::string headerValue() const { return screen->header()->valueLabel()->text(); }
  // Sums elementCount over the holdings in [from, to) of allDataArray, including holdings that
  // have no card. The header's text is compared with this sum as a decimal string; rightsOf(0, 10)
  // covers the first page.
  int64_t rightsOf(size_t from, size_t to) const {
    int64_t sum = 0;
    for (size_t i = from; i < to; ++i) sum += screen->allDataArray()[i]->elementCount;
    return sum;
  }

  std::shared_ptr<MyCrowdFundController> screen;
};

TEST_F(MyCrowdFundListTest, TwentyFiveHoldingsComeInThreePagesWithTheirRightsCounted) {
  open();
  // Two holdings of the first page hold no rights: eight cards for ten holdings.
  ASSERT_TRUE(loadedTo(8));
  // All ten holdings of the first page are kept, although only eight of them are shown.
  EXPECT_EQ(screen->allDataArray().size(), 10u);
  // page() counts loaded pages from 1, while the page_no sent to the service counts from 0.
  EXPECT_EQ(screen->page(), 1);
  EXPECT_EQ(screen->totalDataArrayCount(), 25);
  // The footer stays ready for more because 10 holdings are loaded out of the 25 the service
  // counts.
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshNormal);
  EXPECT_FALSE(screen->refreshFooterView()->isHidden());
  EXPECT_EQ(headerValue(), std::to_string(rightsOf(0, 10)));
  EXPECT_TRUE(tester.isShown("已支持项目"));
  EXPECT_TRUE(tester.isShown("山间咖啡馆"));

  // Real pulls past the end of the cards ask for the next pages.
  auto& table = *screen->tableView();
  // Drags up to twelve times, pumping half a second after each drag, and stops once the service
  // has recorded `requests` asset requests. If no drag triggered a load, the loadedTo assertion
  // that follows fails.
  auto pullTo = [&](size_t requests) {
    for (int i = 0; i < 12 && received("GET", kAssets).size() < requests; ++i) {
      tester.drag({160, 500}, {160, 120});
      tester.pump(0.5);
    }
  };
  // Two recorded requests means page_no 1 has been asked for.
  pullTo(2);
  // The second page holds one project without rights left: no card for it, but it is kept.
  ASSERT_TRUE(loadedTo(17));
  EXPECT_EQ(screen->allDataArray().size(), 20u);
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshNormal);
  EXPECT_EQ(headerValue(), std::to_string(rightsOf(0, 20)));
  EXPECT_GT(table.contentSize().height, 17 * 155.5);

  pullTo(3);
  // The third page adds five cards (17 to 22) for its five holdings, bringing the list to 25 of
  // 25.
  ASSERT_TRUE(loadedTo(22));
  EXPECT_EQ(screen->allDataArray().size(), 25u);
  EXPECT_EQ(screen->page(), 3);
  // With every counted holding loaded, the footer turns to all-loaded and hides itself.
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshAllLoaded);
  EXPECT_TRUE(screen->refreshFooterView()->isHidden());
  EXPECT_EQ(headerValue(), std::to_string(rightsOf(0, 25)));
  // Each pull asked for the next page in turn, always with a page size of ten.
  EXPECT_EQ(paramOf(kAssets, "page_no"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(paramOf(kAssets, "page_size"), (std::vector<std::string>{"10", "10", "10"}));
  // Holdings 11 and on are shown, in the service's order.
  EXPECT_EQ((*screen->dataSource()->itemAt(21))->project->name, "古镇客栈");
  // The footer sits exactly at the bottom edge of the table's content after the last page.
  EXPECT_EQ(screen->refreshFooterView()->frame().minY(), table.contentSize().height);
}

TEST_F(MyCrowdFundListTest, AFirstPageOfFewCardsStillLeadsOnByAPull) {
  // Ten holdings, only three with rights, and more to come: three cards that do not fill the screen.
  std::string first;
  // Builds ten records A0 to A9; only the first three carry element_total_num "1", so only three
  // of them become cards.
  for (int i = 0; i < 10; ++i) {
    if (i) first += ",";
    first += R"({"project_code":"A)" + std::to_string(i) + R"(","project_name":"甲)" + std::to_string(i) +
             R"(","element_total_num":")" + (i < 3 ? "1" : "0") + R"("})";
  }
  // Any query containing "page_no=1&" gets the single B1 record, and every other query gets the
  // first page. The trailing "&" keeps page_no=10 from matching. Both answers report 11 found
  // rows.
  service.on("GET", kAssets, [first](const sampleservice::RecordedRequest& r) {
    const bool second = r.query.find("page_no=1&") != std::string::npos;
    return Answer::json(
        R"({"ret":"0","sql_found_rows":"11","project_info_list":[)" +
        (second ? std::string(R"({"project_code":"B1","project_name":"乙","element_total_num":"2"})")
                : first) +
        "]}");
  });
  open();
  ASSERT_TRUE(loadedTo(3));
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshNormal);
  // The drag must still start a load when three cards leave the table shorter than the screen.
  for (int i = 0; i < 6 && received("GET", kAssets).size() < 2; ++i) {
    tester.drag({160, 500}, {160, 120});
    tester.pump(0.5);
  }
  ASSERT_TRUE(loadedTo(4));
  EXPECT_EQ(paramOf(kAssets, "page_no"), (std::vector<std::string>{"0", "1"}));
  // 11 holdings loaded out of 11 counted, so the list is complete after the second page.
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshAllLoaded);
  EXPECT_EQ((*screen->dataSource()->itemAt(3))->project->name, "乙");
}

TEST_F(MyCrowdFundListTest, PagesThatEndTheListOrFail) {
  // One scenario: the answers by page, the expected card count, how many pulls to make, the footer
  // state to expect (-1 skips the check), whether the empty-state button should show, and the
  // header text.
  struct Case {
    const char* name;
    std::vector<std::string> pages;  // answers for page 0, 1, ...
    int cards;                       // after the first page and the pulls
    int pulls;
    int footer;
    bool emptyButton;
    std::string header;
  };
  // `one` holds two rights, so it yields one card and the header "2". `none` holds no rights and
  // yields no card.
  const std::string one = R"({"project_code":"P1","project_name":"甲","element_total_num":"2","element_share_total_num":"1"})";
  const std::string none = R"({"project_code":"P2","project_name":"乙","element_total_num":"0","element_share_total_num":"0"})";
  // Wraps the items in a successful answer whose sql_found_rows is `total`.
  auto page = [](const std::string& total, const std::string& items) {
    return R"({"ret":"0","ret_msg":"","sql_found_rows":")" + total + R"(","project_info_list":[)" + items + "]}";
  };
  const std::vector<Case> cases = {
      {"nothing held", {page("0", "")}, 0, 0, -1, true, "--"},
      {"only holdings without rights", {page("1", none)}, 0, 0, -1, true, "--"},
      {"the first page fails", {R"({"ret":"70001","ret_msg":"系统繁忙"})"}, 0, 0, -1, true, "--"},
      {"one page, all in", {page("1", one)}, 1, 0, kestrova::kTOVRefreshAllLoaded, false, "2"},
      // The count says more, but the next page brings none: the list ends there.
      {"a short count", {page("5", one), page("5", "")}, 1, 1, kestrova::kTOVRefreshAllLoaded, false, "2"},
      // A failed later page keeps the rows and offers the page again.
      {"a later page fails", {page("2", one), R"({"ret":"70001","ret_msg":"系统繁忙"})"}, 1, 1,
       kestrova::kTOVRefreshNormal, false, "2"},
      // A first page without cards goes on to the next at once.
      {"cards only on the second page", {page("2", none), page("2", one)}, 1, 0, kestrova::kTOVRefreshAllLoaded, false,
       "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded requests so that received() and paramOf() see only this case's traffic.
    service.clearRequests();
    // Replaces the handler for each case. It captures `c` by reference, which is valid for the
    // iteration that installs it, and picks the answer whose "page_no=N&" appears in the query.
    service.on("GET", kAssets, [&c](const sampleservice::RecordedRequest& r) {
      size_t n = 0;
      for (size_t i = 0; i < c.pages.size(); ++i) {
        if (r.query.find("page_no=" + std::to_string(i) + "&") != std::string::npos) n = i;
      }
      return Answer::json(c.pages[n]);
    });
    // Resets the shared manager before each case is opened.
    kestrova::CrowdFundManager::sharedManager().resetForTesting();
    open();
    // loadedTo cannot serve here because several cases expect zero cards, so the test waits for at
    // least one asset request and an idle screen instead.
    ASSERT_TRUE(tester.pumpUntil([&] { return !received("GET", kAssets).empty() && !screen->isBusy(); }));
    for (int i = 0; i < c.pulls; ++i) {
      const size_t before = received("GET", kAssets).size();
      pullUp();
      // Each pull must record a new request and then settle, so a pull that sends nothing fails
      // here instead of passing silently.
      ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kAssets).size() > before && !screen->isBusy(); }));
    }
    // Gives the empty-state footer and the labels time to update before they are checked.
    tester.pump(0.5);
    EXPECT_EQ(rows(), c.cards);
    EXPECT_EQ(screen->emptyFooter() != nullptr, c.emptyButton);
    EXPECT_EQ(tester.isShown("我要赚钱"), c.emptyButton);
    EXPECT_EQ(tester.isShown("已支持项目"), c.cards > 0);
    if (c.footer >= 0) {
      EXPECT_EQ(footerState(), c.footer);
    }
    EXPECT_EQ(headerValue(), c.header);
    // Pops back to the root so the next case opens a fresh screen.
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(MyCrowdFundListTest, AFailedLaterPageIsAskedForAgain) {
  // Only the first request for page_no 1 fails.
  int failures = 1;
  service.on("GET", kAssets, [&failures](const sampleservice::RecordedRequest& r) {
    const bool second = r.query.find("page_no=1&") != std::string::npos;
    // The postfix decrement makes the first page-1 call see 1 and fail, leaving the counter at 0;
    // every later call sees 0 and succeeds.
    if (second && failures-- > 0) return Answer::json(R"({"ret":"70001","ret_msg":"系统繁忙"})");
    // Page 0 answers Q1 and page 1 answers Q2, each with one right, out of 2 found rows.
    const std::string code = second ? "Q2" : "Q1";
    return Answer::json(R"({"ret":"0","sql_found_rows":"2","project_info_list":[{"project_code":")" + code +
                        R"(","project_name":")" + code + R"(","element_total_num":"1"}]})");
  });
  open();
  ASSERT_TRUE(loadedTo(1));
  pullUp();
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kAssets).size() == 2 && !screen->isBusy(); }));
  EXPECT_EQ(rows(), 1);
  // A failed page leaves page() at 1, so the next pull asks for page_no 1 again, as the parameter
  // check below shows.
  EXPECT_EQ(screen->page(), 1);
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshNormal);
  pullUp();
  ASSERT_TRUE(loadedTo(2));
  EXPECT_EQ(paramOf(kAssets, "page_no"), (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_EQ(footerState(), kestrova::kTOVRefreshAllLoaded);
}

TEST_F(MyCrowdFundListTest, APaymentReloadsFromTheFirstPageAndDropsAnOlderPageStillOnTheWay) {
  open();
  ASSERT_TRUE(loadedTo(8));
  // The second page is on the wire when the payment's notice comes.
  service.stall("GET", kAssets);
  pullUp();
  // Waits until the page-1 request has reached the service.
  ASSERT_TRUE(service.waitForRequest(2));
  // The payment notification makes the screen ask for page 0 again while the page-1 request is
  // still held.
  kit::NotificationCenter::defaultCenter().post("CrowdfundDidTransation_Notification");
  ASSERT_TRUE(service.waitForRequest(3));
  // Releases both held requests; the late page-1 answer must not be appended to the reloaded list.
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", kAssets).size() == 3; }));
  tester.pump(1);
  ASSERT_TRUE(loadedTo(8));
  tester.pump(1);
  // The old second page was dropped: the list is the first page again, counted once.
  EXPECT_EQ(rows(), 8);
  EXPECT_EQ(screen->allDataArray().size(), 10u);
  EXPECT_EQ(screen->page(), 1);
  EXPECT_EQ(headerValue(), std::to_string(rightsOf(0, 10)));
  // The third request is the reload from page 0.
  EXPECT_EQ(paramOf(kAssets, "page_no"), (std::vector<std::string>{"0", "1", "0"}));
}

TEST_F(MyCrowdFundListTest, OneSpinnerShowsWhileAPageIsOnItsWay) {
  // Counts the visible progress overlays on the screen's view, plus one if the footer's activity
  // view is both visible and animating.
  auto spinners = [&] {
    int shown = 0;
    for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*screen->view()))
      shown += tester.isVisible(*overlay);
    const auto& footer = *screen->refreshFooterView()->activityView();
    shown += tester.isVisible(footer) && footer.isAnimating();
    return shown;
  };
  // The first page: the screen's overlay, and no footer spinner half under it.
  service.stall("GET", kAssets);
  open();
  ASSERT_TRUE(service.waitForRequest(1));
  tester.pump(0.5);
  // The first load shows exactly one overlay, and a total of one spinner means the footer's
  // spinner is not also running.
  EXPECT_EQ(kit::ProgressOverlay::overlaysOn(*screen->view()).size(), 1u);
  EXPECT_EQ(spinners(), 1);
  service.releaseStalled();
  ASSERT_TRUE(loadedTo(8));
  tester.pump(0.5);
  EXPECT_EQ(spinners(), 0);
  // A page the footer asks for: its own spinner only.
  service.stall("GET", kAssets);
  // Pumps only 0.1 seconds per drag so the check below runs while the request is still held.
  for (int i = 0; i < 12 && received("GET", kAssets).size() < 2; ++i) {
    tester.drag({160, 500}, {160, 120});
    tester.pump(0.1);
  }
  ASSERT_TRUE(service.waitForRequest(2));
  // A footer-triggered page puts no overlay on the screen.
  EXPECT_TRUE(kit::ProgressOverlay::overlaysOn(*screen->view()).empty());
  service.releaseStalled();
  ASSERT_TRUE(loadedTo(17));
}

TEST_F(MyCrowdFundListTest, WithoutANetworkTheRetryCoverWaitsForIt) {
  // Forces reachability flags of zero, so no network is reported.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  open();
  // Before any data arrives, the retry cover is shown and there is no right bar button.
  EXPECT_FALSE(screen->coverView()->isHidden());
  EXPECT_FALSE(screen->rightBarButton());
  // The first load fails without sending and says why.
  EXPECT_TRUE(tester.pumpUntil([&] { return tester.isShown("网络不可用，请检查网络设置"); }));
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isBusy(); }));
  // Retrying while still offline leaves the cover up.
  tester.tap("请点击重试");
  tester.pump(0.5);
  EXPECT_FALSE(screen->coverView()->isHidden());

  // Reports the network as reachable, pumps four seconds, then retries.
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  tester.pump(4);
  tester.tap("请点击重试");
  ASSERT_TRUE(loadedTo(8));
  EXPECT_TRUE(screen->coverView()->isHidden());
  // The empty state's button of the failed first load stays under the cards that came after it.
  ASSERT_TRUE(screen->emptyFooter());
  EXPECT_EQ(screen->tableView()->tableFooterView(), screen->emptyFooter());
  EXPECT_EQ(screen->emptyFooter()->subviews().size(), 1u);
  // The right bar button appears once cards have loaded.
  EXPECT_TRUE(screen->rightBarButton());
  // The pinned bar over the cards lets them show through a little.
  auto bar = screen->viewForHeader(*screen->tableView(), 0);
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->backgroundColor().alpha, 0.9);
}

TEST_F(MyCrowdFundListTest, CardsHeaderAndMoreButtonOpenTheirScreens) {
  // One screen request received by the navigator: its kind, the project id, the index, the
  // income-only flag and the item count.
  struct Opened {
    std::string what;
    std::string id;
    unsigned index = 0;
    bool incomeOnly = false;
    size_t items = 0;
  };
  std::vector<Opened> opened;
  namespace screens = kestrova::screens;
  // Kept from the badge-list request so that a choice can be simulated later, after that stub
  // screen has been popped.
  screens::CrowdFundBadges::Choose chooseBadge;
  // Each stub records the request and returns a blank view controller, so no real screen is built.
  navigator->on<screens::CrowdFundItemLists>([&](const screens::CrowdFundItemLists& r) {
    opened.push_back({"item", r.itemId, r.index, r.incomeOnly, 0});
    return std::make_shared<kit::ViewController>();
  });
  navigator->on<screens::CrowdFundBadges>([&](const screens::CrowdFundBadges& r) {
    opened.push_back({"bonus", r.itemId, 0, false, 0});
    chooseBadge = r.choose;
    return std::make_shared<kit::ViewController>();
  });
  navigator->on<screens::CrowdFundAllLists>([&](const screens::CrowdFundAllLists& r) {
    opened.push_back({"all", "", r.index, false, r.items.size()});
    return std::make_shared<kit::ViewController>();
  });
  open();
  ASSERT_TRUE(loadedTo(8));
  tester.pump(1);  // the loading overlay fades out
  auto card = std::dynamic_pointer_cast<kestrova::MyCrowfundCell>(screen->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(card);
  auto content = std::dynamic_pointer_cast<kestrova::MyCrowfundContentView>(card->cellContentView());
  // The bonus button asks for the badge list of project 1201, recorded as opened[0].
  tester.tap(*content->bounsButton());
  tester.pump(1);
  root->popViewController(false);
  tester.pump(1);
  // The element button asks for the item lists at index 0 in income-only mode, recorded as
  // opened[1].
  tester.tap(*content->elementButton());
  tester.pump(1);
  root->popViewController(false);
  tester.pump(1);
  // The header's income action asks for the all-projects lists at index 0. It passes ten items,
  // every holding of the first page, not only the eight with cards.
  screen->header()->clickIncome();
  tester.pump(1);
  root->popViewController(false);
  tester.pump(1);
  // The right bar button asks for the same lists at index 1, recorded as opened[3].
  tester.tap(*screen->rightBarButton());
  tester.pump(1);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].what, "bonus");
  EXPECT_EQ(opened[0].id, "1201");
  EXPECT_EQ(opened[1].what, "item");
  EXPECT_EQ(opened[1].id, "1201");
  EXPECT_EQ(opened[1].index, 0u);
  EXPECT_TRUE(opened[1].incomeOnly);
  EXPECT_EQ(opened[2].what, "all");
  EXPECT_EQ(opened[2].index, 0u);
  EXPECT_EQ(opened[2].items, 10u);
  EXPECT_EQ(opened[3].index, 1u);
  root->popToViewController(screen.get(), false);
  tester.pump(1);

  // A badge chosen in the badge list opens the badge detail; goods the right detail with its link.
  auto badge = std::make_shared<kestrova::CrowdFundBonus>();
  badge->orderId = "O1";
  badge->elementId = "E2";
  badge->projectId = "1201";
  // A chosen bonus pushes the real badge detail screen, while chosen goods push the right detail
  // carrying the link and the project name.
  chooseBadge("山间咖啡馆", badge);
  tester.pump(0.1);
  EXPECT_EQ(root->viewControllers().back()->className(), "MyCrowdFundBonusDetailVC");
  root->popViewController(false);
  auto goods = std::make_shared<kestrova::CrowdFundGoods>();
  goods->link = "https://127.0.0.1/code";
  chooseBadge("山间咖啡馆", goods);
  tester.pump(0.1);
  auto* right = dynamic_cast<kestrova::MyCrowdFundElementDetailVC*>(root->viewControllers().back().get());
  ASSERT_TRUE(right);
  EXPECT_EQ(right->link, "https://127.0.0.1/code");
  EXPECT_EQ(right->projectName, "山间咖啡馆");
  root->popViewController(false);
  tester.pump(1);

  // The rest of a card opens the project.
  screen->didSelectRow(*screen->tableView(), {0, 0});
  tester.pump(0.1);
  auto* detail = dynamic_cast<kestrova::MyCrowFundDetailVC*>(root->viewControllers().back().get());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->project()->projectId, "1201");
}

TEST_F(MyCrowdFundListTest, ListsNotInstalledYetSayTheyAreComing) {
  open();
  ASSERT_TRUE(loadedTo(8));
  const size_t depth = root->viewControllers().size();
  // Shows a notice that the feature is coming and pushes nothing, so the navigation depth is
  // unchanged.
  screen->clickMyTransation();
  EXPECT_TRUE(tester.isShown("该功能即将开放，敬请期待"));
  EXPECT_EQ(root->viewControllers().size(), depth);
}

TEST_F(MyCrowdFundListTest, TheMenuAndTheHomeHeaderEachOpenTheirOwnList) {
  auto menu = kestrova::UserCenterController::create();
  menu->setHomeViewController(kestrova::KTHomeViewController::create());
  // Requests for this screen are answered by a real AppNavigator, so both the menu and openScreen
  // build actual controllers.
  navigator->answerFrom<kestrova::screens::MyCrowdFund>(std::make_shared<kestrova::AppNavigator>());
  // didLogin fills the menu's entries; index 2 is expected to be "我的项目".
  menu->didLogin();
  ASSERT_EQ(menu->dataArray().at(2).title, "我的项目");
  auto fromMenu = std::dynamic_pointer_cast<MyCrowdFundController>(menu->controllerAtIndex(2));
  ASSERT_TRUE(fromMenu);
  EXPECT_TRUE(fromMenu->isInMenuFrame);
  EXPECT_TRUE(fromMenu->delegate.lock());
  // As the home header asks for it: its "我要赚钱" goes back to the home screen.
  auto fromHome = std::dynamic_pointer_cast<MyCrowdFundController>(
      kestrova::openScreen(kestrova::screens::MyCrowdFund{false, [] {}}));
  ASSERT_TRUE(fromHome);
  EXPECT_FALSE(fromHome->isInMenuFrame);
  EXPECT_TRUE(fromHome->delegate.lock());
  // Each controller gets its own delegate, so the two entry points are not tied together.
  EXPECT_NE(fromHome->delegate.lock(), fromMenu->delegate.lock());
}

}  // namespace
