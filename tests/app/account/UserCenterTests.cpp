// The side menu's user centre with its header, and the passport login screens, in a frame on a
// simulated phone against the sample service.
#include <gtest/gtest.h>

#include <mutex>

#include "api/KestrovaRequest.h"
#include "app/UserCenterController.h"
#include "app/UserCenterHeaderView.h"
#include "app/account/SessionTestSupport.h"
#include "base/StatisticsRecorder.h"
#include "kit/device/MessageComposer.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/Text.h"
#include "session/AccountCoreDataHelper.h"
#include "session/KORURegViewController.h"
#include "support/RecordingNavigator.h"

namespace {

using namespace kestrova;
using sampleservice::Answer;

class NamedScreen : public kit::ViewController {
 public:
  explicit NamedScreen(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }

 private:
  std::string name_;
};

// Page views are ignored; only event ids are kept, in call order, and the optional value passed
// with each event is dropped.
class EventLog : public StatisticsRecorder {
 public:
  void pageviewStartWithName(const std::string&) override {}
  void pageviewEndWithName(const std::string&) override {}
  void logEvent(const std::string& eventId, const std::optional<std::string>&) override { events.push_back(eventId); }
  std::vector<std::string> events;
};

class UserCenterTest : public sessiontest::SessionTest {
 protected:
  // The base SetUp runs first so the service, window and observers exist; the base's root is then
  // replaced by a navigation controller over the menu frame and installed as the window's root.
  void SetUp() override {
    SessionTest::SetUp();
    setStatisticsRecorder(events);
    center = UserCenterController::create();
    center->setHomeViewController(homeScreen);
    frame = XJMenuFrameController::create(center, homeScreen);
    root = std::make_shared<XJNavigationController>(frame);
    window->setRootViewController(root);
    tester.pump();
  }
  // The recorder is cleared before the base teardown, so the recorder global does not keep this
  // fixture's log once the test ends.
  void TearDown() override {
    setStatisticsRecorder(nullptr);
    SessionTest::TearDown();
  }
  // The full open duration is pumped before the state is checked; a failing ASSERT here returns
  // only from this helper, so the calling test keeps running.
  void openMenu() {
    frame->openMenu();
    tester.pump(XJMenuFrameController::kOpenDuration);
    ASSERT_EQ(frame->state(), XJMenuFrameController::Open);
  }
  // One pump step lets a tap's close of the menu and any change of centre take effect.
  void settleFrame() { tester.pump(1); }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& item : center->dataArray()) out.push_back(item.title);
    return out;
  }
  // Keys of the controller's screen cache; the tests expect the home screen under key "0".
  std::vector<std::string> cachedKeys() const {
    std::vector<std::string> out;
    for (const auto& [key, screen] : center->controllerDic()) out.push_back(key);
    return out;
  }
  // A user with a pattern logs in, so no pattern offer covers the menu.
  void logIn() {
    // A stored current password for the account counts as an existing pattern, which is why no
    // pattern offer appears after this login.
    ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01020304"));
    holdCurrentAccount("880001", std::string("ticket-1"));
    manager.koruManagerDidLoginSucceed(hub, loginModel("880001", std::string("ticket-1")));
    // Waiting for the account info means the header already holds the sample's account data when
    // the helper returns.
    ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
    settleFrame();
  }
  // Rows are 50 points high and the marker sits on the chosen row, so its top is 50 times the
  // index: row 1 gives 50, row 3 gives 150.
  double lineY() const { return center->leftLineView()->frame().minY(); }

  std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
  std::shared_ptr<NamedScreen> homeScreen = std::make_shared<NamedScreen>("HomeStandIn");
  std::shared_ptr<UserCenterController> center;
  std::shared_ptr<XJMenuFrameController> frame;
  // The menu's screens come from here; a name without an answer has no screen.
  testsupport::ScopedNavigator navigator;
};

