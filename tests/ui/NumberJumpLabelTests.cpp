/*
 * Tests for NumberJumpLabel, which counts its text from one number to another along a Bézier
 * easing curve. A timer on the main run loop fires every 0.024 s; ManualTime lets the fixture step
 * the clock exactly, so the text after each step can be checked against the curve. They also cover
 * the number formats, replacing a running count and what happens when both ends are equal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "ui/NumberJumpLabel.h"

namespace kestrova {
namespace {

class NumberJumpLabelTest : public ::testing::Test {
 protected:
  // Moves the clock to `steps` steps after the start (one step every 0.024 s).
  void toStep(int steps) {
    // Advances only the time not yet elapsed, plus 1e-6 so the timer tick for that step has surely
    // fired.
    time_.fastForward(0.024 * steps - elapsed_ + 1e-6);
    elapsed_ = 0.024 * steps + 1e-6;
  }
  testsupport::ManualTime time_;
  double elapsed_ = 0;
};

TEST_F(NumberJumpLabelTest, CurveSamples) {
  struct Case {
    int step;
    double y;
  } cases[] = {{0, 0},       {1, 0.0576},  {5, 0.2655},  {10, 0.4783},
               {25, 0.8602}, {40, 0.9832}, {48, 0.9988}, {49, 1.0}};
  for (const auto& c : cases) {
    const auto point = NumberJumpLabel::bezierPoint({0, 0}, {0.29, 0.96}, {0.66, 0.98}, {1, 1},
                                                    static_cast<float>(c.step) * 0.020408163f);
    EXPECT_NEAR(point.second, c.y, 5e-5) << c.step;
  }
}

TEST_F(NumberJumpLabelTest, CountsUpOnTheClockAndEndsExactly) {
  auto label = std::make_shared<NumberJumpLabel>();
  label->jumpNumberFrom(0, 100);
  EXPECT_EQ(label->text(), "0.00");
  toStep(1);
  // Text is from + (to − from) × curve y, for example 100 × 0.0576 = 5.76.
  EXPECT_EQ(label->text(), "5.76");
  toStep(2);
  EXPECT_EQ(label->text(), "11.29");
  toStep(10);
  EXPECT_EQ(label->text(), "47.83");
  toStep(49);
  EXPECT_EQ(label->text(), "100.00");
  // At step 49 the end value is shown but the timer is still live; at step 50 the count stops and
  // its timer is removed.
  EXPECT_TRUE(label->isJumping());
  toStep(50);
  EXPECT_EQ(label->text(), "100.00");
  EXPECT_FALSE(label->isJumping());
  EXPECT_EQ(kit::RunLoop::main().timerCount(), 0u);
}

TEST_F(NumberJumpLabelTest, CountsDownAlongTheSameCurve) {
  auto label = std::make_shared<NumberJumpLabel>();
  label->jumpNumberFrom(100, 0);
  toStep(10);
  // Counting down uses the same curve: 100 − 47.83 = 52.17.
  EXPECT_EQ(label->text(), "52.17");
  toStep(50);
  EXPECT_EQ(label->text(), "0.00");
}

TEST_F(NumberJumpLabelTest, Formats) {
  NumberJumpLabel label;
  // By default the text has two decimals.
  EXPECT_EQ(label.stringWithNumber(1.23456), "1.23");
  label.setFormat(NumberJumpLabel::kFormatThreeDecimals);
  EXPECT_EQ(label.stringWithNumber(1.23456), "1.235");
  label.setFormat(NumberJumpLabel::kFormatFourDecimals);
  EXPECT_EQ(label.stringWithNumber(1.23456), "1.2346");
  // Format 3 drops the fraction and groups thousands with commas.
  label.setFormat(3);
  EXPECT_EQ(label.stringWithNumber(1500000.99), "1,500,000");
}

TEST_F(NumberJumpLabelTest, NewCountReplacesARunningOne) {
  auto label = std::make_shared<NumberJumpLabel>();
  label->jumpNumberFrom(0, 100);
  toStep(20);
  // The restart replaces the old timer, so only one is registered, and its steps count from the
  // restart; elapsed_ is reset to match.
  label->jumpNumberFrom(0, 10);
  elapsed_ = 0;
  EXPECT_EQ(kit::RunLoop::main().timerCount(), 1u);
  toStep(10);
  // Ten steps into a 0 → 10 count: 10 × 0.4783 = 4.78, and jumpIndex then reads 11.
  EXPECT_EQ(label->text(), "4.78");
  EXPECT_EQ(label->jumpIndex(), 11);
  toStep(50);
  EXPECT_EQ(label->text(), "10.00");
  EXPECT_FALSE(label->isJumping());
}

TEST_F(NumberJumpLabelTest, EqualEndsShowOneText) {
  auto label = std::make_shared<NumberJumpLabel>();
  label->jumpNumberFrom(8.5, 8.5);
  // Samples steps 1, 8, 15, …, 50.
  for (int step = 1; step <= 50; step += 7) {
    toStep(step);
    EXPECT_EQ(label->text(), "8.50");
  }
}

}  // namespace
}  // namespace kestrova
