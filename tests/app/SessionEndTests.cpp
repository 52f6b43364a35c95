// A session is a boundary, whichever way it ends: every screen the navigator can open and every
// kind of alert, dialog, sheet and overlay, put up for the demo user, is gone once the session ends
// (a menu logout, a forgotten pattern, five wrong patterns, 50000 on a refresh); what serves no
// account stays; nothing of the first session reaches the service afterwards; and the next user
// logs in through the login page the app offers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/KTEvaluationViewController.h"
#include "account/KTRealNameAuthenticationViewController.h"
#include "addresses/MyAddressViewController.h"
#include "api/CrowdFundRecords.h"
#include "app/AppDelegate.h"
#include "app/AppNavigator.h"
#include "app/KTAboutViewController.h"
#include "app/KTFeedBackViewController.h"
#include "app/KTHelpCenterViewController.h"
#include "app/KTMoreViewController.h"
#include "app/KTNoticeCenterViewController.h"
#include "app/UpdateCheck.h"
#include "app/account/SessionTestSupport.h"
#include "kit/foundation/Localized.h"
#include "products/KTHomeViewController.h"
#include "base/Navigator.h"
#include "cards/ChangeCardChannelVC.h"
#include "cards/KTBindCardViewController.h"
#include "cards/KTSupportCardViewController.h"
#include "cards/MyCardDetailViewController.h"
#include "cards/MyCardViewController.h"
#include "crowdfund/project/KTCrowfundDetailVC.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ModalPanel.h"
#include "kit/ui/ProgressOverlay.h"
#include "products/KTProductRateViewController.h"
#include "session/AccountCoreDataHelper.h"
#include "session/DrawPatternLockViewController.h"
#include "support/RecordingNavigator.h"
#include "ui/KTActionSheet.h"
#include "ui/KTAlertView.h"
#include "ui/VelumAlertView.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

constexpr const char* kFirstTicket = "sample-session-880001";
constexpr const char* kInfoPath = "/app/user/get_account_info/";
constexpr const char* kPattern = "01020304";

enum class Ending { MenuLogout, ForgottenPattern, FiveWrongPatterns, RefreshAnswers50000, AnotherLogin };
const char* nameOf(Ending ending) {
  switch (ending) {
    case Ending::MenuLogout:
      return "MenuLogout";
    case Ending::ForgottenPattern:
      return "ForgottenPattern";
    case Ending::FiveWrongPatterns:
      return "FiveWrongPatterns";
    case Ending::RefreshAnswers50000:
      return "RefreshAnswers50000";
    case Ending::AnotherLogin:
      return "AnotherLogin";
  }
  return "";
}
const std::vector<Ending> kEndings = {Ending::MenuLogout, Ending::ForgottenPattern, Ending::FiveWrongPatterns,
                                      Ending::RefreshAnswers50000, Ending::AnotherLogin};

// One screen of the navigator: how the app puts it up, and whether it serves no account.
struct ScreenRow {
  ScreenRequest request;
  bool servesNoAccount = false;
  bool presented = false;
};

std::shared_ptr<ProductItem> product(const std::string& id) {
  auto item = std::make_shared<ProductItem>();
  item->itemId = id;
  return item;
}

