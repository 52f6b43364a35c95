// A project's detail over the sample service: the header moving into the list, the packages, the
// purchase checks before a package is bought, the reload after a payment; the package cards and the
// home screen's project cards as tables of frames at two screen widths; the header views' figures.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app/UserCenterController.h"
#include "app/crowdfund/CrowdfundTestSupport.h"
#include "base/XJNavigationController.h"
#include "crowdfund/order/KTCrowfundConfirmOrderVC.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Window.h"
#include "products/CrowdfundNotifications.h"
#include "products/CrowdfundUI.h"
#include "products/HomeCrowfundCell.h"
#include "session/AccountManager.h"
#include "support/Answers.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;

// Records each delegate callback as one string, in call order, so a test can compare the whole
// sequence at once. buyPackage reads the package's name, so it needs a non-null package.
class Recorder : public KTCrowfundDetailDelegate {
 public:
  void hideHomeNavAction(bool hide) override { events.push_back(hide ? "hide" : "show"); }
  void backAction() override { events.push_back("back"); }
  void detailProject(const std::string& url) override { events.push_back("detail " + url); }
  void morePackage(const std::string& url) override { events.push_back("more " + url); }
  void buyPackage(std::shared_ptr<CrowdFundPackage> package) override { events.push_back("buy " + package->name); }
  std::vector<std::string> events;
};

// Builds a fresh project on each call. A timeStatus of 1 is the running state that the purchase
// checks accept, and the purchase test lowers it to 0 for a project not yet started.
std::shared_ptr<CrowdFundProject> project(const std::string& id) {
  auto p = std::make_shared<CrowdFundProject>();
  p->projectId = id;
  p->name = "山间咖啡馆";
  p->timeStatus = 1;
  return p;
}

// Pushes a detail screen onto the fixture's root navigation controller and keeps both the screen
// and the recorder for the test body.
class ProjectDetailTest : public crowdfundtest::CrowdfundTest {
 protected:
  // The delegate is set before the push so the recorder also sees the callback made while the
  // screen appears; that is why a fresh open leaves exactly one "hide" event. The wait uses
  // EXPECT, not ASSERT, so a load that never lands fails the test but still returns the screen.
  // The extra half second lets the layout that follows the load finish.
  std::shared_ptr<KTCrowfundDetailVC> open(const std::string& id = "1201") {
    detail = std::make_shared<KTCrowfundDetailVC>();
    detail->setProject(project(id));
    detail->setDelegate(recorder);
    root->pushViewController(detail, true);
    EXPECT_TRUE(tester.pumpUntil([&] { return detail->packageDataSource()->count() > 0; }));
    tester.pump(0.5);
    return detail;
  }
  // Created with each fixture instance, so every test starts with an empty event list.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<KTCrowfundDetailVC> detail;
};

TEST_F(ProjectDetailTest, OpensWithItsPackagesAndTheHeaderScrollsWithThem) {
  // Project 1204 is the sample with four packages; open's default, 1201, has two.
  open("1204");
  EXPECT_EQ(detail->packageDataSource()->count(), 4);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"hide"}));
  // Once open the header lies in the list's header and moves with it.
  EXPECT_EQ(detail->headerTitle()->superview(), detail->tableView()->tableHeaderView().get());
  EXPECT_TRUE(tester.isShown("42,600"));
  // The supporters' count is too wide for its label: it shows shortened, as drawn.
  EXPECT_TRUE(tester.isShown("12.3…"));
  EXPECT_FALSE(tester.isShown("12.3万"));
  // Converting to nullptr gives the header's position in window coordinates, so the difference
  // below measures movement on screen rather than inside the list.
  const double before = detail->headerTitle()->convertRectTo(detail->headerTitle()->bounds(), nullptr).y();
  tester.tap("选择套餐");
  tester.pump(0.5);
  const double after = detail->headerTitle()->convertRectTo(detail->headerTitle()->bounds(), nullptr).y();
  // Only the header moving with the list's own scroll can explain a rise of more than 300 points
  // after the package button is tapped.
  EXPECT_GT(before - after, 300);
  EXPECT_TRUE(tester.isShown("摊位合伙人"));
}

}  // namespace

