/*
 * Drives the share screens end to end against a simulated app window, a scripted sample service
 * and a screen tester that taps by label or by point and pumps the run loop. Each test opens a
 * menu or compose sheet in one of two ways: through the OrbitraShare facade, whose three listeners
 * fill the fixture's cancels, failures and results, or through the VRSocialShareSDK_mbaas static
 * calls, whose single status block the test records itself. Taps and settle() pumps move
 * animations and network answers forward, so the order of tap, pump and assertion carries the
 * timing each test checks; many tests act 0.1 s into a 0.3 s transition. State is shared through
 * process-wide singletons (the SDK window, current screen, token store, pasteboard, device
 * orientation, reachability), which the fixture resets when it is built and torn down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SocialTestSupport.h"
#include "kit/device/DeviceOrientation.h"
#include "kit/device/MailComposer.h"
#include "kit/device/MessageComposer.h"
#include "kit/device/Pasteboard.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/foundation/Resources.h"
#include "kit/render/Renderer.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Window.h"
#include "platform/behavior/VPushStatisticsManager.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialAuthViewController.h"
#include "social/VRSocialPopTipView.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialSettings.h"
#include "social/VRSocialShareEditViewController.h"
#include "social/VRSocialShareLocalMediaViewController.h"
#include "social/VRSocialShareMenuViewController.h"
#include "social/VRSocialShareSDK_mbaas.h"
#include "social/VRSocialSwitch.h"
#include "social/VRSocialWindow.h"
#include "social/bridges/OrbitraShare.h"

using sampleservice::Answer;
using social::VRSocialBaseViewController;
using social::VRSocialShareSDK_mbaas;
using social::VRSocialUserVector;
using socialtest::Reports;
using socialtest::SocialWorld;

namespace {

// The app's window and the share module as the app reaches them.
class ShareScreens : public ::testing::Test {
 protected:
  // Resets the application and makes the app's own window key, so the SDK window can later take
  // the key and give it back. It clears any facade state left by an earlier test and builds a
  // fresh facade with a platform key, which later tests check never reaches a record. The content
  // fields are what the copy, SMS and mail paths later read back.
  ShareScreens() {
    kit::Application::shared().reset();
    appWindow->makeKeyAndVisible();
    orbitra::OrbitraShare::resetForTesting();
    share = orbitra::OrbitraShare::newInstanceWithApiKey("platform-key-1");
    content.url = "https://k.example/product/7";
    content.title = "稳健理财";
    content.description = "我在看这只产品";
  }
  // Undoes what any test may have changed, so the tests do not depend on their order: it closes a
  // screen still up, drops the facade state, makes both composers available again, turns the
  // simulated device back into a phone and restores the orientation.
  ~ShareScreens() override {
    // currentScreen() is null when the test already closed everything; only a screen that remains
    // is closed.
    if (auto screen = VRSocialBaseViewController::currentScreen()) screen->close(false);
    orbitra::OrbitraShare::resetForTesting();
    kit::MessageComposer::setCanSendText(true);
    kit::MailComposer::setCanSendMail(true);
    // Only the interface idiom is reset; the other simulated facts are read back and kept as they
    // are.
    auto facts = orbitra::DeviceInfo::simulated();
    facts.interfaceIdiom = "phone";
    orbitra::DeviceInfo::setSimulated(facts);
    kit::resetDeviceOrientation();
  }

  // The listeners record what reached them.
  void openMenu(std::vector<std::string> platforms, std::shared_ptr<kit::View> target = nullptr,
                int orientations = 2) {
    // Defaults are an orientations value of 2 and no target view; the pad test passes a target to
    // get the bubble. The cancel listener counts, failures keep code and message in arrival order,
    // and results keep each response value. settle() then pumps one second, so the menu has
    // finished appearing before the caller asserts.
    share->showShareMenuWithShareContent(
        content, platforms, orientations, false, std::move(target), [this] { ++cancels; },
        [this](int code, const std::string& message) { failures.emplace_back(code, message); },
        [this](const kit::Value& response) { results.push_back(response); });
    settle();
  }
  // Pumps the screen tester's run loop for the given seconds; the one-second default outlasts the
  // 0.3 s open and close transitions the tests rely on.
  void settle(double seconds = 1) { sdk.pump(seconds); }
  // Null when no screen is up, or when the current screen is not a share menu, because
  // dynamic_pointer_cast yields null on a type mismatch.
  std::shared_ptr<social::VRSocialShareMenuViewController> menu() const {
    return std::dynamic_pointer_cast<social::VRSocialShareMenuViewController>(
        VRSocialBaseViewController::currentScreen());
  }

  // world.service() is the scripted sample service: tests add answers with on(), hold requests
  // with stall() and read what was sent with requests().
  SocialWorld world;
  // The host app's window; it must be key again after every SDK screen closes.
  std::shared_ptr<kit::Window> appWindow = std::make_shared<kit::Window>();
  kit::ScreenTester sdk;  // follows the key window: the SDK's while it shows a screen
  std::shared_ptr<orbitra::OrbitraShare> share;
  orbitra::OrbitraShareContent content;
  // Filled only by the facade listeners that openMenu and showEditViewWithPlatform pass; tests
  // that use the static SDK calls record statuses in their own vectors instead.
  int cancels = 0;
  std::vector<std::pair<int, std::string>> failures;
  std::vector<kit::Value> results;
  // Four services; the first test's height of 4 * 48 + 69 counts one 48-point row for each entry
  // here.
  const std::vector<std::string> appPlatforms = {"weixin_timeline", "weixin_session", "sinaweibo", "renren"};
};

// Stores a token valid for 3600 seconds under the given platform in the default user store, so
// that service counts as bound. Compose sheets for it then open without the authorization page,
// and isAccessTokenValidWithShareType reports true for it.
void storeValidToken(const std::string& platform) {
  auto info = std::make_shared<social::VRSocialUserInfo>();
  info->storeTokenInfo({{"access_token", "AT-" + platform},
                        {"expires_in", 3600},
                        {"session_key", "SK"},
                        {"session_secret", "SS"},
                        {"name", "小李"}});
  VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
}

// Writes a PNG of the view only when the screenshot directory variable is set; otherwise it does
// nothing, so the shots never change a test's outcome.
void maybeShot(kit::View& view, const std::string& name) {
  if (const char* dir = std::getenv("KESTROVA_TEST_SHOTS")) {
    kit::writeViewPng(view, std::filesystem::path(dir) / (name + ".png"));
  }
}

}  // namespace

// The bottom-anchored list is 4 * 48 + 69 = 261 points high, spans the full 320-point width and
// has its lower edge at 568, the screen height. The SDK window must hold the key while the list
// shows.
TEST_F(ShareScreens, AppShareOpensTheListMenuOnTheBottomEdgeAndCancelReachesTheCancelListener) {
  openMenu(appPlatforms);
  auto controller = std::dynamic_pointer_cast<social::VRSocialShareListMenuViewController>(menu());
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(VRSocialBaseViewController::currentScreen()->view()->window()->isKey());
  const kit::Rect frame = controller->menuView()->frame();
  EXPECT_EQ(frame.height(), 4 * 48 + 69);
  EXPECT_EQ(frame.width(), 320);
  EXPECT_EQ(frame.origin.y + frame.height(), 568);
  // Each of the four service labels and the cancel row must be on screen.
  for (const char* name : {"朋友圈", "微信好友", "新浪微博", "人人网", "取消"})
    EXPECT_TRUE(sdk.isShown(name)) << name;
  maybeShot(*social::VRSocialWindow::sdkWindow(), "share_list_menu");

  // Cancel must reach only the cancel listener, take the screen down once the close has run and
  // hand the key back to the app window.
  sdk.tap("取消");
  settle();
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  EXPECT_TRUE(appWindow->isKey());
}

TEST_F(ShareScreens, TheMenuStyleChoosesTheDarkPanelAndTheNightIcons) {
  struct Case {
    int style;
    bool dark;
    const char* suffix;
  };
  // Styles 1 and 2 both darken the panel, only 2 adds the _night icon suffix, and 7 is expected to
  // behave like 0: light panel, no suffix.
  for (const Case c : {Case{0, false, ""}, Case{1, true, ""}, Case{2, true, "_night"}, Case{7, false, ""}}) {
    SCOPED_TRACE(c.style);
    share->setShareMenuStyle(c.style);
    EXPECT_EQ(social::isDarkMenuStyle(), c.dark);
    EXPECT_EQ(social::iconSuffix(), c.suffix);
    // Clears the record of images that failed to load, so the check below sees only the misses of
    // this opening.
    kit::clearMissingImages();
    openMenu(appPlatforms);
    // Every icon of the style's variant is in the package.
    EXPECT_EQ(kit::missingImages(), std::vector<std::string>{});
    // bundleImage must find each service's icon under its suffixed name.
    for (const auto& platform : appPlatforms) {
      EXPECT_TRUE(social::bundleImage(social::platformIconName(platform, c.suffix))) << platform;
    }
    auto controller = std::dynamic_pointer_cast<social::VRSocialShareListMenuViewController>(menu());
    ASSERT_NE(controller, nullptr);
    auto panel = controller->menuView()->viewWithTag(social::VRSocialShareListMenuView::kPanel);
    ASSERT_TRUE(panel);
    // Dark panels are grey 0 at 0.78 alpha; light ones are grey 245 at 0.95.
    EXPECT_EQ(panel->backgroundColor(), c.dark ? social::grey(0, 0.78) : social::grey(245, 0.95));
    if (c.style == 2) maybeShot(*social::VRSocialWindow::sdkWindow(), "share_list_menu_night");
    // Each case cancels its menu, so the next style opens a fresh one.
    sdk.tap("取消");
    settle();
  }
}

// Without registerWeixinAppId the weixin_session entry fails at once with code 1000 and the
// message shown, and the menu closes instead of staying.
TEST_F(ShareScreens, MessagingAppWithoutItsRegistrationFailsWithItsCodeAndTheMenuCloses) {
  openMenu(appPlatforms);
  sdk.tap("微信好友");
  settle();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], (std::pair<int, std::string>{1000, "微信平台没有进行初始化"}));
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  // Listeners are forgotten after the first outcome.
  share->onCancel();
  EXPECT_EQ(cancels, 0);
}

// With the app id registered the registration check passes. A fake outside SDK that reports not
// installed then makes the tap show the install alert, reports no failure and keeps the menu for
// another choice.
TEST_F(ShareScreens, MessagingAppNotInstalledShowsTheAlertAndKeepsTheMenu) {
  share->registerWeixinAppId(std::string("wx-app"));
  auto wechat = std::make_shared<kit::FakeOutsideSDK>();
  wechat->installed = false;
  kit::OutsideSDKs::install("WeChatSDK", wechat);
  openMenu(appPlatforms);
  sdk.tap("朋友圈");
  settle();
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(sdk.isShown("该手机还没有安装微信，请您进行确认"));
  EXPECT_NE(menu(), nullptr);
}

// Two failures arrive, both -1 "share failed", and no menu opens. The first call passes an empty
// cancel listener; the second runs while reachability reports no flags.
TEST_F(ShareScreens, NoNetworkOrAMissingListenerFailsAtOnceWithoutAMenu) {
  share->showShareMenuWithShareContent(
      content, appPlatforms, 2, false, nullptr, {},
      [this](int code, const std::string& m) { failures.emplace_back(code, m); },
      [this](const kit::Value& r) { results.push_back(r); });
  // Flags of 0 make the network unreachable for the next open; they go back to kReachable right
  // after, so later tests are not cut off.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  openMenu(appPlatforms);
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  EXPECT_EQ(failures, (std::vector<std::pair<int, std::string>>{{-1, "share failed"}, {-1, "share failed"}}));
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
}

// A share screen on its way out (its 0.3 s close) takes no more taps. The SDK's own result block is
// watched, since the facade forgets its listeners after the first outcome: a second "取消" must not
// report a second cancel, and a tap on another control after "取消" must neither act nor report.
TEST_F(ShareScreens, AClosingShareScreenTakesNoTaps) {
  // The batch route answers success, so a share started by a late tap would show up in the
  // recorded requests that batchSent checks.
  world.service().on("POST", "/social/api/2.0/share_batch", Answer::json(R"({"success":"sinaweibo"})"));
  struct Case {
    const char* name;
    bool compose;        // the compose sheet, else the menu
    const char* second;  // tapped 0.1 s after "取消", where it showed before
  };
  // Four cases: the menu and the compose sheet, each once with a second cancel and once with a tap
  // on another control that showed before.
  for (const Case c :
       {Case{"menu, cancel twice", false, "取消"}, Case{"menu, cancel then copy", false, "复制链接"},
        Case{"compose, cancel twice", true, "取消"}, Case{"compose, cancel then share", true, "分享"}}) {
    SCOPED_TRACE(c.name);
    // The pasteboard and request log are cleared for each case, so a copy or share from an earlier
    // case cannot pass for one from this case.
    kit::Pasteboard::general().clear();
    world.service().clearRequests();
    std::vector<int> statuses;
    // The status block of the static SDK call; only the status is kept, and exactly one cancel
    // status is expected.
    auto record = [&statuses](int status, std::optional<std::string>, kit::Value,
                              std::optional<social::VRSocialError>) { statuses.push_back(status); };
    auto shared = social::VRSocialShareContent::shareContentWithDescription(content.description, content.url,
                                                                            content.title);
    if (c.compose) {
      // A stored token lets the compose sheet open straight away, without the binding page.
      storeValidToken("sinaweibo");
      VRSocialShareSDK_mbaas::showEditViewWithShareType(std::string("sinaweibo"), shared, 2, false, record);
    } else {
      VRSocialShareSDK_mbaas::showShareMenuWithShareContent(
          shared, std::vector<std::string>{"copy", "sms", "email"}, 2, false, nullptr, record);
    }
    settle();
    // The second control is found and its window frame taken before cancelling. After the cancel
    // tap the point is hit-tested afresh, and whatever lies there then gets the touch.
    auto shown = sdk.findOne(c.second);
    const kit::View& second = *shown;
    const kit::Rect frame = second.convertRectTo(second.bounds(), nullptr);
    sdk.tap("取消");
    sdk.pump(0.1);  // the close takes 0.3 s
    // 0.1 s into the 0.3 s close the screen must still be current; otherwise the second tap would
    // test nothing.
    ASSERT_NE(VRSocialBaseViewController::currentScreen(), nullptr);
    sdk.tapAt(kit::Point{frame.midX(), frame.midY()});
    // A share that started would have turned its button off and gone to the service.
    if (auto* control = dynamic_cast<const kit::Control*>(&second)) {
      EXPECT_TRUE(control->isEnabled());
    }
    // batchSent scans every recorded request for the batch path; being a lambda, it reads the log
    // as it stands at each call.
    auto batchSent = [&] {
      const auto sent = world.service().requests();
      return std::any_of(sent.begin(), sent.end(),
                         [](const auto& r) { return r.path == "/social/api/2.0/share_batch"; });
    };
    // Waits up to 300 ms for a batch request that must not come, giving a late share time to
    // appear before the checks.
    sdk.pumpUntil(batchSent, std::chrono::milliseconds(300));
    settle();
    // Exactly one cancel status, no link on the pasteboard and no batch request: the late tap
    // neither acted nor reported.
    EXPECT_EQ(statuses, std::vector<int>{social::kStatusCancel});
    EXPECT_FALSE(kit::Pasteboard::general().url());
    EXPECT_FALSE(batchSent());
    EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  }
}

// The copy entry puts the content URL on the pasteboard and counts as a result. It also leaves an
// action record whose text masks the client id as *** but keeps the URL.
TEST_F(ShareScreens, CopyPutsTheLinkOnThePasteboardAndRecordsTheCallWithoutTheKey) {
  kit::Pasteboard::general().clear();
  openMenu({"copy", "sms", "email"});
  sdk.tap("复制链接");
  settle();
  EXPECT_EQ(kit::Pasteboard::general().url(), "https://k.example/product/7");
  ASSERT_EQ(results.size(), 1u);
  // share()->action() holds the last statistics record; the ASSERT keeps the dereference below
  // from running on an empty value.
  ASSERT_TRUE(share->share()->action());
  const auto& record = *share->share()->action();
  EXPECT_EQ(record.actionName, "010903");
  EXPECT_EQ(record.requestParam,
            "show share menu request with client id ***, url:https://k.example/product/7");
  EXPECT_EQ(record.responseParam,
            "show share menu response with platform copy, client id ***, url:https://k.example/product/7");
}

// Matrix heights by entry count and orientation, with the scroll view's height and the page count.
TEST_F(ShareScreens, MatrixMenuGeometry) {
  struct Case {
    std::vector<std::string> platforms;
    int orientation;
    double height;
    double scrollHeight;
    int pages;
  };
  const std::vector<std::string> five = {"weixin_session", "weixin_timeline", "qqfriend", "sms", "email"};
  const std::vector<std::string> eleven = VRSocialShareSDK_mbaas::fullShareList();
  // In every case the menu height is the scroll view's height plus 86: 242 = 156 + 86, 164 = 78 +
  // 86 and 320 = 234 + 86.
  const Case cases[] = {
      {five, 1, 242, 156, 1},
      {five, 3, 164, 78, 1},
      {eleven, 1, 320, 234, 1},
      {eleven, 4, 242, 156, 1},
  };
  for (const auto& c : cases) {
    // The phone held so, and a menu that allows every position: it opens laid out that way.
    kit::setDeviceOrientation(static_cast<kit::DeviceOrientation>(c.orientation));
    // Orientations 26 lets the menu follow the device turn set above, so the status bar
    // orientation must equal the case's value.
    openMenu(c.platforms, nullptr, 26);
    ASSERT_EQ(kit::Application::shared().statusBarOrientation(), c.orientation);
    auto controller = std::dynamic_pointer_cast<social::VRSocialShareMatrixMenuViewController>(menu());
    ASSERT_NE(controller, nullptr);
    auto view = controller->menuView();
    EXPECT_EQ(view->frame().height(), c.height) << c.platforms.size() << " @" << c.orientation;
    // Whatever its height, the menu's lower edge sits on the 568-point screen bottom.
    EXPECT_EQ(view->frame().origin.y + view->frame().height(), 568);
    EXPECT_EQ(view->viewWithTag(405)->frame().height(), c.scrollHeight);
    // The child tagged 1 inside the view tagged 500 carries the "一键分享" label in every layout.
    EXPECT_EQ(view->viewWithTag(500)->viewWithTag(1)->shownText(), "一键分享");
    if (c.platforms.size() == 11 && c.orientation == 1)
      maybeShot(*social::VRSocialWindow::sdkWindow(), "share_matrix_menu");
    // Closed directly rather than by a tap, so the next case opens on a clear SDK window.
    controller->close(false);
  }
}

// Builds the matrix view on its own, with 13 copies of one entry, inside a 320 by 568 host, and
// lays it out by hand without any screen.
TEST_F(ShareScreens, ThirteenEntriesMakeASecondPage) {
  auto view = std::make_shared<social::VRSocialShareMatrixMenuView>(std::vector<std::string>(13, "sms"));
  auto host = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 568));
  host->addSubview(view);
  view->layoutSubviews();
  EXPECT_EQ(view->frame().height(), 330);
  // The view tagged 512 starts at 8 + 320 = 328, one 320-point host width to the right of x = 8.
  EXPECT_EQ(view->viewWithTag(512)->frame().origin.x, 8 + 320);
}

// Pad menus: "multi" first, the bubble for a target view, else the centred panel.
TEST_F(ShareScreens, TabletMenuGeometry) {
  // Makes the simulated device a pad with a 768 by 1024 screen. The screen size is put back at the
  // end of the test, and the idiom by the fixture's teardown as well.
  auto facts = orbitra::DeviceInfo::simulated();
  facts.interfaceIdiom = "pad";
  orbitra::DeviceInfo::setSimulated(facts);
  kit::setMainScreenSize(kit::Size{768, 1024});
  struct Case {
    std::vector<std::string> platforms;
    bool target;
    double height;
  };
  // Two entries with a target view give a 141-point bubble; the full list without a target gives
  // the 297-point centred panel.
  const Case cases[] = {
      {{"sms", "email"}, true, 141},
      {VRSocialShareSDK_mbaas::fullShareList(), false, 297},
  };
  for (const auto& c : cases) {
    // The SDK window is sized to the pad screen before each opening.
    social::VRSocialWindow::sdkWindow()->setFrame(kit::Rect(0, 0, 768, 1024));
    // The target sits at (600, 100) and is 40 by 30, so its lower edge is at y = 130 and its
    // middle at x = 620.
    auto target = std::make_shared<kit::View>(kit::Rect(600, 100, 40, 30));
    appWindow->addSubview(target);
    openMenu(c.platforms, c.target ? target : nullptr);
    auto controller = menu();
    ASSERT_NE(controller, nullptr);
    // On the pad the entry "multi" is put in front of the caller's list.
    EXPECT_EQ(controller->supportPlatforms().front(), "multi");
    const kit::Rect frame = controller->menuView()->frame();
    EXPECT_EQ(frame.width(), 320);
    EXPECT_EQ(frame.height(), c.height);
    if (c.target) {
      // The bubble starts below the arrow, at 130 + kArrowHeight.
      EXPECT_EQ(frame.origin.y,
                130 + social::VRSocialShareMatrixMenuViewController_iPad_Direct::kArrowHeight);
      // The arrow's tip touches the middle of the target's lower edge; the bubble hangs below it.
      auto direct =
          std::dynamic_pointer_cast<social::VRSocialShareMatrixMenuViewController_iPad_Direct>(controller);
      ASSERT_NE(direct, nullptr);
      auto arrow = direct->arrowView();
      ASSERT_NE(arrow, nullptr);
      EXPECT_TRUE(sdk.isVisible(*arrow));
      EXPECT_TRUE(arrow->pointsUp());
      const kit::Rect tip = arrow->convertRectTo(arrow->bounds(), nullptr);
      // A 20 by 10 arrow centred on x = 620 spans 610 to 630, and its top at y = 130 meets the
      // target's lower edge.
      EXPECT_EQ(tip, kit::Rect(610, 130, 20, 10));
      maybeShot(*social::VRSocialWindow::sdkWindow(), "share_pad_bubble");
      // Dismissing the bubble hides the arrow as well.
      direct->dismissBubble();
      EXPECT_TRUE(arrow->isHidden());
    } else {
      // 1024 / 2 is integer division, so the expected centre is 512.5 vertically and 384
      // horizontally.
      EXPECT_EQ(controller->menuView()->center().y, 1024 / 2 + 0.5);
      EXPECT_EQ(controller->menuView()->center().x, 768 / 2);
    }
    // The target is taken off the app window in each case, so the next case does not find two.
    controller->close(false);
    target->removeFromSuperview();
  }
  // Puts back the phone screen and window size the other tests expect.
  kit::setMainScreenSize(kit::Size{320, 568});
  social::VRSocialWindow::sdkWindow()->setFrame(kit::Rect(0, 0, 320, 568));
}

// Walks the web binding for sinaweibo. The authorization page loads, a redirect with the token in
// its fragment binds the service, and a batch share to it and to the already bound renren comes
// back with sinaweibo as success and renren as fail; renren's token is then dropped.
TEST_F(ShareScreens, WebAuthorizedServiceBindsThenBatchSharesAndAPartialSuccessClearsTheFailedToken) {
  // The authorize route serves a small HTML page, so the web view can finish loading.
  world.service().on("GET", "/social/oauth/2.0/authorize",
                     Answer{200, {{"Content-Type", "text/html"}}, "<p>登录</p>"});
  world.service().on("POST", "/social/api/2.0/share_batch", Answer::json(R"({"success":"sinaweibo"})"));
  storeValidToken("renren");
  share->showEditViewWithPlatform(
      std::string("sinaweibo"), content, 2, false, [this] { ++cancels; },
      [this](int code, const std::string& m) { failures.emplace_back(code, m); },
      [this](const kit::Value& r) { results.push_back(r); });
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  auto auth = compose->authController();
  ASSERT_NE(auth, nullptr);
  EXPECT_TRUE(sdk.isShown("登录帐号"));
  // Waits for the page load to end, so the request URL read below is the final one.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !auth->webView()->isLoading(); }));
  const std::string authorize = auth->webView()->request()->url;
  // The page URL must hit the authorize path and carry the media type of the service being bound.
  EXPECT_NE(authorize.find("/social/oauth/2.0/authorize?"), std::string::npos);
  EXPECT_NE(authorize.find("media_type=sinaweibo"), std::string::npos);

  // The page's side: the redirect carries the token in its fragment.
  const std::string base = social::VRSocialSettings::openAPIBase();
  auth->webView()->followLinkFromPage("http://" + base.substr(8) +
                                      "/social/oauth/2.0/login_success#access_token=T-1&expires_in=7200"
                                      "&session_key=K-1&session_secret=S-1&name=Li");
  settle();
  // After the redirect the token is stored, the binding page is gone and sinaweibo is the only
  // service chosen.
  EXPECT_TRUE(VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(std::string("sinaweibo")));
  EXPECT_EQ(compose->authController(), nullptr);
  EXPECT_EQ(compose->editView()->selectedPlatforms(), (std::vector<std::string>{"sinaweibo"}));
  maybeShot(*social::VRSocialWindow::sdkWindow(), "share_compose");

  const auto& listed = compose->editView()->supportPlatforms();
  // The distance from begin gives renren's row index, which switchChanged takes.
  const auto renren = std::find(listed.begin(), listed.end(), "renren") - listed.begin();
  compose->editView()->switchChanged(static_cast<int>(renren), true);  // bound already
  sdk.tap("分享");
  // Waits until the result listener fires, rather than pumping for a fixed time.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !results.empty(); }));
  settle();
  // The service answered success only for sinaweibo, so renren lands in the fail list and its
  // token is no longer valid, while sinaweibo's stays valid.
  EXPECT_EQ(results[0]["success"], kit::Value({"sinaweibo"}));
  EXPECT_EQ(results[0]["fail"], kit::Value({"renren"}));
  EXPECT_FALSE(VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(std::string("renren")));
  EXPECT_TRUE(VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(std::string("sinaweibo")));
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  const auto sent = world.service().requests();
  const bool batch = std::any_of(sent.begin(), sent.end(),
                                 [](const auto& r) { return r.path == "/social/api/2.0/share_batch"; });
  EXPECT_TRUE(batch);
  // No record carries the platform key.
  for (const auto& record : orbitra::VPushStatisticsManager::sharedInstance()->actions())
    EXPECT_EQ(record.dump().find("platform-key-1"), std::string::npos);
}

// Both share routes are stalled, so the first share is still out when the second press arrives.
// Only one request may reach the service, and only one outcome may reach the listeners.
TEST_F(ShareScreens, ASecondShareFromTheComposeSheetWhileTheFirstIsOutSendsNothing) {
  world.service().on("POST", "/social/api/2.0/share", Answer::json(R"({"success":"sinaweibo"})"));
  world.service().on("POST", "/social/api/2.0/share_batch", Answer::json(R"({"success":"sinaweibo"})"));
  world.service().stall("POST", "/social/api/2.0/share");
  world.service().stall("POST", "/social/api/2.0/share_batch");
  storeValidToken("sinaweibo");
  // Clears the image record before opening, so missingImages() below lists only this sheet's
  // misses.
  kit::clearMissingImages();
  share->showEditViewWithPlatform(
      std::string("sinaweibo"), content, 2, false, [this] { ++cancels; },
      [this](int code, const std::string& m) { failures.emplace_back(code, m); },
      [this](const kit::Value& r) { results.push_back(r); });
  settle();
  EXPECT_EQ(kit::missingImages(), std::vector<std::string>{});
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  ASSERT_EQ(compose->authController(), nullptr);  // the token is held: no authorization page
  // The sheet's platforms, chosen and not, each with its icon from the package.
  for (const auto& platform : compose->editView()->supportPlatforms()) {
    // Every service on the sheet needs both its plain icon and its _gray one.
    EXPECT_TRUE(social::bundleImage(social::platformIconName(platform, ""))) << platform;
    EXPECT_TRUE(social::bundleImage(social::platformIconName(platform, "_gray"))) << platform;
  }
  // The operation count is read before the presses, so the check measures only what they added.
  auto api = social::VRSocialAPIRequest::shareAPIRequest();
  const size_t before = api->runningOperationCount();
  // Two presses before the first share has answered: one share on its way.
  compose->editViewDidShareWithDescription("好产品", false, false, {"sinaweibo"});
  compose->editViewDidShareWithDescription("好产品", false, false, {"sinaweibo"});
  // The second press added no operation: the count is before + 1.
  EXPECT_EQ(api->runningOperationCount(), before + 1);
  // Releasing the stalls lets the one share answer; the test then waits for either listener.
  world.service().releaseStalled();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !results.empty() || !failures.empty(); }));
  settle();
  // Exactly one outcome, and one request across both share paths.
  EXPECT_EQ(results.size() + failures.size(), 1u);
  const auto sent = world.service().requests();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const auto& r) {
                            return r.path == "/social/api/2.0/share" || r.path == "/social/api/2.0/share_batch";
                          }),
            1);
}

// The error redirect from the qqweibo binding page cancels the whole compose screen, not just the
// page: the cancel listener runs once and no screen remains.
TEST_F(ShareScreens, RefusingOnTheAuthorizationPageCancelsTheWholeComposeScreen) {
  world.service().on("GET", "/social/oauth/2.0/authorize",
                     Answer{200, {{"Content-Type", "text/html"}}, "<p>登录</p>"});
  share->showEditViewWithPlatform(
      std::string("qqweibo"), content, 2, false, [this] { ++cancels; },
      [this](int code, const std::string& m) { failures.emplace_back(code, m); },
      [this](const kit::Value& r) { results.push_back(r); });
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  const std::string base = social::VRSocialSettings::openAPIBase();
  // The link points at the error path on the same host, built the same way as in the binding test.
  compose->authController()->webView()->followLinkFromPage("http://" + base.substr(8) +
                                                           "/social/oauth/2.0/error#error_code=150");
  settle();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
}

// SMS and mail through the scripted composers: (platform, what the composer does, listener reached).
TEST_F(ShareScreens, TextMessageAndMail) {
  // The back-url route hands out the tracked short link that the SMS body uses.
  world.service().on("GET", "/social/api/2.0/share/back/url",
                     Answer::json(R"({"url":"https://t.example/s1"})"));
  struct Case {
    const char* platform;
    const char* name;
    std::function<void(kit::ViewController&)> act;
    const char* outcome;  // "result", "cancel"
  };
  // Sent reaches the result listener; Cancelled for SMS and Saved for mail both reach the cancel
  // listener.
  const Case cases[] = {
      {"sms", "短信",
       [](kit::ViewController& c) {
         static_cast<kit::MessageComposer&>(c).finish(kit::MessageComposeResult::Sent);
       },
       "result"},
      {"sms", "短信",
       [](kit::ViewController& c) {
         static_cast<kit::MessageComposer&>(c).finish(kit::MessageComposeResult::Cancelled);
       },
       "cancel"},
      {"email", "邮件",
       [](kit::ViewController& c) {
         static_cast<kit::MailComposer&>(c).finish(kit::MailComposeResult::Sent);
       },
       "result"},
      {"email", "邮件",
       [](kit::ViewController& c) {
         static_cast<kit::MailComposer&>(c).finish(kit::MailComposeResult::Saved);
       },
       "cancel"},
  };
  for (const auto& c : cases) {
    // The counters are reset for each case, so each case checks only its own outcome.
    cancels = 0;
    results.clear();
    openMenu({"sms", "email", "copy"});
    sdk.tap(c.name);
    settle();
    auto host = std::dynamic_pointer_cast<social::VRSocialShareLocalMediaViewController>(
        VRSocialBaseViewController::currentScreen());
    ASSERT_NE(host, nullptr) << c.platform;
    // The composer is presented some time after the tap, so the test waits for it to appear.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return host->presentedViewController() != nullptr; }));
    auto* composer = host->presentedViewController();
    if (std::string(c.platform) == "sms") {
      // The SMS body is the description, a space and the tracked link; mail is checked by its
      // subject, the content title.
      EXPECT_EQ(static_cast<kit::MessageComposer*>(composer)->body(), "我在看这只产品 https://t.example/s1");
    } else {
      EXPECT_EQ(static_cast<kit::MailComposer*>(composer)->subject(), "稳健理财");
    }
    c.act(*composer);
    settle();
    EXPECT_EQ(results.size(), std::string(c.outcome) == "result" ? 1u : 0u) << c.platform;
    EXPECT_EQ(cancels, std::string(c.outcome) == "cancel" ? 1 : 0) << c.platform;
    EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  }
  // A sent message is counted with the link the caller gave, not the tracked one.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
    const auto sent = world.service().requests();
    return std::count_if(sent.begin(), sent.end(),
                         [](const auto& r) { return r.path == "/social/api/2.0/share/statistics"; }) == 2;
  }));
  for (const auto& r : world.service().requests()) {
    if (r.path != "/social/api/2.0/share/statistics") continue;
    // formFields parses the query string; its url field must be the caller's product link, not the
    // short one.
    EXPECT_EQ(socialtest::formFields(r.query)["url"], "https://k.example/product/7");
  }
}

TEST_F(ShareScreens, UnavailableComposersShowTheirAlertsAndKeepTheMenu) {
  kit::MessageComposer::setCanSendText(false);
  kit::MailComposer::setCanSendMail(false);
  openMenu({"sms", "email"});
  sdk.tap("短信");
  settle();
  EXPECT_TRUE(sdk.isShown("该手机目前无法发送短信，请您进行确认"));
  sdk.tap("确定");
  settle();
  sdk.tap("邮件");
  settle();
  EXPECT_TRUE(sdk.isShown("该手机暂时无法发送邮件，请您进行设置"));
  sdk.tap("确定");
  settle();
  const auto& opened = kit::Application::shared().openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "mailto://");
  EXPECT_TRUE(failures.empty());
  EXPECT_NE(menu(), nullptr);
}

namespace {

// True when any request recorded so far used the path. The log is copied into sent on each call,
// so it reflects the moment of asking.
bool requested(sampleservice::SampleService& service, const std::string& path) {
  const auto sent = service.requests();
  return std::any_of(sent.begin(), sent.end(), [&](const auto& r) { return r.path == path; });
}

// The number of recorded requests whose path matches exactly.
size_t requestCount(sampleservice::SampleService& service, const std::string& path) {
  const auto sent = service.requests();
  return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.path == path; }));
}

}  // namespace

// The batch is stalled, so the cancel lands while the share is out. The stall is released
// afterwards to check that the late answer changes neither the status list, nor the request count,
// nor the stored token.
TEST_F(ShareScreens, CancellingWhileTheShareIsOnItsWayClosesTheSheetAndTheLateAnswerChangesNothing) {
  const std::string batch = "/social/api/2.0/share_batch";
  world.service().on("POST", batch, Answer::json(R"({"success":"sinaweibo"})"));
  world.service().stall("POST", batch);
  storeValidToken("sinaweibo");
  std::vector<int> statuses;
  auto shared =
      social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title);
  VRSocialShareSDK_mbaas::showEditViewWithShareType(
      std::string("sinaweibo"), shared, 2, false,
      [&statuses](int status, std::optional<std::string>, kit::Value, std::optional<social::VRSocialError>) {
        statuses.push_back(status);
      });
  settle();
  sdk.tap("分享");
  // Waits until the batch request is recorded, so the share has really left before the cancel.
  ASSERT_TRUE(sdk.pumpUntil([&] { return requested(world.service(), batch); }));
  // The wait overlay shows, yet no status has been reported.
  EXPECT_TRUE(sdk.isShown("请稍后"));
  ASSERT_TRUE(statuses.empty());

  // The overlay lets the tap through to the sheet's cancel.
  sdk.tap("取消");
  // Cancel reports within the tap itself, checked before any pumping.
  EXPECT_EQ(statuses, std::vector<int>{social::kStatusCancel});
  settle();
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);

  world.service().releaseStalled();
  // Two seconds give the late answer time to come back.
  settle(2);
  EXPECT_EQ(statuses, std::vector<int>{social::kStatusCancel});
  EXPECT_EQ(requestCount(world.service(), batch), 1u);
  EXPECT_TRUE(VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(std::string("sinaweibo")));
}

// The authorize route redirects to a late page and is stalled, so the binding page is still
// loading when its back button closes everything. Loading must stop at once, and the redirect must
// never be followed.
TEST_F(ShareScreens, ABindingPageCancelledBeforeItLoadedStopsLoading) {
  const std::string authorize = "/social/oauth/2.0/authorize";
  const std::string late = "/social/oauth/2.0/late";
  // The page would send the browser on; it must never get there.
  world.service().on("GET", authorize, Answer{302, {{"Location", late}}, ""});
  world.service().on("GET", late, Answer{200, {{"Content-Type", "text/html"}}, "<p>late</p>"});
  world.service().stall("GET", authorize);
  share->showEditViewWithPlatform(
      std::string("sinaweibo"), content, 2, false, [this] { ++cancels; },
      [this](int code, const std::string& m) { failures.emplace_back(code, m); },
      [this](const kit::Value& r) { results.push_back(r); });
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  auto auth = compose->authController();
  ASSERT_NE(auth, nullptr);
  auto page = auth->webView();
  ASSERT_TRUE(sdk.pumpUntil([&] { return requested(world.service(), authorize); }));
  ASSERT_TRUE(page->isLoading());

  auth->authView()->doClose();  // the page's back button
  // Loading has stopped by the time doClose returns, checked before any pumping.
  EXPECT_FALSE(page->isLoading());
  settle();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);

  world.service().releaseStalled();
  settle(2);
  // Waits up to 300 ms for a late request that must not come.
  sdk.pumpUntil([&] { return requested(world.service(), late); }, std::chrono::milliseconds(300));
  EXPECT_FALSE(requested(world.service(), late));
  EXPECT_FALSE(page->isLoading());
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(failures.empty());
}

namespace {

// How many views of class T lie in `view`'s tree, shown or not.
template <class T>
size_t countInTree(const kit::View& view) {
  // Counts the view itself when it is a T, then adds the counts of all its subviews recursively,
  // hidden ones included.
  size_t n = dynamic_cast<const T*>(&view) ? 1 : 0;
  for (const auto& sub : view.subviews()) n += countInTree<T>(*sub);
  return n;
}

}  // namespace

// The compose sheet of a share to RenRen, which is bound; Sina Weibo, listed too, is not: its switch
// asks for the binding page.
class ComposeBinding : public ShareScreens {
 protected:
  // The path every binding page loads; its request count tells how many pages have loaded.
  static constexpr const char* kAuthorize = "/social/oauth/2.0/authorize";

  // Stores a renren token, opens the sheet for renren through the static call whose block records
  // each status into statuses, and pumps. It returns the current screen as a compose controller,
  // or null when the screen is something else.
  std::shared_ptr<social::VRSocialShareEditViewController> openSheet() {
    storeValidToken("renren");
    auto shared = social::VRSocialShareContent::shareContentWithDescription(content.description, content.url,
                                                                            content.title);
    VRSocialShareSDK_mbaas::showEditViewWithShareType(
        std::string("renren"), shared, 2, false,
        [this](int status, std::optional<std::string>, kit::Value, std::optional<social::VRSocialError>) {
          statuses.push_back(status);
        });
    settle();
    return std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
        VRSocialBaseViewController::currentScreen());
  }
  // The switch of a service's row as the sheet shows it now (a reload makes the rows afresh).
  std::shared_ptr<kit::View> switchOf(const social::VRSocialShareEditViewController& compose,
                                      const std::string& platform) const {
    // The service's row index in the sheet's list; each switch carries its row as its tag.
    const auto& listed = compose.editView()->supportPlatforms();
    const auto row = std::find(listed.begin(), listed.end(), platform) - listed.begin();
    // Searches the live views on each call, since a reload replaces the switches; returns null
    // when no switch has that tag.
    for (const auto& found : sdk.findAll(kit::find::byClass<social::VRSocialSwitch>()))
      if (found->tag() == row) return found;
    return nullptr;
  }
  // The binding pages on the sheet, shown or not.
  static size_t bindingPages(const social::VRSocialShareEditViewController& compose) {
    return countInTree<social::VRSocialAuthorizeView>(*compose.editView());
  }

  // Statuses reported to the sheet's block; the binding tests expect none.
  std::vector<int> statuses;
};

// Two quick taps on an unbound service's switch (the page takes 0.3 s to slide in): one binding page.
// Whether the user goes back from it or binds the service there, the page then goes and the sheet
// is whole again.
TEST_F(ComposeBinding, TwoQuickTapsOnAnUnboundSwitchOpenOneBindingPage) {
  world.service().on("GET", kAuthorize, Answer{200, {{"Content-Type", "text/html"}}, "<p>登录</p>"});
  const std::string base = social::VRSocialSettings::openAPIBase();
  const struct Case {
    std::string platform;
    double gap;
    bool binds;  // else back
  } cases[] = {{"sinaweibo", 0.05, false}, {"qqweibo", 0.28, true}, {"kaixin", 0.15, false}};
  auto compose = openSheet();
  ASSERT_NE(compose, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform + (c.binds ? " binds" : " back"));
    // Authorize loads are counted before the taps, so exactly one new load can be checked.
    const size_t loads = requestCount(world.service(), kAuthorize);
    auto first = switchOf(*compose, c.platform);
    ASSERT_NE(first, nullptr);
    // The spot is taken in window coordinates before the first tap, so the second tap lands on the
    // same screen point whatever covers it then.
    const kit::Rect spot = first->convertRectTo(first->bounds(), nullptr);
    sdk.tap(*first);
    sdk.pump(c.gap);
    // The finger comes down on the same spot again, on whatever is drawn there by then (the page may
    // already cover the switch).
    sdk.tapAt(kit::Point{spot.midX(), spot.midY()});
    settle();
    // Still one page after two taps, and it is for the tapped service.
    EXPECT_EQ(bindingPages(*compose), 1u);
    auto auth = compose->authController();
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->platformType(), c.platform);
    // Waits for the page to finish loading, so the loading label must be gone.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !auth->webView()->isLoading(); }));
    settle();
    EXPECT_TRUE(sdk.isShown("登录帐号"));
    EXPECT_FALSE(sdk.isShown("加载中"));
    EXPECT_EQ(requestCount(world.service(), kAuthorize), loads + 1);

    if (c.binds) {
      // The page's side: the redirect carries the token in its fragment.
      auth->webView()->followLinkFromPage("http://" + base.substr(8) +
                                          "/social/oauth/2.0/login_success#access_token=T-1&expires_in=7200"
                                          "&session_key=K-1&session_secret=S-1&name=Li");
    } else {
      sdk.tap(*auth->authView()->viewWithTag(social::VRSocialAuthorizeView::kBackTag));
    }
    // Drops the test's own reference, so it does not keep the controller alive after the sheet
    // lets it go.
    auth.reset();
    settle();
    // The page is gone from the tree, the sheet's controls show again, and the service is chosen
    // only when it was bound.
    EXPECT_EQ(bindingPages(*compose), 0u);
    EXPECT_EQ(compose->authController(), nullptr);
    EXPECT_FALSE(sdk.isShown("登录帐号"));
    EXPECT_FALSE(sdk.isShown("加载中"));
    EXPECT_TRUE(sdk.isShown("分享"));
    EXPECT_TRUE(sdk.isShown("取消"));
    const auto& chosen = compose->editView()->selectedPlatforms();
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), c.platform), c.binds ? 1 : 0);
  }
  // The qqweibo binding from the second case remains after the loop.
  EXPECT_TRUE(VRSocialShareSDK_mbaas::isAccessTokenValidWithShareType(std::string("qqweibo")));

  // Back, and another switch turned on while the page slides away (the page still lies over the
  // switches then, so by the sheet's own call): the new page takes the old one's place.
  sdk.tap(*switchOf(*compose, "sinaweibo"));
  settle();
  ASSERT_NE(compose->authController(), nullptr);
  sdk.tap(*compose->authController()->authView()->viewWithTag(social::VRSocialAuthorizeView::kBackTag));
  // 0.1 s in, the closing page still lies over the switches, so kaixin is turned on through the
  // sheet's own switchChanged rather than by a tap.
  sdk.pump(0.1);
  const auto& listed = compose->editView()->supportPlatforms();
  compose->editView()->switchChanged(
      static_cast<int>(std::find(listed.begin(), listed.end(), "kaixin") - listed.begin()), true);
  settle();
  // The kaixin page takes the closing one's place: one page in the tree, and it is for kaixin.
  EXPECT_EQ(bindingPages(*compose), 1u);
  ASSERT_NE(compose->authController(), nullptr);
  EXPECT_EQ(compose->authController()->platformType(), "kaixin");
  EXPECT_TRUE(sdk.isShown("登录帐号"));
  sdk.tap(*compose->authController()->authView()->viewWithTag(social::VRSocialAuthorizeView::kBackTag));
  settle();
  EXPECT_EQ(bindingPages(*compose), 0u);
  EXPECT_TRUE(sdk.isShown("分享"));
  // Binding and going back report no status to the sheet's block.
  EXPECT_TRUE(statuses.empty());
}

// The app closes the sheet while the binding page still loads: the page loads no further.
TEST_F(ComposeBinding, ClosingTheSheetWhileTheBindingPageLoadsStopsIt) {
  const std::string late = "/social/oauth/2.0/late";
  // The page would send the browser on; it must never get there.
  world.service().on("GET", kAuthorize, Answer{302, {{"Location", late}}, ""});
  world.service().on("GET", late, Answer{200, {{"Content-Type", "text/html"}}, "<p>late</p>"});
  world.service().stall("GET", kAuthorize);
  auto compose = openSheet();
  ASSERT_NE(compose, nullptr);
  // The tap on the unbound sinaweibo switch opens the binding page with no pump in between, so
  // authController is read straight after it.
  sdk.tap(*switchOf(*compose, "sinaweibo"));
  auto auth = compose->authController();
  ASSERT_NE(auth, nullptr);
  auto page = auth->webView();
  ASSERT_TRUE(sdk.pumpUntil([&] { return requested(world.service(), kAuthorize); }));
  ASSERT_TRUE(page->isLoading());

  // Closing from the app side while the page loads must stop it and leave no screen.
  VRSocialShareSDK_mbaas::closeShareViewController();
  settle();
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  EXPECT_FALSE(page->isLoading());

  world.service().releaseStalled();
  settle(2);
  sdk.pumpUntil([&] { return requested(world.service(), late); }, std::chrono::milliseconds(300));
  EXPECT_FALSE(requested(world.service(), late));
  EXPECT_FALSE(page->isLoading());
  // This close reports no status to the sheet's block.
  EXPECT_TRUE(statuses.empty());
}

// A second screen opened 0.1 s into the first one's 0.3 s close must show fully and take the key.
// Each screen reports exactly one cancel to its own block, and the window hides only once the
// second closes.
TEST_F(ShareScreens, AScreenOpenedWhileTheLastOneClosesIsShownAndReports) {
  for (const bool compose : {false, true}) {
    SCOPED_TRACE(compose ? "compose" : "menu");
    std::vector<int> first;
    std::vector<int> second;
    // recorder returns a block that writes into the vector it is given, so the first and second
    // screens report to separate lists.
    auto recorder = [](std::vector<int>& into) {
      return [&into](int status, std::optional<std::string>, kit::Value, std::optional<social::VRSocialError>) {
        into.push_back(status);
      };
    };
    auto shared =
        social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title);
    // open picks the compose sheet or a two-entry menu, as the case says; storeValidToken keeps
    // the sheet free of the binding page.
    auto open = [&](std::vector<int>& into) {
      if (compose) {
        storeValidToken("sinaweibo");
        VRSocialShareSDK_mbaas::showEditViewWithShareType(std::string("sinaweibo"), shared, 2, false, recorder(into));
      } else {
        VRSocialShareSDK_mbaas::showShareMenuWithShareContent(shared, std::vector<std::string>{"copy", "sms"}, 2,
                                                              false, nullptr, recorder(into));
      }
    };
    open(first);
    settle();
    sdk.tap("取消");
    sdk.pump(0.1);  // the close takes 0.3 s
    open(second);
    settle();

    auto window = social::VRSocialWindow::sdkWindow();
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_TRUE(window->isKey());
    ASSERT_NE(VRSocialBaseViewController::currentScreen(), nullptr);
    sdk.tap("取消");
    settle();
    EXPECT_EQ(first, std::vector<int>{social::kStatusCancel});
    EXPECT_EQ(second, std::vector<int>{social::kStatusCancel});
    EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
    EXPECT_TRUE(window->isHidden());
  }
}

// A tip shows near the counter when qqdenglu is added, stays for two seconds, and goes at once
// when the device turns.
TEST_F(ShareScreens, TheQQZoneTipPointsAtTheCounterForTwoSecondsAndATurnHidesIt) {
  storeValidToken("sinaweibo");
  VRSocialShareSDK_mbaas::showEditViewWithShareType(
      std::string("sinaweibo"),
      social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title), 2,
      false, nullptr);
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  auto sheet = compose->editView();
  // Returns the first view the tester finds under the tip's name, or null when none is shown.
  auto tipShown = [&]() -> std::shared_ptr<kit::View> {
    auto found = sdk.findAll(social::VRSocialShareEditView::kInputLimitTip);
    return found.empty() ? nullptr : found.front();
  };

  // Half a second after the service is added, the tip is on screen.
  sheet->updateStatusForAddPlatform("qqdenglu");
  sdk.pump(0.5);
  auto tip = tipShown();
  ASSERT_NE(tip, nullptr);
  // A tip of the sheet itself, just above the counter, pointing at its middle.
  const kit::Rect counter = sheet->counter()->convertRectTo(sheet->counter()->bounds(), nullptr);
  const kit::Rect text = tip->convertRectTo(tip->bounds(), nullptr);
  // The tip's bottom lies above the counter's top by less than 30 points, and its horizontal span
  // covers the counter's middle.
  EXPECT_LT(text.maxY(), counter.minY());
  EXPECT_GT(text.maxY(), counter.minY() - 30);
  EXPECT_LE(text.minX(), counter.midX());
  EXPECT_GE(text.maxX(), counter.midX());
  ASSERT_EQ(sheet->popTips().size(), 1u);
  // The tip is a direct subview of the sheet.
  EXPECT_EQ(sheet->popTips().front()->superview(), sheet.get());
  maybeShot(*social::VRSocialWindow::sdkWindow(), "share_compose_tip");
  // One at a time.
  sheet->showInputLimitTip();
  EXPECT_EQ(sheet->popTips().size(), 1u);
  // Two more seconds take the tip away and empty the list.
  sdk.pump(2);
  EXPECT_EQ(tipShown(), nullptr) << "gone 2 s after it showed";
  EXPECT_TRUE(sheet->popTips().empty());

  // A turn of the phone takes it away at once, even where the sheet stays portrait.
  sheet->showInputLimitTip();
  sdk.pump(0.5);
  ASSERT_NE(tipShown(), nullptr);
  // The turn removes the tip without any pumping. The interface stays at orientation 1, because
  // this sheet was opened with orientations 2.
  kit::setDeviceOrientation(kit::DeviceOrientation::LandscapeLeft);
  EXPECT_TRUE(sheet->popTips().empty());
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
}

// The service table's background is a real image with 5-point cap insets. The first row's cell has
// exactly one image view at y = 65, 2 points high, starting at x = 5.
TEST_F(ShareScreens, TheServiceTableHasItsPictureBackgroundAndTwoPointRules) {
  storeValidToken("sinaweibo");
  VRSocialShareSDK_mbaas::showEditViewWithShareType(
      std::string("sinaweibo"),
      social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title), 2,
      false, nullptr);
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  auto table = compose->editView()->table();
  auto background = std::dynamic_pointer_cast<kit::ImageView>(table->backgroundView());
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->image(), nullptr);
  EXPECT_FALSE(background->image()->isPlaceholder());
  EXPECT_EQ(background->image()->capInsets(), (kit::EdgeInsets{5, 5, 5, 5}));
  ASSERT_GE(compose->editView()->supportPlatforms().size(), 2u);
  auto cell = table->cellForRow(kit::IndexPath{0, 0});
  ASSERT_NE(cell, nullptr);
  int rules = 0;
  for (const auto& child : cell->subviews()) {
    auto line = std::dynamic_pointer_cast<kit::ImageView>(child);
    // Only image views at y = 65 count as rules; other children are skipped.
    if (!line || child->frame().origin.y != 65) continue;
    ++rules;
    EXPECT_EQ(child->frame().height(), 2);
    EXPECT_EQ(child->frame().origin.x, 5);
  }
  EXPECT_EQ(rules, 1);
}

// Turning the device left changes the interface only when the caller's orientations allow it. With
// 2 it stays at 1 and the header is 20 + 44 = 64; with 26 it goes to 3 and the header is 20 + 32 =
// 52.
TEST_F(ShareScreens, TheSheetTurnsWithTheInterfaceWhenTheCallerAllowsLandscape) {
  storeValidToken("sinaweibo");
  struct Case {
    int orientations;
    int interface;
    double header;
  };
  // 20 points of status bar above the header: 44 high upright, 32 turned.
  const Case cases[] = {{2, 1, 64}, {26, 3, 52}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientations);
    VRSocialShareSDK_mbaas::showEditViewWithShareType(
        std::string("sinaweibo"),
        social::VRSocialShareContent::shareContentWithDescription(content.description, content.url, content.title),
        c.orientations, false, nullptr);
    settle();
    auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
        VRSocialBaseViewController::currentScreen());
    ASSERT_NE(compose, nullptr);
    kit::setDeviceOrientation(kit::DeviceOrientation::LandscapeLeft);
    sdk.pump(0.5);
    EXPECT_EQ(kit::Application::shared().statusBarOrientation(), c.interface);
    auto header = compose->editView()->viewWithTag(social::VRSocialShareEditView::kHeader);
    EXPECT_EQ(header->frame().height(), c.header);
    // Each case closes the sheet and sets the device upright again before the next one.
    compose->close(false);
    kit::setDeviceOrientation(kit::DeviceOrientation::Portrait);
  }
}

// The interface orientation follows the screen that holds the key. A turned sheet that hands the
// key back leaves the portrait-only host upright, and a later sheet that allows landscape opens
// turned, because the device still is.
TEST_F(ShareScreens, TheInterfaceFollowsThePhoneWhenAScreenTakesOrGivesBackTheKey) {
  appWindow->setRootViewController(std::make_shared<kit::ViewController>());  // the host: portrait only
  storeValidToken("sinaweibo");
  // Opens a sinaweibo sheet with the given orientations and returns it as a compose controller.
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a lambda
  // that returns a value.
  auto openSheet = [&](int orientations) {
    VRSocialShareSDK_mbaas::showEditViewWithShareType(
        std::string("sinaweibo"),
        social::VRSocialShareContent::shareContentWithDescription(content.description, content.url,
                                                                  content.title),
        orientations, false, nullptr);
    settle();
    auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
        VRSocialBaseViewController::currentScreen());
    EXPECT_NE(compose, nullptr);
    return compose;
  };
  auto headerHeight = [](const std::shared_ptr<social::VRSocialShareEditViewController>& compose) {
    return compose->editView()->viewWithTag(social::VRSocialShareEditView::kHeader)->frame().height();
  };
  // A turned sheet closes with the phone still turned: the host takes the key back upright.
  auto turned = openSheet(26);
  ASSERT_NE(turned, nullptr);
  kit::setDeviceOrientation(kit::DeviceOrientation::LandscapeLeft);
  sdk.pump(0.5);
  ASSERT_EQ(kit::Application::shared().statusBarOrientation(), 3);
  turned->close(true);
  settle();
  // The device still reports LandscapeLeft, yet the interface goes back to 1 along with the host.
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
  // The next portrait-only sheet opens upright.
  auto upright = openSheet(2);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
  EXPECT_EQ(headerHeight(upright), 64);
  upright->close(false);
  settle();
  // A sheet that allows landscape opens turned when the phone already is.
  auto allowing = openSheet(26);
  ASSERT_NE(allowing, nullptr);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 3);
  EXPECT_EQ(headerHeight(allowing), 52);
  allowing->close(false);
  settle();
  // Once it closes, the host is upright again.
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
}

// On the pad, the view tagged kImageMark sits 23 points above the bottom of its superview at
// interface 1 and 22 points above it at 3 and 4. The sheet is 550 wide at 1 and 640 otherwise.
TEST_F(ShareScreens, TheTabletImageMarkFollowsTheTurn) {
  auto facts = orbitra::DeviceInfo::simulated();
  facts.interfaceIdiom = "pad";
  orbitra::DeviceInfo::setSimulated(facts);
  storeValidToken("sinaweibo");
  VRSocialShareSDK_mbaas::showEditViewWithShareType(std::string("sinaweibo"),
                                                    social::VRSocialShareContent::shareContentWithDescription(
                                                        content.description, content.url, content.title),
                                                    26, false, nullptr);
  settle();
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  auto sheet = compose->editView();
  for (const auto& [interface, gap] : {std::pair{1, 23.0}, std::pair{3, 22.0}, std::pair{4, 22.0}}) {
    // The status bar orientation is set directly and layout is run by hand, so no device turn or
    // animation is involved.
    kit::Application::shared().setStatusBarOrientation(interface);
    sheet->layoutSubviews();
    ASSERT_TRUE(VRSocialBaseViewController::isPad());
    EXPECT_EQ(sheet->bounds().width(), interface == 1 ? 550 : 640);  // the tablet's sheet
    auto mark = sheet->viewWithTag(social::VRSocialShareEditView::kImageMark);
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(mark->superview(), nullptr);
    EXPECT_EQ(mark->frame().origin.y, mark->superview()->bounds().height() - gap) << interface;
  }
  // Puts the interface back upright for later tests.
  kit::Application::shared().setStatusBarOrientation(1);
}

// Tapping a service with a stored token starts the 0.3 s change from menu to sheet. Closing
// everything 0.1 s in must leave no screen and no root view controller, the SDK window hidden and
// not key, and the app window key.
TEST_F(ShareScreens, ClosingAllWhileTheMenuChangesToTheSheetLeavesNoScreen) {
  storeValidToken("sinaweibo");
  openMenu(appPlatforms);
  ASSERT_NE(menu(), nullptr);
  // tap returns whether it found the label, so a missing entry fails here rather than later.
  ASSERT_TRUE(sdk.tap("新浪微博"));
  sdk.pump(0.1);  // the change takes 0.3 s
  VRSocialShareSDK_mbaas::closeShareViewController();
  settle();
  auto window = social::VRSocialWindow::sdkWindow();
  EXPECT_EQ(VRSocialBaseViewController::currentScreen(), nullptr);
  EXPECT_EQ(window->rootViewController(), nullptr);
  EXPECT_TRUE(window->isHidden());
  EXPECT_FALSE(window->isKey());
  EXPECT_TRUE(appWindow->isKey());
}
