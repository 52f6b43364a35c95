// The shared passport overlay: one at a time, and a timed hide that only takes down its own caption.
#include <gtest/gtest.h>

#include "account/KORUHudHelper.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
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

}  // namespace