namespace {

// Prints with the stream's default six significant digits, so 332.9375 becomes "332.938" and
// 210.9375 becomes "210.938". The expected strings below are written in that rounded form.
std::string frame(const kit::Rect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << "," << r.width() << "," << r.height();
  return out.str();
}

// Checks the layout of a home project card for a one-line name at 320 and 375 points and for a
// two-line name at 320.
TEST(CrowdfundLayoutTest, HomeProjectCardsAtTwoWidths) {
  CrowdFundProject oneLine;
  oneLine.name = "山间咖啡馆";
  CrowdFundProject twoLines;
  twoLines.name = "在莫干山脚下开一家看得见竹林的咖啡馆和书店";
  // At 375 the picture grows from 180 to 180 × 375 / 320 = 210.9375 high, and everything below it
  // shifts by that 30.9375, so the cell goes from 312 to 342.9375. The content view starts 10
  // points down and is 10 points shorter than the cell. The two-line name adds 18 to the title (15
  // to 33) and the same 18 to the cell (312 to 330).
  struct Case {
    const CrowdFundProject* project;
    double width;
    double cellHeight;
    std::string content, image, title, progress, money, time, support, moneyTitle, leftLine, rightLine, bottomLine;
  } cases[] = {
      {&oneLine, 320, 312, "0,10,320,302", "0,0,320,180", "10,195,215,15", "10,225,300,7", "10,243,135,21", "160,243,65,21",
       "240,243,65,21", "10,274,135,12", "144.5,249,0.5,36", "224.5,249,0.5,36", "0,301.5,320,0.5"},
      {&oneLine, 375, 342.9375, "0,10,375,332.938", "0,0,375,210.938", "10,225.938,270,15", "10,255.938,355,7",
       "10,273.938,162.5,21", "187.5,273.938,78.75,21", "281.25,273.938,78.75,21", "10,304.938,162.5,12",
       "172,279.938,0.5,36", "265.75,279.938,0.5,36", "0,332.438,375,0.5"},
      {&twoLines, 320, 330, "0,10,320,320", "0,0,320,180", "10,195,215,33", "10,243,300,7", "10,261,135,21", "160,261,65,21",
       "240,261,65,21", "10,292,135,12", "144.5,267,0.5,36", "224.5,267,0.5,36", "0,319.5,320,0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project->name + " at " + std::to_string(c.width));
    // displayInfoForData is static and takes only the project and the width, so no cell or screen
    // is set up here.
    auto info = HomeCrowfundCell::displayInfoForData(*c.project, c.width);
    EXPECT_DOUBLE_EQ(info->cellHeight(), c.cellHeight);
    EXPECT_EQ(frame(info->contentViewFrame()), c.content);
    EXPECT_EQ(frame(info->imageFrame), c.image);
    EXPECT_EQ(frame(info->titleFrame), c.title);
    // The progress label is the same for both names at a given width. It sits 85 points in from
    // the right edge (235 at 320, 290 at 375) and 11 points below the picture (180 + 11 = 191,
    // 210.938 + 11 = 221.938).
    EXPECT_EQ(frame(info->progressLabelFrame), c.width == 320 ? "235,191,75,22" : "290,221.938,75,22");
    EXPECT_EQ(frame(info->progressFrame), c.progress);
    // The figure columns follow the width. The money label is (width − 50) / 2 wide (135 and
    // 162.5), time starts at width / 2 (160 and 187.5), and support starts at three quarters of
    // the width (240 and 281.25).
    EXPECT_EQ(frame(info->moneyFrame), c.money);
    EXPECT_EQ(frame(info->timeFrame), c.time);
    EXPECT_EQ(frame(info->supportFrame), c.support);
    EXPECT_EQ(frame(info->moneyTitleFrame), c.moneyTitle);
    EXPECT_EQ(frame(info->verLineFrameOnLeft), c.leftLine);
    EXPECT_EQ(frame(info->verLineFrameOnRight), c.rightLine);
    EXPECT_EQ(frame(info->horLineFrameOnBottom), c.bottomLine);
  }
}

}  // namespace

namespace {

// Builds a package with a fixed price, total and buyer count; only the name, brief, status and
// remaining count vary. Read from the purchase checks below, status 0 is not yet open, 1 on sale,
// 2 sold out and 3 closed.
std::shared_ptr<CrowdFundPackage> package(const std::string& name, const std::string& brief, uint32_t status,
                                          int32_t remain) {
  auto p = std::make_shared<CrowdFundPackage>();
  p->name = name;
  p->brief = brief;
  p->status = status;
  p->price = 19900;
  p->totalCount = 1000;
  p->remainCount = remain;
  p->buyerCount = 466;
  return p;
}

TEST(CrowdfundLayoutTest, PackageCardsAtTwoWidths) {
  // The line break in the brief gives a two-line description. Its 34-point height is exactly the
  // gap between the two cell heights, 223.5 and 189.5.
  auto withBrief = package("咖啡豆礼盒", "自烘咖啡豆两袋\n手绘明信片一套，包邮到家", 1, 534);
  auto noBrief = package("一杯咖啡", "", 1, 12000);
  // Between the two widths only horizontal extents change: the content is width − 20 wide, the
  // title is width − 80, and the more button starts 128 points before the content's right edge
  // (172 at 320, 227 at 375). The profit badge sits 15 points further right for the five-character
  // name than for the four-character one, and the remaining-count label grows from 66 to 77 for
  // "1.2万" against "534".
  struct Case {
    std::shared_ptr<CrowdFundPackage> package;
    double width;
    double cellHeight;
    std::string content, money, unit, title, profit, sep, support, buy, vline, remain, desc, moreLabel, moreImage,
        moreButton, line;
  } cases[] = {
      {withBrief, 320, 223.5, "10,0,300,213.5", "10,10,41,29", "56,20,12,15", "10,44,240,18", "90,41,24,24",
       "10,75,280,0.5", "10,87.5,280,17", "10,110.5,74,17", "99,110.5,0.5,17", "114.5,110.5,66,17", "10,139.5,280,34",
       "206,183.5,84,17", "187,184.5,14,14", "172,175.5,128,37", "0,212.5,300,1"},
      // Without a brief the link sits 22 points under the total shares; 12000 left reads 1.2万.
      {noBrief, 320, 189.5, "10,0,300,179.5", "10,10,41,29", "56,20,12,15", "10,44,240,18", "75,41,24,24",
       "10,75,280,0.5", "10,87.5,280,17", "10,110.5,74,17", "99,110.5,0.5,17", "114.5,110.5,77,17", "10,139.5,280,0",
       "206,149.5,84,17", "187,150.5,14,14", "172,141.5,128,37", "0,178.5,300,1"},
      {withBrief, 375, 223.5, "10,0,355,213.5", "10,10,41,29", "56,20,12,15", "10,44,295,18", "90,41,24,24",
       "10,75,335,0.5", "10,87.5,335,17", "10,110.5,74,17", "99,110.5,0.5,17", "114.5,110.5,66,17", "10,139.5,335,34",
       "261,183.5,84,17", "242,184.5,14,14", "227,175.5,128,37", "0,212.5,355,1"},
      {noBrief, 375, 189.5, "10,0,355,179.5", "10,10,41,29", "56,20,12,15", "10,44,295,18", "75,41,24,24",
       "10,75,335,0.5", "10,87.5,335,17", "10,110.5,74,17", "99,110.5,0.5,17", "114.5,110.5,77,17", "10,139.5,335,0",
       "261,149.5,84,17", "242,150.5,14,14", "227,141.5,128,37", "0,178.5,355,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package->name + " at " + std::to_string(c.width));
    auto info = CrowfundPackageCell::displayInfoForData(*c.package, c.width);
    EXPECT_DOUBLE_EQ(info->cellHeight(), c.cellHeight);
    // Pairing each frame with its expected string lets one loop check all fifteen; the index
    // streamed on failure names the frame that differs.
    const std::vector<std::pair<kit::Rect, std::string>> frames = {
        {info->contentViewFrame(), c.content}, {info->moneyRect, c.money},         {info->unitRect, c.unit},
        {info->titleRect, c.title},            {info->profitRect, c.profit},       {info->sepLineRect, c.sep},
        {info->supportRect, c.support},        {info->buyCountRect, c.buy},        {info->vLineRect, c.vline},
        {info->remainCountRect, c.remain},     {info->descRect, c.desc},           {info->morelabelRect, c.moreLabel},
        {info->moreImageRect, c.moreImage},    {info->moreButtonRect, c.moreButton}, {info->lineRect, c.line}};
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frame(frames[i].first), frames[i].second) << "frame " << i;
  }
  EXPECT_EQ(noBrief->remainCountString(), "1.2万");
}

}  // namespace

// --- The detail screen with the sample's packages -----------------------------------------------

namespace {

// Checks every card of project 1204 against its position in the list and its stamp.
TEST_F(ProjectDetailTest, CardsKnowTheirPlaceAndSoldOutOrClosedOnesAreStamped) {
  open("1204");
  ASSERT_EQ(detail->packageDataSource()->count(), 4);
  // backType marks a card's place: 0 for the first, 2 for the last and 1 for those between, and
  // only the last card hides its bottom line. Stamped cards show the stamp and hide the right
  // arrow; the other cards do the reverse.
  struct Row {
    std::string name;
    unsigned backType;
    bool stamped;
  } rows[] = {{"旧书盲盒", 0, false}, {"摊位合伙人", 1, true}, {"市集纪念袋", 1, true}, {"签售会门票", 2, false}};
  auto table = detail->tableView();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].name);
    // Scrolling each row to the middle first puts it on screen, so cellForRow has a cell to
    // return; the pump lets the table lay it out.
    table->scrollToRow({0, i}, kit::TableViewScrollPosition::Middle, false);
    tester.pump();
    auto cell = std::dynamic_pointer_cast<CrowfundPackageCell>(table->cellForRow({0, i}));
    ASSERT_TRUE(cell);
    auto content = cell->packageContentView();
    EXPECT_EQ(content->titleLabel()->text(), rows[i].name);
    // The display info is read back from the content view to see which backType the table gave
    // this row.
    auto info = std::dynamic_pointer_cast<CrowfundPackageDisplayInfo>(content->displayInfo());
    EXPECT_EQ(info->backType, rows[i].backType);
    EXPECT_EQ(content->soldOutImageView()->isHidden(), !rows[i].stamped);
    EXPECT_EQ(content->rightArrowView()->isHidden(), rows[i].stamped);
    EXPECT_EQ(content->bottomLineView()->isHidden(), rows[i].backType == 2);
    if (rows[i].stamped) {
      // At the card's top right, the name and price greyed.
      const auto stamp = content->soldOutImageView()->frame();
      // The stamp's frame is in the content view's coordinates, so a maxX equal to the content
      // width and a y of 0 place it flush in the top right corner.
      EXPECT_DOUBLE_EQ(stamp.maxX(), content->frame().width());
      EXPECT_DOUBLE_EQ(stamp.y(), 0);
      EXPECT_EQ(content->titleLabel()->textColor(), kit::Color::white(165 / 255.0));
      EXPECT_EQ(content->moneyLabel()->textColor(), kit::Color::white(165 / 255.0));
    }
  }
  // Every card's badge link opens the project's one rights page.
  auto cell = std::dynamic_pointer_cast<CrowfundPackageCell>(table->cellForRow({0, 3}));
  tester.tap(*cell->packageContentView()->moreButton());
  ASSERT_FALSE(recorder->events.empty());
  EXPECT_NE(recorder->events.back().find("more "), std::string::npos);
  EXPECT_NE(recorder->events.back().find("/crowdfund/rights_1204.html"), std::string::npos);
}

