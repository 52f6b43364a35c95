// The detail pages of what a backer owns, built from their records: a producer badge and a right
// (as tables of answers to sections and rows), links opened outside the app, and the held
// project's page with its own way to buy another share.
#include <gtest/gtest.h>

#include "app/crowdfund/CrowdFundMineTestSupport.h"
#include "crowdfund/mine/MyCrowFundDetailVC.h"
#include "crowdfund/mine/MyCrowdFundBonusDetailVC.h"
#include "crowdfund/mine/MyCrowdFundElementDetailVC.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "products/KTHomeViewController.h"
#include "support/Shots.h"

namespace {

using kestrova::MyCrowdFundBonusDetailVC;
using kestrova::MyCrowdFundElementDetailVC;
using sampleservice::Answer;

// Paths the two record screens ask. Each test sets their answers on the sample service first, then
// reads back what the screens sent.
constexpr const char* kBonusPath = "/app/account/get_cfproject_bonus_info/";
constexpr const char* kRightPath = "/app/account/get_cfproject_element_info/";

// What a built page shows, section by section.
struct Page {
  std::string image;
  std::string status, statusDesc;
  std::vector<std::string> amountValues;  // empty: no amount block
  std::vector<std::string> orderValues;   // empty: no order block
  std::vector<std::string> userInfo;      // the texts of the user block, top to bottom; empty: none
  // True when the screen built a phone view. The right tests expect it to be the opposite of
  // viewButton.
  bool phone = false;
  // True when the screen built a footer. The right tests show this footer carries the 查看 button.
  bool viewButton = false;
};

// pageOf turns a built screen into a Page so that cases can compare whole sections. expectStacked
// checks the geometry of the same sections.
class DetailTest : public crowdfundtest::MineTest {
 protected:
  // A template, so one reader serves both the badge screen and the right screen, which offer the
  // same accessor names.
  template <class Screen>
  Page pageOf(const std::shared_ptr<Screen>& s) {
    Page page;
    // On a missing page the expectation fails and an empty Page comes back. Later comparisons then
    // fail on values instead of dereferencing a null content view.
    EXPECT_TRUE(s->contentView()) << "no page built";
    if (!s->contentView()) return page;
    page.status = s->statusView()->statusLabel()->text();
    page.statusDesc = s->statusView()->statusDescLabel()->text();
    if (s->amountView()) page.amountValues = s->amountView()->values();
    if (s->orderView()) page.orderValues = s->orderView()->values();
    // Only Label subviews are kept, in subview order. Any other view inside the block is skipped,
    // so userInfo holds just the texts.
    if (s->userInfoView()) {
      for (const auto& view : s->userInfoView()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<kit::Label>(view)) page.userInfo.push_back(label->text());
      }
    }
    page.phone = s->phoneView() != nullptr;
    page.viewButton = s->footerView() != nullptr;
    return page;
  }
  // Sections follow each other without gaps or overlaps, and the page scrolls to the last one.
  template <class Screen>
  void expectStacked(const std::shared_ptr<Screen>& s) {
    // The walk starts at the bottom of the status view. Each present section must begin exactly
    // where the one before ended. For example, if status ends at 120 and the amount block spans
    // 120 to 220, the order block must start at 220.
    double y = s->statusView()->frame().maxY();
    // The casts give every accessor's result one pointer type, because a braced list needs a
    // single element type. The order checked is amount, order, user block, phone, footer.
    for (const kit::View* section : {static_cast<kit::View*>(s->amountView().get()), static_cast<kit::View*>(s->orderView().get()),
                                     s->userInfoView().get(), static_cast<kit::View*>(s->phoneView().get()),
                                     s->footerView().get()}) {
      // Absent sections are skipped, so the check runs only between the sections that exist.
      if (!section) continue;
      EXPECT_DOUBLE_EQ(section->frame().minY(), y);
      y = section->frame().maxY();
    }
    // The scrollable height must equal the last section's bottom, leaving no space below it.
    EXPECT_DOUBLE_EQ(s->contentView()->contentSize().height, y);
  }
};

