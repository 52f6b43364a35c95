#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ScrollView.h"

using kit::GestureRecognizer;
using kit::GestureState;
using kit::PanGesture;
using kit::Point;
using kit::Rect;
using kit::View;

namespace {

std::string name(GestureState s) {
  switch (s) {
    case GestureState::Possible:
      return "possible";
    case GestureState::Began:
      return "began";
    case GestureState::Changed:
      return "changed";
    case GestureState::Ended:
      return "ended";
    case GestureState::Cancelled:
      return "cancelled";
    case GestureState::Failed:
      return "failed";
  }
  return "?";
}

class OnlySideways : public kit::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldBegin(GestureRecognizer& g) override {
    const Point v = static_cast<PanGesture&>(g).velocityIn(g.view());
    return std::abs(v.x) > std::abs(v.y);
  }
};

using GestureTest = UiTest;

}  // namespace

TEST_F(GestureTest, APanReportsItsStatesTranslationAndVelocityThroughADrag) {
  auto area = std::make_shared<View>(Rect(20, 100, 280, 300));
  area->setTransform(kit::Transform::scale(2, 2));  // the area's own points are half the finger's
  window->addSubview(area);
  std::vector<std::string> seen;
  auto pan = std::make_shared<PanGesture>([&](GestureRecognizer& g) {
    auto& p = static_cast<PanGesture&>(g);
    const Point t = p.translationIn(window.get());
    seen.push_back(name(g.state()) + " " + std::to_string(static_cast<int>(t.x)) + "," +
                   std::to_string(static_cast<int>(t.y)));
  });
  area->addGestureRecognizer(pan);

  window->drag({160, 250}, {160 + 100, 250 + 40}, 5, 0.5);
  EXPECT_EQ(seen, (std::vector<std::string>{"began 20,8", "changed 40,16", "changed 60,24", "changed 80,32",
                                            "changed 100,40", "ended 100,40"}));
  // 20 points of finger per 0.1 s is 200 points per second, 100 in the area's own (scaled) points.
  EXPECT_NEAR(pan->velocityIn(window.get()).x, 200, 1e-6);
  EXPECT_NEAR(pan->velocityIn(area.get()).x, 100, 1e-6);
  EXPECT_NEAR(pan->translationIn(area.get()).x, 50, 1e-6);
  EXPECT_EQ(pan->state(), GestureState::Possible);  // ready for the next finger
}

TEST_F(GestureTest, APanThatMayNotBeginLeavesTheDragToTheEnclosingScrollView) {
  auto scroll = std::make_shared<kit::ScrollView>(Rect(0, 0, 320, 568));
  scroll->setContentSize({320, 2000});
  auto chart = std::make_shared<View>(Rect(0, 100, 320, 200));
  scroll->addSubview(chart);
  window->addSubview(scroll);
  auto sideways = std::make_shared<OnlySideways>();
  std::vector<std::string> chartStates;
  auto pan =
      std::make_shared<PanGesture>([&](GestureRecognizer& g) { chartStates.push_back(name(g.state())); });
  pan->setDelegate(sideways);
  chart->addGestureRecognizer(pan);

  window->drag({100, 250}, {100, 150}, 5, 0.5);  // upwards: the chart refuses, the list scrolls
  EXPECT_TRUE(chartStates.empty());
  EXPECT_GT(scroll->contentOffset().y, 0);

  tester.pump(1);
  const Point settled = scroll->contentOffset();
  const double y = chart->convertRectTo(chart->bounds(), nullptr).midY();
  window->drag({50, y}, {250, y + 10}, 5, 0.5);  // sideways: the chart has it
  ASSERT_FALSE(chartStates.empty());
  EXPECT_EQ(chartStates.front(), "began");
  EXPECT_EQ(chartStates.back(), "ended");
  EXPECT_EQ(scroll->contentOffset(), settled);
}