TEST_F(UserCenterTest, AVisitorHasTwoRowsAndTheLoginButton) {
  openMenu();
  EXPECT_EQ(rows(), (std::vector<std::string>{"首页", "设置"}));
  EXPECT_TRUE(tester.isShown("首页"));
  EXPECT_TRUE(tester.isShown("设置"));
  EXPECT_TRUE(tester.isShown(UserCenterHeaderView::kLoginTitle));
  EXPECT_EQ(center->headerView()->state(), 0u);
  EXPECT_EQ(lineY(), 0);
  // The marker is a 4 by 50 strip inside the table view, at row 0 for a visitor.
  EXPECT_EQ(center->leftLineView()->frame().size, (kit::Size{4, 50}));
  EXPECT_EQ(center->leftLineView()->superview(), center->tableView().get());

  // The login button opens the passport login.
  ASSERT_TRUE(tester.tap(UserCenterHeaderView::kLoginTitle));
  // Pumping the presentation duration lets the presented login flow settle before its root screen
  // is read.
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_NE(loginScreen(), nullptr);
  EXPECT_EQ(events->events, std::vector<std::string>{"h_click_login"});
}

TEST_F(UserCenterTest, ARowWhoseScreenIsNotThereOnlyClosesTheMenu) {
  // No screen is registered for settings, so the tap only closes the menu: home stays the centre,
  // row 0 stays chosen and no event is logged.
  openMenu();
  ASSERT_TRUE(tester.tap("设置"));
  settleFrame();
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(frame->centerViewController(), homeScreen);
  EXPECT_EQ(center->selectedIndex(), 0);
  EXPECT_EQ(lineY(), 0);
  EXPECT_TRUE(events->events.empty());
}

TEST_F(UserCenterTest, EachRowPutsItsKeptScreenInTheCentre) {
  // The counter shows the cache at work: the factory runs on the first tap of settings only.
  int made = 0;
  navigator->on<screens::More>([&](const screens::More&) {
    ++made;
    return std::make_shared<NamedScreen>("KTMoreViewController");
  });
  openMenu();
  ASSERT_TRUE(tester.tap("设置"));
  settleFrame();
  EXPECT_EQ(frame->centerViewController()->className(), "KTMoreViewController");
  EXPECT_EQ(center->selectedIndex(), 1);
  // Settings is row 1, so the marker moves to 1 × 50 = 50.
  EXPECT_EQ(lineY(), 50);
  auto settings = frame->centerViewController();

  openMenu();
  ASSERT_TRUE(tester.tap("首页"));
  settleFrame();
  EXPECT_EQ(frame->centerViewController(), homeScreen);
  openMenu();
  ASSERT_TRUE(tester.tap("设置"));
  settleFrame();
  EXPECT_EQ(frame->centerViewController(), settings);  // made once, kept
  EXPECT_EQ(made, 1);
  EXPECT_EQ(events->events, (std::vector<std::string>{"h_clickin_set", "h_click_home", "h_clickin_set"}));

  // The row already chosen only closes the menu.
  openMenu();
  // Tapping the row already chosen adds no event, so the log stays at three entries.
  ASSERT_TRUE(tester.tap("设置"));
  settleFrame();
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(events->events.size(), 3u);
}