// Every name the navigator answers, with what its opener gives it; `page` is a public web page.
std::vector<ScreenRow> screenRows(const std::string& page = "https://127.0.0.1/help") {
  auto package = std::make_shared<CrowdFundPackage>();
  auto project = std::make_shared<CrowdFundProject>();
  project->projectId = "2001";
  auto asset = std::make_shared<AccountItemAsset>();
  auto buyDetail = std::make_shared<BuyDetailItem>();
  return {
      {screens::PersonalCenter{}},
      {screens::More{}, true},
      {screens::MyFinance{}},
      {screens::MyCrowdFund{}},
      {screens::NoticeCenter{}, true},
      {screens::BuyFund{"1001", "瓦诺货币A"}},
      {screens::SellFund{"1001", "瓦诺货币A"}},
      {screens::HoldingLists{"1001", "瓦诺货币A", 1}},
      {screens::TransationResult{"1001", "瓦诺货币A", 1, "处理中", "", "", false, {}}},
      {screens::UploadIdCard{}},
      {screens::RiskEvaluationResult{}},
      {screens::OpenAccount{}},
      {screens::InsuranceHolding{asset}},
      {screens::InsuranceOrder{buyDetail, "安心保"}},
      {screens::InsuranceDetail{}, true},
      {screens::InsuranceNotes{product("1004"), nullptr}, false, true},
      {screens::InsuranceBuy{product("1004")}},
      {screens::CrowdfundProject{project, nullptr, nullptr, nullptr, {}, nullptr, nullptr}, true},
      {screens::CrowdfundOrder{package, "2001", "海边的旧书市集"}},
      {screens::CrowdFundItemLists{"2001", "海边的旧书市集", 1, false}},
      {screens::CrowdFundBadges{"2001", "海边的旧书市集", nullptr}},
      {screens::CrowdFundAllLists{{}, 0}},
      {screens::CrowdFundOrderDetail{"O-1", 1}},
      {screens::CrowdFundConfirmOrder{"O-1", 1}},
      {screens::WebPage{page, "帮助"}, true},
  };
}

// The yield history of the sample money fund, as its detail opens it.
std::shared_ptr<KTProductRateViewController> yieldScreen() {
  auto screen = std::make_shared<KTProductRateViewController>();
  screen->setItemID("1001");
  screen->setIsSevenDayRate(true);
  return screen;
}

// Screens the app opens directly (the menu, settings and the features' own pushes), beyond the
// navigator's names.
struct DirectRow {
  const char* name;
  std::function<std::shared_ptr<kit::ViewController>()> make;
  bool servesNoAccount = false;
};
std::vector<DirectRow> directRows() {
  return {
      {"feedback", [] { return std::make_shared<KTFeedBackViewController>(); }},
      {"my cards", [] { return std::make_shared<MyCardViewController>(); }},
      {"a card's detail", [] { return std::make_shared<MyCardDetailViewController>(); }},
      {"bind card", [] { return KTBindCardViewController::create(); }},
      {"my addresses", [] { return std::make_shared<MyAddressViewController>(); }},
      {"risk questionnaire", [] { return std::make_shared<KTEvaluationViewController>(); }},
      {"real-name status", [] { return std::make_shared<KTRealNameAuthenticationViewController>(); }},
      {"about", [] { return std::make_shared<KTAboutViewController>(); }, true},
      {"help", [] { return std::make_shared<KTHelpCenterViewController>(); }, true},
      {"the yield screen", [] { return yieldScreen(); }, true},
      {"the bank list",
       [] {
         auto banks = std::make_shared<KTSupportCardViewController>();
         auto bank = std::make_shared<BankItemItem>();
         bank->bankName = "招商银行";
         banks->bankArray = {bank};
         return banks;
       },
       true},
  };
}

// Records whatever a withdrawn question would have answered.
struct Answers : kit::AlertViewDelegate, kit::ActionSheetDelegate, VelumAlertViewDelegate {
  void alertViewClickedButton(kit::AlertView&, int index) override { taps.push_back(index); }
  void actionSheetClickedButton(kit::ActionSheet&, int index) override { taps.push_back(index); }
  void velumdialogButtonTouchUpInside(VelumAlertView&, int index) override { taps.push_back(index); }
  std::vector<int> taps;
};

// One kind of overlay, put up over the screens as the app does.
struct OverlayRow {
  const char* name;
  std::function<std::shared_ptr<kit::View>(kit::Window&, kit::ViewController& root, std::shared_ptr<Answers>)>
      putUp;
  bool windowWide = false;
};