TEST_F(DetailTest, BadgeRecordsToSections) {
  struct Case {
    const char* name;
    std::string answer;
    std::string projectName;
    Page expected;
  };
  // Page fields are given in order: image, status, statusDesc, amountValues, orderValues,
  // userInfo, phone, viewButton. Status comes from status_desc and statusDesc from element_name.
  // In the first case the amount rows are element_counts, create_time and check_time, and the
  // order rows are package_name, the screen's project name and order id O7.
  const std::vector<Case> cases = {
      {"granted, with a grant time",
       R"({"ret":"0","element_name":"出品人徽章","status":"3","status_desc":"已发放","package_name":"包间年卡",
           "create_time":"2015-03-05 10:00:00","element_counts":"2","check_time":"2015-04-01"})",
       "桌游吧",
       {"", "已发放", "出品人徽章", {"2", "2015-03-05 10:00:00", "2015-04-01"}, {"包间年卡", "桌游吧", "O7"}, {}, true, false}},
      {"no grant time: two amount rows; no project name: an empty value",
       R"({"ret":"0","element_name":"出品人徽章","status":"5","status_desc":"发放失败","package_name":"包间年卡",
           "create_time":"2015-03-05 10:00:00","element_counts":"1","check_time":""})",
       "",
       {"", "发放失败", "出品人徽章", {"1", "2015-03-05 10:00:00"}, {"包间年卡", "", "O7"}, {}, true, false}},
      {"no package name: the order block is empty",
       R"({"ret":"0","element_name":"出品人徽章","status":"4","status_desc":"待发放","element_counts":"1"})",
       "桌游吧",
       {"", "待发放", "出品人徽章", {"1"}, {}, {}, true, false}},
  };
  // Each case pushes a fresh screen and pops back to root at the end, so every case starts from
  // the same stack.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is set before the push, so the screen's first load already gets this case's
    // record.
    service.on("GET", kBonusPath, Answer::json(c.answer));
    auto screen = std::make_shared<MyCrowdFundBonusDetailVC>();
    screen->orderId = "O7";
    screen->elementId = "E2";
    screen->projectCode = "2022";
    screen->projectName = c.projectName;
    push(screen);
    ASSERT_TRUE(tester.pumpUntil([&] { return screen->contentView() != nullptr; }));
    const Page page = pageOf(screen);
    EXPECT_EQ(page.status, c.expected.status);
    EXPECT_EQ(page.statusDesc, c.expected.statusDesc);
    EXPECT_EQ(page.amountValues, c.expected.amountValues);
    EXPECT_EQ(page.orderValues, c.expected.orderValues);
    EXPECT_EQ(page.phone, c.expected.phone);
    // The badge's first amount title is the same whatever the record holds.
    EXPECT_EQ(screen->amountView()->titles().front(), "制片人权益章（个）");
    // No order row is highlighted on the badge in any case.
    EXPECT_EQ(screen->orderHilightIndex(), -1);
    expectStacked(screen);
    // The last request is the one from this case's screen. The three identifiers set on it must
    // appear in its query. The match is a substring search, so order_id=O7 would also accept a
    // longer id that begins with it.
    const auto query = received("GET", kBonusPath).back().query;
    EXPECT_NE(query.find("order_id=O7"), std::string::npos) << query;
    EXPECT_NE(query.find("element_code=E2"), std::string::npos) << query;
    EXPECT_NE(query.find("project_code=2022"), std::string::npos) << query;
    root->popToRootViewController(false);
    tester.pump(1);
  }
  // The state picture by the badge's state.
  EXPECT_EQ(kestrova::rightStateImage(3), "transation_status_success");
  EXPECT_EQ(kestrova::rightStateImage(5), "transation_status_faield");
  EXPECT_EQ(kestrova::rightStateImage(4), "transation_detail_waiting");
  EXPECT_EQ(kestrova::rightStateImage(0), "transation_detail_waiting");
}