TEST_F(UserCenterTest, LoggingInShowsTheAccountAndFourRows) {
  navigator->on<screens::More>(
      [](const screens::More&) { return std::make_shared<NamedScreen>("KTMoreViewController"); });
  navigator->on<screens::MyCrowdFund>(
      [](const screens::MyCrowdFund&) { return std::make_shared<NamedScreen>("MyCrowdFundController"); });
  openMenu();
  // Choosing by index rather than by tap puts settings as the chosen row among the visitor's two
  // before the login.
  center->selectIndex(1);  // settings among two rows
  settleFrame();
  logIn();
  EXPECT_EQ(rows(), (std::vector<std::string>{"首页", "我的理财", "我的项目", "设置"}));
  // Logging in inserts two rows above settings, so its index moves from 1 to 3 and the marker to 3
  // × 50 = 150.
  EXPECT_EQ(center->selectedIndex(), 3);  // settings stays chosen
  EXPECT_EQ(lineY(), 150);
  // After the login the cache holds only the home screen's key, though settings was the chosen
  // screen before it.
  EXPECT_EQ(cachedKeys(), std::vector<std::string>{"0"});

  openMenu();
  EXPECT_EQ(center->headerView()->state(), 1u);
  EXPECT_TRUE(tester.isShown("测试用户"));
  EXPECT_TRUE(tester.isShown("kestrova_demo"));
  EXPECT_TRUE(tester.isShown("风险类型：稳健型"));
  EXPECT_FALSE(tester.isShown(UserCenterHeaderView::kLoginTitle));
  EXPECT_TRUE(center->headerView()->flagImageView()->isHidden());  // not a VIP

  // "我的理财" has no screen yet; "我的项目" has.
  ASSERT_TRUE(tester.tap("我的理财"));
  settleFrame();
  EXPECT_EQ(center->selectedIndex(), 3);
  openMenu();
  ASSERT_TRUE(tester.tap("我的项目"));
  settleFrame();
  EXPECT_EQ(frame->centerViewController()->className(), "MyCrowdFundController");
  EXPECT_EQ(events->events.back(), "h_clickin_consumption");

  // Logging out from there: two rows, none marked (my projects stays the centre and has no row
  // now), only the home screen kept.
  // (The menu's account-info refresh may still be reading the passport's account on another
  // thread; the logout must hold all the same.)
  ASSERT_TRUE(manager.hasLogin());
  // The logout's effects are checked with no pump in between, so the rows, marker, cache and
  // header are all updated within this call.
  manager.logoutAccount();
  EXPECT_FALSE(manager.hasLogin());
  EXPECT_EQ(count(UserDidLogout_Notification), 1u);
  EXPECT_EQ(rows(), (std::vector<std::string>{"首页", "设置"}));
  // My projects has no row among a visitor's two, so no row is marked and the marker is hidden.
  EXPECT_EQ(center->selectedIndex(), UserCenterController::kNoRow);
  EXPECT_TRUE(center->leftLineView()->isHidden());
  EXPECT_EQ(frame->centerViewController()->className(), "MyCrowdFundController");
  EXPECT_EQ(cachedKeys(), std::vector<std::string>{"0"});
  EXPECT_EQ(center->headerView()->state(), 0u);
  EXPECT_EQ(center->headerView()->nameLabel()->text(), "");
  EXPECT_EQ(center->headerView()->imageView()->image(), nullptr);
}

// Records every decode of the given bytes and whether it ran on the main thread.
class DecodeLog {
 public:
  // The hook lives as long as this object: installed here, removed by the destructor.
  explicit DecodeLog(std::string watched) : watched_(std::move(watched)) {
    kit::setDecodeObserverForTesting([this](std::string_view data) {
      if (data != watched_) return;
      std::lock_guard<std::mutex> guard(mutex_);
      onMainThread_.push_back(kit::isMainThread());
    });
  }
  ~DecodeLog() { kit::setDecodeObserverForTesting(nullptr); }
  // Returns a copy taken under the lock, so the caller reads a stable snapshot while decodes may
  // still run.
  std::vector<bool> onMainThread() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return onMainThread_;
  }

 private:
  const std::string watched_;
  // Mutable so the const reader can lock it.
  mutable std::mutex mutex_;
  std::vector<bool> onMainThread_;
};

TEST_F(UserCenterTest, TheAvatarIsDecodedOnceOffTheMainThreadAndTheHeaderShowsThatImage) {
  const auto avatar = kit::readFile(sampleservice::defaultDataDir() / "portrait-880001.jpg");
  ASSERT_TRUE(avatar);
  // The log is built before the login, so the first decode of the avatar is already recorded.
  DecodeLog decodes(*avatar);
  logIn();
  ASSERT_TRUE(waitFor(AccountImageDidUpdate_Notification));
  openMenu();
  const auto shown = center->headerView()->imageView()->image();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixelWidth(), 256);
  // Pointer equality with the manager's image shows the header holds the decoded image itself.
  EXPECT_EQ(shown.get(), manager.accountImage().get());  // the one decoded image, not a copy
  // Closing and opening the menu again, and the account info coming again, reuse it.
  frame->closeMenu();
  settleFrame();
  // A second account-info round and all pending answers are waited for, so any repeated fetch or
  // decode would be counted before the check.
  manager.updateAccountInfo();
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification, 2));
  ASSERT_TRUE(testsupport::answersHandled(tester));
  openMenu();
  EXPECT_EQ(center->headerView()->imageView()->image().get(), shown.get());
  // Exactly one decode, and it ran off the main thread.
  EXPECT_EQ(decodes.onMainThread(), std::vector<bool>{false});
}

