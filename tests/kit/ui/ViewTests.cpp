/*
 * Tests the view tree and text measurement without any view controllers. The tree tests cover
 * subview order, re-parenting, frame, bounds and centre arithmetic, point and rectangle conversion
 * through offsets, scrolling and transforms, hit testing, autoresizing, and layout coalescing on
 * the main queue. The text tests check line sizes under the default font metrics and ranges
 * counted in UTF-16 units. Only the layout test needs a manual clock, which it creates itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/ui/Text.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"

using kit::Point;
using kit::Rect;
using kit::View;

namespace {

std::shared_ptr<View> makeView(Rect frame) { return std::make_shared<View>(frame); }

void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

// The tree goes {x,y,z}, then {y,x,z} after the insert below x, then {z,x,y} after the exchange.
// Adding a view to itself, or to one of its own descendants, leaves both trees unchanged.
TEST(View, TreeKeepsOrderAndMovesViewsBetweenParents) {
  auto a = makeView({0, 0, 100, 100});
  auto b = makeView({0, 0, 100, 100});
  auto x = makeView({}), y = makeView({}), z = makeView({});
  a->addSubview(x);
  a->addSubview(y);
  a->insertSubview(z, 0);
  EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<View>>{z, x, y}));
  a->bringSubviewToFront(z.get());
  a->insertSubviewBelow(y, x.get());
  EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<View>>{y, x, z}));
  a->exchangeSubviews(0, 2);
  EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<View>>{z, x, y}));

  b->addSubview(x);  // moves
  EXPECT_EQ(x->superview(), b.get());
  EXPECT_EQ(a->subviews().size(), 2u);
  y->removeFromSuperview();
  EXPECT_EQ(y->superview(), nullptr);
  a->addSubview(a);  // a view cannot contain itself or an ancestor
  x->addSubview(b);
  EXPECT_EQ(a->subviews().size(), 1u);
  EXPECT_TRUE(b->subviews()[0] == x && x->subviews().empty());

  z->setTag(7);
  EXPECT_EQ(a->viewWithTag(7), z);
  EXPECT_EQ(a->viewWithTag(8), nullptr);
}

// The superview link does not keep the parent alive, and it reads null once the parent is gone.
TEST(View, ASubviewOutlivingItsParentForgetsIt) {
  auto child = makeView({});
  {
    auto parent = makeView({});
    parent->addSubview(child);
  }
  EXPECT_EQ(child->superview(), nullptr);
}

// The centre of (10,20,100,50) is (60,45). New 40×10 bounds keep that centre, so the origin
// becomes (40,40). A 2×3 scale about the centre (0,0) makes the frame 80×30 at (-40,-15).
TEST(View, FrameBoundsAndCenterStayConsistent) {
  auto v = makeView({10, 20, 100, 50});
  EXPECT_EQ(v->center(), (Point{60, 45}));
  v->setBounds({0, 0, 40, 10});
  EXPECT_EQ(v->frame(), Rect(40, 40, 40, 10));  // the centre stays
  v->setCenter({0, 0});
  EXPECT_EQ(v->frame(), Rect(-20, -5, 40, 10));
  v->setTransform(kit::Transform::scale(2, 3));
  EXPECT_EQ(v->frame(), Rect(-40, -15, 80, 30));
  EXPECT_EQ(v->bounds().size, (kit::Size{40, 10}));  // bounds are untransformed
}

// inner's (1,1) is (6,6) in panel and (16,26) in root. A bounds origin y of 30 shifts it to
// (16,-4). After the quarter turn, panel's (0,0), which lies (-100,-50) from the centre, maps to
// (+50,-100), giving (160,-30).
TEST(View, ConversionFollowsOffsetsScrollingAndTransforms) {
  auto root = makeView({0, 0, 320, 568});
  auto panel = makeView({10, 20, 200, 100});
  auto inner = makeView({5, 5, 50, 50});
  root->addSubview(panel);
  panel->addSubview(inner);
  expectNear(inner->convertPointTo({1, 1}, nullptr), {16, 26});
  expectNear(root->convertPointTo({16, 26}, inner.get()), {1, 1});

  // Scrolling the panel's content moves what it contains.
  panel->setBounds({0, 30, 200, 100});
  expectNear(inner->convertPointTo({1, 1}, nullptr), {16, -4});

  // A quarter turn about the panel's centre (110, 70).
  panel->setBounds({0, 0, 200, 100});
  panel->setTransform(kit::Transform::rotate(std::numbers::pi / 2));
  const Point corner = panel->convertPointTo({0, 0}, nullptr);
  expectNear(corner, {110 + 50, 70 - 100});
  expectNear(panel->convertPointFrom(corner, nullptr), {0, 0});
  // inner spans panel x 5..55 and y 5..55; after the turn its box in root starts at (105,-25) and
  // stays 50 wide.
  const Rect r = inner->convertRectTo(inner->bounds(), root.get());
  EXPECT_NEAR(r.width(), 50, 1e-9);
  EXPECT_NEAR(r.x(), 110 + 50 - 55, 1e-9);
  EXPECT_NEAR(r.y(), 70 - 100 + 5, 1e-9);
}

// With `front` non-interactive, (150,50) lies outside both squares and falls to root, while
// (-1,50) lies outside root and gives null.
TEST(View, HitTestingSkipsHiddenTransparentAndNonInteractiveViewsAndFollowsTransforms) {
  auto root = makeView({0, 0, 320, 568});
  auto back = makeView({0, 0, 100, 100});
  auto front = makeView({0, 0, 100, 100});
  root->addSubview(back);
  root->addSubview(front);
  EXPECT_EQ(root->hitTest({50, 50}), front.get());
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({50, 50}), back.get());
  front->setHidden(false);
  front->setAlpha(0);
  EXPECT_EQ(root->hitTest({50, 50}), back.get());
  front->setAlpha(1);
  front->setUserInteractionEnabled(false);  // and all it contains
  EXPECT_EQ(root->hitTest({50, 50}), back.get());
  EXPECT_EQ(root->hitTest({150, 50}), root.get());
  EXPECT_EQ(root->hitTest({-1, 50}), nullptr);

  // Scaled up twice about its centre (50, 50), `back` covers 0..100 as -50..150.
  back->setTransform(kit::Transform::scale(2, 2));
  EXPECT_EQ(root->hitTest({140, 140}), back.get());
  EXPECT_EQ(root->hitTest({160, 140}), root.get());

  // A subview sticking out of its parent is not hit outside the parent.
  auto small = makeView({200, 200, 20, 20});
  auto sticking = makeView({10, 10, 50, 50});
  root->addSubview(small);
  small->addSubview(sticking);
  EXPECT_EQ(root->hitTest({215, 215}), sticking.get());
  EXPECT_EQ(root->hitTest({240, 240}), root.get());
}

// The parent grows by 100 wide and 60 high. The child (10,10,80,50) has margins of 10 and 210
// across and 10 and 140 down. The growth is split between the flexible parts in proportion to
// their sizes: the left and right margins take 10/220 and 210/220, and the top margin and height
// take 10/60 and 50/60.
TEST(View, AutoresizingSpreadsASizeChangeOverTheFlexibleParts) {
  auto parent = makeView({0, 0, 300, 200});
  struct Case {
    unsigned mask;
    Rect expected;
  } cases[] = {
      {kit::autoresizing::FlexibleWidth, {10, 10, 180, 50}},
      {kit::autoresizing::FlexibleLeftMargin, {110, 10, 80, 50}},
      {kit::autoresizing::FlexibleLeftMargin | kit::autoresizing::FlexibleRightMargin,
       {10 + 100 * 10 / 220.0, 10, 80, 50}},
      {kit::autoresizing::FlexibleHeight | kit::autoresizing::FlexibleTopMargin,
       {10, 10 + 60 * 10 / 60.0, 80, 50 + 60 * 50 / 60.0}},
      {kit::autoresizing::None, {10, 10, 80, 50}},
  };
  std::vector<std::shared_ptr<View>> children;
  for (auto& c : cases) {
    auto child = makeView({10, 10, 80, 50});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    children.push_back(child);
  }
  parent->setFrame({0, 0, 400, 260});
  for (size_t i = 0; i < children.size(); ++i) {
    const Rect f = children[i]->frame();
    EXPECT_NEAR(f.x(), cases[i].expected.x(), 1e-9) << i;
    EXPECT_NEAR(f.y(), cases[i].expected.y(), 1e-9) << i;
    EXPECT_NEAR(f.width(), cases[i].expected.width(), 1e-9) << i;
    EXPECT_NEAR(f.height(), cases[i].expected.height(), 1e-9) << i;
  }
}

namespace {
class CountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  std::vector<std::string> windowMoves;
  void layoutSubviews() override { ++layouts; }

 protected:
  void willMoveToWindow(kit::Window* w) override { windowMoves.push_back(w ? "will-enter" : "will-leave"); }
  void didMoveToWindow() override { windowMoves.push_back(window() ? "did-enter" : "did-leave"); }
};
}  // namespace

// Two setNeedsLayout calls and a resize before the queue runs still give one layoutSubviews call.
// `fastForward(0)` runs queued main-queue work without moving the clock.
TEST(View, LayoutRunsOnceOnTheMainQueueForAllRequestsAndWindowMovesAreTold) {
  testsupport::ManualTime time;
  auto window = std::make_shared<kit::Window>();
  auto v = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
  window->addSubview(v);
  time.fastForward(0);
  EXPECT_EQ(v->layouts, 1);
  v->setNeedsLayout();
  v->setNeedsLayout();
  v->setFrame({0, 0, 20, 20});
  EXPECT_EQ(v->layouts, 1);
  time.fastForward(0);
  EXPECT_EQ(v->layouts, 2);
  v->removeFromSuperview();
  EXPECT_EQ(v->windowMoves, (std::vector<std::string>{"will-enter", "did-enter", "will-leave", "did-leave"}));
}

// Narrow characters measure 7 and wide ones 14 at size 14. "aaaa bbbb" is 63 wide, so at width 50
// word wrap gives "aaaa"/"bbbb" (28×34) and character wrap gives 7 characters per line (49×34).
// Six wide characters at width 28 need three lines (51 high), and the height limit of 40 keeps
// two.
TEST(Text, DefaultMetricsMeasureNarrowAndWideCharactersAndWrap) {
  const auto font = kit::Font::system(14);  // line height ceil(16.8) = 17
  EXPECT_EQ(kit::textSize("abcd", font), (kit::Size{28, 17}));
  EXPECT_EQ(kit::textSize("理财ab", font), (kit::Size{14 * 2 + 14, 17}));
  EXPECT_EQ(kit::textSize("", font), (kit::Size{0, 0}));
  // Word wrap keeps words whole; character wrap fills each line.
  EXPECT_EQ(kit::textSize("aaaa bbbb", font, {50, kit::kUnlimited}), (kit::Size{28, 34}));
  EXPECT_EQ(kit::textSize("aaaa bbbb", font, {50, kit::kUnlimited}, kit::LineBreakMode::CharWrap),
            (kit::Size{49, 34}));
  // The height limit cuts lines; a line limit too.
  EXPECT_EQ(kit::textSize("一二三四五六", font, {28, 40}, kit::LineBreakMode::CharWrap), (kit::Size{28, 34}));
  EXPECT_EQ(
      kit::textSize("a\nb\nc", font, {kit::kUnlimited, kit::kUnlimited}, kit::LineBreakMode::WordWrap, 2),
      (kit::Size{7, 34}));
  // A height limit far taller than any text (a float's largest value) leaves every line.
  EXPECT_EQ(kit::textSize("aaaa bbbb", font, {50, 3.4028235e38}), (kit::Size{28, 34}));
}

// The emoji is a surrogate pair, so it counts as 2 units and the range {2,2} covers exactly it.
TEST(Text, RangesCountUtf16Units) {
  EXPECT_EQ(kit::utf16Length("a理😀"), 4u);
  EXPECT_EQ(kit::replaceUtf16Range("a理😀b", {2, 2}, "x"), "a理xb");
  EXPECT_EQ(kit::lastCharacterRange("a😀"), (kit::TextRange{1, 2}));
  EXPECT_EQ(kit::substringUtf16("理财产品", {1, 2}), "财产");
}