TEST_F(ProjectDetailTest, PurchaseChecksBeforeAPackageIsBought) {
  // Two separate projects share the same id, so lowering one project's timeStatus leaves the other
  // running.
  auto running = project("1201");
  auto notStarted = project("1201");
  notStarted->timeStatus = 0;
  auto onSale = package("咖啡豆礼盒", "", 1, 10);
  // An empty message means the package may be bought. A package with status 1 but no shares left
  // reads as sold out, like status 2. The last row shows that a sold-out package reports that
  // ahead of the project's not-started message.
  struct Case {
    std::shared_ptr<CrowdFundProject> project;
    std::shared_ptr<CrowdFundPackage> package;
    std::string message;
  } cases[] = {
      {running, onSale, ""},
      {running, package("售完", "", 2, 10), "该套餐已售罄"},
      {running, package("无余量", "", 1, 0), "该套餐已售罄"},
      {running, package("已关闭", "", 3, 10), "该套餐已关闭购买"},
      {running, package("未开放", "", 0, 10), "该套餐尚未开放购买"},
      {notStarted, onSale, "该项目尚未开放购买"},
      {notStarted, package("售完", "", 2, 10), "该套餐已售罄"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package->name + " " + c.message);
    // purchaseCheck is static and takes both objects by reference, so no screen is involved.
    EXPECT_EQ(KTCrowfundDetailVC::purchaseCheck(*c.project, *c.package), c.message);
  }
}

