/*
 * Checks the lifecycle calls view controllers receive when they are pushed, popped, presented,
 * dismissed, added as children or popped by an edge swipe, and that a screen on its way out takes
 * no taps. Each test builds screens on the shared window, drives them through the controllers, and
 * advances the manual clock to run animations. Logging screens append named entries to a log
 * shared with the fixture. `take()` drains that log between steps, so each expectation covers only
 * the calls made since the previous one.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/NavigationController.h"

using kit::NavigationController;
using kit::ViewController;

namespace {

using Log = std::vector<std::string>;

// Records its lifecycle calls into a shared log, prefixed with its name.
class Screen : public ViewController {
 public:
  // The log is shared with the fixture, so every screen made by one test writes into the same
  // ordered list.
  Screen(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
  void viewDidLoad() override { add("viewDidLoad"); }
  void viewWillAppear(bool animated) override { add("viewWillAppear", animated); }
  void viewDidAppear(bool animated) override { add("viewDidAppear", animated); }
  void viewWillDisappear(bool animated) override { add("viewWillDisappear", animated); }
  void viewDidDisappear(bool animated) override { add("viewDidDisappear", animated); }
  // A null parent means removal, which is logged as a separate entry so that joining and leaving
  // can be told apart.
  void willMoveToParentViewController(ViewController* parent) override {
    add(parent ? "willMoveTo" : "willMoveTo(nil)");
  }
  void didMoveToParentViewController(ViewController* parent) override {
    add(parent ? "didMoveTo" : "didMoveTo(nil)");
  }

 private:
  // Builds "name.what" and appends "(a)" only when an animated flag was passed and is true; for
  // example, add("viewWillAppear", true) on "home" gives "home.viewWillAppear(a)". An unanimated
  // call or a call without a flag adds no suffix.
  void add(const std::string& what, std::optional<bool> animated = std::nullopt) {
    log_->push_back(name_ + "." + what + (animated ? (*animated ? "(a)" : "") : ""));
  }
  std::string name_;
  std::shared_ptr<Log> log_;
};

class LifecycleTest : public UiTest {
 protected:
  std::shared_ptr<Screen> make(const std::string& name) { return std::make_shared<Screen>(name, log); }
  // The vector is cleared after the move because a moved-from vector is valid but in an
  // unspecified state; without the clear, old entries could leak into the next `take()`.
  Log take() {
    Log out = std::move(*log);
    log->clear();
    return out;
  }
  std::shared_ptr<Log> log = std::make_shared<Log>();
};

}  // namespace

// Setting the root gives the parent-move calls before viewDidLoad. An animated push sends the
// will-calls at once and the did-calls only when the animation ends: nothing is logged at 0.34 s,
// and everything is logged by 0.36 s.
TEST_F(LifecycleTest, PushAndPopCallEachScreenInOrderWithTheAnimationOnTheClock) {
  auto home = make("home");
  auto nav = std::make_shared<NavigationController>(home);
  window->setRootViewController(nav);
  EXPECT_EQ(take(), (Log{"home.willMoveTo", "home.didMoveTo", "home.viewDidLoad", "home.viewWillAppear",
                         "home.viewDidAppear"}));

  auto detail = make("detail");
  nav->pushViewController(detail, true);
  EXPECT_EQ(take(), (Log{"detail.willMoveTo", "detail.viewDidLoad", "home.viewWillDisappear(a)",
                         "detail.viewWillAppear(a)"}));
  time.fastForward(0.34);
  EXPECT_TRUE(take().empty());
  time.fastForward(0.02);
  EXPECT_EQ(take(), (Log{"home.viewDidDisappear(a)", "detail.viewDidAppear(a)", "detail.didMoveTo"}));
  EXPECT_EQ(detail->navigationController(), nav.get());
  EXPECT_EQ(home->view()->window(), nullptr);
  EXPECT_EQ(detail->view()->frame(), window->bounds());

  // An unanimated pop runs the whole sequence at once, interleaving the two screens' calls and
  // ending with the popped screen's detach.
  auto popped = nav->popViewController(false);
  EXPECT_EQ(popped, detail);
  EXPECT_EQ(take(), (Log{"detail.willMoveTo(nil)", "detail.viewWillDisappear", "home.viewWillAppear",
                         "detail.viewDidDisappear", "home.viewDidAppear", "detail.didMoveTo(nil)"}));
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{home}));
  EXPECT_EQ(detail->navigationController(), nullptr);
}

// b and c both leave the parent, but only c, the visible one, gets the disappear calls, and only a
// gets the appear calls.
TEST_F(LifecycleTest, PopToRootTellsOnlyTheTopScreenItDisappears) {
  auto a = make("a"), b = make("b"), c = make("c");
  auto nav = std::make_shared<NavigationController>(a);
  window->setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  take();
  auto popped = nav->popToRootViewController(false);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(take(), (Log{"b.willMoveTo(nil)", "c.willMoveTo(nil)", "c.viewWillDisappear", "a.viewWillAppear",
                         "c.viewDidDisappear", "a.viewDidAppear", "b.didMoveTo(nil)", "c.didMoveTo(nil)"}));
}

// The sheet is presented from `home`, yet the test expects it to attach to the navigation
// controller. Its view starts one screen height (568) below, and at half the presentation duration
// it reads 284, the midpoint of 568 and 0. The completion runs and viewDidAppear arrives only
// after the full duration.
TEST_F(LifecycleTest, PresentAndDismissCoverTheScreenAndCallBackWhenDone) {
  auto home = make("home");
  auto nav = std::make_shared<NavigationController>(home);
  window->setRootViewController(nav);
  take();

  auto login = make("login");
  auto loginNav = std::make_shared<NavigationController>(login);
  bool presented = false;
  home->presentViewController(loginNav, true, [&] { presented = true; });
  EXPECT_EQ(take(), (Log{"login.willMoveTo", "login.didMoveTo", "login.viewDidLoad",
                         "home.viewWillDisappear(a)", "login.viewWillAppear(a)"}));
  EXPECT_EQ(nav->presentedViewController(), loginNav.get());  // presented from the root-most screen
  EXPECT_EQ(loginNav->presentingViewController(), nav);
  // It slides up from below the screen; the end state takes effect when the slide is over.
  EXPECT_EQ(loginNav->view()->frame().y(), 568);
  time.fastForward(kit::ViewController::kPresentationDuration / 2);
  EXPECT_NEAR(loginNav->view()->presentation().position.y, 284, 1e-6);
  EXPECT_FALSE(presented);
  time.fastForward(kit::ViewController::kPresentationDuration / 2);
  EXPECT_EQ(loginNav->view()->frame().y(), 0);
  EXPECT_TRUE(presented);
  EXPECT_EQ(take(), (Log{"login.viewDidAppear(a)", "home.viewDidDisappear(a)"}));
  EXPECT_EQ(nav->view()->window(), nullptr);  // the covered screen leaves the window

  // The presented screen dismisses itself through its navigation controller.
  bool dismissed = false;
  // With no animation, the completion runs before the call returns and the four appearance calls
  // arrive in one go.
  login->dismissViewController(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(take(), (Log{"login.viewWillDisappear", "home.viewWillAppear", "login.viewDidDisappear",
                         "home.viewDidAppear"}));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(nav->view()->window(), window.get());
  EXPECT_EQ(loginNav->view()->window(), nullptr);
}

// Inserting the child's view into a shown parent loads it and forwards both appear calls;
// didMoveTo comes from the explicit call that follows.
TEST_F(LifecycleTest, AChildAddedToAShownScreenAppearsWithIt) {
  auto frame = make("frame");
  window->setRootViewController(frame);
  auto centre = make("centre");
  take();
  frame->addChildViewController(centre);
  frame->view()->insertSubview(centre->view(), 0);
  centre->didMoveToParentViewController(frame.get());
  EXPECT_EQ(take(), (Log{"centre.willMoveTo", "centre.viewDidLoad", "centre.viewWillAppear",
                         "centre.viewDidAppear", "centre.didMoveTo"}));

  // Leaving the window takes both away, parent first.
  window->setRootViewController(nullptr);
  EXPECT_EQ(take(), (Log{"frame.viewWillDisappear", "centre.viewWillDisappear", "frame.viewDidDisappear",
                         "centre.viewDidDisappear"}));

  // A screen whose view is only added (not a child) hears nothing.
  auto loose = make("loose");
  window->addSubview(loose->view());
  EXPECT_EQ(take(), (Log{"loose.viewDidLoad"}));
}

// The first drag starts at the edge but is ignored while interactive pop is off. The second starts
// at x = 100, away from the edge. Only the third pops, once `pump(0.4)` has let the pop animation
// finish.
TEST_F(LifecycleTest, TheEdgeSwipePopsWhenEnabled) {
  auto a = make("a"), b = make("b");
  auto nav = std::make_shared<NavigationController>(a);
  window->setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->setInteractivePopEnabled(false);
  tester.drag({5, 300}, {200, 300}, 10, 0.3);
  EXPECT_EQ(nav->topViewController(), b.get());
  nav->setInteractivePopEnabled(true);
  tester.drag({100, 300}, {300, 300}, 10, 0.3);  // not from the edge
  EXPECT_EQ(nav->topViewController(), b.get());
  tester.drag({5, 300}, {200, 300}, 10, 0.3);
  tester.pump(0.4);
  EXPECT_EQ(nav->topViewController(), a.get());
}

namespace {

// A screen with one button that counts its taps.
class TapScreen : public ViewController {
 public:
  // The button spans x 60..260 and y 200..244, so the point (160, 222) used below lands on it. The
  // action captures `this` and bumps `taps` on each touch-up inside.
  void viewDidLoad() override {
    button = std::make_shared<kit::Button>(kit::Rect(60, 200, 200, 44));
    button->setTitle(std::string("确认"));
    button->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { ++taps; });
    view()->addSubview(button);
  }
  std::shared_ptr<kit::Button> button;
  int taps = 0;
};

}  // namespace

// A screen on its way out takes no taps: not while it is popped, not while it is dismissed, and
// what lies behind it gets none either.
TEST_F(LifecycleTest, AClosingScreenTakesNoTaps) {
  // Both screens put a button at the same place, so one tap point shows which screen, if any, took
  // the touch.
  auto home = std::make_shared<TapScreen>();
  auto nav = std::make_shared<NavigationController>(home);
  window->setRootViewController(nav);
  auto top = std::make_shared<TapScreen>();
  nav->pushViewController(top, false);
  const kit::Point onButton{160, 222};
  tester.tapAt(onButton);
  EXPECT_EQ(top->taps, 1);

  // 0.1 s into the animated pop, neither the leaving screen nor the one beneath counts the tap;
  // after 0.5 s more, the screen beneath counts it.
  nav->popViewController(true);
  time.fastForward(0.1);
  tester.tapAt(onButton);
  EXPECT_EQ(top->taps, 1);
  EXPECT_EQ(home->taps, 0);
  time.fastForward(0.5);
  tester.tapAt(onButton);  // the screen beneath takes taps again once the pop is over
  EXPECT_EQ(home->taps, 1);

  auto sheet = std::make_shared<TapScreen>();
  home->presentViewController(std::make_shared<NavigationController>(sheet), false);
  tester.tapAt(onButton);
  EXPECT_EQ(sheet->taps, 1);
  // The dismiss is animated here, so the sheet stays closing until the presentation duration has
  // passed and home gets no tap meanwhile.
  sheet->dismissViewController(true);
  time.fastForward(0.1);
  tester.tapAt(onButton);
  EXPECT_EQ(sheet->taps, 1);
  EXPECT_EQ(home->taps, 1);
  time.fastForward(kit::ViewController::kPresentationDuration);
  tester.tapAt(onButton);
  EXPECT_EQ(home->taps, 2);
}

// Each of the two rules alone: the view tree sends no hit inside a closing screen, and the window
// gives a closing screen's own view (its gestures) no touch either.
TEST_F(LifecycleTest, AClosingScreensViewTakesTheHitForItsControls) {
  // While the pop runs, the hit lands on the closing screen's root view instead of its button, so
  // the button and the screen beneath both miss it.
  auto home = std::make_shared<TapScreen>();
  auto nav = std::make_shared<NavigationController>(home);
  window->setRootViewController(nav);
  auto top = std::make_shared<TapScreen>();
  nav->pushViewController(top, false);
  const kit::Point onButton{160, 222};
  EXPECT_EQ(window->hitTest(onButton), top->button.get());
  nav->popViewController(true);
  time.fastForward(0.1);
  ASSERT_TRUE(top->isClosing());
  EXPECT_EQ(window->hitTest(onButton), top->view().get());
  time.fastForward(0.5);
}

// (160, 400) lies below the button's 200..244 band, so only the recognizer on the flow's own view
// can take the touch. Before the dismiss it fires; during the closing it gets the hit yet does not
// fire, and `home` counts nothing.
TEST_F(LifecycleTest, AClosingScreensOwnGesturesGetNoTouch) {
  auto home = std::make_shared<TapScreen>();
  window->setRootViewController(std::make_shared<NavigationController>(home));
  auto sheet = std::make_shared<TapScreen>();
  auto flow = std::make_shared<NavigationController>(sheet);
  home->presentViewController(flow, false);
  // On the presented controller's own view: the view tree gives a closing screen's touches to it.
  int gestures = 0;
  flow->view()->addGestureRecognizer(std::make_shared<kit::TapGesture>([&](kit::GestureRecognizer&) { ++gestures; }));
  const kit::Point offTheButton{160, 400};
  tester.tapAt(offTheButton);
  EXPECT_EQ(gestures, 1);
  sheet->dismissViewController(true);
  time.fastForward(0.1);
  ASSERT_TRUE(flow->isClosing());
  EXPECT_EQ(window->hitTest(offTheButton), flow->view().get());
  tester.tapAt(offTheButton);
  EXPECT_EQ(gestures, 1);
  EXPECT_EQ(home->taps, 0);
  time.fastForward(kit::ViewController::kPresentationDuration);
}
