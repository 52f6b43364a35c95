// The rights and transaction lists of a backer: one project's lists page by page (first page, next
// page, end, failure and retry), the lists of every project by section, the row texts, where a row
// leads, and a transaction line taking an order's new state.
#include <gtest/gtest.h>

#include "app/AppNavigator.h"
#include "app/UserCenterController.h"
#include "app/crowdfund/CrowdFundMineTestSupport.h"
#include "base/KTWebViewController.h"
#include "crowdfund/mine/CrowdFundDetailCells.h"
#include "crowdfund/mine/MyCrowdFundAllDetailController.h"
#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"
#include "crowdfund/mine/MyCrowdFundController.h"
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"
#include "crowdfund/mine/MyCrowdFundItemDetailController.h"
#include "crowdfund/mine/MyCrowdFundLists.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "products/CrowdfundNotifications.h"

namespace {

using kestrova::MyCrowdFundItemDetailController;
using sampleservice::Answer;

// Path of one project's rights list that includes badges.
constexpr const char* kRights = "/app/account/get_cfproject_income_detail/";
// Path the rights list uses in income-only mode, as the "rights without badges" case below shows.
constexpr const char* kRightsWithoutBadges = "/app/account/get_cfproject_element_detail/";
constexpr const char* kBadges = "/app/account/get_cfproject_bonus_detail/";
constexpr const char* kLines = "/app/account/get_cfproject_trans_detail/";

// `count` rows of a list starting at `first`, with the service's total.
std::string rightsPage(const std::string& key, int first, int count, int total, const std::string& type = "1") {
  std::string rows;
  for (int i = first; i < first + count; ++i) {
    if (!rows.empty()) rows += ",";
    rows += R"({"element_code":"E)" + std::to_string(i) + R"(","order_id":"O)" + std::to_string(i) +
            R"(","element_name":"权益)" + std::to_string(i) + R"(","status":"1","element_type":")" + type +
            R"(","create_time":"2015-03-05","status_desc":"待发货","element_counts":"2"})";
  }
  return R"({"ret":"0","sql_found_rows":")" + std::to_string(total) + R"(",")" + key + R"(":[)" + rows + "]}";
}

// Builds the transactions answer in the same way, under trans_detail_list, with every line at an
// amount of 20900.
std::string linesPage(int first, int count, int total, const std::string& status = "3") {
  std::string rows;
  for (int i = first; i < first + count; ++i) {
    if (!rows.empty()) rows += ",";
    rows += R"({"order_id":"O)" + std::to_string(i) + R"(","trans_amount":"20900","order_status":")" + status +
            R"(","status_desc":"支付成功","package_name":"套餐)" + std::to_string(i) + R"(","buy_time":"2015-03-05"})";
  }
  return R"({"ret":"0","sql_found_rows":")" + std::to_string(total) + R"(","trans_detail_list":[)" + rows + "]}";
}

class CrowdFundListsTest : public crowdfundtest::MineTest {
 protected:
  // Answers a list path page by page: page N gets pages[N] (the last one repeats).
  void answerPages(const std::string& path, std::vector<std::string> pages) {
    // The "&" after the number keeps page_no=1 from matching page_no=10.
    service.on("GET", path, [pages](const sampleservice::RecordedRequest& r) {
      size_t n = 0;
      for (size_t i = 0; i < pages.size(); ++i) {
        if (r.query.find("page_no=" + std::to_string(i) + "&") != std::string::npos) n = i;
      }
      return Answer::json(pages[n]);
    });
  }
  // Pushes the detail screen for project 1201. `index` picks the page it opens on (0 is rights, 1
  // is transactions, as the calls below use), and incomeOnly switches the rights page to the path
  // without badges.
  std::shared_ptr<MyCrowdFundItemDetailController> openProject(unsigned index, bool incomeOnly = false) {
    auto screen = std::make_shared<MyCrowdFundItemDetailController>();
    screen->itemID = "1201";
    screen->itemName = "山间咖啡馆";
    screen->currentIndex = index;
    screen->isIncomeOnly = incomeOnly;
    return push(screen);
  }
  // Both pages of the screen have their first page in (or failed): nothing of it is still on the wire.
  bool bothIn(const std::shared_ptr<MyCrowdFundItemDetailController>& screen) {
    return tester.pumpUntil([&] {
      return screen->incomeDetailViewController()->refreshFooterView()->state() != kestrova::kTOVRefreshLoading &&
             screen->buyDetailViewController()->refreshFooterView()->state() != kestrova::kTOVRefreshLoading;
    });
  }
  template <class List>
  bool settled(const List& list) {
    // The callers ignore this result; it only pumps until neither a reload nor a next-page load is
    // in progress.
    return tester.pumpUntil([&] { return !list->isReloading() && !list->isLoadingNextPage(); });
  }
};

