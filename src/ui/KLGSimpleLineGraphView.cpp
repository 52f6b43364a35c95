/*
 * Builds a line graph from its source once per reload. layoutSubviews makes hidden dots tagged 100
 * + index, then one full-size segment view per pair of neighbours, tagged 1000 + index, whose
 * points are read back from those dots. It then adds the x axis and, when touch reporting is on, a
 * marker line and a touch area with pan and tap recognisers. A fresh KLGAnimations fades the
 * segments in, and when the last one appears it calls animationsNeedPopupView. That call selects
 * the last dot, shows its pop-up and sets didLoadGraph. The flag stops later layouts from
 * rebuilding until reloadGraph, and it gates both touch handlers, which find the nearest dot, move
 * the pop-up and tell the source.
 */
#include "ui/KLGSimpleLineGraphView.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "kit/ui/Gestures.h"
#include "kit/ui/Label.h"
#include "ui/KLGCircle.h"
#include "ui/KLGLine.h"
#include "ui/KTAxisView.h"
#include "ui/KTChartPopView.h"

namespace kestrova {

namespace {

// Segments and touch handlers find dots again by tag, so a dot's index is its tag minus this base.
constexpr int kDotTagBase = 100;
constexpr int kLineTagBase = 1000;
const kit::AnimationOptions kEaseOut{kit::AnimationCurve::EaseOut, false};

bool isDot(const kit::View& view) { return dynamic_cast<const KLGCircle*>(&view) != nullptr; }
bool isLine(const kit::View& view) { return dynamic_cast<const KLGLine*>(&view) != nullptr; }
bool isAxisPart(const kit::View& view) {
  return dynamic_cast<const kit::Label*>(&view) != nullptr ||
         dynamic_cast<const KTAxisView*>(&view) != nullptr;
}

// The horizontal placement shared by the points and the axis: graphs of 17 points or more keep a
// 5 pt margin on each side.
struct Placement {
  double plotWidth = 0, offset = 0, step = 0;
};

// Example: width 320 with 20 points gives a 310 pt plot, offset 5 and step about 16.3. With 10
// points it gives a 320 pt plot, offset 0 and step about 35.6. A single point gets step 0.
Placement placementFor(double width, int n) {
  Placement p;
  p.plotWidth = n >= 17 ? width - 10 : width;
  p.offset = (width - p.plotWidth) * 0.5;
  p.step = n > 1 ? p.plotWidth / (n - 1) : 0;
  return p;
}

}  // namespace

KLGSimpleLineGraphView::KLGSimpleLineGraphView(const kit::Rect& frame) : kit::View(frame) { commonInit(); }

KLGSimpleLineGraphView::~KLGSimpleLineGraphView() = default;

// These are defaults; standardSet overrides most of them with the orange style.
void KLGSimpleLineGraphView::commonInit() {
  labelFont = kit::Font::system(10);
  animationGraphEntranceSpeed = 10;
  alphaBottom = 1;
  alphaTop = 1;
  alphaLine = 1;
  widthLine = 1;
  colorXaxisLabel = kit::Color::black();
  colorInsetDot = kit::Color::white();
  sizeDot = 14;
}

// displayPopView 2 shows the pop-up with its bubble. The top and gradient fills are clear, so only
// the line and dots are coloured.
void KLGSimpleLineGraphView::standardSet() {
  const kit::Color orange = kit::Color::rgba(255 / 255.0, 114 / 255.0, 0, 1);
  enableTouchReport = true;
  openRound = true;
  displayPopView = 2;
  popTextColor = kit::Color::white();
  popBackColor = orange;
  colorTop = colorBottomStart = colorBottomEnd = colorBackground = kit::Color::clear();
  colorLine = colorDot = orange;
  widthLine = 2;
  colorXaxisLabel = kit::Color::white(49 / 255.0, 1);
  colorAxisDot = colorAxisLine = kit::Color::white(239 / 255.0, 1);
  widthAxis = 0.5f;
  alphaAxis = 1;
}

// Clearing didLoadGraph lets the next layout pass rebuild everything. The old pop-up goes now
// because its dot will be replaced.
void KLGSimpleLineGraphView::reloadGraph() {
  didLoadGraph = false;
  if (popView) popView->removeFromSuperview();
  popView = nullptr;
  setNeedsLayout();
}

// A missing source counts as no points, and a negative count counts as zero.
int KLGSimpleLineGraphView::pointsInSource() const {
  auto src = source();
  return src ? std::max(0, src->numberOfPointsInGraph()) : 0;
}

void KLGSimpleLineGraphView::layoutSubviews() {
  // Once the entrance has reported, layouts leave the graph as it is until reloadGraph.
  if (didLoadGraph) return;
  numberOfPoints = pointsInSource();
  // A new animator is made for each drawing, and animationsNeedPopupView ignores reports from
  // earlier ones. The delegate link is set only when the view is owned by a shared_ptr; without
  // it, no entrance completes the load.
  animationDelegate = std::make_shared<KLGAnimations>();
  if (auto self = weak_from_this().lock()) {
    animationDelegate->delegate = std::static_pointer_cast<KLGAnimationDelegate>(
        std::static_pointer_cast<KLGSimpleLineGraphView>(self));
  }
  drawGraph();
  if (!hideAxis) drawXAxis();
  if (!enableTouchReport) return;

  const kit::Rect b = bounds();
  // One marker line and one touch area at a time: a redraw replaces them.
  if (verticalLine) verticalLine->removeFromSuperview();
  verticalLine = std::make_shared<kit::View>(kit::Rect(0, 0, 1, b.height()));
  verticalLine->setBackgroundColor(colorLine);
  verticalLine->setAlpha(0);
  addSubview(verticalLine);
  if (touchArea_) touchArea_->removeFromSuperview();
  touchArea_ = std::make_shared<kit::View>(kit::Rect(10, 10, b.width(), b.height()));
  touchArea_->setBackgroundColor(kit::Color::clear());
  addSubview(touchArea_);
  // The recognisers target the graph itself; without a shared owner, no touch handling is
  // attached.
  auto self = std::static_pointer_cast<KLGSimpleLineGraphView>(weak_from_this().lock());
  if (!self) return;
  auto pan = std::make_shared<kit::PanGesture>();
  pan->addTarget(self, &KLGSimpleLineGraphView::handlePan);
  pan->setDelegate(std::static_pointer_cast<kit::GestureRecognizerDelegate>(self));
  pan->setMaximumNumberOfTouches(1);
  touchArea_->addGestureRecognizer(pan);
  auto tap = std::make_shared<kit::TapGesture>();
  tap->addTarget(self, &KLGSimpleLineGraphView::handleTap);
  tap->setDelegate(std::static_pointer_cast<kit::GestureRecognizerDelegate>(self));
  touchArea_->addGestureRecognizer(tap);
}

float KLGSimpleLineGraphView::maxValue() {
  auto src = source();
  // Starting at 0 means an all-negative series has maximum 0.
  float max = 0;
  for (int i = 0; src && i < numberOfPoints; ++i) max = std::max(max, src->valueForIndex(i));
  return max;
}

float KLGSimpleLineGraphView::minValue() {
  auto src = source();
  // Starting at infinity means that with no points the minimum stays infinite, and
  // heightAboveBottom then places nothing.
  float min = std::numeric_limits<float>::infinity();
  for (int i = 0; src && i < numberOfPoints; ++i) min = std::min(min, src->valueForIndex(i));
  return min;
}

// A flat series gets its minimum set to half its maximum so the spread is not zero: all values 50
// give min 25 and max 50. The band is 60% of the view's height.
KLGSimpleLineGraphView::ValueRange KLGSimpleLineGraphView::valueRange() {
  ValueRange r;
  r.max = maxValue();
  r.min = minValue();
  r.equal = r.max == r.min;
  if (r.equal) r.min = r.max * 0.5f;
  r.bothZero = r.min == 0 && r.max == 0;
  r.band = 0.6f * static_cast<float>(bounds().height());
  return r;
}

// Returns how far a value sits above the band's bottom, from 0 up to the band's height; an
// all-zero series sits at 10. Plain example, when radioMinOffset does not exceed spread / max:
// band 120, min 20, max 100 and value 60 give ceil(120 × 0.5) = 60.
float KLGSimpleLineGraphView::heightAboveBottom(const ValueRange& r, float v) const {
  if (r.bothZero) return 10;
  const float spread = r.max - r.min;
  if (!(spread > 0)) return 0;  // no points, nothing to place
  const float H = r.band;
  const float L = (v - r.min) / spread;
  // Example: share 0.3, band 120 and values from 90 to 100 give spread / max 0.1, below the share.
  // So 90 maps to 84 and 100 maps to ceil(36) + 84 = 120, and the series moves only within the top
  // 36 pt.
  const float share = radioMinOffset;
  // A flat series fills only the top share of the band.
  if (!r.equal && r.max > 0 && share > spread / r.max) return std::ceil(H * share * L) + H * (1 - share);
  // DBL_MIN is the smallest positive double, so a minimum at or below zero takes this branch.
  if (static_cast<double>(r.min) < DBL_MIN) {
    // Zero and negative values lie on the band's bottom.
    return static_cast<double>(v) < DBL_MIN ? 0.0f : std::ceil(H * L);
  }
  // Only positive flat series reach here. With band 120, all values 50 and min 25, the result is
  // ceil(120 × 25 / 50) = 60, the middle of the band.
  if (r.equal) return std::ceil(H * (v - r.min) / r.max);
  return std::ceil(H * L);
}

// Iterates over a copy of the subview list, since removing a child changes the live one.
void KLGSimpleLineGraphView::removeSubviewsOfType(bool (*matches)(const kit::View&)) {
  const auto children = subviews();
  for (const auto& child : children) {
    if (matches(*child)) child->removeFromSuperview();
  }
}

// Dots start transparent and show only when the entrance or a selection raises their alpha.
std::shared_ptr<KLGCircle> KLGSimpleLineGraphView::makeDot(kit::Point center, int index, float insetRatio) {
  auto dot = std::make_shared<KLGCircle>(kit::Rect(0, 0, sizeDot, sizeDot));
  dot->setCenter(center);
  dot->setTag(kDotTagBase + index);
  dot->setAlpha(0);
  dot->colorDot = colorDot;
  dot->colorInsetDot = colorInsetDot;
  dot->radio = insetRatio;
  addSubview(dot);
  return dot;
}

// pos carries over from the previous segment, and an entry is replaced only when a dot with that
// tag exists. For the first segment, the zero neighbour therefore keeps its initial value. A
// neighbour is used only when its x is at least 0, so a lead-in dot left of the view's edge gives
// no zero point.
std::shared_ptr<KLGLine> KLGSimpleLineGraphView::makeSegment(int j, Neighbours& pos, float minPosition,
                                                             float maxPosition) {
  for (const auto& child : subviews()) {
    if (!isDot(*child)) continue;
    const int t = child->tag();
    if (t == kDotTagBase + j) pos.first = child->center();
    if (t == kDotTagBase + 1 + j) pos.second = child->center();
    if (t == kDotTagBase - 1 + j) pos.zero = child->center();
    if (t == kDotTagBase + 2 + j) pos.third = child->center();
  }
  const kit::Rect b = bounds();
  // Each segment view covers the whole graph, so dot centres serve as its points unchanged.
  auto line = std::make_shared<KLGLine>(kit::Rect(0, 0, b.width(), b.height()));
  line->setTag(kLineTagBase + j);
  line->setAlpha(0);
  line->openRound = openRound;
  line->firstPoint = pos.first;
  line->secondPoint = pos.second;
  line->minPosition = minPosition;
  line->maxPosition = maxPosition;
  if (pos.zero.x >= 0) {
    line->zeroPoint = pos.zero;
    line->hasZeroPoint = true;
  }
  if (pos.third.x >= 0) {
    line->thirdPoint = pos.third;
    line->hasThirdPoint = true;
  }
  line->topColor = colorTop;
  line->bottomStartColor = colorBottomStart;
  line->bottomEndColor = colorBottomEnd;
  line->color = colorLine;
  line->bgColor = colorBackground;
  line->topAlpha = alphaTop;
  line->bottomAlpha = alphaBottom;
  line->lineAlpha = alphaLine;
  line->lineWidth = widthLine;
  return line;
}

void KLGSimpleLineGraphView::drawGraph() {
  removeSubviewsOfType(isDot);
  const int n = numberOfPoints;
  const kit::Rect b = bounds();
  const double Hv = b.height();
  const ValueRange range = valueRange();
  // Point j sits at offset + step × (j − 0.5), so point 0 lies half a step before point 1. Width
  // 320 with 10 points puts point 0 at about −17.8 and point 9 at about 302.2.
  const Placement place = placementFor(b.width(), n);
  auto src = source();
  for (int j = 0; src && j < n; ++j) {
    // A lone point has no step; it sits in the middle, hidden like every dot.
    const float x = n > 1 ? static_cast<float>(place.offset + place.step * (j - 0.5)) : b.width() / 2;
    const float d = heightAboveBottom(range, src->valueForIndex(j));
    // Turns the height above the bottom into a top-down y. With band 120 in a 200 pt view, y = 150
    // − d, so the band spans y 30 to 150.
    const float y = static_cast<float>((range.band - d) + 0.2 * Hv - 10);
    makeDot({x, y}, j, 0.25f);
  }

  removeSubviewsOfType(isLine);
  // With fewer than two points no segment is drawn, so nothing reports the end of the entrance and
  // didLoadGraph stays false.
  if (n - 1 < 1) return;
  Neighbours pos;
  for (int j = 0; j <= n - 2; ++j) {
    // The gradient band runs from y 20 down to 32 pt above the bottom. Sending each segment to the
    // back keeps the dots above the lines.
    auto line = makeSegment(j, pos, static_cast<float>(Hv - 32), 20);
    addSubview(line);
    sendSubviewToBack(line.get());
    // Only the last segment asks for the pop-up; the animator's point is set to that segment's
    // right end, the last dot.
    if (j == n - 2) {
      animationDelegate->point = line->secondPoint;
      animationDelegate->animationForLine(j, line, animationGraphEntranceSpeed, true);
    } else {
      animationDelegate->animationForLine(j, line, animationGraphEntranceSpeed, false);
    }
  }
}

void KLGSimpleLineGraphView::drawXAxis() {
  auto src = source();
  if (!src) return;
  removeSubviewsOfType(isAxisPart);
  const int n = numberOfPoints;
  const kit::Rect b = bounds();
  const double W = b.width(), Hg = b.height();
  const Placement place = placementFor(W, n);
  // g is the number of points from one label to the next, at least 1.
  const int g = std::max(1, src->numberOfGapsBetweenLabels() + 1);

  auto axis = std::make_shared<KTAxisView>(b);
  axis->setBackgroundColor(kit::Color::clear());
  axis->lineColor = colorAxisLine;
  axis->lineAlpha = alphaAxis;
  axis->lineWidth = widthAxis;
  axis->dotColor = colorAxisDot;
  axis->type = axisType;
  axis->numberGap = g;
  // The axis runs from point 1 to the last point, 20 pt above the bottom, and skips the lead-in
  // point 0.
  axis->pointAxisXStart = {place.offset + place.step * 0.5, Hg - 20};
  axis->pointAxisXEnd = {place.offset + place.plotWidth - place.step * 0.5, Hg - 20};
  axis->numberAxisX = std::max(0, pointsInSource() - 1);
  addSubview(axis);
  sendSubviewToBack(axis.get());

  // When labels are sparser than the points, every g-th point from g / 2 + 1 gets a centred label:
  // g 3 with 20 points labels indices 2, 5, 8, 11, 14 and 17. A label whose centre reaches the
  // right edge ends the run.
  if (g < n - 1) {
    const int count = n / g;
    int J = g / 2 + 1;
    for (int k = 0; k < count && J < n; ++k, J += g) {
      auto label = std::make_shared<kit::Label>();
      label->setFont(labelFont);
      label->setText(src->labelOnXAxisForIndex(J).value_or(""));
      label->sizeToFit();
      label->setCenter({place.offset + place.step * (J - 0.5), Hg - 20});
      if (label->frame().midX() >= W) break;
      label->setTextAlignment(kit::TextAlignment::Center);
      label->setTextColor(colorXaxisLabel);
      label->setBackgroundColor(kit::Color::clear());
      addSubview(label);
    }
  } else if (n >= 1) {
    const struct {
      double x;
      kit::TextAlignment alignment;
      int index;
    } ends[] = {{3, kit::TextAlignment::Left, 0}, {W / 2 - 3, kit::TextAlignment::Right, n - 1}};
    for (const auto& end : ends) {
      auto label = std::make_shared<kit::Label>(kit::Rect(end.x, Hg - 30, W / 2, 20));
      label->setText(src->labelOnXAxisForIndex(end.index).value_or(""));
      label->setTextAlignment(end.alignment);
      label->setFont(labelFont);
      label->setTextColor(colorXaxisLabel);
      label->setBackgroundColor(kit::Color::clear());
      addSubview(label);
    }
  }
}

// --- Touch selection and the pop-up.

bool KLGSimpleLineGraphView::gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<kit::PanGesture*>(&recognizer);
  // Only our own drags are judged; others (an enclosing scroll view's) go their way.
  if (!pan || !touchArea_ || recognizer.view() != touchArea_.get()) return true;
  const kit::Point v = pan->velocityIn(this);
  // A drag with no velocity yet has no direction and is refused.
  if (v.x == 0 && v.y == 0) return false;
  // |atan(vx / vy)| without dividing by a zero vertical speed: more horizontal than vertical.
  const float angle = static_cast<float>(std::atan2(std::fabs(v.x), std::fabs(v.y)));
  // The angle exceeds π/4 exactly when |vx| > |vy|. A velocity of (30, 10) gives about 1.25 and
  // begins; (10, 30) gives about 0.32 and does not.
  return angle > 0.7853981633974483;
}