TEST_F(DetailTest, RightRecordsToSections) {
  const std::string contact = R"("user_info":{"name":"张三","mobile":"13800000000","email":"z@example.com"})";
  const std::string contactNoMail = R"("user_info":{"name":"张三","mobile":"13800000000"})";
  const std::string address =
      R"("delivery_address":{"name":"李四","mobile":"13900000000","address":"浙江省杭州市西湖区文三路1号"})";
  const std::string noName = R"("delivery_address":{"name":"","mobile":"13900000000","address":"文三路1号"})";
  // Builds a right record with fixed status, amount and order fields, then appends the need flags.
  // An extra part is added after a comma only when it is not empty. For example, answer(flags, "")
  // closes right after need_address.
  auto answer = [](const std::string& needs, const std::string& extra) {
    return R"({"ret":"0","element_name":"咖啡豆礼盒","status":"1","status_desc":"待发货","package_name":"咖啡豆礼盒",
               "create_time":"2015-03-05 10:00:00","counts":"2","check_time":"2015-06-01",)" +
           needs + (extra.empty() ? "" : "," + extra) + "}";
  };
  struct Case {
    const char* name;
    std::string answer;
    std::string link;
    std::vector<std::string> userInfo;
    bool phone;
  };
  // The user block follows the need flags, not the data present. A contact shows a title plus
  // name, mobile and mail if given. An address adds its title and three lines only when its name
  // is non-empty. A link replaces the phone with 查看.
  const std::vector<Case> cases = {
      {"contact with e-mail and an address",
       answer(R"("need_mobile":"1","need_address":"1")", contact + "," + address),
       "",
       {"联系人信息", "张三", "13800000000", "z@example.com", "收货地址", "李四", "13900000000",
        "浙江省杭州市西湖区文三路1号"},
       true},
      {"a contact without e-mail shows two lines",
       answer(R"("need_mobile":"1","need_address":"0")", contactNoMail + "," + address),
       "",
       {"联系人信息", "张三", "13800000000"},
       true},
      {"a contact without a delivery address",
       answer(R"("need_mobile":"1","need_address":"0")", contact),
       "",
       {"联系人信息", "张三", "13800000000", "z@example.com"},
       true},
      {"an address without a contact name shows no address part",
       answer(R"("need_mobile":"0","need_address":"1")", contact + "," + noName),
       "",
       {},
       true},
      {"needs neither: no user block",
       answer(R"("need_mobile":"0","need_address":"0")", contact + "," + address),
       "",
       {},
       true},
      {"an electronic item with a link: 查看 instead of the phone",
       answer(R"("need_mobile":"0","need_address":"0")", ""),
       "https://127.0.0.1/code/1",
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the answer before its screen loads.
    service.on("GET", kRightPath, Answer::json(c.answer));
    auto screen = std::make_shared<MyCrowdFundElementDetailVC>();
    screen->orderId = "O1";
    screen->elementId = "E1";
    screen->projectCode = "1201";
    screen->projectName = "山间咖啡馆";
    screen->link = c.link;
    push(screen);
    ASSERT_TRUE(tester.pumpUntil([&] { return screen->contentView() != nullptr; }));
    const Page page = pageOf(screen);
    EXPECT_EQ(page.status, "待发货");
    EXPECT_EQ(page.statusDesc, "咖啡豆礼盒");
    // The amount, title and order rows never change between cases, because the answer lambda keeps
    // those fields fixed.
    EXPECT_EQ(page.amountValues, (std::vector<std::string>{"2", "2015-03-05 10:00:00", "2015-06-01"}));
    EXPECT_EQ(screen->amountView()->titles(), (std::vector<std::string>{"数量", "购买时间", "预计发放时间"}));
    EXPECT_EQ(page.orderValues, (std::vector<std::string>{"咖啡豆礼盒", "山间咖啡馆", "O1"}));
    EXPECT_EQ(page.userInfo, c.userInfo);
    EXPECT_EQ(page.phone, c.phone);
    // The footer and its 查看 button appear exactly when the phone view does not.
    EXPECT_EQ(page.viewButton, !c.phone);
    EXPECT_EQ(tester.isShown("查看"), !c.phone);
    expectStacked(screen);
    if (!page.userInfo.empty()) {
      // The block ends 13 under the address, or 15 under the last contact line.
      const auto& labels = screen->userInfoView()->subviews();
      const double last = labels.back()->frame().maxY();
      // Worked example: the first case has eight labels, so the height is the last label's bottom
      // plus 13. The third case has four labels, so it is the last bottom plus 15.
      EXPECT_DOUBLE_EQ(screen->userInfoView()->frame().height(), last + (c.userInfo.size() > 4 ? 13 : 15));
    }
    root->popToRootViewController(false);
    tester.pump(1);
  }
}