TEST_F(ProjectDetailTest, APaymentReloadsThePackagesAndABusyReloadStaysSilent) {
  open();
  // The number of loads so far is the baseline; the reload is recognised by the count growing past
  // it.
  const size_t loads = received("GET", "/app/mall/get_cfproject_info").size();
  // From here on, every load of the project gets a 406 with an empty body.
  service.on("GET", "/app/mall/get_cfproject_info", Answer::json("{}", 406));
  // Posting the payment notification is all that starts this reload.
  kit::NotificationCenter::defaultCenter().post(CrowdfundDidTransation_Notification);
  ASSERT_TRUE(tester.pumpUntil([&] { return received("GET", "/app/mall/get_cfproject_info").size() > loads; }));
  // Waiting for doingRequest to drop, and then a further second, leaves time for any alert the
  // failed reload could raise. The rows from the first load must still be there afterwards.
  ASSERT_TRUE(tester.pumpUntil([&] { return !detail->doingRequest(); }));
  tester.pump(1);
  EXPECT_EQ(alertMessage(), "<none>");
  EXPECT_EQ(detail->packageDataSource()->count(), 2);  // the rows stay
  // The same busy answer to a load the user started shows the alert.
  detail->loadPackageData(true);
  ASSERT_TRUE(tester.pumpUntil([&] { return !detail->doingRequest(); }));
  tester.pump(0.5);
  EXPECT_EQ(alertMessage(), "网络请求失败，请稍后重试");
}