std::vector<OverlayRow> overlayRows() {
  return {
      {"alert",
       [](kit::Window&, kit::ViewController&, std::shared_ptr<Answers> answers) {
         auto alert =
             std::make_shared<KTAlertView>(kit::Asker::app(true), "", "您尚未添加银行卡，无法完成支付",
                                           answers, std::string("取消"), std::vector<std::string>{"添加"});
         alert->show();
         return std::static_pointer_cast<kit::View>(alert);
       }},
      {"sheet",
       [](kit::Window&, kit::ViewController& root, std::shared_ptr<Answers> answers) {
         auto sheet =
             std::make_shared<KTActionSheet>(kit::Asker::app(true), "", answers, std::string("取消"),
                                             std::nullopt, std::vector<std::string>{"拍照", "从相册选择"});
         sheet->showInView(*root.view());
         return std::static_pointer_cast<kit::View>(sheet);
       }},
      {"dialog",
       [](kit::Window&, kit::ViewController&, std::shared_ptr<Answers> answers) {
         auto dialog = std::make_shared<VelumAlertView>(kit::Asker::app(true));
         dialog->setSubView(std::make_shared<kit::View>(kit::Rect(0, 0, 280, 200)));
         dialog->setButtonTitles({"取消", "我知道了"});
         dialog->setDelegate(answers);
         dialog->show();
         return std::static_pointer_cast<kit::View>(dialog);
       }},
      {"window progress",
       [](kit::Window& window, kit::ViewController&, std::shared_ptr<Answers>) {
         return std::static_pointer_cast<kit::View>(kit::ProgressOverlay::showOn(window));
       },
       true},
  };
}

bool inTree(const kit::View& root, const kit::View* view) {
  for (const auto& sub : root.subviews()) {
    if (sub.get() == view || inTree(*sub, view)) return true;
  }
  return false;
}