TEST_F(DetailTest, AFailedLoadShowsTheRetryCoverAndRetryBuildsThePage) {
  // A non-zero ret counts as a failed load, so the page stays unbuilt and the cover shows instead.
  service.on("GET", kRightPath, Answer::json(R"({"ret":"70001","ret_msg":"系统繁忙"})"));
  auto screen = std::make_shared<MyCrowdFundElementDetailVC>();
  screen->orderId = "O1";
  push(screen);
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->coverView()->isHidden(); }));
  EXPECT_FALSE(screen->contentView());
  // The success answer is set before the retry tap, so the second load builds the page. One
  // request per load gives two in all.
  service.on("GET", kRightPath,
             Answer::json(R"({"ret":"0","element_name":"咖啡豆礼盒","status":"3","status_desc":"已发货","counts":"1"})"));
  tester.tap("请点击重试");
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->contentView() != nullptr; }));
  EXPECT_TRUE(screen->coverView()->isHidden());
  EXPECT_EQ(screen->statusView()->statusLabel()->text(), "已发货");
  EXPECT_EQ(received("GET", kRightPath).size(), 2u);
}

TEST_F(DetailTest, OnlyWebLinksFromTheServiceAreOpened) {
  struct Case {
    std::string link;
    bool opened;
  } cases[] = {
      {"https://127.0.0.1/code/1", true},
      {"HTTP://127.0.0.1/code/1", true},
      {"tel://4008000000", false},
      {"javascript:alert(1)", false},
      {"sms://10086", false},
      {"file:///etc/passwd", false},
      {"http://", false},
      {"http://127.0.0.1/a b", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // The verdict of isWebLink is checked directly, then through the screen. showWebContent opens
    // the link only when it is accepted. The scheme is matched regardless of case, while a missing
    // host, a space or an empty link is refused.
    EXPECT_EQ(kestrova::isWebLink(c.link), c.opened);
    // Clearing the opened URLs makes the count below belong to this case alone.
    kit::Application::shared().reset();
    MyCrowdFundElementDetailVC screen;
    screen.link = c.link;
    screen.showWebContent();
    EXPECT_EQ(kit::Application::shared().openedURLs().size(), c.opened ? 1u : 0u);
  }
}

TEST_F(DetailTest, TheSamplePagesLookFinished) {
  // The badge and the right of the sample service, rendered for a look.
  auto badge = std::make_shared<MyCrowdFundBonusDetailVC>();
  badge->orderId = "CF201503050001";
  badge->projectName = "桌游吧";
  // Each page becomes the window's root so the shot shows it alone. The fixture's root is put back
  // afterwards for the tests that follow.
  window->setRootViewController(badge);
  ASSERT_TRUE(tester.pumpUntil([&] { return badge->contentView() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(testsupport::keepShot(*window, "crowdfund-badge"));
  auto right = std::make_shared<MyCrowdFundElementDetailVC>();
  right->orderId = "CF201503050001";
  right->projectName = "桌游吧";
  window->setRootViewController(right);
  ASSERT_TRUE(tester.pumpUntil([&] { return right->contentView() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(testsupport::keepShot(*window, "crowdfund-right"));
  window->setRootViewController(root);
}

// --- The held project's page --------------------------------------------------------------------------

class ProjectDetailTest : public crowdfundtest::MineTest {
 protected:
  void SetUp() override {
    crowdfundtest::MineTest::SetUp();
    // The order form is stubbed. Each request records "packageId projectId projectName" and yields
    // a plain screen titled "order", which the tests then look for.
    navigator->on<kestrova::screens::CrowdfundOrder>([this](const kestrova::screens::CrowdfundOrder& r) {
      ordered.push_back(r.package->packageId + " " + r.projectId + " " + r.projectName);
      auto form = std::make_shared<kit::ViewController>();
      form->setTitle("order");
      return form;
    });
  }
  void TearDown() override {
    crowdfundtest::MineTest::TearDown();
  }
  // Builds a project with the given id, pushes its detail and waits until the packages have
  // loaded. The screen is also kept in the fixture's member.
  std::shared_ptr<kestrova::MyCrowFundDetailVC> open(const std::string& id) {
    auto project = std::make_shared<kestrova::CrowdFundProject>();
    project->projectId = id;
    project->name = "桌游吧";
    screen = std::make_shared<kestrova::MyCrowFundDetailVC>();
    screen->setProject(project);
    push(screen);
    // A pump of one second after loading lets the table and header settle before the test reads
    // them.
    EXPECT_TRUE(tester.pumpUntil([&] { return !screen->packages().empty(); }));
    tester.pump(1);
    return screen;
  }
  // One entry for each order form the navigator was asked for, in order.
  std::vector<std::string> ordered;
  std::shared_ptr<kestrova::MyCrowFundDetailVC> screen;
};

// Each case maps a project time state plus a package state and remaining count to a blocking
// message. An empty message means the purchase may go on. A package state of 0 wins over a project
// that is not yet open. State 3 means closed, while state 2 or zero remaining means sold out.
TEST_F(ProjectDetailTest, APackageThatCannotBeBoughtSaysWhy) {
  struct Case {
    uint32_t timeStatus, status;
    int32_t remain;
    std::string message;
  } cases[] = {
      {0, 1, 5, "该项目尚未开放购买"}, {0, 0, 5, "该套餐尚未开放购买"}, {1, 0, 5, "该套餐尚未开放购买"},
      {1, 3, 5, "该套餐已关闭购买"},   {1, 2, 5, "该套餐已售罄"},       {1, 1, 0, "该套餐已售罄"},
      {2, 1, 5, ""},                  {1, 1, 5, ""},
  };
  for (const auto& c : cases) {
    kestrova::CrowdFundProject project;
    project.timeStatus = c.timeStatus;
    kestrova::CrowdFundPackage package;
    package.status = c.status;
    package.remainCount = c.remain;
    EXPECT_EQ(kestrova::MyCrowFundDetailVC::purchaseBlocker(project, package), c.message)
        << c.timeStatus << " " << c.status << " " << c.remain;
  }
  open("2022");
  ASSERT_EQ(screen->packages().size(), 2u);
  // In the sample project the second package is sold out. Selecting it shows the reason and never
  // starts an account refresh.
  screen->didSelectRow(*screen->tableView(), {0, 1});  // sold out
  tester.pump(0.1);
  EXPECT_TRUE(tester.isShown("该套餐已售罄"));
  EXPECT_TRUE(received("GET", "/app/user/get_account_info/").empty());
}

TEST_F(ProjectDetailTest, WithACardTheOrderFormOpensAfterTheAccountRefresh) {
  open("2022");
  EXPECT_TRUE(tester.isShown("桌游体验卡"));
  screen->didSelectRow(*screen->tableView(), {0, 0});
  ASSERT_TRUE(tester.pumpUntil([&] { return !ordered.empty(); }));
  // The package, project id and name come through from the selected row and the opened project.
  EXPECT_EQ(ordered, (std::vector<std::string>{"202201 2022 桌游吧"}));
  // Exactly one account refresh runs before the form opens.
  EXPECT_EQ(received("GET", "/app/user/get_account_info/").size(), 1u);
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back()->title(), "order");
}

TEST_F(ProjectDetailTest, WithoutACardTheGateRunsAndABoundCardLeadsToTheOrderForm) {
  open("2022");
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"0","ret_msg":"","self_channel_card_no":"0"})"));
  screen->buyPackage(screen->packages()[0]);
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->accountCardManager() != nullptr; }));
  EXPECT_EQ(screen->accountCardManager()->intoType(), kestrova::KTIntoTypeCrowdfund);
  // The chosen package waits on the screen until a card is bound.
  EXPECT_EQ(screen->pendingPackage(), screen->packages()[0]);
  EXPECT_TRUE(ordered.empty());
  ASSERT_TRUE(testsupport::answersHandled(tester));
  tester.pump(1);
  // The detail is made the top screen again before successBindCard runs. That call then opens the
  // form for the package that was waiting.
  root->popToViewController(screen.get(), false);
  screen->successBindCard();
  tester.pump(0.1);
  EXPECT_EQ(ordered, (std::vector<std::string>{"202201 2022 桌游吧"}));
  // The gate's own request ends here, not on a worker while the next test sets its environment.
  tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; });
}

