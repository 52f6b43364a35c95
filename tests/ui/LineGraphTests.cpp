/*
 * Tests for the line-graph widgets. They build a KLGSimpleLineGraphView from a Series delegate
 * through ChartTest helpers, let layout run, then read back dot centres, segments, axis rects,
 * grid lines, labels and pop-up state. ChartTest's pump(seconds) advances the animation clock, so
 * entrance, fade and pop-up timing are checked against fixed times. Taps and drags go through
 * window_, and the Series records which indices were asked for, touched or released. The later
 * tests render single views at scale 1 and compare pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ChartTestSupport.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Label.h"
#include "ui/KLGCircle.h"
#include "ui/KLGLine.h"
#include "ui/KTAxisView.h"
#include "ui/KTChartPopView.h"

namespace kestrova::charttest {
namespace {

// Dots carry tag 100 + index, so the cast yields null when the tag is missing or belongs to a view
// that is not a KLGCircle.
std::shared_ptr<KLGCircle> dotOf(KLGSimpleLineGraphView& graph, int index) {
  return std::dynamic_pointer_cast<KLGCircle>(graph.viewWithTag(100 + index));
}

// Collects the direct children of `view` that cast to T, in subview order; grandchildren are not
// searched.
template <class T>
std::vector<std::shared_ptr<T>> subviewsOf(kit::View& view) {
  std::vector<std::shared_ptr<T>> found;
  for (const auto& child : view.subviews()) {
    if (auto typed = std::dynamic_pointer_cast<T>(child)) found.push_back(typed);
  }
  return found;
}

// Eight values: index 0 is the lead-in point, placed half a step left of the view, and indices 1
// to 7 are the visible days.
const std::vector<float> kWeek = {2.0f, 2.4f, 3.5f, 2.0f, 2.6f, 3.0f, 2.2f, 2.8f};
// Eight points over a 320-point width give seven gaps, so one step is 45.714 points.
constexpr double kStep = 320.0 / 7;

using LineGraphTest = ChartTest;

TEST_F(LineGraphTest, YieldChartExampleDotsAxisAndLabels) {
  auto series = std::make_shared<Series>(kWeek);
  auto graph = makeGraph(series);
  ASSERT_EQ(graph->numberOfPoints, 8);
  // The band runs from 0.2 H - 10 (the largest value) to 0.8 H - 10 (the smallest).
  struct {
    int index;
    double x, y;
  } dots[] = {{0, -kStep / 2, 121.2}, {1, 22.857, 94.2},  {2, 68.571, 22.2},
              {3, 114.286, 121.2},    {5, 205.714, 55.2}, {7, 297.143, 68.2}};
  for (const auto& d : dots) {
    auto dot = dotOf(*graph, d.index);
    ASSERT_TRUE(dot) << d.index;
    EXPECT_NEAR(dot->center().x, d.x, 1e-3) << d.index;
    EXPECT_NEAR(dot->center().y, d.y, 1e-3) << d.index;
    EXPECT_EQ(dot->frame().width(), 14);
    // Every dot starts fully transparent until the entrance selects one.
    EXPECT_EQ(dot->alpha(), 0);
  }
  // Eight points are joined by seven segments.
  EXPECT_EQ(subviewsOf<KLGLine>(*graph).size(), 7u);

  auto axes = subviewsOf<KTAxisView>(*graph);
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_EQ(graph->subviews().front(), axes[0]);  // behind the segments
  // Grid lines and axis dots sit at the visible dots' x rounded to whole points, for example
  // 22.857 → 23 and 205.714 → 206.
  const std::vector<double> xs = {23, 69, 114, 160, 206, 251, 297};
  const auto dotRects = axes[0]->dotRects();
  ASSERT_EQ(dotRects.size(), xs.size());
  const auto grid = axes[0]->gridLines();
  ASSERT_EQ(grid.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    // Each axis dot rect starts 1.5 points left of its grid x.
    EXPECT_EQ(dotRects[i].x() + 1.5, xs[i]);
    EXPECT_EQ(dotRects[i].y(), 131);
    EXPECT_EQ(grid[i].from.x, xs[i]);
    EXPECT_EQ(grid[i].from.y, 0);
    EXPECT_EQ(grid[i].to.y, 134);
  }

  auto labels = subviewsOf<kit::Label>(*graph);
  ASSERT_EQ(labels.size(), 7u);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i]->text(), "d" + std::to_string(i + 1));
    // Label i is centred on dot i + 1, a step wide, for example d1 at 22.857.
    EXPECT_NEAR(labels[i]->center().x, kStep * (i + 0.5), 1e-6);
    EXPECT_NEAR(labels[i]->center().y, 144, 1e-6);
  }
  // Labels are never requested past the last index, 7.
  for (int asked : series->labelsAsked) EXPECT_LT(asked, 8);
}

TEST_F(LineGraphTest, LabelIntervalsAndEndLabels) {
  // With a label interval of 2, only indices 2 and 5 get labels and grid lines.
  auto spaced = makeGraph(std::make_shared<Series>(kWeek, 2));
  auto labels = subviewsOf<kit::Label>(*spaced);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text(), "d2");
  EXPECT_EQ(labels[1]->text(), "d5");
  const auto grid = subviewsOf<KTAxisView>(*spaced)[0]->gridLines();
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[0].from.x, 69);
  EXPECT_EQ(grid[1].from.x, 206);

  // With interval 7 the two end labels are kept; the first is left-aligned at x = 3 and the last
  // is right-aligned.
  auto ends = makeGraph(std::make_shared<Series>(kWeek, 7));
  labels = subviewsOf<kit::Label>(*ends);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text(), "d0");
  EXPECT_EQ(labels[0]->frame(), kit::Rect(3, 134, 160, 20));
  EXPECT_EQ(labels[1]->text(), "d7");
  EXPECT_EQ(labels[1]->textAlignment(), kit::TextAlignment::Right);
}

TEST_F(LineGraphTest, AxisStyles) {
  struct {
    unsigned type;
    size_t dots;
    double gridTop;
  } cases[] = {{0, 7, 0}, {1, 0, 131}, {2, 0, 131}};
  for (const auto& c : cases) {
    KTAxisView axis(kit::Rect(0, 0, 320, 164));
    axis.type = c.type;
    axis.numberGap = 1;
    axis.numberAxisX = 7;
    // The axis spans the visible dot centres: from half a step in from the left edge to half a
    // step in from the right edge.
    axis.pointAxisXStart = {kStep / 2, 144};
    axis.pointAxisXEnd = {320 - kStep / 2, 144};
    axis.lineColor = kit::Color::rgba(0, 0, 1);
    axis.lineAlpha = 1;
    axis.lineWidth = 2;
    axis.dotColor = kit::Color::rgba(1, 0, 0);
    EXPECT_EQ(axis.dotRects().size(), c.dots) << c.type;
    ASSERT_EQ(axis.gridLines().size(), 7u) << c.type;
    EXPECT_EQ(axis.gridLines()[0].from.y, c.gridTop) << c.type;
    const kit::Image image = kit::renderView(axis, 1);
    // The axis line of type 1 runs between the ticks along y = 144.
    EXPECT_EQ(image.pixelAt(45, 143).alpha > 0, c.type == 1) << c.type;
    // x = 68 falls inside the 2-point-wide grid line drawn at x = 69.
    EXPECT_EQ(image.pixelAt(68, 50).alpha > 0, c.type == 0) << c.type;  // the full-height grid line
  }
}

TEST_F(LineGraphTest, LayoutRules) {
  struct Case {
    const char* name;
    std::vector<float> values;
    // radioMinOffset as given to the graph; a nonzero value pulls the lowest value up from the
    // bottom of the band.
    float radio;
    int index;
    double y;
  } cases[] = {
      {"equal values at mid-band", {5, 5, 5, 5}, 0, 2, 71.2},
      {"all zero 10 pt above the bottom", {0, 0, 0}, 0, 1, 111.2},
      {"all negative on the bottom", {-1, -2, -3}, 0, 1, 121.2},
      {"negative and positive: zero on the bottom", {-1, 0, 2, 4}, 0, 1, 121.2},
      {"negative and positive: positive scaled", {-1, 0, 2, 4}, 0, 2, 61.2},
      {"compressed: lowest at 0.6 of the band", {4.0f, 4.5f, 4.2f, 4.0f}, 0.4f, 0, 62.16},
      {"compressed: highest at the top", {4.0f, 4.5f, 4.2f, 4.0f}, 0.4f, 1, 22.16},
  };
  for (const auto& c : cases) {
    auto graph = std::make_shared<KLGSimpleLineGraphView>(kit::Rect(0, 0, 320, 164));
    auto series = std::make_shared<Series>(c.values);
    graph->delegate = series;
    graph->radioMinOffset = c.radio;
    // The graph must be in the window before layoutIfNeeded places its dots.
    window_->addSubview(graph);
    graph->layoutIfNeeded();
    EXPECT_NEAR(dotOf(*graph, c.index)->center().y, c.y, 1e-3) << c.name;
  }
}

TEST_F(LineGraphTest, SeventeenPointsKeepSideMargins) {
  struct {
    int n;
    double first, last;
  } cases[] = {{16, -320.0 / 15 / 2, 320 - 320.0 / 15 / 2}, {17, 5 - 310.0 / 16 / 2, 5 + 310.0 / 16 * 15.5}};
  for (const auto& c : cases) {
    auto graph = makeGraph(std::make_shared<Series>(std::vector<float>(c.n, 1.5f)));
    EXPECT_NEAR(dotOf(*graph, 0)->center().x, c.first, 1e-3) << c.n;
    EXPECT_NEAR(dotOf(*graph, c.n - 1)->center().x, c.last, 1e-3) << c.n;
  }
}

TEST_F(LineGraphTest, TinySeriesDrawWithoutAskingForMissingPoints) {
  for (int n = 0; n <= 2; ++n) {
    // The second argument, 0, is passed to the Series together with the values; the loop runs over
    // series of 0, 1 and 2 points.
    auto series = std::make_shared<Series>(std::vector<float>(n, 3.0f), 0);
    auto graph = makeGraph(series);
    EXPECT_EQ(subviewsOf<KLGCircle>(*graph).size(), static_cast<size_t>(n));
    // A segment needs two points, so only n = 2 draws one.
    EXPECT_EQ(subviewsOf<KLGLine>(*graph).size(), n >= 2 ? 1u : 0u);
    for (int asked : series->labelsAsked) {
      EXPECT_GE(asked, 0);
      EXPECT_LT(asked, n);
    }
    for (int asked : series->asked) EXPECT_LT(asked, n);
    pump(1);
    // Only the two-point series finishes its entrance and sets didLoadGraph.
    EXPECT_EQ(graph->didLoadGraph, n == 2) << n;
    if (n == 2) {
      const auto dots = subviewsOf<KTAxisView>(*graph)[0]->dotRects();
      ASSERT_EQ(dots.size(), 1u);
      // The entrance ends by touching the last point, index 1.
      EXPECT_EQ(series->touched, std::vector<int>{1});
    }
  }
}

TEST_F(LineGraphTest, EntranceFadesSegmentsInThenShowsTheLastValue) {
  auto series = std::make_shared<Series>(kWeek);
  auto graph = makeGraph(series);
  // By 0.21 s the first segment (tag 1000) has faded in, but the seventh (tag 1006) is still
  // transparent.
  pump(0.21);
  EXPECT_EQ(std::dynamic_pointer_cast<KLGLine>(graph->viewWithTag(1000))->alpha(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<KLGLine>(graph->viewWithTag(1006))->alpha(), 0);
  EXPECT_FALSE(graph->didLoadGraph);
  pump(0.3);
  ASSERT_TRUE(graph->didLoadGraph);
  // When the entrance finishes, the delegate is told the last index, 7. selectIndex holds the dot
  // tag 100 + index, and the pop-up shows that value with two decimals and a percent sign.
  EXPECT_EQ(series->touched, std::vector<int>{7});
  EXPECT_EQ(graph->selectIndex, 107);
  ASSERT_TRUE(graph->popView);
  EXPECT_EQ(graph->popView->text, "2.80%");
  EXPECT_EQ(graph->popView->popType, 1);
  EXPECT_TRUE(graph->popView->needPopBubble);
  pump(0.31);
  const kit::Point last = dotOf(*graph, 7)->center();
  EXPECT_NEAR(graph->popView->center().x, last.x, 1e-9);
  // The pop-up is centred 23 points above its dot.
  EXPECT_NEAR(graph->popView->center().y, last.y - 23, 1e-9);
  EXPECT_EQ(dotOf(*graph, 7)->alpha(), 1);
  EXPECT_EQ(dotOf(*graph, 3)->alpha(), 0);
  // Loaded: further layout passes draw nothing new.
  auto before = graph->subviews();
  // A forced layout pass leaves the subview list unchanged once the graph has loaded.
  graph->setNeedsLayout();
  graph->layoutIfNeeded();
  EXPECT_EQ(graph->subviews(), before);
}

TEST_F(LineGraphTest, SpeedZeroShowsSegmentsAtOnceAndNeverLoads) {
  auto graph = std::make_shared<KLGSimpleLineGraphView>(kit::Rect(0, 0, 320, 164));
  auto series = std::make_shared<Series>(kWeek);
  graph->delegate = series;
  // A speed of 0 skips the fade-in, so every segment is opaque right after layout and didLoadGraph
  // stays false.
  graph->animationGraphEntranceSpeed = 0;
  window_->addSubview(graph);
  graph->layoutIfNeeded();
  for (const auto& line : subviewsOf<KLGLine>(*graph)) EXPECT_EQ(line->alpha(), 1);
  pump(1);
  EXPECT_FALSE(graph->didLoadGraph);
}

// Fixture that starts every test from a graph whose entrance has already finished.
class LoadedGraphTest : public ChartTest {
 protected:
  void SetUp() override {
    series_ = std::make_shared<Series>(kWeek);
    graph_ = makeGraph(series_);
    pump(1);
    ASSERT_TRUE(graph_->didLoadGraph);
    // The entrance's touch on index 7 is cleared, so tests see only their own touches.
    series_->touched.clear();
  }
  double xOf(int index) { return dotOf(*graph_, index)->center().x; }
  std::shared_ptr<Series> series_;
  std::shared_ptr<KLGSimpleLineGraphView> graph_;
};

TEST_F(LoadedGraphTest, TapSelectsTheNearestPointHorizontally) {
  // 20 points right of dot 3 is still under half a step, 22.86 points, so dot 3 is the nearest.
  window_->tap({xOf(3) + 20, 80});
  pump(0.4);
  EXPECT_EQ(series_->touched, std::vector<int>{3});
  EXPECT_EQ(graph_->selectIndex, 103);
  EXPECT_EQ(graph_->popView->text, "2.00%");
  EXPECT_NEAR(graph_->popView->center().x, xOf(3), 1e-9);
  EXPECT_EQ(dotOf(*graph_, 3)->alpha(), 1);
  EXPECT_EQ(dotOf(*graph_, 7)->alpha(), 0);

  // The same point again: the pop-up stays as it is.
  auto pop = graph_->popView;
  window_->tap({xOf(3) - 5, 80});
  pump(0.4);
  // Tapping the selected point again keeps the same pop-up object instead of building a new one.
  EXPECT_EQ(graph_->popView, pop);

  // Half-way between two points the earlier one wins; the lead-in point is never chosen.
  window_->tap({(xOf(4) + xOf(5)) / 2, 80});
  pump(0.4);
  EXPECT_EQ(graph_->selectIndex, 104);
  // x = 11 is 11.86 points from dot 1 and 33.86 from dot 0; dot 1 wins.
  window_->tap({11, 80});
  pump(0.4);
  EXPECT_EQ(graph_->selectIndex, 101);
}

TEST_F(LoadedGraphTest, HorizontalDragFollowsTheFingerAndReportsTheRelease) {
  // The release at x = 250 is nearest to dot 6, which sits at 251.43.
  window_->drag({60, 80}, {250, 80});
  pump(0.1);
  ASSERT_FALSE(series_->released.empty());
  // The delegate receives the released index as a float.
  EXPECT_EQ(series_->released.back(), 6.0f);
  EXPECT_EQ(series_->touched.back(), 6);
  EXPECT_EQ(graph_->selectIndex, 106);
  // The vertical marker follows the finger's x, not the snapped dot's x.
  EXPECT_NEAR(graph_->verticalLine->frame().x(), 250, 1e-9);
  pump(0.3);
  // The marker fades out after the release, while the selected dot stays visible.
  EXPECT_EQ(graph_->verticalLine->alpha(), 0);
  EXPECT_EQ(dotOf(*graph_, 6)->alpha(), 1);
}

TEST_F(LoadedGraphTest, VerticalDragIsLeftToTheScreen) {
  // A drag that moves mostly vertically reports no touch and no release to the delegate.
  window_->drag({100, 20}, {104, 150});
  pump(0.5);
  EXPECT_TRUE(series_->released.empty());
  EXPECT_TRUE(series_->touched.empty());
}

TEST_F(ChartTest, HiddenPopUpStillReportsTouches) {
  auto series = std::make_shared<Series>(kWeek);
  auto graph = std::make_shared<KLGSimpleLineGraphView>(kit::Rect(0, 0, 320, 164));
  graph->delegate = series;
  graph->standardSet();
  // With displayPopView set to 0 the pop-up is still created and touches are still reported, but
  // the pop-up is hidden.
  graph->displayPopView = 0;
  window_->addSubview(graph);
  graph->layoutIfNeeded();
  pump(1);
  window_->tap({graph->viewWithTag(102)->center().x, 80});
  pump(0.4);
  EXPECT_EQ(series->touched.back(), 2);
  ASSERT_TRUE(graph->popView);
  EXPECT_TRUE(graph->popView->isHidden());
}

TEST_F(ChartTest, PopUpLeansInwardsWhenPointsAreClose) {
  struct {
    int n, index, type;
  } cases[] = {{8, 1, 1}, {8, 7, 1}, {30, 1, 0}, {30, 2, 0}, {30, 15, 1}, {30, 28, 2}, {30, 29, 2}};
  for (const auto& c : cases) {
    auto graph = makeGraph(std::make_shared<Series>(std::vector<float>(c.n, 1.0f)));
    graph->popupPopViewFromPoint({100, 100}, false, "x", c.index);
    EXPECT_EQ(graph->popView->popType, c.type) << c.n << " " << c.index;
    // Whatever its type, the pop-up is centred 23 points above the given point.
    EXPECT_EQ(graph->popView->center(), (kit::Point{100, 77}));
  }
}

TEST_F(LoadedGraphTest, PopUpRemoval) {
  auto pop = graph_->popView;
  ASSERT_TRUE(pop);
  const kit::Rect before = pop->frame();
  // The animated removal slides the pop-up down by its own height and detaches it only when the
  // fade ends, between 0.1 and 0.25 s.
  graph_->removePopViewFromChartHasAnimations(true);
  pump(0.1);
  EXPECT_EQ(pop->superview(), graph_.get());  // still fading out
  pump(0.15);
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_FALSE(graph_->popView);
  EXPECT_EQ(pop->frame(), before.offsetBy(0, before.height()));

  graph_->popupPopViewFromPoint({100, 100}, false, "x", 3);
  // Without animation, popView is cleared at once.
  graph_->removePopViewFromChartHasAnimations(false);
  EXPECT_FALSE(graph_->popView);
}

TEST_F(ChartTest, ReloadRedrawsAndKeepsTheSelection) {
  auto series = std::make_shared<Series>(kWeek);
  auto graph = makeGraph(series);
  pump(1);
  // Reloading clears the loaded flag and the pop-up, so the next layout pass runs the entrance
  // again.
  graph->reloadGraph();
  EXPECT_FALSE(graph->didLoadGraph);
  EXPECT_FALSE(graph->popView);
  graph->layoutIfNeeded();
  pump(1);
  EXPECT_TRUE(graph->didLoadGraph);
  // The entrance ended on the point already selected: no new pop-up.
  EXPECT_FALSE(graph->popView);
  // One marker line and one touch area, however often the graph redrew.
  int markers = 0;
  for (const auto& child : graph->subviews()) markers += child == graph->verticalLine;
  // Redrawing must not stack a second vertical marker.
  EXPECT_EQ(markers, 1);
}

TEST_F(ChartTest, HomeHeaderLineSpreadsPointsAndFadesDotsIn) {
  // XJButtonLineView: 5 points over 300 points sit one sixth of the width apart, at x = 50, 100,
  // …, 250.
  auto line = std::make_shared<XJButtonLineView>(kit::Rect(0, 0, 300, 100));
  auto series = std::make_shared<Series>(std::vector<float>{1, 2, 3, 4, 5});
  line->delegate = series;
  line->hideAxis = true;
  window_->addSubview(line);
  line->layoutIfNeeded();
  EXPECT_EQ(line->sizeDot, 7);
  EXPECT_NEAR(line->viewWithTag(100)->center().x, 50, 1e-9);
  EXPECT_NEAR(line->viewWithTag(104)->center().x, 250, 1e-9);
  // The top of the band, one point higher for the float ceiling of 0.6 x 100.
  EXPECT_NEAR(line->viewWithTag(104)->center().y, 19, 1e-3);
  // The first dot is visible at once and the others fade in over about a second; this view neither
  // loads nor shows a pop-up.
  EXPECT_EQ(line->viewWithTag(100)->alpha(), 1);
  EXPECT_EQ(line->viewWithTag(104)->alpha(), 0);
  pump(1.1);
  EXPECT_EQ(line->viewWithTag(104)->alpha(), 1);
  EXPECT_FALSE(line->didLoadGraph);
  EXPECT_FALSE(line->popView);
}

// --- Drawing, read back by pixel probes at scale 1 (one pixel per point).

bool near(kit::Pixel p, int r, int g, int b, int tolerance = 40) {
  // True when each colour channel is within the tolerance and the pixel is nearly opaque (alpha
  // above 200).
  return std::abs(p.red - r) <= tolerance && std::abs(p.green - g) <= tolerance &&
         std::abs(p.blue - b) <= tolerance && p.alpha > 200;
}

// A 100 × 100 segment rising from (10, 60) to (90, 40): red fill above the line, a blue gradient
// below it down to minPosition 90, and a green 4-point stroke.
std::shared_ptr<KLGLine> probeSegment() {
  auto line = std::make_shared<KLGLine>(kit::Rect(0, 0, 100, 100));
  line->firstPoint = {10, 60};
  line->secondPoint = {90, 40};
  line->topColor = kit::Color::rgba(1, 0, 0);
  line->topAlpha = 1;
  line->bottomStartColor = kit::Color::rgba(0, 0, 1);
  line->bottomEndColor = kit::Color::rgba(0, 0, 1);
  line->minPosition = 90;
  line->maxPosition = 20;
  line->color = kit::Color::rgba(0, 1, 0);
  line->lineAlpha = 1;
  line->lineWidth = 4;
  return line;
}

TEST_F(ChartTest, SegmentFillsAboveGradientBelowClippedToItsSpan) {
  auto line = probeSegment();
  const kit::Image image = kit::renderView(*line, 1);
  EXPECT_TRUE(near(image.pixelAt(50, 10), 255, 0, 0)) << "fill above";
  EXPECT_TRUE(near(image.pixelAt(50, 80), 0, 0, 255)) << "gradient below";
  EXPECT_TRUE(near(image.pixelAt(50, 49), 0, 255, 0)) << "the line";
  // y = 95 is below minPosition 90, so nothing is drawn there.
  EXPECT_EQ(image.pixelAt(50, 95).alpha, 0) << "below the band";
  // Fill and gradient stay between the segment's end x values, 10 and 90.
  EXPECT_EQ(image.pixelAt(5, 80).alpha, 0) << "left of the span";
  EXPECT_EQ(image.pixelAt(95, 80).alpha, 0) << "right of the span";
}

TEST_F(ChartTest, SegmentEdgeCases) {
  auto clearBelow = probeSegment();
  clearBelow->bottomStartColor = clearBelow->bottomEndColor = kit::Color::clear();
  EXPECT_EQ(kit::renderView(*clearBelow, 1).pixelAt(50, 80).alpha, 0);

  auto shortGraph = probeSegment();
  // With minPosition above maxPosition on screen, the area below the line is not drawn.
  shortGraph->minPosition = 10;  // below maxPosition: no gradient area
  EXPECT_EQ(kit::renderView(*shortGraph, 1).pixelAt(50, 80).alpha, 0);

  auto joined = probeSegment();
  joined->openRound = true;
  joined->hasThirdPoint = true;
  // With hasThirdPoint and openRound set, a second stroke continues from secondPoint to
  // thirdPoint.
  joined->thirdPoint = {99.4, 40};  // rounded to whole points before drawing
  const kit::Image image = kit::renderView(*joined, 1);
  EXPECT_TRUE(near(image.pixelAt(95, 40), 0, 255, 0)) << "second stroke to the third point";
  EXPECT_EQ(joined->thirdPoint, (kit::Point{99, 40}));
}

TEST_F(ChartTest, DotIsAnOuterAndAnInnerDisc) {
  KLGCircle dot(kit::Rect(0, 0, 14, 14));
  dot.colorDot = kit::Color::rgba(1, 0, 0);
  dot.colorInsetDot = kit::Color::white();
  // radio sets the inner disc's size relative to the dot; pixel (2, 7) lies in the outer ring
  // only.
  dot.radio = 0.25f;
  kit::Image image = kit::renderView(dot, 1);
  EXPECT_TRUE(near(image.pixelAt(7, 7), 255, 255, 255));
  EXPECT_TRUE(near(image.pixelAt(2, 7), 255, 0, 0));
  EXPECT_EQ(image.pixelAt(0, 0).alpha, 0);
  // With no inset colour, the dot is drawn as a single disc.
  dot.colorInsetDot.reset();
  image = kit::renderView(dot, 1);
  EXPECT_TRUE(near(image.pixelAt(7, 7), 255, 0, 0));
}

TEST_F(ChartTest, PopUpBoxAndPointer) {
  // A 42 × 19 box fits in the 84 × 23 view, leaving 4 points below it for the pointer.
  KTChartPopView pop(kit::Rect(0, 0, 84, 23));
  pop.backColor = kit::Color::rgba(1, 114 / 255.0, 0);
  pop.needPopBubble = true;
  struct {
    int type;
    double x;
  } boxes[] = {{0, 35}, {1, 21}, {2, 7}, {3, 30}, {4, 12}, {9, 0}};
  for (const auto& b : boxes) {
    pop.popType = b.type;
    EXPECT_EQ(pop.boxRect(pop.bounds()), kit::Rect(b.x, 0, 42, 19)) << b.type;
  }
  pop.popType = 1;
  kit::Image image = kit::renderView(pop, 1);
  EXPECT_TRUE(near(image.pixelAt(25, 2), 255, 114, 0)) << "box";
  // The pointer hangs below the box near the view's centre, x = 42.
  EXPECT_TRUE(near(image.pixelAt(41, 20), 255, 114, 0)) << "pointer";
  EXPECT_EQ(image.pixelAt(10, 10).alpha, 0) << "beside the box";
  // Without needPopBubble, no box is drawn.
  pop.needPopBubble = false;
  image = kit::renderView(pop, 1);
  EXPECT_EQ(image.pixelAt(25, 2).alpha, 0);
}

TEST_F(ChartTest, LineGraphPng) {
  auto series = std::make_shared<Series>(kWeek);
  auto graph = makeGraph(series);
  // Changing the gradient colours takes effect only after reloadGraph and another layout pass.
  graph->colorBottomStart = kit::Color::rgba(1, 114 / 255.0, 0, 0.5);
  graph->colorBottomEnd = kit::Color::rgba(1, 114 / 255.0, 0, 0.5);
  graph->reloadGraph();
  graph->layoutIfNeeded();
  pump(1);
  testsupport::TempDir dir;
  kit::Error error;
  ASSERT_TRUE(kit::writeViewPng(*graph, dir / "line.png", 1, &error));
  EXPECT_GT(std::filesystem::file_size(dir / "line.png"), 100u);
  const kit::Image image = kit::renderView(*graph, 1);
  const kit::Point a = dotOf(*graph, 2)->center(), b = dotOf(*graph, 3)->center();
  // The midpoint between dots 2 and 3 lies on the segment joining them.
  EXPECT_TRUE(near(image.pixelAt((a.x + b.x) / 2, (a.y + b.y) / 2), 255, 114, 0)) << "the line";
  EXPECT_TRUE(near(image.pixelAt(dotOf(*graph, 7)->center().x, dotOf(*graph, 7)->center().y), 255, 255, 255))
      << "the last dot's inner disc";
  const kit::Rect pop = graph->popView->frame();
  EXPECT_TRUE(near(image.pixelAt(pop.x() + 24, pop.y() + 2), 255, 114, 0)) << "the bubble";
  EXPECT_EQ(image.pixelAt(140, 5).alpha, 0) << "clear above the line";
  EXPECT_GT(image.pixelAt(150, 125).alpha, 0) << "the gradient under the line";
}

}  // namespace
}  // namespace kestrova::charttest
