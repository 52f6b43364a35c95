/*
 * Runs a menu frame controller in a simulated window and clock, and checks its states, view
 * positions, cover alpha and the callbacks each pane gets. Both Pane objects write to one shared
 * log, so a test can compare the exact order of delegate and appearance calls across menu and
 * centre. The fixture builds the frame inside a navigation controller, pumps once and clears the
 * log, so each test sees only its own events. Helpers either open the menu fully or replay a
 * one-finger horizontal pan, and a parameterised suite checks where a released drag settles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/XJMenuFrameController.h"
#include "base/XJNavigationController.h"
#include "support/ScreenTest.h"

using kestrova::XJMenuFrameController;
using kit::Point;

namespace {

using Log = std::vector<std::string>;

// A menu or centre screen that records what the frame tells it.
class Pane : public kit::ViewController,
             public kestrova::XJMenuChildController,
             public kestrova::XJMenuFrameControllerDelegate {
 public:
  // The log is shared by pointer, so every pane built with it appends to the same ordered list.
  Pane(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
  // The frame is held weakly, so a pane never keeps it alive; lock() yields null once it is gone
  // or was set to null.
  std::shared_ptr<XJMenuFrameController> frameController() const override { return frame_.lock(); }
  void setFrameController(const std::shared_ptr<XJMenuFrameController>& frame) override {
    frame_ = frame;
    // A null frame is logged as "setFrame(nil)", which lets the swap test see the old centre
    // detached before the new one is attached.
    log_->push_back(name_ + (frame ? ".setFrame" : ".setFrame(nil)"));
  }
  void frameControllerWillOpen(XJMenuFrameController&) override { add("willOpen"); }
  void frameControllerDidOpen(XJMenuFrameController&) override { add("didOpen"); }
  void frameControllerWillClose(XJMenuFrameController&) override { add("willClose"); }
  void frameControllerDidClose(XJMenuFrameController&) override { add("didClose"); }
  void frameControllerDidChangeCenter(XJMenuFrameController&) override { add("didChangeCenter"); }
  // Every pan query gets the same answer; tests set allowPan to false on the centre to veto drags.
  bool frameControllerPanGestureShouldBegin(kit::GestureRecognizer&) override { return allowPan; }
  void viewDidAppear(bool) override { add("viewDidAppear"); }
  void viewDidDisappear(bool) override { add("viewDidDisappear"); }

  bool allowPan = true;

 private:
  // Prefixes the pane's name, giving entries such as "menu.didOpen".
  void add(const std::string& what) { log_->push_back(name_ + "." + what); }
  std::string name_;
  std::shared_ptr<Log> log_;
  std::weak_ptr<XJMenuFrameController> frame_;
};

class MenuFrameTest : public testsupport::ScreenTest {
 protected:
  MenuFrameTest() {
    // The initial pump delivers layout and first appearance calls, and the log is then cleared so
    // none of them reach the tests.
    frame = XJMenuFrameController::create(menu, center);
    window->setRootViewController(std::make_shared<kestrova::XJNavigationController>(frame));
    tester.pump();
    log->clear();
  }

  Log take() {
    // A moved-from vector is valid but unspecified, so the clear() guarantees the shared log
    // starts empty again.
    Log out = std::move(*log);
    log->clear();
    return out;
  }
  // One finger along `points` (x only, at y 300), 20 ms of the clock between points.
  void pan(const std::vector<double>& xs) {
    // Needs a non-empty list, since front() on an empty vector is undefined; the lift comes 20 ms
    // after the last move at the same x, so release velocity comes from the final moves.
    window->touchDown(1, Point{xs.front(), 300});
    for (size_t i = 1; i < xs.size(); ++i) {
      time.fastForward(0.02);
      window->touchMove(1, Point{xs[i], 300});
    }
    time.fastForward(0.02);
    window->touchUp(1, Point{xs.back(), 300});
  }
  void open() {
    frame->openMenu();
    // 0.3 s is the full open animation; ASSERT_EQ inside a void helper only returns from the
    // helper, so the calling test goes on after a failure.
    tester.pump(0.3);
    ASSERT_EQ(frame->state(), XJMenuFrameController::Open);
    log->clear();
  }
  // The shadow view holds the centre, so its x origin is how far the centre has slid.
  double shadowX() const { return frame->shadowView()->frame().origin.x; }
  double leftX() const { return frame->leftView()->frame().origin.x; }

  // Members initialise in declaration order, so the log exists before the panes that capture it,
  // and frame is only assigned in the constructor body.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<Pane> menu = std::make_shared<Pane>("menu", log);
  std::shared_ptr<Pane> center = std::make_shared<Pane>("center", log);
  std::shared_ptr<XJMenuFrameController> frame;
};

}  // namespace

TEST_F(MenuFrameTest, SetUpHandsTheFrameToBothAndLeavesTheMenuOutOfTheTree) {
  EXPECT_EQ(menu->frameController(), frame);
  EXPECT_EQ(center->frameController(), frame);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  // While closed, the menu's view is out of the hierarchy and the menu is not a child; only the
  // centre is parented.
  EXPECT_EQ(frame->leftView()->superview(), nullptr);
  EXPECT_EQ(center->view()->superview(), frame->shadowView().get());
  // The centre lies below the dimming cover.
  EXPECT_EQ(frame->shadowView()->subviews().front(), center->view());
  EXPECT_EQ(frame->coverView()->alpha(), 0);
  EXPECT_EQ(center->parentViewController(), frame.get());
  EXPECT_EQ(menu->parentViewController(), nullptr);
  EXPECT_TRUE(center->isVisible());
}

TEST_F(MenuFrameTest, OpenMenuAnimatesOverPointThreeSecondsAndTapOnTheStripCloses) {
  // The state changes and the will-callbacks fire synchronously, before any time passes.
  frame->openMenu();
  EXPECT_EQ(frame->state(), XJMenuFrameController::Opening);
  // The menu appears as it enters the tree, under the centre.
  EXPECT_EQ(take(), (Log{"menu.viewDidAppear", "menu.willOpen", "center.willOpen"}));
  // Still Opening at 0.29 s and Open at 0.30 s, which pins the animation length to 0.3 s.
  tester.pump(0.29);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Opening);
  tester.pump(0.01);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Open);
  // With a 320-wide window, the centre at 276 leaves a 44-point strip of it showing.
  EXPECT_EQ(shadowX(), 276);
  EXPECT_EQ(leftX(), 0);
  EXPECT_DOUBLE_EQ(frame->coverView()->alpha(), 0.3);
  EXPECT_TRUE(menu->isVisible());
  // Interaction on the centre is off while open, so taps on the strip reach the frame instead.
  EXPECT_FALSE(center->view()->isUserInteractionEnabled());
  EXPECT_EQ(take(), (Log{"menu.didOpen", "center.didOpen"}));

  // A tap on the menu's side does nothing; a tap on the uncovered strip closes.
  window->tap(Point{100, 300});
  EXPECT_EQ(frame->state(), XJMenuFrameController::Open);
  window->tap(Point{300, 300});
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closing);
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(shadowX(), 0);
  EXPECT_EQ(frame->leftView()->superview(), nullptr);
  EXPECT_EQ(menu->parentViewController(), nullptr);
  EXPECT_TRUE(center->view()->isUserInteractionEnabled());
  // Closing sends the will-callbacks first, then the menu disappears as it leaves the tree, then
  // the did-callbacks.
  EXPECT_EQ(take(), (Log{"menu.willClose", "center.willClose", "menu.viewDidDisappear", "menu.didClose",
                         "center.didClose"}));
}

struct DragCase {
  // name becomes the test name suffix, and xs is replayed through pan().
  const char* name;
  bool startOpen;
  std::vector<double> xs;
  unsigned stateAtRelease;  // right after the finger lifts
  unsigned finalState;      // 0.3 s later
};

class MenuDragTest : public MenuFrameTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(MenuDragTest, ReleaseSettlesByPositionAndVelocity) {
  const DragCase& c = GetParam();
  if (c.startOpen) open();
  pan(c.xs);
  // Offsets count from the second x. Right from 30 to 200 is 170, past 106.7 and still moving, so
  // Opening. Ending at 130 is only 100, so Closing. Ending at 319 is 289, which clamps at 276, so
  // Open at once with no animation.
  EXPECT_EQ(frame->state(), c.stateAtRelease);
  tester.pump(0.3);
  // From open, the centre sits at 276 plus the finger's travel. Going from 280 to 100 leaves 96,
  // below 213.3, so it closes. Going from 290 to 260 leaves 246, which is two thirds or more, so
  // it reopens.
  EXPECT_EQ(frame->state(), c.finalState);
  EXPECT_EQ(shadowX(), c.finalState == XJMenuFrameController::Open ? 276 : 0);
  // The menu's view stays attached exactly when the drag ends Open.
  EXPECT_EQ(frame->leftView()->superview() != nullptr, c.finalState == XJMenuFrameController::Open);
}

// W = V = 320: open at x 276; a third is 106.7, two thirds 213.3. The drag starts where the finger
// has moved 10 points (the second x).
INSTANTIATE_TEST_SUITE_P(
    Drags, MenuDragTest,
    ::testing::Values(DragCase{"RightPastAThirdStillMovingOpens", false, {10, 30, 100, 200}, 1, 2},
                      DragCase{"RightShortOfAThirdCloses", false, {10, 30, 80, 130}, 3, 0},
                      DragCase{"RightPastAThirdButMovingLeftCloses", false, {10, 30, 260, 200}, 3, 0},
                      DragCase{"BeyondTheOpenPositionOpensWithoutAnimation", false, {10, 30, 200, 319}, 2, 2},
                      DragCase{"LeftOnAClosedMenuDoesNotBegin", false, {200, 180, 100}, 0, 0},
                      DragCase{"OpenLeftBelowTwoThirdsStillMovingCloses", true, {300, 280, 150, 100}, 3, 0},
                      DragCase{"OpenLeftButMovingRightReopens", true, {300, 280, 150, 200}, 1, 2},
                      DragCase{"OpenLeftButAtTwoThirdsOrMoreReopens", true, {300, 290, 270, 260}, 1, 2},
                      DragCase{"OpenAllTheWayLeftClosesWithoutAnimation", true, {300, 280, 100, 0}, 0, 0},
                      DragCase{"RightOnAnOpenMenuDoesNotBegin", true, {290, 300, 310}, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuFrameTest, DragTracksTheFingerWithParallaxAndCoverThenStopsAtTheOpenPosition) {
  window->touchDown(1, Point{10, 300});
  time.fastForward(0.02);
  // The finger has moved 20 points from 10, past the 10-point threshold, so the drag begins and
  // records 30 as its start.
  window->touchMove(1, Point{30, 300});  // begins here
  EXPECT_EQ(frame->state(), XJMenuFrameController::Opening);
  EXPECT_EQ(frame->panGestureStartLocation().x, 30);
  time.fastForward(0.02);
  window->touchMove(1, Point{168, 300});  // x = 138, half of 276
  EXPECT_EQ(shadowX(), 138);
  // The menu moves in parallax from -44 to 0 as the centre goes from 0 to 276; at half, -44 times
  // 0.5 is -22, and the cover is 0.3 times 0.5, giving 0.15.
  EXPECT_EQ(leftX(), -22);
  EXPECT_DOUBLE_EQ(frame->coverView()->alpha(), 0.15);
  EXPECT_EQ(frame->shadowView()->frame().origin.y, 0);
  time.fastForward(0.02);
  // The finger at 400 would put the centre at 370, but it is clamped at the open position of 276.
  window->touchMove(1, Point{400, 300});
  EXPECT_EQ(shadowX(), 276);
  EXPECT_EQ(leftX(), 0);
  EXPECT_DOUBLE_EQ(frame->coverView()->alpha(), 0.3);
  window->touchUp(1, Point{400, 300});
  EXPECT_EQ(frame->state(), XJMenuFrameController::Open);
}

TEST_F(MenuFrameTest, ReopeningFromADragKeepsTheMenuWhereItIs) {
  open();
  window->touchDown(1, Point{300, 300});
  for (double x : {280.0, 150.0, 200.0}) {
    time.fastForward(0.02);
    window->touchMove(1, Point{x, 300});
  }
  // Starting at 280 and ending at 200 puts the centre at 196, so the menu is partway between -44
  // and 0.
  const double menuX = leftX();
  ASSERT_LT(menuX, 0);
  ASSERT_GT(menuX, -44);
  window->touchUp(1, Point{200, 300});
  EXPECT_EQ(frame->state(), XJMenuFrameController::Opening);
  EXPECT_EQ(leftX(), menuX);  // the model goes to 0 only when the animation ends
  tester.pump(0.3);
  EXPECT_EQ(leftX(), 0);
}

TEST_F(MenuFrameTest, ForbiddenMenuIgnoresDragsButNotTheButtonOrTheTap) {
  // Turning on the flag blocks drags both ways, but openMenu() and the strip tap still work.
  frame->setForbidenOpenMenu(true);
  pan({10, 30, 100, 200});
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(shadowX(), 0);

  open();
  pan({300, 280, 150, 100});
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Open);

  window->tap(Point{300, 300});
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
}

TEST_F(MenuFrameTest, CentreThatRefusesThePanBlocksBothDirections) {
  // The centre's veto stops the pan both when opening and when closing.
  center->allowPan = false;
  pan({10, 30, 100, 200});
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  open();
  pan({300, 280, 150, 100});
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Open);
}

TEST_F(MenuFrameTest, SwapSlidesTheCentreOffInAQuarterSecondThenClosesInPointThree) {
  open();
  auto next = std::make_shared<Pane>("next", log);
  frame->replaceCenterViewControllerWithViewController(next);
  // Replacing the centre while open first slides it off for 0.25 s, with the swap happening while
  // the shadow sits at 320, then runs a 0.3 s close.
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closing);
  tester.pump(0.24);
  EXPECT_EQ(frame->centerViewController(), center);
  tester.pump(0.01);
  EXPECT_EQ(frame->centerViewController(), next);
  EXPECT_EQ(shadowX(), 320);
  EXPECT_EQ(center->frameController(), nullptr);
  EXPECT_EQ(center->parentViewController(), nullptr);
  EXPECT_EQ(next->frameController(), frame);
  EXPECT_EQ(next->view()->superview(), frame->shadowView().get());
  tester.pump(0.29);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closing);
  tester.pump(0.01);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(shadowX(), 0);
  EXPECT_TRUE(next->isVisible());
  // In the log, the old centre is detached and disappears before the new one is attached and
  // appears, and the change-centre callbacks come before the close callbacks.
  EXPECT_EQ(take(),
            (Log{"menu.willClose", "center.willClose", "center.setFrame(nil)", "center.viewDidDisappear",
                 "next.setFrame", "next.viewDidAppear", "menu.didChangeCenter", "next.didChangeCenter",
                 "menu.viewDidDisappear", "menu.didClose", "next.didClose"}));
}

TEST_F(MenuFrameTest, SwapFromAClosedMenuPlacesTheMenuOpenUnderneath) {
  auto next = std::make_shared<Pane>("next", log);
  frame->replaceCenterViewControllerWithViewController(next);
  // From closed, the menu is put in place at 0 under the centre; 0.55 s covers the 0.25 s
  // slide-off plus the 0.3 s close.
  EXPECT_EQ(frame->state(), XJMenuFrameController::Opening);
  EXPECT_EQ(leftX(), 0);
  EXPECT_EQ(frame->leftView()->superview(), frame->view().get());
  tester.pump(0.55);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(frame->centerViewController(), next);
}

TEST_F(MenuFrameTest, ReloadRunsTheBlockWhileTheCentreIsOff) {
  open();
  bool ran = false;
  // The block runs at the 0.25 s mark while the centre is off at 320, and the same centre
  // controller is kept.
  frame->reloadCenterViewControllerUsingBlock([&] {
    ran = true;
    EXPECT_EQ(shadowX(), 320);
  });
  tester.pump(0.25);
  EXPECT_TRUE(ran);
  tester.pump(0.3);
  EXPECT_EQ(frame->state(), XJMenuFrameController::Closed);
  EXPECT_EQ(frame->centerViewController(), center);
}

TEST_F(MenuFrameTest, StatusBarFollowsTheMenuOnlyWhileOpening) {
  EXPECT_EQ(frame->childViewControllerForStatusBarStyle(), center.get());
  frame->openMenu();
  // The status bar style comes from the menu only while the state is Opening, and from the centre
  // again once it is Open.
  EXPECT_EQ(frame->childViewControllerForStatusBarStyle(), menu.get());
  tester.pump(0.3);
  EXPECT_EQ(frame->childViewControllerForStatusBarStyle(), center.get());
}