class SessionEndTest : public sessiontest::SessionTest, public ::testing::WithParamInterface<Ending> {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
    logIn("880001", kFirstTicket);
    // The demo user has a pattern: nothing is offered after the login.
    tester.pump(1.0);
    ASSERT_EQ(root->presentedViewController(), nullptr);
  }
  void TearDown() override {
    navigator_.reset();
    sessiontest::SessionTest::TearDown();
  }

  void logIn(const std::string& uid, const std::string& ticket) {
    auto model = loginModel(uid, ticket);
    hub.loginShareService().saveCurrentLoginModel(*model);
    manager.koruManagerDidLoginSucceed(hub, model);
  }

  // The lock, wherever it was presented (over a presented flow, too).
  DrawPatternLockViewController* lockScreen() const {
    for (kit::ViewController* at = root->presentedViewController(); at; at = at->presentedViewController()) {
      auto* nav = dynamic_cast<kit::NavigationController*>(at);
      if (!nav || nav->viewControllers().empty()) continue;
      if (auto* lock = dynamic_cast<DrawPatternLockViewController*>(nav->viewControllers().front().get()))
        return lock;
    }
    return nullptr;
  }

  // `settled`: what the session started has come back first (not so with an answer held on purpose).
  void endTheSession(Ending ending, bool settled = true) {
    // What the session started has come back: an exchange already on the wire when the session
    // ends cannot be called back, so only what is sent after the end is looked at.
    if (settled) testsupport::answersHandled(tester, std::chrono::seconds(10));
    const size_t logouts = count(UserDidLogout_Notification);
    switch (ending) {
      case Ending::MenuLogout:
        manager.logoutAccount();
        break;
      case Ending::ForgottenPattern:
        manager.checkPassword();
        tester.pump(1.0);
        ASSERT_NE(lockScreen(), nullptr);
        ASSERT_TRUE(tester.tap("忘记手势密码？")) << tester.dump();
        tester.pump(0.5);
        ASSERT_TRUE(tester.tap("确定")) << tester.dump();
        break;
      case Ending::FiveWrongPatterns: {
        // The lock's own count of misses is its tests' business: here its last miss ends the
        // session as the lock does it, the pattern removed, then its delegate told.
        manager.checkPassword();
        tester.pump(1.0);
        auto* lock = lockScreen();
        ASSERT_NE(lock, nullptr);
        ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
        ASSERT_TRUE(lock->delegate());
        lock->delegate()->needReloginBy(*lock, false);
        break;
      }
      case Ending::RefreshAnswers50000:
        service.on("GET", kInfoPath, Answer::json(R"({"ret":"50000","ret_msg":"请重新登录"})"));
        manager.updateAccountInfo();
        break;
      case Ending::AnotherLogin:
        // Another account's login is reported while the session is live, as a passport plugin or
        // an outside login reports one: it ends this session first.
        hub.setDelegate(AccountManager::shared());
        kit::NotificationCenter::defaultCenter().post(koru::kLoginSucceedNotification,
                                                      loginModel("880003", "sample-session-880003"));
        break;
    }
    ASSERT_TRUE(waitFor(UserDidLogout_Notification, logouts + 1)) << nameOf(ending);
    requestsAtTheEnd_ = service.requests().size();
  }

  // The next user logs in through the login page the app offers (or, after a menu logout, the one
  // the menu opens): nothing lies over it.
  void nextUserLogsIn() {
    service.on("GET", kInfoPath, Answer::json(R"({"ret":"0","ret_msg":""})"));
    tester.pump(1.0);
    if (!loginScreen()) {
      manager.loginAccount();
      tester.pump(kit::ViewController::kPresentationDuration);
    }
    ASSERT_NE(loginScreen(), nullptr) << tester.dump();
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("以多卡用户登录"); })) << tester.dump();
    const size_t logins = count(UserDidLogin_Notification);
    ASSERT_TRUE(tapLink("以多卡用户登录")) << "the login page takes the tap: " << tester.dump();
    ASSERT_TRUE(waitFor(UserDidLogin_Notification, logins + 1));
    // Polls and follow-ups of the first session would be due by now.
    for (int i = 0; i < 8; ++i) tester.pump(5.0);
    testsupport::answersHandled(tester, std::chrono::seconds(10));
  }

  // Nothing sent since the end carried the first user's ticket.
  void expectNothingOfTheFirstSessionSent() {
    const auto requests = service.requests();
    for (size_t i = requestsAtTheEnd_; i < requests.size(); ++i) {
      const std::string cookies = requests[i].header("Cookie").value_or("");
      EXPECT_EQ(cookies.find(kFirstTicket), std::string::npos)
          << requests[i].method << " " << requests[i].path;
    }
  }

  // Whether `screen` is still among the screens: the root's stack or a presented one's.
  // Whether `screen` is among the window's screens: presented, in a stack, or a child of one of
  // those with its view in theirs (home's detail laid over it).
  bool shown(kit::ViewController* screen) const {
    if (!screen) return false;
    const kit::ViewController* held = screen;
    while (held->parentViewController() && !dynamic_cast<const kit::NavigationController*>(held->parentViewController()))
      held = held->parentViewController();
    if (held != screen && !(screen->isViewLoaded() && held->isViewLoaded() &&
                            screen->view()->isDescendantOf(const_cast<kit::ViewController*>(held)->view().get())))
      return false;
    for (kit::ViewController* at = root.get(); at; at = at->presentedViewController()) {
      if (at == held) return true;
      if (auto* nav = dynamic_cast<kit::NavigationController*>(at)) {
        for (const auto& c : nav->viewControllers())
          if (c.get() == held) return true;
      }
    }
    return false;
  }

  // The screen put up as the app does, the session ended, the next user logged in: the screen is
  // gone unless it serves no account. Then the first user is back for the next row.
  void walkThroughAnEnd(std::shared_ptr<kit::ViewController> screen, bool servesNoAccount, bool presented) {
    ASSERT_TRUE(screen);
    std::shared_ptr<kit::ViewController> shownScreen = screen;
    if (presented) {
      shownScreen = std::make_shared<XJNavigationController>(screen);
      root->presentViewController(shownScreen, false);
    } else {
      root->pushViewController(screen, false);
    }
    tester.pump(0.5);
    std::weak_ptr<kit::ViewController> weak = screen;
    screen.reset();
    shownScreen.reset();

    endTheSession(GetParam());
    tester.pump(0.5);
    EXPECT_EQ(shown(weak.lock().get()), servesNoAccount);
    nextUserLogsIn();
    EXPECT_EQ(shown(weak.lock().get()), servesNoAccount && !presented);
    expectNothingOfTheFirstSessionSent();
    if (::testing::Test::HasFatalFailure()) return;
    backToTheFirstUser();
  }
  void backToTheFirstUser() {
    manager.logoutAccount();
    tester.pump(1.0);
    if (root->presentedViewController()) root->dismissViewController(false);
    root->popToRootViewController(false);
    ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
    logIn("880001", kFirstTicket);
    tester.pump(1.0);
    if (root->presentedViewController()) root->dismissViewController(false);
    tester.pump(0.5);
  }

  testsupport::ScopedNavigator navigatorScope_{std::make_shared<AppNavigator>()};
  std::shared_ptr<Navigator> navigator_ = std::make_shared<AppNavigator>();
  size_t requestsAtTheEnd_ = 0;
};

