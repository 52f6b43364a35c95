// The shared passport overlay: one at a time, and a timed hide that only takes down its own caption.
#include <gtest/gtest.h>

#include "kit/ui/Button.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "session/KORUHudHelper.h"
#include "support/TestSupport.h"

namespace {

using kestrova::KORUHudHelper;

class HudHelperTest : public ::testing::Test {
 protected:
  HudHelperTest() {
    window->makeKeyAndVisible();
    window->addSubview(first);
    window->addSubview(second);
    hud.hideHud();
  }
  ~HudHelperTest() override { hud.hideHud(); }

  size_t overlaysOn(const kit::View& view) const { return kit::ProgressOverlay::overlaysOn(view).size(); }

  testsupport::ManualTime time;
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
  std::shared_ptr<kit::View> first = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 284));
  std::shared_ptr<kit::View> second = std::make_shared<kit::View>(kit::Rect(0, 284, 320, 284));
  KORUHudHelper& hud = KORUHudHelper::getInstance();
};

TEST_F(HudHelperTest, EveryShowReplacesTheOverlayBefore) {
  EXPECT_EQ(&hud, &KORUHudHelper::getInstance());
  hud.showHudOnView(first, "注册中", nullptr, true, 0);
  ASSERT_TRUE(hud.hud());
  EXPECT_TRUE(tester.isShown("注册中"));
  EXPECT_EQ(hud.hud()->mode(), kit::ProgressOverlayMode::Indeterminate);
  EXPECT_EQ(overlaysOn(*first), 1u);

  // Another view's show takes the first overlay down.
  hud.showHudOnView(second, "", nullptr, false, 0);
  EXPECT_EQ(overlaysOn(*first), 0u);
  EXPECT_EQ(overlaysOn(*second), 1u);
  EXPECT_FALSE(tester.isShown("注册中"));
  EXPECT_EQ(hud.showingCaption(), "");
  EXPECT_EQ(hud.hud()->mode(), kit::ProgressOverlayMode::Text);

  hud.hideHud();
  EXPECT_EQ(hud.hud(), nullptr);
  EXPECT_EQ(overlaysOn(*second), 0u);
  hud.hideHud();  // nothing up: nothing happens
  EXPECT_EQ(hud.hud(), nullptr);
}

TEST_F(HudHelperTest, TimedHideOnlyTakesDownTheCaptionItWasSetFor) {
  // Shown with a time: down when it has passed.
  hud.showHudOnView(first, "已保存", nullptr, false, 2);
  time.fastForward(1.9);
  EXPECT_TRUE(tester.isShown("已保存"));
  time.fastForward(0.1);
  EXPECT_FALSE(tester.isShown("已保存"));
  EXPECT_EQ(hud.hud(), nullptr);

  // A newer overlay with another caption survives the older timer.
  hud.showHudOnView(first, "请稍候", nullptr, true, 1);
  hud.showHudOnView(first, "注册中", nullptr, true, 0);
  time.fastForward(1);
  EXPECT_TRUE(tester.isShown("注册中"));
  EXPECT_EQ(hud.showingCaption(), "注册中");

  // An overlay without a caption is never hidden by time.
  hud.showHudOnView(second, "", nullptr, true, 0);
  hud.hideHudAfter(1);
  time.fastForward(5);
  EXPECT_EQ(overlaysOn(*second), 1u);

  hud.showHudOnView(second, "注册中", nullptr, true, 0);
  hud.hideHudTime("请稍候");
  EXPECT_EQ(overlaysOn(*second), 1u);
  hud.hideHudTime("注册中");
  EXPECT_EQ(overlaysOn(*second), 0u);
  EXPECT_EQ(hud.showingCaption(), "");
}

// Counts how often the overlay's action ran.
struct Watcher {
  int hidden = 0;
  void overlayHidden() { ++hidden; }
};