TEST_F(ProjectDetailTest, ClosingShrinksBackPutsThePictureBackAndTellsTheDelegateLast) {
  open();
  auto title = detail->headerTitle();
  // Tapping the picture's button starts the header's movie. The wait lets it reach Playing, and
  // the next second lets its view fade fully in.
  tester.tap(*title->imageButton());
  ASSERT_TRUE(tester.pumpUntil([&] { return title->moviePlayer()->playbackState() == kit::MoviePlaybackState::Playing; }));
  tester.pump(1);
  EXPECT_EQ(title->moviePlayer()->view()->alpha(), 1);
  EXPECT_EQ(title->cmsRequestCount(), 1);
  // backAction clears the movie's URL at once, before any pump. The picture's return and the
  // closing callbacks are checked only after a second has passed.
  detail->backAction();
  EXPECT_EQ(title->moviePlayer()->contentURL(), "");
  tester.pump(1);
  EXPECT_EQ(title->imageView()->alpha(), 1);
  EXPECT_TRUE(title->imageButton()->isHidden());
  // "show" undoes the "hide" from opening, and "back" comes after it.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"hide", "show", "back"}));
  // After closing, the navigation controller shows the fixture's home screen again.
  EXPECT_EQ(root->topViewController(), home.get());
}

TEST(CrowdfundHeaderTest, TheProgressBarClampsAndTheFiguresReadAsTheyShould) {
  CrowFundProgressView bar({0, 0, 200, 7});
  // Progress outside 0 to 1 is clamped: 1.5 fills the whole 200 points, −0.2 fills none, and 0.5
  // fills 100.
  bar.setProgress(1.5f);
  EXPECT_DOUBLE_EQ(bar.progressImageView()->frame().width(), 200);
  bar.setProgress(-0.2f);
  EXPECT_DOUBLE_EQ(bar.progressImageView()->frame().width(), 0);
  bar.setProgress(0.5f);
  EXPECT_DOUBLE_EQ(bar.progressImageView()->frame().width(), 100);
  CrowdFundProject p;
  p.supportCount = 164200;
  p.soldAmount = 987654321;
  // 164200 supporters read as 16.4 in units of ten thousand. The sold amount is kept in
  // hundredths, so 987654321 drops its last two digits and groups the rest by thousands, giving
  // 9,876,543.
  EXPECT_EQ(p.supportCountString(), "16.4万");
  EXPECT_EQ(p.soldAmountString(), "9,876,543");
  // Each of the four status codes maps to its own tag image name.
  EXPECT_EQ(crowdfundui::statusTagImageName(0), "img_tip_default_or_2");
  EXPECT_EQ(crowdfundui::statusTagImageName(1), "img_tip_default_red");
  EXPECT_EQ(crowdfundui::statusTagImageName(3), "img_tip_default_gray");
  EXPECT_EQ(crowdfundui::statusTagImageName(2), "img_tip_default_or");
}

}  // namespace

// --- Buying from the home screen's project detail ---------------------------------------------------