// Every name of the navigator has a row: a screen added later must say what becomes of it.
TEST(SessionEndTable, EveryScreenOfTheNavigatorHasARow) {
  const auto rows = screenRows();
  for (size_t index = 0; index < std::variant_size_v<ScreenRequest>; ++index) {
    const bool found = std::any_of(rows.begin(), rows.end(),
                                   [&](const ScreenRow& row) { return row.request.index() == index; });
    EXPECT_TRUE(found) << "no row for navigator name number " << index;
  }
}

TEST_P(SessionEndTest, EveryScreenOfTheNavigatorThatServesTheAccountGoesAndPublicOnesStay) {
  for (const auto& row : screenRows("https://127.0.0.1:" + std::to_string(service.httpsPort()) + "/help")) {
    SCOPED_TRACE(screenName(row.request));
    walkThroughAnEnd(navigator_->screen(row.request), row.servesNoAccount, row.presented);
    if (HasFatalFailure()) return;
  }
}

TEST_P(SessionEndTest, EveryScreenTheAppOpensItselfThatServesTheAccountGoes) {
  for (const auto& row : directRows()) {
    SCOPED_TRACE(row.name);
    walkThroughAnEnd(row.make(), row.servesNoAccount, false);
    if (HasFatalFailure()) return;
  }
}

TEST_P(SessionEndTest, EveryOverlayKindGoesWithoutAnsweringForAnyone) {
  for (const auto& row : overlayRows()) {
    SCOPED_TRACE(row.name);
    // A window-wide progress box lies over everything, the lock included, until its exchange ends
    // (15 s at most): the lock's ways are met by the other rows.
    if (row.windowWide && (GetParam() == Ending::ForgottenPattern || GetParam() == Ending::FiveWrongPatterns))
      continue;
    auto answers = std::make_shared<Answers>();
    auto overlay = row.putUp(*window, *root, answers);
    tester.pump(0.5);
    ASSERT_TRUE(inTree(*window, overlay.get()));

    endTheSession(GetParam());
    tester.pump(0.5);
    EXPECT_FALSE(inTree(*window, overlay.get()));
    nextUserLogsIn();
    EXPECT_FALSE(inTree(*window, overlay.get()));
    EXPECT_TRUE(answers->taps.empty()) << "a withdrawn question answered " << answers->taps.front();
    expectNothingOfTheFirstSessionSent();
    if (HasFatalFailure()) return;
    backToTheFirstUser();
  }
}

// An overlay that serves no account (a new version's notice, say) stays.
TEST_P(SessionEndTest, AnOverlayThatServesNoAccountStays) {
  // Over the lock it would keep the finger from it: the lock's ways close the app's alerts anyway.
  if (GetParam() == Ending::ForgottenPattern || GetParam() == Ending::FiveWrongPatterns) GTEST_SKIP();
  auto answers = std::make_shared<Answers>();
  auto notice = std::make_shared<kit::AlertView>(kit::Asker::app(false), "发现新版本", "", answers,
                                                 std::string("确定"));
  notice->show();
  tester.pump(0.5);
  endTheSession(GetParam());
  tester.pump(0.5);
  EXPECT_TRUE(inTree(*window, notice.get()));
}

