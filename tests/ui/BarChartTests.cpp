/*
 * Checks the bar chart view against a Bars object, which serves as both its data source and its
 * delegate. The checks cover how values scale to bar heights, the scale kept from the first load,
 * a load without data, the kind and place of each bubble, selection by tap and by pan with a
 * tolerance, the collapsed state and its bar-by-bar expansion, and a rendered picture. Every chart
 * is added to the fixture's window and loaded as it is made. Timed work is moved forward with
 * pump.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ChartTestSupport.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Label.h"
#include "ui/KTChartPopView.h"

namespace kestrova::charttest {
namespace {

class BarChartTest : public ChartTest {
 protected:
  // A 300 x 100 chart with no header or footer, so the available height is 100.
  std::shared_ptr<KTBarChartView> makeChart(const std::shared_ptr<Bars>& bars, bool hasData = true,
                                            double footer = 0) {
    // The footer is added below the 100-pt bar area. Bars stand on y 100, and the footer fills 100
    // to 100 + footer.
    auto chart = std::make_shared<KTBarChartView>(kit::Rect(0, 0, 300, 100 + footer));
    chart->footerHeight = static_cast<float>(footer);
    chart->dataSource = bars;
    chart->delegate = bars;
    window_->addSubview(chart);
    chart->reloadDataHasData(hasData);
    return chart;
  }
  // Bar heights in bar order.
  std::vector<double> heights(const KTBarChartView& chart) {
    std::vector<double> h;
    for (const auto& bar : chart.barViews) h.push_back(bar->frame().height());
    return h;
  }
};

// In every case the largest value fills the 100-pt height and no bar is shorter than 10. Zeros,
// and the 2 of {4, 3, 2}, show as 10. {4, 1, 0} scales from zero, so 1 of 4 gives 25. A series
// packed near its top, 3.5 to 4, shows as 60 to 100. Equal values all fill the height.
TEST_F(BarChartTest, BarHeights) {
  struct Case {
    const char* name;
    std::vector<double> values, heights;
  } cases[] = {
      {"positive range", {4, 3, 2}, {100, 50, 10}},
      {"from zero", {4, 1, 0}, {100, 25, 10}},
      {"flat series in the top 40 %", {3.5, 3.75, 4}, {60, 80, 100}},
      {"equal values", {5, 5, 5}, {100, 100, 100}},
      {"all zero", {0, 0, 0}, {10, 10, 10}},
  };
  for (const auto& c : cases) {
    auto chart = makeChart(std::make_shared<Bars>(c.values));
    const auto shown = heights(*chart);
    ASSERT_EQ(shown.size(), c.heights.size()) << c.name;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], c.heights[i], 1e-4) << c.name << " " << i;
    // Every bar's bottom edge sits on the bottom of the bar area, whatever its height.
    for (const auto& bar : chart->barViews) EXPECT_NEAR(bar->frame().maxY(), 100, 1e-9) << c.name;
  }
}

TEST_F(BarChartTest, ExtremesOfTheFirstLoadStay) {
  auto bars = std::make_shared<Bars>(std::vector<double>{4, 3, 2});
  auto chart = makeChart(bars);
  // The new values are scaled against the first load's range of 2 to 4, so 8, 6 and 4 show as 300,
  // 200 and 100. Bars can grow taller than the view.
  bars->values = {8, 6, 4};
  chart->reloadDataHasData(true);
  EXPECT_EQ(heights(*chart), (std::vector<double>{300, 200, 100}));
}

// A load without data builds the pale background columns and the footer texts, but no bars or
// bubbles. A tap then selects nothing.
TEST_F(BarChartTest, LoadWithoutDataShowsColumnsAndTextsOnly) {
  auto bars = std::make_shared<Bars>(std::vector<double>{4, 3, 2});
  auto chart = makeChart(bars, false, 32);
  EXPECT_EQ(chart->barBackViews.size(), 3u);
  EXPECT_TRUE(chart->barViews.empty());
  EXPECT_TRUE(chart->barLabels.empty());
  std::vector<std::string> texts;
  for (const auto& child : chart->subviews()) {
    if (auto label = std::dynamic_pointer_cast<kit::Label>(child)) texts.push_back(label->text());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"m1", "m2", "m3"}));
  window_->tap({150, 50});
  EXPECT_TRUE(bars->selected.empty());

  // Loading again with data keeps a single footer strip and row of texts.
  chart->reloadDataHasData(true);
  texts.clear();
  int footers = 0;
  for (const auto& child : chart->subviews()) {
    if (auto label = std::dynamic_pointer_cast<kit::Label>(child)) texts.push_back(label->text());
    // The bool adds 1 for each child that is the footer view.
    footers += child == chart->footerView;
  }
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(footers, 1);
  EXPECT_EQ(chart->barViews.size(), 3u);
}

TEST_F(BarChartTest, BubbleTypesAndSelectionAtLoad) {
  // The second argument to Bars is the index selected at load, here bar 1. The bubbles of the
  // first, middle and last bar are of kinds 3, 1 and 4. A bubble is 88 by 23, its left edge 42
  // left of the bar's centre and its bottom 4 above the bar's top (y - 27 + 23).
  auto three = makeChart(std::make_shared<Bars>(std::vector<double>{1, 2, 3}, 1));
  std::vector<int> types;
  for (const auto& bubble : three->barLabels) types.push_back(bubble->popType);
  EXPECT_EQ(types, (std::vector<int>{3, 1, 4}));
  EXPECT_TRUE(three->barViews[1]->isSelected());
  EXPECT_FALSE(three->barViews[0]->isSelected());
  const kit::Rect bar = three->barViews[1]->frame();
  EXPECT_EQ(three->barLabels[1]->frame(), kit::Rect(bar.midX() - 42, bar.y() - 27, 88, 23));
  EXPECT_EQ(three->barLabels[1]->text, "2");

  // A lone bar gets bubble kind 3, as a first bar does. Indexes outside the bars give null.
  auto one = makeChart(std::make_shared<Bars>(std::vector<double>{1}));
  EXPECT_EQ(one->barLabels[0]->popType, 3);
  EXPECT_FALSE(one->barViewForIndex(1));
  EXPECT_FALSE(one->barLabelForIndex(-1));
}

TEST_F(BarChartTest, TapToleranceIsHalfThePadding) {
  auto bars = std::make_shared<Bars>(std::vector<double>{1, 2, 3});
  bars->padding = 30;  // bars at 15..85, 115..185, 215..285; tolerance 15
  auto chart = makeChart(bars);
  struct {
    double x;
    int index;
  } cases[] = {{50, 0}, {98, 0}, {102, 1}, {300, 2}, {301, -1}, {-1, -1}};
  // Points up to 15 past a bar's edge still count as that bar. 98 is 13 past bar 0's edge at 85,
  // and 102 is 13 short of bar 1's edge at 115. 300 is the last point for bar 2 (285 + 15), and
  // 301 and -1 hit no bar.
  for (const auto& c : cases) EXPECT_EQ(chart->barViewIndexForPoint({c.x, 50}), c.index) << c.x;

  // The tap reaches bar 1 through the tolerance. Only the selected bar's bubble is shown (alpha
  // 1); the others stay at alpha 0.
  window_->tap({102, 50});
  EXPECT_EQ(bars->selected, std::vector<int>{1});
  EXPECT_EQ(chart->recordIndex, 1);
  EXPECT_EQ(chart->barLabels[1]->alpha(), 1);
  EXPECT_EQ(chart->barLabels[0]->alpha(), 0);
  // Beyond every bar: nothing changes.
  window_->tap({305, 50});
  EXPECT_EQ(bars->selected, std::vector<int>{1});
  EXPECT_EQ(chart->recordIndex, 1);
}

TEST_F(BarChartTest, PanSelectsAndReportsTheReleaseOutsideTheBars) {
  auto bars = std::make_shared<Bars>(std::vector<double>{1, 2, 3});
  bars->padding = 30;
  auto chart = makeChart(bars);
  // Set before a reload, so the load that follows builds the chart with a selection view.
  chart->showsSelection = true;
  chart->reloadDataHasData(true);
  // The drag starts on bar 0 and ends at x 305, past every bar. The last bar selected is 2, and
  // the release outside the bars is reported as an unselect with -1. The selection view is left at
  // bar 2 but hidden, at alpha 0.
  window_->drag({50, 50}, {305, 52});
  pump(0.2);
  ASSERT_FALSE(bars->selected.empty());
  EXPECT_EQ(bars->selected.back(), 2);
  EXPECT_EQ(bars->unselected, std::vector<int>{-1});
  EXPECT_EQ(chart->selectionView->frame().x(), chart->barViews[2]->frame().x());
  EXPECT_FALSE(chart->selectionViewVisible);
  EXPECT_EQ(chart->selectionView->alpha(), 0);
}

TEST_F(BarChartTest, CollapsedChartIgnoresTouchesAndExpandsBarByBar) {
  // With two bars' worth of footer height, state 1 drops every bar to y 132, the bottom of the
  // whole view. While collapsed, taps select nothing.
  auto bars = std::make_shared<Bars>(std::vector<double>{4, 3, 2}, 2);
  auto chart = makeChart(bars, true, 32);
  chart->setState(1);
  for (const auto& bar : chart->barViews) EXPECT_EQ(bar->frame().y(), 132);
  window_->tap({150, 50});
  EXPECT_TRUE(bars->selected.empty());

  int calls = 0;
  // Asking for the state the chart is already in does not call the completion at once.
  chart->setState(1, true, [&] { ++calls; });
  EXPECT_EQ(calls, 0);

  // Bars rise in turn. At 0.25 s bar 0 is at full height (y 0) and bar 2 has not moved. By 0.45 s
  // the completion has run once and bar 2 stands at 90, its 10-pt minimum. By 0.8 s bar 2's bubble
  // is shown 27 above it.
  chart->setState(0, true, [&] { ++calls; });
  pump(0.25);
  EXPECT_EQ(chart->barViews[0]->frame().y(), 0);
  EXPECT_EQ(chart->barViews[2]->frame().y(), 132);  // still waiting for its turn
  pump(0.2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(chart->barViews[2]->frame().y(), 90);
  pump(0.35);
  EXPECT_EQ(chart->barLabels[2]->alpha(), 1);
  EXPECT_NEAR(chart->barLabels[2]->frame().y(), 90 - 27, 1e-9);
}

// The file is written at scale 1 and must be more than 100 bytes. The same drawing is then sampled
// at four points. Bar 1 spans x 115 to 185 and, at 50 pt tall, y 50 to 100, so (150, 80) lies in
// its orange fill. (150, 10) lies in the faint column above it. The bubble box starts at 150 - 42
// and at 50 - 27, so (134, 27) lies inside it. The footer at y 128 is opaque white.
TEST_F(BarChartTest, BarChartPng) {
  auto bars = std::make_shared<Bars>(std::vector<double>{4, 3, 2}, 1);
  bars->padding = 30;
  auto chart = makeChart(bars, true, 32);
  chart->barLabels[1]->setAlpha(1);
  testsupport::TempDir dir;
  ASSERT_TRUE(kit::writeViewPng(*chart, dir / "bars.png", 1));
  EXPECT_GT(std::filesystem::file_size(dir / "bars.png"), 100u);
  const kit::Image image = kit::renderView(*chart, 1);
  const auto orange = image.pixelAt(150, 80);  // in bar 1 (50 pt tall, standing on the footer)
  EXPECT_GT(orange.red, 230);
  EXPECT_NEAR(orange.green, 114, 20);
  EXPECT_LT(orange.blue, 40);
  const auto column = image.pixelAt(150, 10);  // the pale column above the bar and its bubble
  EXPECT_GT(column.alpha, 0);
  EXPECT_LT(column.alpha, 60);
  const auto bubble = image.pixelAt(150 - 42 + 26, 50 - 27 + 4);  // bar 1's bubble box
  EXPECT_GT(bubble.red, 230);
  EXPECT_NEAR(bubble.green, 114, 20);
  const auto footer = image.pixelAt(20, 128);
  EXPECT_EQ(footer, (kit::Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace kestrova::charttest