// A selection left over from a previous drawing is no longer a subview here and counts as none.
std::shared_ptr<KLGCircle> KLGSimpleLineGraphView::selectedDot() const {
  return selection_ && selection_->superview() == this ? selection_ : nullptr;
}

void KLGSimpleLineGraphView::handlePan(kit::GestureRecognizer& recognizer) {
  // Touches do nothing until the entrance has finished and set didLoadGraph.
  if (!didLoadGraph) return;
  const kit::Point p = recognizer.locationIn(this);
  if (verticalLine) {
    verticalLine->setFrame(kit::Rect(p.x, 0, 1, bounds().height()));
    auto marker = verticalLine;
    kit::View::animate(0.2, 0, kEaseOut, [marker] { marker->setAlpha(0.2); });
  }
  auto dot = closestDotFromTranslation(p, false);
  if (!dot) return;
  dot->setAlpha(1);
  const int index = dot->tag() - kDotTagBase;
  auto src = source();
  // Index 0 is never reported, and the index is checked against the source's current count.
  if (src && index > 0 && index < pointsInSource()) src->didTouchGraphWithClosestIndex(index);
  // On release, the source hears the final index and the marker fades out; during the drag the
  // marker stays at alpha 0.2.
  if (recognizer.state() == kit::GestureState::Ended) {
    if (src) src->didReleaseGraphWithClosestIndex(static_cast<float>(index));
    if (verticalLine) {
      auto marker = verticalLine;
      kit::View::animate(0.2, 0, kEaseOut, [marker] { marker->setAlpha(0); });
    }
  }
}

