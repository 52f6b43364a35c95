// The cache's diagnostic window: its look and the status line it refreshes every second.
#include <gtest/gtest.h>

#include "kit/foundation/UserDefaults.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUMonitorWindow.h"
#include "passport/PassportTestSupport.h"

namespace {

using koru::KORUMainManager;
using koru::KORUMonitorWindow;

// The window is a 320 by 44 strip at status-bar level with interaction turned off, so it draws
// over other windows and does not take their touches.
TEST(MonitorWindowTest, FloatsAboveScreensAndLetsTouchesThrough) {
  passporttest::PassportDevice device;
  auto window = std::make_shared<KORUMonitorWindow>();
  EXPECT_EQ(window->frame(), kit::Rect(0, 0, 320, 44));
  EXPECT_EQ(window->windowLevel(), kit::Window::kLevelStatusBar);
  EXPECT_FALSE(window->isUserInteractionEnabled());
  const auto& label = window->monitorLabel();
  // The label fills the window, and zero lines lets a long status wrap instead of being cut to one
  // line.
  EXPECT_EQ(label->frame(), window->bounds());
  EXPECT_EQ(label->textColor(), kit::Color::rgba(1, 0, 0));
  EXPECT_EQ(label->backgroundColor(), kit::Color::black().withAlpha(0.6));
  EXPECT_EQ(label->font(), kit::Font::boldSystem(12));
  EXPECT_EQ(label->numberOfLines(), 0);
}

TEST(MonitorWindowTest, RefreshesTheStoredStatusEverySecond) {
  passporttest::PassportDevice device;
  auto window = std::make_shared<KORUMonitorWindow>();
  const auto& label = window->monitorLabel();
  // Nothing is shown before the first timer tick.
  EXPECT_EQ(label->text(), "");

  device.time().fastForward(1);
  // With no stored status the line reads as disabled with an empty module list.
  EXPECT_EQ(label->text(), "enabled(0), []");

  kit::UserDefaults::standard().setObject(
      KORUMainManager::kCacheStatusKey,
      {{"cache",
        {{"enabled", true},
         {"modules", {{{"id", "h.cn/login.html"}, {"version", 3}}, {{"id", "h.cn/reg.html"}, {"version", "7"}}}}}}});
  // Half a second is short of a tick, so the label still shows the old status; the label changes
  // only when the timer fires.
  device.time().fastForward(0.5);
  EXPECT_EQ(label->text(), "enabled(0), []");
  device.time().fastForward(0.5);
  // A numeric version and a text version print alike; each module appears in stored order as
  // {id,version}, with no separator between modules.
  EXPECT_EQ(label->text(), "enabled(1), [{h.cn/login.html,3}{h.cn/reg.html,7}]");

  // A configuration without "enabled" disables the cache.
  kit::UserDefaults::standard().setObject(KORUMainManager::kCacheStatusKey,
                                          {{"cache", {{"modules", kit::Value::array()}}}});
  device.time().fastForward(1);
  EXPECT_EQ(label->text(), "enabled(0), []");

  // The timer ends with the window.
  std::weak_ptr<kit::Timer> timer = window->refreshTimer();
  window.reset();
  // Something outside the window still holds the timer, but destroying the window invalidates it
  // so it fires no more.
  ASSERT_FALSE(timer.expired());
  EXPECT_FALSE(timer.lock()->isValid());
}

}  // namespace
