/*
 * Series and Bars are recording fakes for a line graph and a bar chart. They answer the views'
 * data questions from fixed value lists and push the indices the views ask for, touch, release,
 * select or unselect into public vectors, so a test can check which calls were made and in what
 * order. ChartTest installs text metrics and builds a 320 x 568 window. makeGraph then hangs a
 * graph on that window with a Series as its delegate, and pump moves the fixture's manual clock
 * forward for timed behaviour.
 */
#pragma once
// Data sources and a window for the chart tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/KLGSimpleLineGraphView.h"
#include "ui/KTBarChartView.h"

namespace kestrova::charttest {

class Series : public KLGSimpleLineGraphDelegate {
 public:
  explicit Series(std::vector<float> values, int gaps = 0) : values(std::move(values)), gaps(gaps) {}
  int numberOfPointsInGraph() override { return static_cast<int>(values.size()); }
  float valueForIndex(int index) override {
    asked.push_back(index);
    // at() throws std::out_of_range for an index outside the list, so a graph asking past its
    // point count fails the test instead of reading stray memory.
    return values.at(index);
  }
  int numberOfGapsBetweenLabels() override { return gaps; }
  std::optional<std::string> labelOnXAxisForIndex(int index) override {
    labelsAsked.push_back(index);
    // Labels are "d" plus the index, e.g. index 3 gives "d3", so a drawn label shows which index
    // it was asked for.
    return "d" + std::to_string(index);
  }
  std::optional<std::string> lineLabelStringWithValue(double value) override {
    char buffer[32];
    // Two decimals and a literal percent sign ("%%" prints one), so 0.5 becomes "0.50%".
    std::snprintf(buffer, sizeof buffer, "%.2f%%", value);
    return std::string(buffer);
  }
  void didTouchGraphWithClosestIndex(int index) override { touched.push_back(index); }
  // Release reports a float index, unlike touch, and is kept in its own float list.
  void didReleaseGraphWithClosestIndex(float index) override { released.push_back(index); }

  std::vector<float> values;
  int gaps;
  std::vector<int> asked, labelsAsked, touched;
  std::vector<float> released;
};

class Bars : public KTBarChartViewDataSource, public KTBarChartViewDelegate {
 public:
  explicit Bars(std::vector<double> values, int current = 0) : values(std::move(values)), current(current) {}
  int numberOfBarsInBarChartView(KTBarChartView&) override { return static_cast<int>(values.size()); }
  double heightForBarViewAtAtIndex(KTBarChartView&, int index) override { return values.at(index); }
  // X-axis texts are one-based: index 0 gives "m1".
  std::string stringOnXAxisForIndex(int index) override { return "m" + std::to_string(index + 1); }
  std::string barLabelStringWithValue(double value) override {
    // The cast truncates toward zero, so 7.9 is labelled "7".
    return std::to_string(static_cast<int>(value));
  }
  // padding starts empty, so the chart gets no padding from this source unless a test sets one.
  std::optional<int> barPaddingForBarChartView(KTBarChartView&) override { return padding; }
  int currentBarIndex() override { return current; }
  void didSelectBarAtIndex(KTBarChartView&, int index) override { selected.push_back(index); }
  void didUnselectBarAtIndex(KTBarChartView&, int index) override { unselected.push_back(index); }

  std::vector<double> values;
  int current;
  std::optional<int> padding;
  std::vector<int> selected, unselected;
};

class ChartTest : public ::testing::Test {
 protected:
  ChartTest() {
    kit::installTextMetrics();
    window_ = std::make_shared<kit::Window>(kit::Rect(0, 0, 320, 568));
  }
  // A graph of `values` in a 320 x 164 view at the window's top, laid out once.
  std::shared_ptr<KLGSimpleLineGraphView> makeGraph(const std::shared_ptr<Series>& series,
                                                    bool standard = true, double width = 320,
                                                    double height = 164) {
    auto graph = std::make_shared<KLGSimpleLineGraphView>(kit::Rect(0, 0, width, height));
    // The delegate is assigned before standardSet and the layout pass, so any point or label
    // either of them requests comes from series.
    graph->delegate = series;
    // Passing standard = false skips standardSet and keeps the graph's own defaults.
    if (standard) graph->standardSet();
    graph->widthPopView = 84;
    window_->addSubview(graph);
    graph->layoutIfNeeded();
    return graph;
  }
  // Advances only the fixture's manual clock; nothing runs on real time.
  void pump(double seconds) { time_.fastForward(seconds); }

  testsupport::ManualTime time_;
  std::shared_ptr<kit::Window> window_;
};

}  // namespace kestrova::charttest