TEST_F(UserCenterTest, ThePersonalCentreHidesTheMarkUntilARowIsChosen) {
  navigator->on<screens::PersonalCenter>(
      [](const screens::PersonalCenter&) { return std::make_shared<NamedScreen>("PersonalCenterViewController"); });
  logIn();
  openMenu();
  // Tapping the header's name enters the personal centre, which has no row of its own, so the
  // marker hides until a row is chosen again.
  ASSERT_TRUE(tester.tap("测试用户"));  // the header, anywhere but the login button
  settleFrame();
  EXPECT_EQ(center->selectedIndex(), UserCenterController::kPersonalCenterIndex);
  EXPECT_TRUE(center->leftLineView()->isHidden());
  EXPECT_EQ(frame->centerViewController()->className(), "PersonalCenterViewController");
  openMenu();
  ASSERT_TRUE(tester.tap("首页"));
  settleFrame();
  EXPECT_FALSE(center->leftLineView()->isHidden());
  EXPECT_EQ(lineY(), 0);
}

TEST_F(UserCenterTest, TheHeaderFollowsTheAccountInfo) {
  // The account is held and the login reported without a network login, so the header is built
  // only from the cached dictionary below.
  openMenu();
  holdCurrentAccount("880001", std::string("ticket-1"));
  center->didLogin();
  auto& defaults = kit::UserDefaults::standard();
  // A VIP of risk type 5, as cached for this account.
  defaults.setDictionary(kAccountInfoRequestCacheKey, kit::Value{{"display_name", "王小明"},
                                                                 {"login_name", "xm"},
                                                                 {"is_vip", "1"},
                                                                 {"risk_type", "5"},
                                                                 {kAccountCacheUidKey, "880001"}});
  // Resetting the manager leaves the cached dictionary as the header's source for the next update.
  manager.resetForTesting();
  center->updateHeader();
  const auto& header = *center->headerView();
  EXPECT_EQ(header.nameLabel()->text(), "王小明");
  // Risk type 5 is not one of the rated types, so it reads as unrated.
  EXPECT_EQ(header.styleLabel()->text(), "风险类型：未评级");
  EXPECT_FALSE(header.flagImageView()->isHidden());
  const double nameWidth = kit::textSize("王小明", header.nameLabel()->font()).width;
  // The flag sits 5 points past the right end of the centred name: half the label width plus half
  // the text width plus 5.
  EXPECT_DOUBLE_EQ(header.flagImageView()->frame().minX(), header.nameLabel()->frame().width() / 2 + nameWidth / 2 + 5);

  // An account info without either name leaves the header as it was.
  defaults.setDictionary(kAccountInfoRequestCacheKey,
                         kit::Value{{"risk_type", "1"}, {kAccountCacheUidKey, "880001"}});
  manager.resetForTesting();
  center->updateHeader();
  EXPECT_EQ(header.nameLabel()->text(), "王小明");
  EXPECT_EQ(header.styleLabel()->text(), "风险类型：未评级");
}

TEST_F(UserCenterTest, WhileTheAccountAnswerIsHeldTheHeaderShowsTheLoginsNameAndTheDefaultAvatar) {
  openMenu();
  // Holding the account-info answer freezes the header in its state between the login and that
  // answer.
  service.stall("GET", "/app/user/get_account_info/");
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("880001"));
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01020304"));
  holdCurrentAccount("880001", std::string("ticket-1"));
  manager.koruManagerDidLoginSucceed(hub, loginModel("880001", std::string("ticket-1")));
  ASSERT_TRUE(service.waitForRequest(1));
  settleFrame();
  const auto& header = *center->headerView();
  EXPECT_EQ(header.state(), 1u);
  // The login model's name, "user" plus the uid, shows until the account info brings the display
  // name.
  EXPECT_TRUE(tester.isShown("user880001"));
  EXPECT_TRUE(tester.isVisible(*header.imageView()));
  // The default avatar fills the image view while no account image is known.
  EXPECT_NE(header.imageView()->image(), nullptr);
  service.releaseStalled();
  ASSERT_TRUE(waitFor(AccountInfoDidUpdate_Notification));
  settleFrame();
  EXPECT_FALSE(tester.isShown("user880001"));
}