// Reads that serve no account, held by the service across the end: their screens stay and fill
// once the answers come.
TEST_P(SessionEndTest, PublicReadsHeldAcrossTheEndStayAndStillFill) {
  const struct {
    const char* name;
    const char* path;
    std::function<std::shared_ptr<kit::ViewController>()> make;
    std::function<bool(kit::ViewController&)> filled;
  } rows[] = {
      {"the yield screen's history", "/app/0/mall/0/get_history_yield/0", [] { return yieldScreen(); },
       [](kit::ViewController& screen) {
         const auto& rows = static_cast<KTProductRateViewController&>(screen).dataArray();
         return rows && rows->size() >= 30;
       }},
      {"the notice list", "/content/resource/mobile/noticecenter_version.cfg",
       [] { return std::make_shared<KTNoticeCenterViewController>(); },
       [](kit::ViewController& screen) {
         return !static_cast<KTNoticeCenterViewController&>(screen).dataArray().empty();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    service.stall("GET", row.path);
    auto screen = row.make();
    root->pushViewController(screen, false);
    ASSERT_TRUE(tester.pumpUntil([&] { return service.heldRequests() > 0; }));

    endTheSession(GetParam(), false);
    tester.pump(0.5);
    EXPECT_TRUE(shown(screen.get()));
    service.releaseStalled();
    EXPECT_TRUE(tester.pumpUntil([&] { return row.filled(*screen); })) << "its answer was dropped";
    EXPECT_TRUE(shown(screen.get()));
    nextUserLogsIn();
    EXPECT_TRUE(shown(screen.get()));
    if (HasFatalFailure()) return;
    backToTheFirstUser();
  }
}

// A public screen's question and the app's own stay with what they belong to (the notice centre's
// error, about's update offer, a notice the app was sent); closing the notice centre's alert then
// leaves the centre. A question about the account that a public screen asks (the settings' logout)
// goes. The lock's ways close every alert as the lock comes up: the notice centre leaves then too.
TEST_P(SessionEndTest, PublicScreensQuestionsStayWithTheirScreensAndTheAccountsGo) {
  auto& app = kit::Application::shared();
  // Another login brings the lock up too: the account that logs in has no pattern yet.
  const bool throughTheLock = GetParam() == Ending::ForgottenPattern ||
                              GetParam() == Ending::FiveWrongPatterns || GetParam() == Ending::AnotherLogin;
  const struct {
    const char* name;
    std::string question;
    // Puts the question up; returns the screen asking it (none for the app's own).
    std::function<std::shared_ptr<kit::ViewController>()> putUp;
    bool stays;
    // The screen is gone afterwards: closing its question left it, or the session took it.
    bool screenGoes;
  } rows[] = {
      {"the notice centre's error", "网络请求失败，请稍后重试",
       [&] {
         service.on("GET", "/content/resource/mobile/noticecenter_version.cfg",
                    Answer{503, {}, "Service Unavailable"});
         auto notices = std::make_shared<KTNoticeCenterViewController>();
         root->pushViewController(notices, false);
         return std::static_pointer_cast<kit::ViewController>(notices);
       },
       true, true},
      {"about's update offer", std::string(kUpdateAlertMessage),
       [&] {
         service.on("GET", "/content/resource/mobile/ios/update.cfg",
                    Answer::json(R"({"version":"9.0.0","forbiden":"0","jump_url":""})"));
         auto about = std::make_shared<KTAboutViewController>();
         root->pushViewController(about, false);
         tester.pump(0.5);
         tester.tap("检查更新");
         return std::static_pointer_cast<kit::ViewController>(about);
       },
       true, false},
      {"the app's notice", "新产品上线",
       [&] {
         app.receiveRemoteNotification(kit::Value::parse(R"({"aps":{"alert":"新产品上线"}})"));
         return std::shared_ptr<kit::ViewController>();
       },
       true, false},
      // Made with no delegate: the screen that asks is named all the same. Opened as home opens it,
      // laid over home's list.
      {"the project detail's network alert", "网络请求失败，请稍后重试",
       [&] {
         service.on("GET", "/app/mall/get_cfproject_info", Answer::json("{}", 406));
         auto home = std::make_shared<KTHomeViewController>();
         root->pushViewController(home, false);
         tester.pump(0.5);
         auto project = std::make_shared<CrowdFundProject>();
         project->projectId = "1201";
         home->openCrowdfundProject(project, kit::Rect(0, 200, 320, 120));
         EXPECT_NE(home->crowfundDetail(), nullptr);
         return home->crowfundDetail();
       },
       true, false},
      {"the risk test's leave question", KTEvaluationViewController::kLeaveMessage,
       [&] {
         auto test = std::make_shared<KTEvaluationViewController>();
         root->pushViewController(test, false);
         tester.pump(0.5);
         test->backAction();
         return std::static_pointer_cast<kit::ViewController>(test);
       },
       false, true},
      // Home serves no account, but its purchase refusals are about the account.
      {"home's purchase refusal", kit::localizedString("tip_band_card_full"),
       [&] {
         auto home = std::make_shared<KTHomeViewController>();
         root->pushViewController(home, false);
         tester.pump(0.5);
         home->isOpenFlagValide(AccountInfoModel{});
         return std::static_pointer_cast<kit::ViewController>(home);
       },
       false, false},
      {"the settings' logout question", "真的要退出登录吗?",
       [&] {
         auto settings = std::make_shared<KTMoreViewController>();
         root->pushViewController(settings, false);
         tester.pump(0.5);
         settings->clickLogOut();
         return std::static_pointer_cast<kit::ViewController>(settings);
       },
       false, false},
  };
  app.reset();
  app.setDelegate(std::make_shared<AppDelegate>());
  app.becomeActive();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto screen = row.putUp();
    ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown(row.question); })) << tester.dump();

    endTheSession(GetParam());
    tester.pump(0.5);
    const bool staysUp = row.stays && !throughTheLock;
    EXPECT_EQ(tester.isShown(row.question), staysUp) << tester.dump();
    if (staysUp) {
      auto alert = std::static_pointer_cast<kit::AlertView>(tester.findOne(
          kit::find::byClass<kit::AlertView>().where("asking the row's question", [&](const kit::View& v) {
            return static_cast<const kit::AlertView&>(v).message() == row.question;
          })));
      ASSERT_TRUE(tester.tap(*alert->buttonView(alert->cancelButtonIndex())));
      tester.pump(1.0);
      EXPECT_FALSE(tester.isShown(row.question));
    }
    if (screen) {
      EXPECT_EQ(shown(screen.get()), !row.screenGoes) << "an empty public screen left, or a public one taken";
    }
    nextUserLogsIn();
    EXPECT_FALSE(tester.isShown(row.question));
    if (HasFatalFailure()) break;
    backToTheFirstUser();
  }
  app.reset();
}