void KLGSimpleLineGraphView::handleTap(kit::GestureRecognizer& recognizer) {
  if (!didLoadGraph) return;
  const kit::Point p = recognizer.locationIn(this);
  if (verticalLine) verticalLine->setFrame(kit::Rect(p.x, 0, 1, bounds().height()));
  // A tap passes true, so tapping the dot already selected keeps its pop-up instead of rebuilding
  // it.
  auto dot = closestDotFromTranslation(p, true);
  if (!dot) return;
  dot->setAlpha(1);
  const int index = dot->tag() - kDotTagBase;
  auto src = source();
  if (src && index > 0 && index < pointsInSource()) src->didTouchGraphWithClosestIndex(index);
}

std::shared_ptr<KLGCircle> KLGSimpleLineGraphView::closestDotFromTranslation(kit::Point translation,
                                                                             bool needCalculationFinger) {
  const int n = pointsInSource();
  auto candidate = [n](const kit::View& view) {
    const int t = view.tag();
    // Candidates are dots tagged 101 to 100 + n − 1, which skips point 0.
    return isDot(view) && t >= kDotTagBase + 1 && t < n + kDotTagBase;
  };
  // The lead-in point 0 is never a candidate; only the horizontal distance counts, and a finger
  // farther than about 31.6 pt from every dot keeps the earlier selection.
  bestDistance_ = 1000;
  for (const auto& child : subviews()) {
    if (!candidate(*child)) continue;
    const double dx = child->center().x - translation.x;
    if (dx * dx < bestDistance_) {
      // Distances are squared horizontal offsets truncated to int; on a tie, the earlier child
      // stays selected.
      bestDistance_ = static_cast<int>(dx * dx);
      selection_ = std::static_pointer_cast<KLGCircle>(child);
    }
  }
  auto dot = selectedDot();
  if (!dot || !candidate(*dot)) return nullptr;
  const int index = dot->tag() - kDotTagBase;

  std::optional<std::string> text;
  if (auto src = source())
    text = src->lineLabelStringWithValue(static_cast<double>(src->valueForIndex(index)));
  // With needCalculationFinger, the pop-up is rebuilt with animation only when the selection
  // changes. Without it, as in a pan, the pop-up is rebuilt without animation on every call.
  if (needCalculationFinger) {
    if (selectIndex != dot->tag()) {
      popupPopViewFromPoint(dot->center(), true, text, index);
      selectIndex = dot->tag();
    }
  } else {
    popupPopViewFromPoint(dot->center(), false, text, index);
    selectIndex = dot->tag();
  }

  // Every other candidate fades out. In the pan case the selected dot is faded too, and the caller
  // raises the returned dot's alpha to 1 afterwards.
  for (const auto& child : subviews()) {
    if (!candidate(*child)) continue;
    if (needCalculationFinger && child->tag() == selectIndex) continue;
    auto other = child;
    kit::View::animate(0.2, 0, kEaseOut, [other] { other->setAlpha(0); });
  }
  return dot;
}