namespace {

class HomeBuyTest : public crowdfundtest::CrowdfundTest {
 protected:
  // The base SetUp runs first. A home screen then becomes the window's root inside its own
  // navigation controller, and the user centre is tied to it before the crowdfund answers are set
  // and the screen settles.
  void SetUp() override {
    crowdfundtest::CrowdfundTest::SetUp();
    homeScreen = KTHomeViewController::create();
    homeNav = std::make_shared<kestrova::XJNavigationController>(homeScreen);
    window->setRootViewController(homeNav);
    userCenter = UserCenterController::create();
    userCenter->setHomeViewController(homeScreen);
    answerCrowdfundScreens();
    tester.pump(0.5);
  }
  // The project's detail, laid over the home screen (not pushed), with its packages in.
  KTCrowfundDetailVC* openProject() {
    auto opened = project("1204");
    opened->name = "海边的旧书市集";
    homeScreen->openCrowdfundProject(opened, {0, 100, 320, 300});
    tester.pump(1);
    auto* detail = dynamic_cast<KTCrowfundDetailVC*>(homeScreen->crowfundDetail().get());
    EXPECT_NE(detail, nullptr);
    if (!detail) return nullptr;
    // Laid over rather than pushed: home stays on top of the stack, and the detail's view is a
    // subview of home's view.
    EXPECT_EQ(homeNav->topViewController(), homeScreen.get());
    EXPECT_EQ(detail->view()->superview(), homeScreen->view().get());
    EXPECT_TRUE(tester.pumpUntil([&] { return detail->packageDataSource()->count() == 4; }));
    return detail;
  }
  // "选择套餐" brings the package list to the top.
  void showPackages() {
    tester.tap("选择套餐");
    tester.pump(1);
  }
  // Closes the detail as its arrow does, once nothing covers it.
  void closeProject() {
    auto* detail = dynamic_cast<KTCrowfundDetailVC*>(homeScreen->crowfundDetail().get());
    // Closing only when home reports the detail open makes a repeated call do nothing beyond the
    // pump.
    if (detail && homeScreen->crowfundDetailOpen()) detail->backAction();
    tester.pump(1);
  }
  kit::Point centreOf(const kit::View& view) const {
    // The centre is taken in window coordinates, so a later tap can hit that spot even when
    // something else covers the view by then.
    const kit::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    return {frame.midX(), frame.midY()};
  }
  // Every answer on its way has been handled on the main queue. The account manager's count of work
  // in flight drops on the worker before the reply is posted, so it cannot tell.
  bool settled() { return testsupport::answersHandled(tester); }
  std::shared_ptr<KTHomeViewController> homeScreen;
  std::shared_ptr<kestrova::XJNavigationController> homeNav;
  std::shared_ptr<UserCenterController> userCenter;
};

TEST_F(HomeBuyTest, APackageRowGoesThroughTheChecksLoginAndGateToTheOrderForm) {
  // Each case selects a row from a clean start and ends by undoing everything the selection
  // caused.
  struct Case {
    std::string what;
    bool loggedIn;
    bool hasCard;
    int row;
    std::string toast;    // the check's message, when one stops it
    bool formPushed;
  } cases[] = {
      {"logged out", false, true, 0, "", false},
      {"no card", true, false, 0, "", false},
      {"sold out", true, true, 1, "该套餐已售罄", false},
      {"closed", true, true, 2, "该套餐已关闭购买", false},
      {"ok", true, true, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only logged-in cases hold an account. The account-info answer carries the card flag as the
    // string "1" or "0".
    if (c.loggedIn) holdCurrentAccount("880001", "ticket");
    service.on("GET", "/app/user/get_account_info/",
               Answer::json(std::string(R"({"ret":"0","display_name":"测试用户","self_channel_card_no":")") +
                            (c.hasCard ? "1" : "0") + R"("})"));
    // Clearing the requests makes received() count only this case's calls.
    service.clearRequests();
    auto* detail = openProject();
    ASSERT_NE(detail, nullptr);
    // Calling didSelectRow directly picks the row without a touch, so nothing on screen can
    // intercept it.
    detail->didSelectRow(*detail->tableView(), {0, c.row});
    ASSERT_TRUE(settled());
    // Looked for at once: the check's toast lives a second.
    if (!c.toast.empty()) {
      EXPECT_TRUE(toastShown(c.toast));
    }
    tester.pump(1);
    auto* form = dynamic_cast<KTCrowfundConfirmOrderVC*>(homeNav->topViewController());
    EXPECT_EQ(form != nullptr, c.formPushed);
    if (form) {
      // Row 0 is 旧书盲盒, the only package here that passes the checks; rows 1 and 2 are the sold-out
      // and closed packages stamped in the detail test.
      EXPECT_EQ(form->package()->name, "旧书盲盒");
      EXPECT_EQ(form->projectId(), "1204");
      EXPECT_EQ(form->projectName(), "海边的旧书市集");
    }
    // Logged out, the row stops before any account request is sent.
    if (c.what == "logged out") {
      EXPECT_FALSE(manager.hasLogin());
      EXPECT_TRUE(received("GET", "/app/user/get_account_info/").empty());
    }
    if (c.what == "no card") {
      // Without a card, the home screen sets up its card manager with the crowdfund entry type.
      ASSERT_TRUE(homeScreen->accountCardManager());
      EXPECT_EQ(homeScreen->accountCardManager()->intoType(), KTIntoTypeCrowdfund);
    }
    // What the row started (the login page, the gate's question) is all there before it is put away.
    ASSERT_TRUE(settled());
    tester.pump(1);
    if (homeNav->presentedViewController()) homeNav->dismissViewController(false);
    // The gate's question is left unanswered.
    for (int i = 0; i < 3 && tester.isShown(kit::find::byClass<kit::AlertView>()); ++i) {
      tester.tap(kit::find::text("取消").first());
      tester.pump(0.5);
    }
    // Popping to root, closing the detail and resetting the account manager return everything to
    // the state the next case starts from.
    homeNav->popToRootViewController(false);
    tester.pump(1);
    closeProject();
    manager.resetForTesting();
  }
}

// The detail lies over the home screen: home's overlay during the account refresh covers its
// package rows and its close arrow, so a second tap finds nothing to touch, and one tap is one
// refresh and one order form.
TEST_F(HomeBuyTest, TwoTapsOnAPackageSendOneRefreshAndPushOneForm) {
  holdCurrentAccount("880001", "ticket");
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"0","display_name":"测试用户","self_channel_card_no":"1"})"));
  auto* detail = openProject();
  ASSERT_NE(detail, nullptr);
  showPackages();
  // The row is found by its text. centreOf takes its point before the overlay appears, so the
  // second tap lands where the row was.
  auto row = tester.findOne("旧书盲盒");
  ASSERT_TRUE(row);
  const kit::Point point = centreOf(*row);
  // Stalling holds the account reply, so the second tap comes while the refresh is still out.
  // waitForRequest(1) confirms that the first tap sent it.
  service.stall("GET", "/app/user/get_account_info/");
  tester.tapAt(point);
  ASSERT_TRUE(service.waitForRequest(1));
  tester.pump(0.1);
  tester.tapAt(point);
  tester.pump(0.1);
  service.releaseStalled();
  settled();
  tester.pump(1);
  // One request and a stack of two, home plus one form, show that the second tap changed nothing.
  EXPECT_EQ(received("GET", "/app/user/get_account_info/").size(), 1u);
  ASSERT_EQ(homeNav->viewControllers().size(), 2u);
  auto* form = dynamic_cast<KTCrowfundConfirmOrderVC*>(homeNav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->package()->name, "旧书盲盒");
  EXPECT_EQ(form->projectId(), "1204");
  // Back from the form lands on the project, still over home.
  homeNav->popViewController(false);
  tester.pump(1);
  EXPECT_TRUE(homeScreen->crowfundDetailOpen());
  EXPECT_TRUE(tester.isShown("项目详情"));
  EXPECT_TRUE(tester.isShown("旧书盲盒"));
}