// An ended session stops the purchase with the service's message, and the user is logged out. Only
// the navigation holds the detail, as in the app: it leaves with the session before the answer is
// handed on, and the message still shows, over the login page that follows.
TEST_F(ProjectDetailTest, AnEndedSessionDuringTheRefreshSaysWhyAndLogsOut) {
  open("2022");
  const auto package = screen->packages()[0];
  // A weak reference shows whether the detail was freed, without keeping it alive.
  std::weak_ptr<kestrova::MyCrowFundDetailVC> detail = screen;
  screen.reset();
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"50000","ret_msg":"登录已失效，请重新登录"})"));
  // lock() still finds the detail here, because the navigation holds it until the session ends.
  detail.lock()->buyPackage(package);
  ASSERT_TRUE(tester.pumpUntil([&] { return !manager.hasLogin(); }));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  ASSERT_TRUE(tester.pumpUntil([&] { return loginScreen() != nullptr; }));
  tester.pump(1);
  EXPECT_TRUE(detail.expired()) << "the detail left with the session";
  EXPECT_TRUE(tester.isShown("登录已失效，请重新登录"));
  EXPECT_TRUE(ordered.empty());
  // The refresh failed on the session, so the card gate's message must not appear either.
  EXPECT_FALSE(tester.isShown("您尚未添加银行卡，无法完成支付")) << "no gate";
  tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; });
}