INSTANTIATE_TEST_SUITE_P(EachEnding, SessionEndTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return nameOf(info.param); });

}  // namespace

namespace {

class FirstRefreshTest : public sessiontest::SessionTest {};

// The service ends a new session on its very first refresh: nobody is offered a pattern, and the
// login page is offered again, alone.
TEST_F(FirstRefreshTest, AnEndOnTheLoginsFirstRefreshOffersTheLoginAgainAndNoPattern) {
  service.on("GET", kInfoPath, Answer::json(R"({"ret":"50000","ret_msg":"请重新登录"})"));
  manager.loginAccount();
  tester.pump(kit::ViewController::kPresentationDuration);
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); })) << tester.dump();
  ASSERT_TRUE(tapLink("登录"));
  ASSERT_TRUE(waitFor(UserDidLogin_Notification));
  ASSERT_TRUE(waitFor(UserDidLogout_Notification));
  tester.pump(2.0);
  EXPECT_FALSE(manager.hasLogin());
  EXPECT_EQ(count(LockDidAppear_Notification), 0u) << "a pattern offered to nobody";
  ASSERT_NE(loginScreen(), nullptr) << tester.dump();
  EXPECT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); })) << tester.dump();
}

}  // namespace

namespace {

// A trip through the pattern lock with the right pattern takes the lock away and nothing else: a
// screen presented over the app keeps what was typed into it and its running countdown.
class LockTripTest : public sessiontest::SessionTest {
 protected:
  static constexpr const char* kPattern = "01040708";
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    // The lock's dots are its pictures: without them there is nothing to draw through.
    kit::setImageResolver(
        [](const std::string& name) { return std::make_shared<const kit::Image>(kit::Image::named(name)); });
    ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::string(kPattern)));
    auto model = loginModel("880001", std::string(kFirstTicket));
    hub.loginShareService().saveCurrentLoginModel(*model);
    manager.koruManagerDidLoginSucceed(hub, model);
    ASSERT_TRUE(waitFor(UserDidLogin_Notification));
    tester.pump(1.0);
    ASSERT_EQ(root->presentedViewController(), nullptr);
  }

  void TearDown() override {
    sessiontest::SessionTest::TearDown();
    kit::setImageResolver({});
  }

  // The lock comes up over whatever is on top, and the right pattern is drawn on it.
  void tripThroughTheLock() {
    manager.checkPassword();
    tester.pump(1.0);
    kit::ViewController* top = root.get();
    while (top->presentedViewController()) top = top->presentedViewController();
    auto* nav = dynamic_cast<kit::NavigationController*>(top);
    ASSERT_TRUE(nav && !nav->viewControllers().empty());
    auto* lock = dynamic_cast<DrawPatternLockViewController*>(nav->viewControllers().front().get());
    ASSERT_NE(lock, nullptr) << "the lock is on top";
    std::vector<kit::Point> dots;
    for (int dot : {1, 4, 7, 8}) {
      auto view = lock->lockView()->viewWithTag(dot);
      dots.push_back(lock->lockView()->convertPointTo(view->center(), nullptr));
    }
    tester.dragThrough(dots);
    tester.pump(1.0);
    for (kit::ViewController* at = root.get(); at; at = at->presentedViewController()) {
      auto* flow = dynamic_cast<kit::NavigationController*>(at);
      ASSERT_FALSE(flow && !flow->viewControllers().empty() &&
                   dynamic_cast<DrawPatternLockViewController*>(flow->viewControllers().front().get()))
          << "the right pattern takes the lock away";
    }
  }

  std::shared_ptr<kit::ViewController> presentedRootScreen() const {
    auto* nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }

  testsupport::ScopedNavigator navigatorScope_{std::make_shared<AppNavigator>()};
};

