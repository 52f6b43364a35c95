/*
 * Tests the application singleton's lifecycle against a recording delegate and the default
 * notification centre. Launch options reach the delegate, state changes arrive in order, and a
 * repeated transition to the same state is ignored. Incoming URLs go to the delegate, while
 * outgoing opens are recorded by the application.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/foundation/NotificationCenter.h"

namespace {

// Records each delegate call as a string so the whole order can be compared at once; openURL
// accepts only addresses that begin with its scheme prefix.
class AppLog : public kit::ApplicationDelegate {
 public:
  std::vector<std::string> events;
  bool didFinishLaunching(kit::Application&, const kit::Value& options) override {
    events.push_back("launch " + options.value("source", std::string()));
    return true;
  }
  void willResignActive(kit::Application&) override { events.push_back("resign"); }
  void didEnterBackground(kit::Application&) override { events.push_back("background"); }
  void willEnterForeground(kit::Application&) override { events.push_back("foreground"); }
  void didBecomeActive(kit::Application&) override { events.push_back("active"); }
  bool openURL(kit::Application&, const std::string& url, const std::string&) override {
    events.push_back("open " + url);
    return url.rfind("kestrova://", 0) == 0;
  }
};

using ApplicationTest = UiTest;

}  // namespace

TEST_F(ApplicationTest, TheLifecycleReachesTheDelegateAndTheNotificationCentreInOrder) {
  auto& app = kit::Application::shared();
  auto log = std::make_shared<AppLog>();
  app.setDelegate(log);
  int activations = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      kit::kApplicationDidBecomeActiveNotification, [&](const kit::Notification&) { ++activations; });

  // Launching with a source option calls didFinishLaunching, then the application becomes active.
  app.launch(kit::Value{{"source", "push"}});
  app.enterBackground();
  app.becomeActive();  // through the foreground
  app.becomeActive();  // already active: nothing
  EXPECT_EQ(log->events, (std::vector<std::string>{"launch push", "active", "resign", "background",
                                                   "foreground", "active"}));
  // There are two activations, one after launch and one on the way back from the background; the
  // repeated call adds none.
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(app.state(), kit::ApplicationState::Active);
  kit::NotificationCenter::defaultCenter().removeObserver(token);

  EXPECT_TRUE(app.handleOpenURL("kestrova://product/7"));
  // The application records outgoing opens itself; an address with no scheme is refused and not
  // listed.
  EXPECT_TRUE(app.openURL("tel://4008001234"));
  EXPECT_FALSE(app.openURL("no scheme"));
  EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"tel://4008001234"}));
  app.setApplicationIconBadgeNumber(0);
  EXPECT_EQ(app.keyWindow(), window);
}