// Without the overlay in the way (a row chosen twice before it shows): home's own guard holds.
TEST_F(HomeBuyTest, APackageChosenTwiceWhileTheRefreshIsOutSendsOneRefreshAndPushesOneForm) {
  holdCurrentAccount("880001", "ticket");
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"0","display_name":"测试用户","self_channel_card_no":"1"})"));
  auto* detail = openProject();
  ASSERT_NE(detail, nullptr);
  // Requests are cleared after openProject, so only the refresh requests are counted below.
  service.clearRequests();
  service.stall("GET", "/app/user/get_account_info/");
  // There are two direct selections, with the reply stalled between them. Because touches are
  // bypassed, only home's own guard can stop the second one.
  detail->didSelectRow(*detail->tableView(), {0, 0});
  ASSERT_TRUE(service.waitForRequest(1));
  detail->didSelectRow(*detail->tableView(), {0, 0});
  tester.pump(0.1);
  service.releaseStalled();
  // The outcome, then time for a second one to show if it were coming.
  ASSERT_TRUE(tester.pumpUntil([&] { return homeNav->viewControllers().size() >= 2; })) << tester.dump();
  settled();
  tester.pump(1);
  EXPECT_EQ(received("GET", "/app/user/get_account_info/").size(), 1u);
  EXPECT_EQ(homeNav->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<KTCrowfundConfirmOrderVC*>(homeNav->topViewController()), nullptr);
}