// Replaces any earlier pop-up. displayPopView 0 hides the new one, and 2 gives it the bubble.
void KLGSimpleLineGraphView::popupPopViewFromPoint(kit::Point point, bool hasAnimations,
                                                   const std::optional<std::string>& text, int index) {
  if (popView) popView->removeFromSuperview();
  popView = nullptr;
  auto pop = std::make_shared<KTChartPopView>(kit::Rect(0, 0, widthPopView, 23));
  pop->setHidden(displayPopView == 0);
  pop->needPopBubble = displayPopView == 2;
  pop->backColor = popBackColor;
  pop->textColor = popTextColor;
  pop->text = text.value_or("");
  // Where the points are too close for a centred box, the box leans inwards at the ends.
  const double step = numberOfPoints > 1 ? bounds().width() / (numberOfPoints - 1) : bounds().width();
  // Example: width 320 with 31 points gives a step of about 10.7, while a 60 pt pop-up needs 15.
  // So indices up to 2 use type 0, indices from 29 on use type 2, and the rest stay centred.
  if (widthPopView * 0.25 <= step) {
    pop->popType = 1;
  } else if (index <= 2) {
    pop->popType = 0;
  } else if (index >= numberOfPoints - 2) {
    pop->popType = 2;
  } else {
    pop->popType = 1;
  }
  popView = pop;
  addSubview(pop);
  bringSubviewToFront(pop.get());
  const double h = pop->bounds().height();
  // An animated pop-up starts half transparent on the dot and rises by its own height; both paths
  // end with the box one height above the dot.
  if (hasAnimations) {
    pop->setAlpha(0.5);
    pop->setCenter(point);
    kit::View::animate(0.3, [pop, point, h] {
      pop->setAlpha(1);
      pop->setCenter({point.x, point.y - h});
    });
  } else {
    pop->setAlpha(1);
    pop->setCenter({point.x, point.y - h});
  }
}