TEST_F(CrowdFundListsTest, OneProjectsListsPageByPage) {
  struct Case {
    // The JSON key is unused for transactions, since linesPage fixes its own key.
    const char* name;
    const char* path;
    const char* key;
    bool transactions;
    bool incomeOnly;
    const char* empty;
  };
  const std::vector<Case> cases = {
      {"rights", kRights, "income_detail_list", false, false, "暂无权益记录"},
      {"rights without badges", kRightsWithoutBadges, "element_detail_list", false, true, "暂无权益记录"},
      {"transactions", kLines, "", true, false, "暂无交易记录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = [&](int first, int count, int total) {
      return c.transactions ? linesPage(first, count, total) : rightsPage(c.key, first, count, total);
    };
    // First page of ten out of eleven, then the eleventh: the end.
    service.clearRequests();
    answerPages(c.path, {page(0, 10, 11), page(10, 1, 11)});
    auto screen = openProject(c.transactions ? 1 : 0, c.incomeOnly);
    // Casts either page to their common base so that the same checks apply to both.
    std::shared_ptr<kestrova::MyFinanceItemTransationOrIncomeVC> list =
        c.transactions ? std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->buyDetailViewController())
                       : std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->incomeDetailViewController());
    ASSERT_TRUE(tester.pumpUntil([&] { return list->currentDataArrayCount() == 10; }));
    settled(list);
    EXPECT_EQ(list->totalCount(), 11);
    EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshNormal);
    EXPECT_FALSE(list->view()->isHidden());
    // Triggers the footer directly: page 1 brings the eleventh record and ends the list.
    list->tovRefreshTableFooterDidTriggerRefresh(*list->refreshFooterView());
    ASSERT_TRUE(tester.pumpUntil([&] { return list->currentDataArrayCount() == 11; }));
    settled(list);
    EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshAllLoaded);
    EXPECT_EQ(paramOf(c.path, "page_no"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(paramOf(c.path, "project_code"), (std::vector<std::string>{"1201", "1201"}));
    // Waits for both pages before popping, so no request from this step is still on its way when
    // the next step starts.
    ASSERT_TRUE(bothIn(screen));
    root->popToRootViewController(false);
    tester.pump(1);

    // Nothing: the empty text and a blank footer.
    answerPages(c.path, {R"({"ret":"0","sql_found_rows":"0"})"});
    screen = openProject(c.transactions ? 1 : 0, c.incomeOnly);
    list = c.transactions ? std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->buyDetailViewController())
                          : std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->incomeDetailViewController());
    ASSERT_TRUE(tester.pumpUntil([&] { return !list->notFoundLabel()->isHidden(); }));
    EXPECT_EQ(list->notFoundLabel()->text(), c.empty);
    EXPECT_EQ(list->refreshFooterView()->state(), kestrova::kTOVRefreshBlank);
    ASSERT_TRUE(bothIn(screen));
    root->popToRootViewController(false);
    tester.pump(1);

    // A failed first page: the retry cover; retry asks for the same page again.
    answerPages(c.path, {R"({"ret":"70001","ret_msg":"系统繁忙"})"});
    screen = openProject(c.transactions ? 1 : 0, c.incomeOnly);
    list = c.transactions ? std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->buyDetailViewController())
                          : std::static_pointer_cast<kestrova::MyFinanceItemTransationOrIncomeVC>(screen->incomeDetailViewController());
    ASSERT_TRUE(tester.pumpUntil([&] { return !list->coverView()->isHidden(); }));
    // The answer changes to three of three before the retry, so a successful reload shows three
    // rows.
    answerPages(c.path, {page(0, 3, 3)});
    const size_t asked = received("GET", c.path).size();
    // The RetryView passed here only stands in as the sender.
    list->didClickToResty(*std::make_shared<kestrova::RetryView>(kit::Rect()));
    ASSERT_TRUE(tester.pumpUntil([&] { return list->currentDataArrayCount() == 3; }));
    // A retry sends exactly one new request, again for page_no 0, and takes the cover down.
    EXPECT_EQ(received("GET", c.path).size(), asked + 1);
    EXPECT_EQ(paramOf(c.path, "page_no").back(), "0");
    EXPECT_TRUE(list->coverView()->isHidden());
    ASSERT_TRUE(bothIn(screen));
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(CrowdFundListsTest, RowTexts) {
  auto bonus = std::make_shared<kestrova::CrowdFundBonus>();
  bonus->count = 2;
  auto goods = std::make_shared<kestrova::CrowdFundGoods>();
  goods->count = 1;
  kestrova::CrowdFundElement plain;
  plain.count = 5;
  // A bonus counts in "个", goods count in "项", and a plain element gets no text.
  EXPECT_EQ(kestrova::CrowdFundRowTexts::rightAmount(*bonus), "2个");
  EXPECT_EQ(kestrova::CrowdFundRowTexts::rightAmount(*goods), "1项");
  EXPECT_EQ(kestrova::CrowdFundRowTexts::rightAmount(plain), "");
  struct Case {
    double fen;
    std::string text;
  } cases[] = {{20900, "+209.00元"}, {0, "+0.00元"}, {-1234, "-12.34元"}, {5, "+0.05元"}};
  for (const auto& c : cases) {
    kestrova::CrowdFundBuyDetail line;
    line.amount = c.fen;
    EXPECT_EQ(kestrova::CrowdFundRowTexts::transactionAmount(line), c.text) << c.fen;
  }
}

