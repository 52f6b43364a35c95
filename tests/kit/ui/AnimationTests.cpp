/*
 * Tests view animations, delayed calls and owner-bound delayed performs, all driven by the
 * fixture's manual clock. Each fastForward advances time by exactly the given amount and runs
 * whatever falls due. For views, the model values of animatable properties read as the old value
 * until the animation ends, while presentation() shows the interpolated state. Completion handlers
 * get true when an animation runs to its end and false when another animation replaces it.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/ui/DelayedPerform.h"

using kit::Rect;
using kit::View;

namespace {
using AnimationTest = UiTest;
}

TEST_F(AnimationTest, TheEndStateAppliesWhenTheClockPassesDelayAndDuration) {
  auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
  window->addSubview(v);
  std::vector<bool> completions;
  // A 0.3 s duration after a 0.1 s delay on a linear curve; the false option means the animation
  // does not begin from the current shown state, as the second test contrasts.
  View::animate(
      0.3, 0.1, kit::AnimationOptions{kit::AnimationCurve::Linear, false},
      [&] {
        v->setFrame(Rect(100, 0, 100, 100));
        v->setAlpha(0.5);
        v->setTag(7);  // not animatable: at once
      },
      [&](bool finished) { completions.push_back(finished); });
  // The frame still reads as the start value while the animation runs, yet the tag set in the same
  // block already has its new value.
  EXPECT_EQ(v->frame(), Rect(0, 0, 100, 100));
  EXPECT_EQ(v->tag(), 7);
  EXPECT_TRUE(v->hasRunningAnimations());

  time.fastForward(0.1);  // the delay: nothing moves yet
  EXPECT_EQ(v->presentation().position.x, 0);
  time.fastForward(0.15);
  // Worked number: 0.25 s elapsed minus the 0.1 s delay is 0.15 of 0.3 s, half way on a linear
  // curve, so x has covered 50 of its 100 and alpha is half way from 1 to 0.5.
  EXPECT_NEAR(v->presentation().position.x, 50, 1e-6);
  EXPECT_NEAR(v->presentation().alpha, 0.75, 1e-6);
  EXPECT_EQ(v->frame().x(), 0);
  EXPECT_TRUE(completions.empty());
  time.fastForward(0.15);
  EXPECT_EQ(v->frame(), Rect(100, 0, 100, 100));
  EXPECT_EQ(v->alpha(), 0.5);
  // At 0.4 s the end values are applied and the completion fires once with true.
  EXPECT_EQ(completions, (std::vector<bool>{true}));
  EXPECT_FALSE(v->hasRunningAnimations());
}

TEST_F(AnimationTest, AnAnimationReplacedByAnotherCompletesUnfinished) {
  auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
  window->addSubview(v);
  std::vector<std::string> completions;
  View::animate(
      0.3,
      [&] {
        v->setCenter({200, 50});
      },
      [&](bool f) { completions.push_back(f ? "first done" : "first cut"); });
  // Half way through the first animation.
  time.fastForward(0.15);
  // Without beginning from the current state, the second starts where the first would have ended.
  View::animate(
      0.3,
      [&] {
        v->setCenter({50, 300});
      },
      [&](bool f) { completions.push_back(f ? "second done" : "second cut"); });
  // A zero-length advance turns the loop once, which delivers the replaced animation's completion
  // with false.
  time.fastForward(0);
  EXPECT_EQ(completions, (std::vector<std::string>{"first cut"}));
  // center() reads the first target, not the half-way shown point, because the model keeps that
  // value until the second animation ends.
  EXPECT_EQ(v->center(), (kit::Point{200, 50}));
  time.fastForward(0.3);
  EXPECT_EQ(completions, (std::vector<std::string>{"first cut", "second done"}));
  EXPECT_EQ(v->center(), (kit::Point{50, 300}));

  // From the current state: the new animation starts where the old one is shown.
  View::animate(0.2, 0, {kit::AnimationCurve::Linear, false}, [&] { v->setAlpha(0); });
  time.fastForward(0.1);
  View::animate(0.2, 0, {kit::AnimationCurve::Linear, true}, [&] { v->setAlpha(1); });
  // With the option true, alpha() reads 0.5: the shown value of the fade to 0 at 0.1 of 0.2 s,
  // rather than its target 0.
  EXPECT_NEAR(v->alpha(), 0.5, 1e-6);
  time.fastForward(0.2);
  EXPECT_EQ(v->alpha(), 1);
}

TEST_F(AnimationTest, ADirectChangeWinsOverARunningAnimationAndResizingAnimatesTheSubviews) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto child = std::make_shared<View>(Rect(0, 0, 100, 20));
  child->setAutoresizingMask(kit::autoresizing::FlexibleWidth);
  parent->addSubview(child);
  window->addSubview(parent);
  bool done = false;
  // The child's FlexibleWidth mask makes it grow with the parent's 200 extra points, but only once
  // the animation ends.
  View::animate(
      0.2, [&] { parent->setFrame(Rect(0, 0, 300, 100)); }, [&](bool f) { done = f; });
  EXPECT_EQ(child->frame().width(), 100);  // restored with its parent until the end
  time.fastForward(0.2);
  EXPECT_EQ(child->frame().width(), 300);
  EXPECT_TRUE(done);

  View::animate(0.2, [&] { parent->setAlpha(0); });
  // A direct set while the fade is running ends the fade; the later clock advance does not
  // overwrite 0.8 with the fade's target.
  parent->setAlpha(0.8);
  time.fastForward(0.2);
  EXPECT_EQ(parent->alpha(), 0.8);

  // A zero-length animation changes at once and completes on the next turn of the loop.
  bool immediate = false;
  View::animate(
      0, [&] { parent->setAlpha(0.3); }, [&](bool f) { immediate = f; });
  EXPECT_EQ(parent->alpha(), 0.3);
  // The completion is never called synchronously, even for zero duration.
  EXPECT_FALSE(immediate);
  time.fastForward(0);
  EXPECT_TRUE(immediate);
}

TEST_F(AnimationTest, DelayedCallsRunOnTheClockUnlessCancelled) {
  std::vector<int> ran;
  // Each call returns a handle; cancel keeps the second from running, and once the first has run
  // it no longer reports pending.
  auto first = kit::DelayedCall::after(kit::secondsF(1), [&] { ran.push_back(1); });
  auto second = kit::DelayedCall::after(kit::secondsF(2), [&] { ran.push_back(2); });
  second.cancel();
  time.fastForward(5);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_FALSE(first.pending());
}

TEST_F(AnimationTest, DelayedPerformsBelongToTheirOwnerAndDieWithIt) {
  std::vector<std::string> ran;
  auto screen = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  // Performs are counted and cancelled by the owner's raw pointer but held against the shared
  // owner, so releasing the owner drops its queued work.
  kit::performAfter(screen, 1, [&] { ran.push_back("screen 1"); });
  kit::performAfter(screen, 2, [&] { ran.push_back("screen 2"); });
  kit::performAfter(other, 1, [&] { ran.push_back("other"); });
  EXPECT_EQ(kit::pendingPerforms(screen.get()), 2u);
  time.fastForward(1);
  // At 1 s the first screen block and the other block have run; cancelling removes only the 2 s
  // screen block still waiting.
  kit::cancelPerforms(screen.get());
  EXPECT_EQ(kit::pendingPerforms(screen.get()), 0u);
  kit::performAfter(other, 1, [&] { ran.push_back("other again"); });
  other.reset();  // gone before its time: nothing runs
  time.fastForward(5);
  EXPECT_EQ(ran, (std::vector<std::string>{"screen 1", "other"}));
}