TEST_F(LockTripTest, TheCardChannelCheckKeepsItsCodeAndItsCountdown) {
  auto check = ChangeCardChannelVC::create();
  auto card = std::make_shared<BankInfoItem>();
  card->bankCode = "4004";
  card->accountNumber = "6225880000001234";
  card->mobile = "13800138000";
  check->bankItem = card;
  check->productId = "1003";
  root->presentViewController(std::make_shared<XJNavigationController>(check), false);
  tester.pump(0.5);
  ASSERT_TRUE(tester.tap("获取验证码"));
  ASSERT_TRUE(tester.pumpUntil([&] { return check->hasSendSms(); }));
  tester.pump(0.5);
  ASSERT_TRUE(tester.focus("请输入短信验…"));
  tester.type("123456");
  tester.pump(1.0);
  ASSERT_EQ(check->resendLabel()->text(), "剩余59秒");

  tripThroughTheLock();
  ASSERT_EQ(presentedRootScreen(), check) << "the check was taken away with the lock";
  EXPECT_EQ(check->inputCellVertify()->resultText(), "123456");
  EXPECT_TRUE(tester.isShown("验证手机号"));
  EXPECT_TRUE(tester.isShown("123456"));
  const std::string before = check->resendLabel()->text();
  tester.pump(1.0);
  EXPECT_NE(check->resendLabel()->text(), before) << "the countdown runs on";
  EXPECT_TRUE(tester.isShown(check->resendLabel()->text()));
  EXPECT_FALSE(check->resendButton()->isEnabled());
}

TEST_F(LockTripTest, TheInsuranceNotesStay) {
  auto product = std::make_shared<ProductItem>();
  product->itemId = "1004";
  auto notes = AppNavigator().screen(screens::InsuranceNotes{product, nullptr});
  ASSERT_TRUE(notes);
  root->presentViewController(std::make_shared<XJNavigationController>(notes), false);
  tester.pump(1.0);
  ASSERT_TRUE(tester.isShown("购买须知和投保人声明"));

  tripThroughTheLock();
  EXPECT_EQ(presentedRootScreen(), notes);
  EXPECT_TRUE(tester.isShown("购买须知和投保人声明"));
}

}  // namespace
