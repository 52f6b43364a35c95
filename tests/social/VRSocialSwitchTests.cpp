#include <gtest/gtest.h>

#include "kit/graphics/Image.h"
#include "social/VRSocialSwitch.h"
#include "support/ScreenTest.h"

using social::VRSocialSwitch;

namespace {

// The switch as the compose view uses it: 64 by 28 with the knob shifted 37 points.
class ImageSwitch : public testsupport::ScreenTest {
 protected:
  ImageSwitch() {
    control->setKnobImage(knob);
    control->setHighlightedKnobImage(pressed);
    control->setKnobOffset({37, 0});
    control->addAction(kit::ControlEvent::ValueChanged, [this](kit::Control&) { ++changes; });
    window->addSubview(control);
    tester.pump();
  }
  // The knob's x as the screen shows it now.
  double knobShownX() const { return control->knobView()->presentation().position.x; }
  kit::Point middle() const { return control->convertPointTo({32, 14}, nullptr); }

  kit::ImagePtr knob = std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::white(1), {28, 28}));
  kit::ImagePtr pressed =
      std::make_shared<const kit::Image>(kit::Image::filled(kit::Color::white(0.5), {28, 28}));
  std::shared_ptr<VRSocialSwitch> control = std::make_shared<VRSocialSwitch>(kit::Rect(100, 100, 64, 28));
  int changes = 0;
};

}  // namespace

TEST_F(ImageSwitch, ATapMovesTheKnobInAFifteenHundredthsAnimationAndAnswersTheNewStateAtOnce) {
  // On: knob x = 0 + 64 - 28 + 37 = 73. Off: strip at 28 - 64 - 74 = -110, knob at -37.
  ASSERT_TRUE(control->isOn());
  EXPECT_EQ(control->knobView()->frame().x(), 73);
  // A finger's tap, the clock held still.
  window->tap(middle());
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(control->knobView()->hasRunningAnimations());
  time.fastForward(VRSocialSwitch::kTapSeconds / 2);
  EXPECT_GT(knobShownX(), -37);
  EXPECT_LT(knobShownX(), 73);
  time.fastForward(VRSocialSwitch::kTapSeconds / 2);
  EXPECT_FALSE(control->knobView()->hasRunningAnimations());
  EXPECT_EQ(control->knobView()->frame().x(), -37);
  EXPECT_EQ(control->stripX(), control->offPosition());

  // A second tap right after the first, still inside its animation, turns it back on.
  window->tap(middle());
  window->tap(middle());
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes, 3);
  // The offset changing later keeps the state the user chose.
  control->setKnobOffset({30, 0});
  tester.pump(1);
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(control->stripX(), control->offPosition());
}

TEST_F(ImageSwitch, TheKnobIsHighlightedWhileTouched) {
  EXPECT_EQ(control->knobView()->image(), knob);
  window->touchDown(1, middle());
  EXPECT_EQ(control->knobView()->image(), pressed);
  window->touchUp(1, middle());
  EXPECT_EQ(control->knobView()->image(), knob);
  window->touchDown(2, middle());
  EXPECT_EQ(control->knobView()->image(), pressed);
  window->touchCancel(2);
  EXPECT_EQ(control->knobView()->image(), knob);
}

TEST_F(ImageSwitch, AFinishedDragSettlesInATenthAndCodeSendsNoEvent) {
  control->dragBegan();
  control->dragChanged(-20);
  EXPECT_EQ(control->stripX(), -20);
  control->dragEnded();  // above minus half the width: back on
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(changes, 1);
  time.fastForward(VRSocialSwitch::kDragEndSeconds);
  EXPECT_EQ(control->stripX(), 0);

  control->dragBegan();
  control->dragChanged(-500);  // held at the off position
  EXPECT_EQ(control->stripX(), control->offPosition());
  control->dragEnded();
  EXPECT_FALSE(control->isOn());
  time.fastForward(VRSocialSwitch::kDragEndSeconds);
  EXPECT_EQ(control->stripX(), control->offPosition());

  control->setOn(true, true);
  tester.pump(1);
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(changes, 2);
}