TEST_F(CrowdFundListsTest, RowsLeadToTheirDetails) {
  std::vector<std::string> opened;
  // Records which order screen was asked for, with the order id and status code; the two stubs
  // tell detail from confirmation.
  navigator->on<kestrova::screens::CrowdFundOrderDetail>([&](const kestrova::screens::CrowdFundOrderDetail& r) {
    opened.push_back("detail " + r.orderId + " " + std::to_string(r.statusCode));
    return std::make_shared<kit::ViewController>();
  });
  navigator->on<kestrova::screens::CrowdFundConfirmOrder>([&](const kestrova::screens::CrowdFundConfirmOrder& r) {
    opened.push_back("confirm " + r.orderId + " " + std::to_string(r.statusCode));
    return std::make_shared<kit::ViewController>();
  });
  // Two rights of the same order O1: E1 of type 1 leads to the right detail, and E2 of type 2
  // leads to the badge detail.
  answerPages(kRights, {R"({"ret":"0","sql_found_rows":"2","income_detail_list":[
      {"element_code":"E1","order_id":"O1","element_name":"咖啡豆礼盒","status":"1","element_type":"1","element_counts":"1"},
      {"element_code":"E2","order_id":"O1","element_name":"出品人徽章","status":"3","element_type":"2","element_counts":"1"}]})"});
  // O0 has status 1 and leads to order confirmation; O9 has status 3 and leads to the order
  // detail.
  answerPages(kLines, {R"({"ret":"0","sql_found_rows":"2","trans_detail_list":[
      {"order_id":"O0","trans_amount":"20900","order_status":"1","status_desc":"待支付","package_name":"甲","buy_time":"2015"},
      {"order_id":"O9","trans_amount":"100","order_status":"3","status_desc":"支付成功","package_name":"乙","buy_time":"2015"}]})"});
  auto screen = openProject(0);
  auto rights = screen->incomeDetailViewController();
  auto lines = screen->buyDetailViewController();
  ASSERT_TRUE(tester.pumpUntil([&] { return rights->currentDataArrayCount() == 2 && lines->currentDataArrayCount() == 2; }));
  tester.pump(1);
  auto cell = std::dynamic_pointer_cast<kestrova::CrowdFundIncomeDetailCell>(rights->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textTitle(), "出品人徽章");
  EXPECT_EQ(cell->amountLabel()->text(), "1个");
  // The amount label ends 25 points inside the right edge of the cell's content.
  EXPECT_DOUBLE_EQ(cell->amountLabel()->frame().maxX(), cell->contentView()->bounds().size.width - 25);

  rights->didSelectRow(*rights->tableView(), {0, 1});
  tester.pump(0.1);
  auto* badge = dynamic_cast<kestrova::MyCrowdFundBonusDetailVC*>(root->viewControllers().back().get());
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->projectName, "山间咖啡馆");
  EXPECT_EQ(badge->elementId, "E2");
  root->popToViewController(screen.get(), false);
  rights->didSelectRow(*rights->tableView(), {0, 0});
  tester.pump(0.1);
  EXPECT_TRUE(dynamic_cast<kestrova::MyCrowdFundElementDetailVC*>(root->viewControllers().back().get()));
  root->popToViewController(screen.get(), false);

  // Switches to the transactions segment before selecting its rows.
  screen->clickSegmentedButton(1);
  lines->didSelectRow(*lines->tableView(), {0, 0});
  tester.pump(0.1);
  root->popToViewController(screen.get(), false);
  lines->didSelectRow(*lines->tableView(), {0, 1});
  tester.pump(0.1);
  EXPECT_EQ(opened, (std::vector<std::string>{"confirm O0 1", "detail O9 3"}));
  root->popToViewController(screen.get(), false);

  // The confirmation found the order paid: its line shows the new state and leads to the detail.
  auto order = std::make_shared<kestrova::OrderModel>();
  order->orderId = "O0";
  order->status = 3;
  order->statusDesc = "支付成功";
  // Posting an OrderModel for O0 with status 3 updates its line, so the next selection opens the
  // detail with status 3.
  kit::NotificationCenter::defaultCenter().post(kestrova::BuyDetailStatusDidChange, order);
  tester.pump(0.1);
  lines->didSelectRow(*lines->tableView(), {0, 0});
  tester.pump(0.1);
  EXPECT_EQ(opened.back(), "detail O0 3");
}