TEST_F(HudHelperTest, AnOverlayWithAnActionRunsItWhenHiddenOrReplacedButNotWhenTheHelperGoes) {
  auto watcher = std::make_shared<Watcher>();
  hud.showHudOnView(first, "上传中", nullptr, true, 0, watcher, &Watcher::overlayHidden);
  EXPECT_TRUE(hud.hasAction());
  hud.hideHud();
  EXPECT_EQ(watcher->hidden, 1);
  EXPECT_FALSE(hud.hasAction());
  hud.hideHud();  // the action ran once and is gone
  EXPECT_EQ(watcher->hidden, 1);

  // Replaced by another overlay: the action runs, the new overlay stays.
  hud.showHudOnView(first, "上传中", nullptr, true, 0, watcher, &Watcher::overlayHidden);
  hud.showHudOnView(second, "注册中", nullptr, true, 0);
  EXPECT_EQ(watcher->hidden, 2);
  EXPECT_TRUE(tester.isShown("注册中"));

  // A timed hide runs it too.
  hud.showHudOnView(first, "已上传", nullptr, false, 1, watcher, &Watcher::overlayHidden);
  time.fastForward(1);
  EXPECT_EQ(watcher->hidden, 3);

  // A helper that goes clears its action before taking its overlay down.
  {
    KORUHudHelper own;
    own.showHudOnView(first, "下载中", nullptr, true, 0, watcher, &Watcher::overlayHidden);
    EXPECT_EQ(overlaysOn(*first), 1u);
  }
  EXPECT_EQ(watcher->hidden, 3);
  EXPECT_EQ(overlaysOn(*first), 0u);
}

TEST_F(HudHelperTest, OnTheWindowWithProgressAndCaptionAboveOrBelow) {
  hud.showHudOnWindow("请稍候", nullptr, true, 0);
  ASSERT_TRUE(hud.hud());
  EXPECT_TRUE(window->isOverlay(hud.hud().get()));
  EXPECT_TRUE(tester.isShown("请稍候"));

  auto topOf = [&](const std::string& text) {
    auto view = tester.findOne(text);
    return view->convertRectTo(view->bounds(), nullptr).minY();
  };
  auto barTop = [&] { return hud.progressBar()->convertRectTo(hud.progressBar()->bounds(), nullptr).minY(); };

  // Progress: the accessory and the bar above the caption, the bar at 0.01.
  hud.showProgressHudOnView(first, "上传中", nullptr, true, 0);
  ASSERT_TRUE(hud.progressBar());
  EXPECT_DOUBLE_EQ(hud.progressBar()->progress(), 0.01);
  EXPECT_EQ(hud.accessoryPosition(), kestrova::KORUHudAccessoryPosition::AboveCaption);
  EXPECT_LT(barTop(), topOf("上传中"));

  // Download progress, both forms: the caption above the accessory and the bar.
  for (bool withTag : {false, true}) {
    if (withTag) {
      hud.showDownloadProgressHudOnView(second, "下载中", nullptr, true, 0, 7);
    } else {
      hud.showDownloadProgressHudOnView(second, "下载中", nullptr, true, 0);
    }
    EXPECT_EQ(overlaysOn(*first), 0u);
    ASSERT_TRUE(hud.progressBar());
    EXPECT_EQ(hud.accessoryPosition(), kestrova::KORUHudAccessoryPosition::BelowCaption);
    EXPECT_GT(barTop(), topOf("下载中"));
  }

  // Progress reports replace the caption and never go under 0.01.
  hud.updateProress(0.5f, "已下载50%");
  EXPECT_TRUE(tester.isShown("已下载50%"));
  EXPECT_FALSE(tester.isShown("下载中"));
  EXPECT_DOUBLE_EQ(hud.progressBar()->progress(), 0.5);
  hud.updateProress(0.0f, "已下载0%");
  EXPECT_DOUBLE_EQ(hud.progressBar()->progress(), 0.01);
  hud.hideHud();
  hud.updateProress(0.7f, "无");  // nothing up: nothing happens
  EXPECT_EQ(hud.hud(), nullptr);
}

TEST_F(HudHelperTest, TouchesReachTheViewUnderTheOverlayOnlyWhenAllowed) {
  auto button = std::make_shared<kit::Button>(kit::Rect(10, 10, 100, 40));
  button->setTitle("继续");
  int taps = 0;
  button->addAction(kit::ControlEvent::TouchUpInside, [&taps](kit::Control&) { ++taps; });
  first->addSubview(button);
  hud.showHudOnView(first, "", nullptr, true, 0);
  tester.tapAt({60, 30});
  EXPECT_EQ(taps, 0);
  hud.enableSuperViewInteraction(true);
  tester.tapAt({60, 30});
  EXPECT_EQ(taps, 1);
  hud.enableSuperViewInteraction(false);
  tester.tapAt({60, 30});
  EXPECT_EQ(taps, 1);
}

TEST_F(HudHelperTest, CaptionAndShowCanBeDrivenApart) {
  hud.setHudCaption("处理中", nullptr, true);
  EXPECT_EQ(hud.showingCaption(), "处理中");
  EXPECT_FALSE(tester.isShown("处理中"));  // built, not yet on a view
  hud.showHudAutoHideAfter(0);
  hud.hideHud();
  EXPECT_EQ(hud.hud(), nullptr);
}

}  // namespace