TEST_F(GestureTest, TapFailsWhenTheFingerMovesAndSwipeAndPinchRecognize) {
  auto area = std::make_shared<View>(Rect(0, 0, 320, 568));
  area->setMultipleTouchEnabled(true);
  window->addSubview(area);
  int taps = 0, swipes = 0;
  double scale = 0;
  area->addGestureRecognizer(std::make_shared<kit::TapGesture>([&](GestureRecognizer&) { ++taps; }));
  auto swipe = std::make_shared<kit::SwipeGesture>([&](GestureRecognizer&) { ++swipes; });
  swipe->setDirection(kit::SwipeGesture::Up | kit::SwipeGesture::Down);
  area->addGestureRecognizer(swipe);
  auto pinch = std::make_shared<kit::PinchGesture>([&](GestureRecognizer& g) {
    if (g.state() == GestureState::Ended) scale = static_cast<kit::PinchGesture&>(g).scale();
  });
  area->addGestureRecognizer(pinch);

  window->tap({100, 100});
  window->drag({100, 100}, {100, 130}, 3, 0.1);  // too far for a tap, and a swipe down
  window->drag({100, 100}, {160, 100}, 3, 0.1);  // sideways: neither
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(swipes, 1);

  window->multiDrag({{{100, 300}, {50, 300}}, {{200, 300}, {250, 300}}}, 5,
                    0.2);  // 100 points apart, then 200
  EXPECT_NEAR(scale, 2, 1e-9);
}

namespace {
class ScrollLog : public kit::ScrollViewDelegate {
 public:
  std::vector<std::string> events;
  int scrolls = 0;
  void scrollViewDidScroll(kit::ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(kit::ScrollView&) override { events.push_back("will-drag"); }
  void scrollViewDidEndDragging(kit::ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "end-drag decelerate" : "end-drag");
  }
  void scrollViewDidEndDecelerating(kit::ScrollView&) override { events.push_back("end-decelerate"); }
  void scrollViewDidEndScrollingAnimation(kit::ScrollView&) override { events.push_back("end-animation"); }
};
}  // namespace

TEST_F(GestureTest, ScrollViewDragsBouncesAndSettlesOnTheClock) {
  auto scroll = std::make_shared<kit::ScrollView>(Rect(0, 0, 320, 400));
  scroll->setContentSize({320, 1000});
  window->addSubview(scroll);
  auto log = std::make_shared<ScrollLog>();
  scroll->setDelegate(log);

  // Pulled down past the top: it follows at half speed, then springs back.
  window->drag({160, 100}, {160, 220}, 6, 1.2);
  EXPECT_EQ(scroll->contentOffset().y, -60);
  EXPECT_TRUE(scroll->isDecelerating());
  tester.pump(kit::ScrollView::kDecelerationDuration);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(log->events, (std::vector<std::string>{"will-drag", "end-drag decelerate", "end-decelerate"}));

  // A slow drag stops where the finger leaves it.
  log->events.clear();
  window->drag({160, 300}, {160, 200}, 10, 10);
  EXPECT_EQ(scroll->contentOffset().y, 100);
  EXPECT_EQ(log->events, (std::vector<std::string>{"will-drag", "end-drag"}));

  log->events.clear();
  scroll->setContentOffset({0, 900}, true);  // beyond the end is allowed from code
  const int before = log->scrolls;
  tester.pump(kit::ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(scroll->contentOffset().y, 900);
  EXPECT_GT(log->scrolls - before, 5);
  EXPECT_EQ(log->events, (std::vector<std::string>{"end-animation"}));
}

TEST_F(GestureTest, AnInsetTakenBackBringsTheContentBackIntoRange) {
  auto scroll = std::make_shared<kit::ScrollView>(Rect(0, 0, 320, 400));
  scroll->setContentSize({320, 1000});
  window->addSubview(scroll);

  // A refresh header holds the list 60 points down while it loads...
  scroll->setContentInset(kit::EdgeInsets{60, 0, 0, 0});
  scroll->setContentOffset({0, -60}, false);
  tester.pump(1);
  EXPECT_EQ(scroll->contentOffset().y, -60);
  // ...and takes the inset back when done: the list slides back to the top.
  scroll->setContentInset(kit::EdgeInsets{0, 0, 0, 0});
  tester.pump(kit::ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(scroll->contentOffset().y, 0);

  // Pulled down, the header opening under the finger; let go, the list springs back to the open
  // header, and the load ends before it gets there: it ends at the top all the same.
  window->touchDown(1, {160, 100});
  for (int y = 130; y <= 280; y += 30) {
    tester.pump(0.05);
    window->touchMove(1, {160, static_cast<double>(y)});
  }
  scroll->setContentInset(kit::EdgeInsets{60, 0, 0, 0});
  tester.pump(0.05);
  window->touchUp(1, {160, 280});
  tester.pump(0.1);
  ASSERT_TRUE(scroll->isDecelerating());
  EXPECT_LT(scroll->contentOffset().y, -60);
  scroll->setContentInset(kit::EdgeInsets{0, 0, 0, 0});
  tester.pump(kit::ScrollView::kDecelerationDuration + kit::ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}