// The animated path slides the box down by its height while fading it, and removes it when done.
// It clears popView only if no newer pop-up has replaced this one meanwhile.
void KLGSimpleLineGraphView::removePopViewFromChartHasAnimations(bool hasAnimations) {
  auto pop = popView;
  if (!pop) return;
  if (!hasAnimations) {
    pop->removeFromSuperview();
    popView = nullptr;
    return;
  }
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::View::animate(
      0.2,
      [pop] {
        pop->setAlpha(0);
        pop->setFrame(pop->frame().offsetBy(0, pop->frame().height()));
      },
      [pop, weak](bool) {
        pop->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        auto& graph = static_cast<KLGSimpleLineGraphView&>(*self);
        if (graph.popView == pop) graph.popView = nullptr;
      });
}

void KLGSimpleLineGraphView::animationsNeedPopupView(KLGAnimations& animator, kit::Point fromPoint) {
  // The entrance of a drawing that a newer one replaced has nothing to report.
  if (&animator != animationDelegate.get()) return;
  // The entrance's point is the last dot's centre, so the last point is selected and its pop-up
  // rises with animation.
  auto dot = closestDotFromTranslation(fromPoint, true);
  if (dot) {
    dot->setAlpha(1);
    const int index = dot->tag() - kDotTagBase;
    // Unlike the touch handlers, this check allows index 0.
    if (auto src = source(); src && index >= 0 && index < pointsInSource())
      src->didTouchGraphWithClosestIndex(index);
  }
  // From here on, layoutSubviews stops rebuilding and the touch handlers respond.
  didLoadGraph = true;
}