TEST_F(ProjectDetailTest, TheOrderFormComesFromTheNavigatorTheHomeScreenUses) {
  // Registering again replaces the handler set up by the fixture. The single "home" entry shows
  // the detail asked the same navigator.
  navigator->on<kestrova::screens::CrowdfundOrder>([this](const kestrova::screens::CrowdfundOrder& r) {
    ordered.push_back("home " + r.package->packageId);
    return std::make_shared<kit::ViewController>();
  });
  open("2022");
  screen->didSelectRow(*screen->tableView(), {0, 0});
  ASSERT_TRUE(tester.pumpUntil([&] { return !ordered.empty(); }));
  EXPECT_EQ(ordered, (std::vector<std::string>{"home 202201"}));
}

TEST_F(ProjectDetailTest, ItIsTheProjectDetailWithItsCaptionsCardsStampAndMovie) {
  open("2022");
  // The header of the project detail, in its order, with its player.
  EXPECT_TRUE(screen->headerTitle()->imageButton());
  EXPECT_TRUE(screen->headerTitle()->moviePlayer());
  for (const char* caption : {"已筹集（元）", "剩余（天）", "支持（人）", "选择套餐"})
    EXPECT_TRUE(tester.isShown(caption)) << caption;
  EXPECT_FALSE(tester.isShown("已筹金额（元）"));
  // A label's bounds are converted to window coordinates, so labels with different parents can be
  // compared by their left edge.
  auto captionX = [&](const std::string& text) {
    auto label = tester.findOne(text);
    return label->convertRectTo(label->bounds(), nullptr).minX();
  };
  EXPECT_LT(captionX("已筹集（元）"), captionX("剩余（天）"));
  EXPECT_LT(captionX("剩余（天）"), captionX("支持（人）"));
  // The packages are the project detail's cards; the sold-out one carries the stamp.
  ASSERT_EQ(screen->tableView()->numberOfRows(0), 2);
  // Cells come straight from the package data source, so the stamp can be checked for rows that
  // are not on screen.
  auto first = std::dynamic_pointer_cast<kestrova::CrowfundPackageCell>(
      screen->packageDataSource()->cellForRow(*screen->tableView(), {0, 0}));
  auto soldOut = std::dynamic_pointer_cast<kestrova::CrowfundPackageCell>(
      screen->packageDataSource()->cellForRow(*screen->tableView(), {0, 1}));
  ASSERT_TRUE(first && soldOut);
  EXPECT_TRUE(first->packageContentView()->soldOutImageView()->isHidden());
  EXPECT_FALSE(soldOut->packageContentView()->soldOutImageView()->isHidden());
  // Back stops the movie and pops the screen.
  tester.tap(*screen->leftBarButton());
  tester.pump(1);
  EXPECT_NE(root->viewControllers().back(), screen);
}