TEST(UserCenterRiskStyle, NamesTheFiveRatedTypes) {
  // Only 1, 2, 4, 6 and 7 have names; 0, the gaps 3 and 5, and 8 all read as unrated.
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {1, "谨慎型"}, {2, "稳健型"}, {4, "平衡型"}, {6, "进取型"}, {7, "激进型"},
      {0, "未评级"}, {3, "未评级"}, {5, "未评级"}, {8, "未评级"}};
  for (const auto& [type, name] : cases) EXPECT_EQ(UserCenterController::riskStyleName(type), name) << type;
}

// Records each delegate call as a short tag, in order.
class HeaderTaps : public UserCenterHeaderViewDelegate {
 public:
  void didClickToEnterUserCenter() override { taps.push_back("enter"); }
  void didClickToLogin() override { taps.push_back("login"); }
  std::vector<std::string> taps;
};

// The header is tested alone on a 320 by 266 frame, outside the menu, with the clock under the
// test's control.
TEST(UserCenterHeader, LaysOutItsPartsAndReportsTaps) {
  testsupport::ManualTime time;
  auto window = std::make_shared<kit::Window>();
  window->makeKeyAndVisible();
  kit::ScreenTester tester(window);
  auto header = std::make_shared<UserCenterHeaderView>(kit::Rect(0, 0, 320, 266));
  auto taps = std::make_shared<HeaderTaps>();
  header->setDelegate(taps);
  window->addSubview(header);
  tester.pump();

  EXPECT_EQ(header->avatarRingView()->frame(), kit::Rect(98, 60, 80, 80));
  // The image is the ring inset 8 points on each side: 98 + 8 = 106, 60 + 8 = 68 and 80 − 16 = 64,
  // and a radius of half of 64 makes it a circle.
  EXPECT_EQ(header->imageView()->frame(), kit::Rect(106, 68, 64, 64));
  EXPECT_EQ(header->imageView()->cornerRadius(), 32);
  EXPECT_EQ(header->arrowView()->frame().minX(), 237);
  EXPECT_EQ(header->arrowView()->center().y, header->avatarRingView()->center().y);
  EXPECT_EQ(header->loginButton()->frame(), kit::Rect(63, 170, 150, 44));
  // Before any state everything shows, the login button too.
  for (const kit::View* part : std::vector<const kit::View*>{header->loginButton().get(), header->nameLabel().get(),
                                                             header->flagImageView().get(), header->arrowView().get()}) {
    EXPECT_FALSE(part->isHidden());
  }

  header->setState(1);
  header->nameLabel()->setText("测试用户");
  header->imageView()->setImage(std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::white(), {64, 64})));
  EXPECT_TRUE(header->loginButton()->isHidden());
  EXPECT_TRUE(header->flagImageView()->isHidden());
  // A tap on the avatar reaches the header's background, which reports entering the user centre.
  tester.tapAt(header->imageView()->center());  // the avatar takes no touches: the background does
  EXPECT_EQ(taps->taps, std::vector<std::string>{"enter"});

  // State 0 clears the image and name and hides the arrow, but keeps the empty image view visible.
  header->setState(0);
  EXPECT_EQ(header->imageView()->image(), nullptr);
  EXPECT_FALSE(header->imageView()->isHidden());  // an empty circle in the ring
  EXPECT_EQ(header->nameLabel()->text(), "");
  EXPECT_TRUE(header->arrowView()->isHidden());
  tester.tapAt(header->imageView()->center());
  // In state 0 a tap outside the login button reports nothing; only the login button reports.
  EXPECT_EQ(taps->taps.size(), 1u);  // a visitor's tap on the header does nothing
  ASSERT_TRUE(tester.tap(UserCenterHeaderView::kLoginTitle));
  EXPECT_EQ(taps->taps, (std::vector<std::string>{"enter", "login"}));
}

// --- The passport screens -----------------------------------------------------------------------------