// --- The home header's line.

void XJButtonLineView::drawGraph() {
  // Sets the home line's speed, inset colour and 7 pt dot size on every draw, overriding earlier
  // values.
  animationGraphEntranceSpeed = 4;
  colorInsetDot = kit::Color::rgba(230 / 255.0, 46 / 255.0, 43 / 255.0, 1);
  sizeDot = 7;
  removeSubviewsOfType(isDot);
  const int n = numberOfPoints;
  const kit::Rect b = bounds();
  const double Hv = b.height();
  const ValueRange range = valueRange();
  auto src = source();
  for (int j = 0; src && j < n; ++j) {
    // Points are spread evenly with a one-step margin at each side: width 320 with 7 points puts
    // them at 40, 80, and so on up to 280.
    const float x = static_cast<float>(b.width() / (n + 1) * (j + 1));
    const float d = heightAboveBottom(range, src->valueForIndex(j));
    // There is no −10 offset here, so the band's top lies 0.2 × height from the top.
    const float y = static_cast<float>((range.band - d) + 0.2 * Hv);
    makeDot({x, y}, j, 0.3f);
  }

  removeSubviewsOfType(isLine);
  if (n - 1 < 1) return;
  Neighbours pos;
  for (int j = 0; j <= n - 2; ++j) {
    // The gradient band spans the whole height, from y 0 to the bottom.
    auto line = makeSegment(j, pos, static_cast<float>(Hv), 0);
    if (j == 0) {
      // The first dot shows at once; each segment then fades in together with the dot at its right
      // end.
      if (auto first = viewWithTag(kDotTagBase)) first->setAlpha(1);
    }
    addSubview(line);
    sendSubviewToBack(line.get());
    auto dot = std::dynamic_pointer_cast<KLGCircle>(viewWithTag(kDotTagBase + 1 + j));
    // The dot variant never calls the delegate, so this graph's entrance never sets didLoadGraph.
    animationDelegate->animationForLine(j, line, animationGraphEntranceSpeed, dot);
  }
}

}  // namespace kestrova