TEST_F(CrowdFundListsTest, EveryProjectsListsOpenBySection) {
  // Each asset has a pay amount of 20900 fen, shown as "投资 : 209.00元".
  auto asset = [](const std::string& id, const std::string& name, int rights) {
    auto a = std::make_shared<kestrova::CrowdFundProjectAsset>();
    a->project = std::make_shared<kestrova::CrowdFundProject>();
    a->project->projectId = id;
    a->project->name = name;
    a->elementCount = rights;
    a->payAmount = 20900;
    return a;
  };
  // One project: its section opens and loads by itself.
  answerPages(kRights, {rightsPage("income_detail_list", 0, 2, 2)});
  auto one = std::make_shared<kestrova::MyCrowdFundAllDetailController>();
  one->itemArray = {asset("1201", "山间咖啡馆", 2)};
  push(one);
  auto rights = one->incomeDetailViewController();
  ASSERT_TRUE(tester.pumpUntil([&] { return rights->currentDataArrayCount(0) == 2; }));
  // The hidden transactions page opened and loaded its only section too.
  ASSERT_TRUE(tester.pumpUntil([&] {
    return one->buyDetailViewController()->currentFooterStateOnSection(0) !=
           kestrova::MyFinanceAllTransationOrIncomeVC::kLoading;
  }));
  // Either outcome of the hidden transactions section is accepted: rows displayed or an empty
  // footer.
  EXPECT_TRUE(one->buyDetailViewController()->currentDisplayState(0) ||
              one->buyDetailViewController()->currentFooterStateOnSection(0) ==
                  kestrova::MyFinanceAllTransationOrIncomeVC::kEmpty);
  EXPECT_TRUE(rights->currentDisplayState(0));
  EXPECT_EQ(rights->currentFooterStateOnSection(0), kestrova::MyFinanceAllTransationOrIncomeVC::kAllLoaded);
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("山间咖啡馆"));
  // elementCount 2 is shown as "权益 : 2项".
  EXPECT_TRUE(tester.isShown("权益 : 2项"));
  root->popToRootViewController(false);
  tester.pump(1);

  // Two projects: nothing loads until a section is opened; one without rights closes again with
  // the alert.
  service.clearRequests();
  answerPages(kRights, {R"({"ret":"0","sql_found_rows":"0"})"});
  auto two = std::make_shared<kestrova::MyCrowdFundAllDetailController>();
  // The first project holds no rights, and currentIndex 1 opens the screen on the transactions
  // page.
  two->itemArray = {asset("1201", "山间咖啡馆", 0), asset("2022", "桌游吧", 3)};
  two->currentIndex = 1;
  push(two);
  tester.pump(1);
  // With two projects, the sections start collapsed, so neither list sends a request.
  EXPECT_TRUE(received("GET", kRights).empty());
  EXPECT_TRUE(received("GET", kLines).empty());
  EXPECT_TRUE(tester.isShown("投资 : 209.00元"));
  two->clickSegmentedButton(0);
  EXPECT_EQ(two->currentIndex, 0u);
  rights = two->incomeDetailViewController();
  // The header's tag carries the section number, so a bare control tagged kHeaderTagBase + 0 opens
  // section 0.
  kit::Control header;
  header.setTag(kestrova::MyFinanceAllTransationOrIncomeVC::kHeaderTagBase + 0);
  rights->clickHeader(header);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("暂无权益记录"); }));
  EXPECT_FALSE(rights->currentDisplayState(0));
  EXPECT_EQ(rights->currentFooterStateOnSection(0), kestrova::MyFinanceAllTransationOrIncomeVC::kEmpty);
  // Only the opened section's project was asked for.
  EXPECT_EQ(paramOf(kRights, "project_code"), (std::vector<std::string>{"1201"}));
}