TEST_F(ProjectDetailTest, APaymentReloadsTheProjectsSharesAndLimits) {
  open("2022");
  const auto before = screen->headerDetail()->supportLabel()->text();
  // The new answer has 777 supporters and a single package with three left. Before it, the sample
  // project had two packages.
  service.on("GET", "/app/mall/get_cfproject_info", [&](const sampleservice::RecordedRequest&) {
    return Answer::json(
        R"({"ret":"0","ret_msg":"","project_info":{"project_code":"2022","project_name":"桌游吧",
      "time_status":"1","purchase_counts":"777","sold_amount":"2900000","target_amount":"3000000",
      "package_info_list":[{"package_code":"202201","package_name":"桌游体验卡","package_status":"1",
      "remain_counts":"3","total_counts":"500","buyer_counts":"497","tender_price":"19900"}]}})");
  });
  // The notification alone makes the detail fetch the project again. That makes two requests
  // counting the first load.
  kit::NotificationCenter::defaultCenter().post("CrowdfundDidTransation_Notification");
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->packages().size() == 1; }));
  tester.pump(1);
  EXPECT_EQ(received("GET", "/app/mall/get_cfproject_info").size(), 2u);
  EXPECT_NE(screen->headerDetail()->supportLabel()->text(), before);
  EXPECT_EQ(screen->headerDetail()->supportLabel()->text(), "777");
  EXPECT_EQ(screen->packages()[0]->remainCount, 3);
}

TEST_F(ProjectDetailTest, AFailedLoadSaysSoAndTheChoosePackagesButtonLoadsAgain) {
  // The post-decrement compares the old value: the first request sees 1 and gets the error, and
  // every later request gets one package.
  int failures = 1;
  service.on("GET", "/app/mall/get_cfproject_info", [&failures](const sampleservice::RecordedRequest&) {
    if (failures-- > 0) return Answer::json(R"({"ret":"70001","ret_msg":"系统繁忙"})");
    return Answer::json(R"({"ret":"0","ret_msg":"","project_info":{"project_code":"2022",
      "project_name":"桌游吧","time_status":"1","package_info_list":[{"package_code":"202201",
      "package_name":"桌游体验卡","package_status":"1","remain_counts":"3","total_counts":"100"}]}})");
  });
  auto project = std::make_shared<kestrova::CrowdFundProject>();
  project->projectId = "2022";
  project->name = "桌游吧";
  project->timeStatus = 1;
  screen = std::make_shared<kestrova::MyCrowFundDetailVC>();
  screen->setProject(project);
  push(screen);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("系统繁忙"); }));
  EXPECT_TRUE(screen->packages().empty());
  // The alert is dismissed first. Tapping 选择套餐 then loads again and the package list fills.
  tester.tap("我知道了");
  tester.pump(0.5);
  tester.tap("选择套餐");
  ASSERT_TRUE(tester.pumpUntil([&] { return screen->packages().size() == 1; }));
  EXPECT_EQ(received("GET", "/app/mall/get_cfproject_info").size(), 2u);
}

TEST_F(ProjectDetailTest, TheSheetOpensTheProjectsRightsOrTransactions) {
  std::vector<unsigned> pages;
  navigator->on<kestrova::screens::CrowdFundItemLists>([&](const kestrova::screens::CrowdFundItemLists& r) {
    EXPECT_EQ(r.itemId, "2022");
    EXPECT_EQ(r.itemName, "桌游吧");
    EXPECT_FALSE(r.incomeOnly);
    pages.push_back(r.index);
    return std::make_shared<kit::ViewController>();
  });
  open("2022");
  // 权益明细 opens page 0 and 交易明细 opens page 1. 取消 opens nothing, so the list holds only two entries.
  for (const char* choice : {"权益明细", "交易明细", "取消"}) {
    screen->navMoreAction();
    tester.pump(0.5);
    tester.tap(choice);
    tester.pump(0.5);
    // Any pushed page is popped, so the next choice starts from the detail again.
    if (root->viewControllers().back() != screen) root->popViewController(false);
    tester.pump(0.5);
  }
  EXPECT_EQ(pages, (std::vector<unsigned>{0, 1}));
}

}  // namespace