class LoginScreenTest : public sessiontest::SessionTest {
 protected:
  void present() {
    // Asks the manager to log in, which presents the passport login over the root.
    manager.loginAccount();
    tester.pump(kit::ViewController::kPresentationDuration);
    ASSERT_NE(loginScreen(), nullptr);
  }
  // True when the shared overlay exists and is attached directly to this view.
  bool overlayOn(const kit::View& view) const {
    const auto& hud = KORUHudHelper::getInstance().hud();
    return hud && hud->superview() == &view;
  }
};

TEST_F(LoginScreenTest, ANetworkLoadShowsTheOverlayUntilThePageIsThere) {
  // Holding the login page's request keeps the overlay up long enough to be checked.
  service.stall("GET", "/passport/login");
  present();
  auto* screen = loginScreen();
  EXPECT_EQ(screen->title(), kit::localizedString("koru_login_title"));
  EXPECT_TRUE(tester.isShown(KORULoginViewController::kRegisterTitle));
  ASSERT_TRUE(service.waitForRequest(1));
  EXPECT_TRUE(overlayOn(*screen->mainWebView()));
  // The web view fills the 568-point screen below a 64-point bar: 64 + 504 = 568.
  EXPECT_EQ(screen->mainWebView()->frame(), kit::Rect(0, 64, 320, 504));

  // Back before the page is there closes the flow at once.
  screen->backAction();
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  service.releaseStalled();

  // A second presentation loads the page fully, and the overlay is gone once it shows.
  present();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); }));
  EXPECT_EQ(KORUHudHelper::getInstance().hud(), nullptr);
  EXPECT_TRUE(loginScreen()->notFoundImgView()->isHidden());
}

TEST_F(LoginScreenTest, APageThatCannotBeLoadedShowsTheNotFoundPicture) {
  const int port = service.httpPort();
  // The port is read before the stop and checked at the end, showing the service had one to lose.
  service.stop();  // nothing listens on the passport's port any more
  present();
  auto* screen = loginScreen();
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->notFoundImgView()->isHidden(); }));
  EXPECT_TRUE(screen->mainWebView()->isHidden());
  EXPECT_EQ(KORUHudHelper::getInstance().hud(), nullptr);
  const auto& picture = *screen->notFoundImgView();
  ASSERT_TRUE(picture.image());
  EXPECT_FALSE(picture.image()->isPlaceholder());
  // The picture is centred on the 320 by 568 screen: half of each gives 160, 284.
  EXPECT_EQ(picture.center(), (kit::Point{160, 284}));
  EXPECT_GT(port, 0);
}

TEST_F(LoginScreenTest, RegistrationIsPushedAndFinishesBackToTheLogin) {
  present();
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("通行证登录"); }));
  ASSERT_TRUE(tester.tap(KORULoginViewController::kRegisterTitle));
  tester.pump(0.5);
  auto* nav = dynamic_cast<kit::NavigationController*>(root->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto* reg = dynamic_cast<KORURegViewController*>(nav->topViewController());
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->title(), "注册");
  // The app's plugins come after the web view's own, fast registration last.
  const auto& plugins = reg->mainWebView()->plugins();
  // Four plugins, with the register plugin last and the one at index 2 answering the page's finish
  // command.
  ASSERT_EQ(plugins.size(), 4u);
  EXPECT_EQ(plugins.back(), reg->registerPlugin());
  EXPECT_TRUE(plugins[2]->respondsToCommand("finish"));
  ASSERT_TRUE(tester.pumpUntil([&] { return tester.isShown("短信快速注册"); }));

  // The page's fast registration opens the text-message composer.
  ASSERT_TRUE(tester.tap("短信快速注册"));
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_NE(dynamic_cast<kit::MessageComposer*>(nav->presentedViewController()), nullptr);
  // Cancelling the composer leaves the register plugin no longer checking.
  ASSERT_TRUE(tester.tap(kit::MessageComposer::kCancelTitle));
  tester.pump(kit::ViewController::kPresentationDuration);
  EXPECT_FALSE(reg->registerPlugin()->isChecking());

  // The page's "finish" returns to the login screen.
  ASSERT_TRUE(tester.tap("已有通行证，返回登录"));
  tester.pump(0.5);
  EXPECT_EQ(nav->topViewController(), loginScreen());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