TEST_F(CrowdFundListsTest, TheBadgeListHasItsOwnBarAndReportsAChosenBadge) {
  // Badge-list requests are built by a real AppNavigator.
  navigator->answerFrom<kestrova::screens::CrowdFundBadges>(std::make_shared<kestrova::AppNavigator>());
  answerPages(kBadges, {R"({"ret":"0","sql_found_rows":"1","bonus_detail_list":[
      {"element_code":"E2","order_id":"O1","element_name":"出品人徽章","status":"3","status_desc":"已发放","element_counts":"2"}]})"});
  std::vector<std::string> chosen;
  // Opens the list with the project id, the project name and a callback that receives the chosen
  // right.
  auto list = kestrova::openScreen(kestrova::screens::CrowdFundBadges{
      "1201", "山间咖啡馆", [&](const std::string& name, std::shared_ptr<kestrova::CrowdFundElement> right) {
        chosen.push_back(name + " " + right->elementId);
      }});
  auto badges = std::dynamic_pointer_cast<kestrova::MyCrowdFundItemBonusOnlyVC>(list);
  ASSERT_TRUE(badges);
  push(badges);
  ASSERT_TRUE(tester.pumpUntil([&] { return badges->currentDataArrayCount() == 1; }));
  tester.pump(1);
  EXPECT_EQ(badges->title(), "制片人权益章");
  EXPECT_FALSE(badges->navBarHidden());
  // The table starts just below the visible navigation bar.
  EXPECT_DOUBLE_EQ(badges->tableView()->frame().minY(), badges->heightNavBar());
  EXPECT_TRUE(tester.isShown("2个"));
  // Selecting a row reports the project name and the element id through the callback.
  badges->didSelectRow(*badges->tableView(), {0, 0});
  EXPECT_EQ(chosen, (std::vector<std::string>{"山间咖啡馆 E2"}));

  // The right bar button opens a web page for project 1201's rights, with the same title.
  tester.tap(*badges->rightBarButton());
  tester.pump(1);
  auto* page = dynamic_cast<kestrova::KTWebViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "制片人权益章");
  EXPECT_NE(page->urlString.find("/content/resource/mobile/crowdfund/rights_1201.html"), std::string::npos)
      << page->urlString;
}

TEST_F(CrowdFundListsTest, EveryProjectsTransactionsTakeAnOrdersNewState) {
  answerPages(kLines, {R"({"ret":"0","sql_found_rows":"1","trans_detail_list":[
      {"order_id":"O5","trans_amount":"100","order_status":"1","status_desc":"待支付","package_name":"甲","buy_time":"2015"}]})"});
  auto asset = std::make_shared<kestrova::CrowdFundProjectAsset>();
  asset->project = std::make_shared<kestrova::CrowdFundProject>();
  asset->project->projectId = "1201";
  asset->project->name = "山间咖啡馆";
  auto all = std::make_shared<kestrova::MyCrowdFundAllDetailController>();
  all->itemArray = {asset};
  all->currentIndex = 1;
  push(all);
  auto lines = all->buyDetailViewController();
  ASSERT_TRUE(tester.pumpUntil([&] { return lines->currentDataArrayCount(0) == 1; }));
  tester.pump(1);
  EXPECT_TRUE(tester.isShown("待支付"));
  // Another order, and a posting without an order, change nothing.
  auto other = std::make_shared<kestrova::OrderModel>();
  other->orderId = "O6";
  other->statusDesc = "支付成功";
  kit::NotificationCenter::defaultCenter().post(kestrova::BuyDetailStatusDidChange, other);
  // Neither a different order id nor a posting that carries only a string changes the line; only a
  // matching OrderModel does.
  kit::NotificationCenter::defaultCenter().post(kestrova::BuyDetailStatusDidChange, std::string("O5"));
  tester.pump(0.1);
  EXPECT_TRUE(tester.isShown("待支付"));
  auto order = std::make_shared<kestrova::OrderModel>();
  order->orderId = "O5";
  order->status = 4;
  order->statusDesc = "支付失败";
  kit::NotificationCenter::defaultCenter().post(kestrova::BuyDetailStatusDidChange, order);
  tester.pump(0.1);
  EXPECT_TRUE(tester.isShown("支付失败"));
  EXPECT_FALSE(tester.isShown("待支付"));
  // recordAt returns a std::any holding the line, whose statusCode now follows the order's status,
  // 4.
  auto line = std::any_cast<std::shared_ptr<kestrova::CrowdFundBuyDetail>>(lines->recordAt(0, 0));
  EXPECT_EQ(line->statusCode, 4u);
}

}  // namespace