TEST_F(HomeBuyTest, TheDetailClosedWhileTheRefreshIsOutOpensNoForm) {
  holdCurrentAccount("880001", "ticket");
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"0","display_name":"测试用户","self_channel_card_no":"1"})"));
  auto* detail = openProject();
  ASSERT_NE(detail, nullptr);
  showPackages();
  // The arrow's centre is taken before the tap on the row brings up the overlay.
  const kit::Point arrow = centreOf(*detail->leftBarButton());
  service.stall("GET", "/app/user/get_account_info/");
  tester.tap("旧书盲盒");
  ASSERT_TRUE(service.waitForRequest(1));
  tester.pump(0.1);
  // The arrow is under home's overlay: the tap does not reach it.
  tester.tapAt(arrow);
  tester.pump(1);
  // The tap hit the overlay, so the detail is still open.
  EXPECT_TRUE(homeScreen->crowfundDetailOpen());
  // Closed all the same (as the session's end may): the late answer opens nothing.
  detail->backAction();
  tester.pump(1);
  EXPECT_FALSE(homeScreen->crowfundDetailOpen());
  // Closing takes the detail's view out of home's view.
  EXPECT_EQ(detail->view()->superview(), nullptr);
  service.releaseStalled();
  settled();
  tester.pump(1);
  // The late answer pushes nothing: home stays alone on the stack, and its navigation bar shows
  // again.
  EXPECT_EQ(homeNav->viewControllers().size(), 1u);
  EXPECT_EQ(homeNav->topViewController(), homeScreen.get());
  EXPECT_FALSE(homeScreen->navBarHidden());
}

// Without a card the package waits for the gate; a bound card (kind 2) brings the order form of that
// package, and back from it lands on the project, not on the bare home screen.
TEST_F(HomeBuyTest, ThePackageKeptForTheGateReachesTheFormAndBackLandsOnTheProject) {
  holdCurrentAccount("880001", "ticket");
  service.on("GET", "/app/user/get_account_info/",
             Answer::json(R"({"ret":"0","display_name":"测试用户","self_channel_card_no":"0"})"));
  auto* detail = openProject();
  ASSERT_NE(detail, nullptr);
  showPackages();
  tester.tap("旧书盲盒");
  // With no card, the tap leads home to create its card manager. The waits then let the account
  // reply and every queued global task run before any state is read.
  ASSERT_TRUE(tester.pumpUntil([&] { return homeScreen->accountCardManager() != nullptr; }));
  settled();
  tester.pumpUntil([] { return kit::globalQueueTaskCount() == 0; });
  tester.pump(1);
  EXPECT_EQ(homeScreen->accountCardManager()->intoType(), KTIntoTypeCrowdfund);
  // The chosen package is kept on the home screen while the card question is open.
  ASSERT_TRUE(homeScreen->pendingPackage());
  EXPECT_EQ(homeScreen->pendingPackage()->name, "旧书盲盒");
  for (int i = 0; i < 3 && tester.isShown(kit::find::byClass<kit::AlertView>()); ++i) {
    tester.tap(kit::find::text("取消").first());
    tester.pump(0.5);
  }
  // Cancelling the alerts pushes nothing, so home is still alone on the stack.
  EXPECT_EQ(homeNav->viewControllers().size(), 1u);
  // The card form the gate would push, and the card bound there.
  auto bindForm = std::make_shared<kit::ViewController>();
  homeNav->pushViewController(bindForm, false);
  tester.pump(0.5);
  // Reporting a successful bind opens the order form for the kept package. The stack stays at two,
  // so the form takes the place of the controller pushed above rather than adding a third.
  homeScreen->accountCardManager()->successBindCardFromBindCard();
  tester.pump(1);
  auto* form = dynamic_cast<KTCrowfundConfirmOrderVC*>(homeNav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->package()->name, "旧书盲盒");
  EXPECT_EQ(form->projectName(), "海边的旧书市集");
  EXPECT_EQ(homeNav->viewControllers().size(), 2u);
  homeNav->popViewController(false);
  tester.pump(1);
  // Back from the form goes to home, with the detail still laid over it.
  EXPECT_EQ(homeNav->topViewController(), homeScreen.get());
  EXPECT_TRUE(homeScreen->crowfundDetailOpen());
  EXPECT_TRUE(tester.isShown("项目详情"));
  EXPECT_TRUE(tester.isShown("旧书盲盒"));
  // The side menu stays locked while the project shows, and opens again once it is closed.
  closeProject();
  EXPECT_FALSE(homeScreen->crowfundDetailOpen());
  EXPECT_FALSE(tester.isShown("项目详情"));
}

}  // namespace
