// Turning the phone: the notification every time the position changes, and the interface turning
// only where the screen in front accepts the new orientation.
#include <gtest/gtest.h>

#include <vector>

#include "kit/device/DeviceOrientation.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/UiTestSupport.h"

namespace {

using kit::DeviceOrientation;

// Always agrees to turn and accepts only the orientations in its mask. It records the status-bar
// orientation at will and at did, so the events show the interface still at the old value in will
// and at the new one in did.
class TurningScreen : public kit::ViewController {
 public:
  explicit TurningScreen(unsigned mask) : mask_(mask) {}
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return mask_; }
  void willRotateToInterfaceOrientation(int orientation, double duration) override {
    events.push_back("will " + std::to_string(orientation) + " from " +
                     std::to_string(kit::Application::shared().statusBarOrientation()));
    // Every turn is expected to use the interface's standard turn duration.
    EXPECT_EQ(duration, kit::kInterfaceTurnDuration);
  }
  void didRotateFromInterfaceOrientation(int previous) override {
    events.push_back("did " + std::to_string(kit::Application::shared().statusBarOrientation()) + " from " +
                     std::to_string(previous));
  }
  std::vector<std::string> events;

 private:
  unsigned mask_;
};

// Counts its layout passes, so a test can see that a turn lays the screen out again.
class LaidOutView : public kit::View {
 public:
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

// The device orientation is shared by the whole process, so it is reset before and after each
// test. The observer reads deviceOrientation() while the notification is delivered, so heard shows
// the value already in place by then.
class DeviceOrientationTest : public UiTest {
 protected:
  DeviceOrientationTest() {
    kit::resetDeviceOrientation();
    observer = kit::NotificationCenter::defaultCenter().addObserver(
        kit::kDeviceOrientationDidChangeNotification,
        [this](const kit::Notification&) { heard.push_back(kit::deviceOrientation()); });
  }
  ~DeviceOrientationTest() override { kit::resetDeviceOrientation(); }

  std::vector<DeviceOrientation> heard;
  kit::ObserverToken observer;
};

TEST_F(DeviceOrientationTest, EveryChangeIsHeardAndAnAcceptingScreenTurnsWithIt) {
  auto screen = show(std::make_shared<TurningScreen>(
      kit::orientation::Portrait | kit::orientation::LandscapeRight | kit::orientation::LandscapeLeft));
  auto content = std::make_shared<LaidOutView>();
  screen->view()->addSubview(content);
  tester.pump();
  const int layoutsBefore = content->layouts;

  kit::setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(kit::deviceOrientation(), DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(heard, std::vector<DeviceOrientation>{DeviceOrientation::LandscapeLeft});
  // Landscape left is 3 as the status bar reports it, and portrait is 1.
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 3);
  EXPECT_TRUE(kit::Application::shared().isStatusBarLandscape());
  // Will sees the status bar still at 1, and did sees it already at 3.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"will 3 from 1", "did 3 from 1"}));
  EXPECT_GT(content->layouts, layoutsBefore) << "the screen is laid out again for the new orientation";

  // The same position again is no change; lying flat is heard but turns nothing.
  kit::setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  kit::setDeviceOrientation(DeviceOrientation::FaceUp);
  // Only FaceUp was added: the repeated LandscapeLeft sent no notification.
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 3);
  // Upside down is not among the screen's orientations: heard, and the interface stays.
  kit::setDeviceOrientation(DeviceOrientation::PortraitUpsideDown);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 3);
  // Portrait is in the mask, so the interface turns back from 3 to 1.
  kit::setDeviceOrientation(DeviceOrientation::Portrait);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
  EXPECT_EQ(screen->events.back(), "did 1 from 3");
}

// A Portrait-only mask means LandscapeRight is heard but no will or did event reaches the screen,
// and the status bar stays at 1.
TEST_F(DeviceOrientationTest, APortraitOnlyScreenKeepsTheInterfaceUpright) {
  auto screen = show(std::make_shared<TurningScreen>(kit::orientation::Portrait));
  kit::setDeviceOrientation(DeviceOrientation::LandscapeRight);
  EXPECT_EQ(heard, std::vector<DeviceOrientation>{DeviceOrientation::LandscapeRight});
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
  EXPECT_TRUE(screen->events.empty());
  // A plain screen does not turn at all.
  auto plain = show(std::make_shared<kit::ViewController>());
  kit::setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
}

// Each known name sets out and returns true. Unknown names, including the empty one, return false
// and leave out as Unknown.
TEST(DeviceOrientationNames, TheSimulatorsWordsForThePositions) {
  struct Case {
    const char* name;
    bool known;
    DeviceOrientation orientation;
  };
  const Case cases[] = {{"portrait", true, DeviceOrientation::Portrait},
                        {"upside-down", true, DeviceOrientation::PortraitUpsideDown},
                        {"landscape-left", true, DeviceOrientation::LandscapeLeft},
                        {"landscape-right", true, DeviceOrientation::LandscapeRight},
                        {"face-up", true, DeviceOrientation::FaceUp},
                        {"face-down", true, DeviceOrientation::FaceDown},
                        {"sideways", false, DeviceOrientation::Unknown},
                        {"", false, DeviceOrientation::Unknown}};
  for (const auto& c : cases) {
    DeviceOrientation out = DeviceOrientation::Unknown;
    EXPECT_EQ(kit::deviceOrientationFromName(c.name, out), c.known) << c.name;
    EXPECT_EQ(out, c.orientation) << c.name;
  }
}

}  // namespace
