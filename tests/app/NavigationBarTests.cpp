/*
 * Tests the base screen and its custom navigation bar: how geometry and images depend on the set
 * system version, version comparison, the tint arithmetic of the colour layer, button and title
 * layout, how bar settings are forwarded, page-view statistics during navigation, and cleanup when
 * a screen goes away. BaseScreenTest installs a recording statistics recorder before each test.
 * Its destructor drops the root view controller, removes the recorder and resets the version, so
 * no global state carries into later tests. take() hands back and empties what was recorded, so a
 * test can check each step's entries in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "base/StatisticsRecorder.h"
#include "base/SystemVersion.h"
#include "base/XJMenuFrameController.h"
#include "base/XJNavigationBar.h"
#include "base/XJNavigationController.h"
#include "kit/ui/DelayedPerform.h"
#include "support/ScreenTest.h"

using kestrova::BaseViewController;
using kestrova::XJNavigationBar;
using kestrova::XJNavigationBarView;
using kit::Rect;

namespace {

using Log = std::vector<std::string>;

class Recorder : public kestrova::StatisticsRecorder {
 public:
  // Each call becomes one text line, so tests compare the exact sequence; an event's label, when
  // present, follows after a space.
  void pageviewStartWithName(const std::string& name) override { log.push_back("start " + name); }
  void pageviewEndWithName(const std::string& name) override { log.push_back("end " + name); }
  void logEvent(const std::string& eventId, const std::optional<std::string>& label) override {
    log.push_back("event " + eventId + (label ? " " + *label : ""));
  }
  Log log;
};

class HomeScreen : public BaseViewController {};
class DetailScreen : public BaseViewController {};

class BaseScreenTest : public testsupport::ScreenTest {
 protected:
  // Installed before any screen is made, so every screen a test creates reports to this recorder.
  BaseScreenTest() { kestrova::setStatisticsRecorder(recorder); }
  ~BaseScreenTest() override {
    // The root is dropped while the recorder is still installed, then the recorder and the version
    // a test may have set are reset.
    window->setRootViewController(nullptr);
    kestrova::setStatisticsRecorder(nullptr);
    kestrova::setSystemVersion("");
  }
  Log take() {
    Log out = std::move(recorder->log);
    recorder->log.clear();
    return out;
  }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

struct SystemCase {
  // Fields are the version to set, the expected bar height, the y of the row holding the buttons
  // and title, and the name of the background image.
  const char* version;
  double barHeight;
  double rowY;
  const char* titleImage;
};

class BarGeometryTest : public BaseScreenTest, public ::testing::WithParamInterface<SystemCase> {};

}  // namespace

TEST_P(BarGeometryTest, BarHeightRowAndPictureFollowTheSystemVersion) {
  const SystemCase& c = GetParam();
  kestrova::setSystemVersion(c.version);
  auto screen = std::make_shared<HomeScreen>();
  // The comma operator calls view() first, loading the screen's view, before the bar is fetched.
  const auto& bar = (screen->view(), screen->navigationBar());
  ASSERT_TRUE(bar);
  // With "6.1.3" the bar is 44 high and its row starts at 2; with "7.0" or later it is 64 high and
  // the row is 20 points lower, at 22.
  EXPECT_EQ(bar->frame(), Rect(0, 0, 320, c.barHeight));
  EXPECT_EQ(screen->heightNavBar(), c.barHeight);
  EXPECT_EQ(bar->leftButton()->frame(), Rect(0, c.rowY, 40, 40));
  // The title spans 50 to 270, leaving 50 points on each side beside the 40-wide left button.
  EXPECT_EQ(bar->titleLabel()->frame(), Rect(50, c.rowY, 220, 40));
  ASSERT_TRUE(bar->backImageView());
  EXPECT_EQ(bar->backImageView()->image()->name(), c.titleImage);
  EXPECT_EQ(bar->leftButton()->imageForState(kit::controlstate::Normal)->name(), "icon_back_default");
  EXPECT_EQ(bar->leftButton()->imageForState(kit::controlstate::Highlighted)->name(), "icon_back_focus");
  // The bottom line of the plain background.
  EXPECT_EQ(bar->backView()->subviews().back()->frame(), Rect(0, c.barHeight - 1, 320, 1));
  EXPECT_EQ(screen->view()->backgroundColor(), kit::Color::white());
}

INSTANTIATE_TEST_SUITE_P(Systems, BarGeometryTest,
                         ::testing::Values(SystemCase{"6.1.3", 44, 2, "titlebar_640x88"},
                                           SystemCase{"7.0", 64, 22, "titlebar_640x128"},
                                           SystemCase{"10.2", 64, 22, "titlebar_640x128"}));

TEST(SystemVersion, ComparesNumericallyPartByPart) {
  EXPECT_LT(kestrova::compareVersions("6.1.4", "7.0"), 0);
  // Missing parts count as zero, so "7" equals "7.0.0".
  EXPECT_EQ(kestrova::compareVersions("7", "7.0.0"), 0);
  EXPECT_GT(kestrova::compareVersions("10.0", "7.0"), 0);  // not a text comparison
  EXPECT_GT(kestrova::compareVersions("7.0.1", "7.0"), 0);
}

struct TintCase {
  kit::Color tint;
  double opacity;
  kit::Color layer;
};

class TintTest : public ::testing::TestWithParam<TintCase> {};

TEST_P(TintTest, ColourLayerOpacityAndComponentsBlendBackToTheTint) {
  const TintCase& c = GetParam();
  auto bar = std::make_shared<XJNavigationBar>(Rect(0, 0, 320, 64));
  bar->setBarTintColor(c.tint);
  ASSERT_TRUE(bar->barTintColor());
  // The bar's own tint alpha is 0.66 for every case, while the layer keeps the input's alpha
  // (checked below).
  EXPECT_DOUBLE_EQ(bar->barTintColor()->alpha, 0.66);
  ASSERT_TRUE(bar->colorLayer());
  // Grey 0.5 at opacity 0.4: 0.3 + 0.5 - 1 + 0.4 gives 0.2. For (0.2, 0.6, 1) the minimum 0.2
  // raises opacity to 0.32 / 0.52, where 0.6 maps to 0.5. Black needs opacity 1.
  EXPECT_NEAR(bar->colorLayer()->alpha(), c.opacity, 1e-6);
  const kit::Color got = bar->colorLayer()->backgroundColor();
  EXPECT_NEAR(got.red, c.layer.red, 1e-5);
  EXPECT_NEAR(got.green, c.layer.green, 1e-5);
  EXPECT_NEAR(got.blue, c.layer.blue, 1e-5);
  EXPECT_DOUBLE_EQ(got.alpha, c.tint.alpha);

  bar->layoutIfNeeded();
  // The layer reaches 20 points above the bar's top, so its height is 64 plus 20, which is 84.
  EXPECT_EQ(bar->colorLayer()->frame(), Rect(0, -20, 320, 84));
}

// convert(v, o) = 0.6v + 0.4v/o - 0.4/o + 0.4; a smallest component below 0.375 raises the opacity
// to (0.4 - 0.4m) / (0.6m + 0.4), where that component maps to 0.
INSTANTIATE_TEST_SUITE_P(
    Tints, TintTest,
    ::testing::Values(TintCase{kit::Color::rgba(1, 1, 1), 0.4, kit::Color::rgba(1, 1, 1)},
                      TintCase{kit::Color::rgba(0.5, 0.5, 0.5, 0.8), 0.4, kit::Color::rgba(0.2, 0.2, 0.2)},
                      TintCase{kit::Color::rgba(0.375, 0.5, 1), 0.4, kit::Color::rgba(0, 0.2, 1)},
                      TintCase{kit::Color::rgba(0.2, 0.6, 1), 0.32 / 0.52, kit::Color::rgba(0, 0.5, 1)},
                      TintCase{kit::Color::black(), 1, kit::Color::rgba(0, 0, 0)}));

TEST(TintArithmetic, FormulasAtTheirEdges) {
  EXPECT_FLOAT_EQ(XJNavigationBar::convertValue(1, 0.4f), 1);
  // With opacity 0.4, a component of 0 maps below zero: -0.4 / 0.4 + 0.4 gives -0.6. That is why
  // low components raise the opacity instead.
  EXPECT_FLOAT_EQ(XJNavigationBar::convertValue(0, 0.4f), -0.6f);
  EXPECT_FLOAT_EQ(XJNavigationBar::minOpacityForValue(0), 1);
  EXPECT_FLOAT_EQ(XJNavigationBar::minOpacityForValue(1), 0);
  // At the opacity minOpacityForValue gives, that component maps to 0.
  EXPECT_NEAR(XJNavigationBar::convertValue(0.1f, XJNavigationBar::minOpacityForValue(0.1f)), 0, 1e-6);
}

TEST_F(BaseScreenTest, RightTextButtonSqueezesTheTitleSymmetricallyAndButtonsReplaceEachOther) {
  auto screen = std::make_shared<HomeScreen>();
  screen->view();
  const auto& bar = screen->navigationBar();

  // Short title: 2 CJK characters at 14 points are 28 wide; the margins stay 50.
  auto save = XJNavigationBarView::createNavTextButtonWithTarget({}, "保存");
  screen->setRightBarButton(save);
  // Title margins are the larger of 50 and text width plus 10. Here 28 + 10 is 38, so they stay
  // 50; the button is 5 wider than its text and sits 10 from the edge.
  EXPECT_EQ(save->frame(), Rect(320 - 28 - 10, 22, 33, 40));
  EXPECT_EQ(bar->titleLabel()->frame(), Rect(50, 22, 220, 40));
  EXPECT_EQ(save->currentTitleColor(), kit::Color::white());

  // Long title: 6 characters are 84 wide; margins of 94 on both sides.
  auto long_ = XJNavigationBarView::createNavTextButtonWithTarget({}, "全部标为已读");
  screen->setRightBarButton(long_);
  // Setting a new right button removes the previous one from the bar.
  EXPECT_EQ(save->superview(), nullptr);
  EXPECT_EQ(long_->frame(), Rect(320 - 84 - 10, 22, 89, 40));
  // 84 + 10 gives margins of 94, leaving 320 - 188, which is 132, for the title.
  EXPECT_EQ(bar->titleLabel()->frame(), Rect(94, 22, 132, 40));

  // An image button sits at the right edge and leaves the title alone.
  auto share = XJNavigationBarView::shareButtonWithTarget({});
  screen->setRightBarButton(share);
  EXPECT_EQ(long_->superview(), nullptr);
  EXPECT_EQ(share->frame(), Rect(280, 22, 40, 40));
  // An image button leaves the title at the margins set by the previous text button.
  EXPECT_EQ(bar->titleLabel()->frame(), Rect(94, 22, 132, 40));

  auto menu = XJNavigationBarView::userButtonWithTarget({});
  auto oldLeft = bar->leftButton();
  screen->setLeftBarButton(menu);
  // The left button is swapped the same way, with the old one removed.
  EXPECT_EQ(oldLeft->superview(), nullptr);
  EXPECT_EQ(bar->leftButton(), menu);
  EXPECT_EQ(menu->imageForState(kit::controlstate::Normal)->name(), "icon_menu_default");
}

TEST_F(BaseScreenTest, BarSettingsAreKeptAndForwarded) {
  auto screen = std::make_shared<HomeScreen>();
  // A title set before the view loads is stored on the screen and applied to the bar when it is
  // created.
  screen->setTitle("我的资产");  // before the view exists
  screen->view();
  const auto& bar = screen->navigationBar();
  EXPECT_EQ(bar->title(), "我的资产");
  EXPECT_EQ(screen->title(), "我的资产");

  EXPECT_FALSE(screen->navBarHidden());
  screen->setNavBarHidden(true);
  EXPECT_TRUE(bar->isHidden());
  screen->setNavBarAlpha(0.5);
  EXPECT_EQ(bar->alpha(), 0.5);
  screen->setNavBarTransparent(true);
  EXPECT_EQ(bar->backImageView()->alpha(), 0);
  screen->setNavBarColor(kit::Color::hex(0x336699));
  EXPECT_EQ(bar->backView()->backgroundColor(), kit::Color::hex(0x336699));

  screen->setNavBarBlur(true);
  EXPECT_TRUE(bar->isBlur());
  // Blur takes the plain background out and puts the bar's own navigation bar at the bottom of its
  // subviews.
  EXPECT_EQ(bar->backView()->superview(), nullptr);
  ASSERT_TRUE(bar->navigationBar());
  EXPECT_EQ(bar->subviews().front(), bar->navigationBar());
  screen->setNavBarColor(kit::Color::black());
  // A black tint has a smallest component of 0, so the colour layer's opacity becomes 1.
  EXPECT_EQ(bar->navigationBar()->colorLayer()->alpha(), 1);

  // A custom title view is centred where the label was, and the label hides.
  auto titleView = std::make_shared<kit::View>(Rect(0, 0, 100, 30));
  screen->navBarAddTitleView(titleView);
  EXPECT_TRUE(bar->titleLabel()->isHidden());
  // The 100 by 30 view is centred in the title row: x is 160 - 50, which is 110, and y is 22 + (40
  // - 30) / 2, which is 27.
  EXPECT_EQ(titleView->frame(), Rect(110, 27, 100, 30));

  // A navigation view replaces the items, fading in over 0.2 s.
  auto search = std::make_shared<kit::View>(Rect(0, 20, 320, 44));
  screen->navBarShowNavView(search);
  EXPECT_TRUE(bar->leftButton()->isHidden());
  EXPECT_EQ(search->superview(), bar.get());
  // After the 0.2 s fade the navigation view is fully opaque.
  tester.pump(0.2);
  EXPECT_EQ(search->alpha(), 1);
  screen->navBarHideNavView(search);
  EXPECT_FALSE(bar->leftButton()->isHidden());
  EXPECT_EQ(search->superview(), nullptr);
}

TEST_F(BaseScreenTest, PageViewsFollowAppearancesAcrossPushPopPresentAndDismiss) {
  auto home = std::make_shared<HomeScreen>();
  auto nav = std::make_shared<kestrova::XJNavigationController>(home);
  window->setRootViewController(nav);
  tester.pump();
  EXPECT_EQ(take(), (Log{"start HomeScreen"}));

  auto detail = std::make_shared<DetailScreen>();
  nav->pushViewController(detail, true);
  tester.pump(0.35);
  EXPECT_EQ(take(), (Log{"end HomeScreen", "start DetailScreen"}));

  // The default back button pops.
  ASSERT_TRUE(tester.tap(*detail->navigationBar()->leftButton()));
  tester.pump(0.35);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(take(), (Log{"end DetailScreen", "start HomeScreen"}));

  auto modal = std::make_shared<kestrova::XJNavigationController>(std::make_shared<DetailScreen>());
  home->presentViewController(modal, true);
  tester.pump(0.35);
  // A presented screen appears before the one beneath has disappeared.
  EXPECT_EQ(take(), (Log{"start DetailScreen", "end HomeScreen"}));
  modal->dismissViewController(true);
  tester.pump(0.35);
  EXPECT_EQ(take(), (Log{"end DetailScreen", "start HomeScreen"}));
}

TEST_F(BaseScreenTest, DragBackSwitchesTheSwipeOfTheNavigationController) {
  auto home = std::make_shared<HomeScreen>();
  auto nav = std::make_shared<kestrova::XJNavigationController>(home);
  window->setRootViewController(nav);
  EXPECT_FALSE(nav->isNavigationBarHidden());
  // The screen's flag turns the navigation controller's interactive pop on and off.
  home->setNavBarCanDrag(false);
  EXPECT_FALSE(nav->isInteractivePopEnabled());
  home->setNavBarCanDrag(true);
  EXPECT_TRUE(nav->isInteractivePopEnabled());

  kestrova::setSystemVersion("6.1");
  // Under "6.1" the controller's swipe stays enabled, while the screen still records its flag as
  // false.
  home->setNavBarCanDrag(false);
  EXPECT_TRUE(nav->isInteractivePopEnabled());
  EXPECT_FALSE(home->navBarCanDrag());
}

TEST_F(BaseScreenTest, MenuButtonOpensTheFrameAndLogsTheClick) {
  auto home = std::make_shared<HomeScreen>();
  auto frame = kestrova::XJMenuFrameController::create(std::make_shared<kit::ViewController>(), home);
  window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(frame));
  tester.pump();
  take();
  std::weak_ptr<HomeScreen> weak = home;
  // Capturing weakly keeps the button's action from owning the screen; the tap logs the click
  // event and starts opening the frame.
  home->setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->menuAction();
  }));
  ASSERT_TRUE(tester.tap(*home->leftBarButton()));
  EXPECT_EQ(frame->state(), kestrova::XJMenuFrameController::Opening);
  EXPECT_EQ(take(), (Log{"event h_click_center"}));
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), kestrova::XJMenuFrameController::Open);
}

TEST_F(BaseScreenTest, AGoneScreenLeavesNoObserverNorDelayedCall) {
  // Other code may already observe the name, so the test compares against this starting count.
  const size_t before = kit::NotificationCenter::defaultCenter().observerCount("XJTestNote");
  int heard = 0;
  const void* raw = nullptr;
  {
    auto screen = std::make_shared<HomeScreen>();
    // Delayed calls are counted against the screen's XJNavBaseViewController base address, so that
    // pointer is kept beyond the screen's lifetime.
    raw = static_cast<kestrova::XJNavBaseViewController*>(screen.get());
    screen->observeNotification("XJTestNote", [&](const kit::Notification&) { ++heard; });
    screen->performAfterDelay(1, [] {});
    EXPECT_EQ(kit::pendingPerforms(raw), 1u);
    kit::NotificationCenter::defaultCenter().post("XJTestNote");
    EXPECT_EQ(heard, 1);
  }
  // Once the screen is destroyed, its pending call and its observer are gone, so a later post no
  // longer reaches the closure.
  EXPECT_EQ(kit::pendingPerforms(raw), 0u);
  EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("XJTestNote"), before);
  kit::NotificationCenter::defaultCenter().post("XJTestNote");
  EXPECT_EQ(heard, 1);
}
