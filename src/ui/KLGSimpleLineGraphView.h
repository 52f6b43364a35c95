#pragma once
// The app's line chart. A data source gives a short series; point 0 is a lead-in point placed one
// step left of point 1 so the line enters from the edge. Points lie in a band of the view's height,
// one segment view joins each pair of neighbours, the segments fade in from left to right, and when
// the last one has appeared the last point's value shows in a pop-up. With touch reporting on, a
// drag or a tap selects the nearest point horizontally.
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"
#include "ui/KLGAnimations.h"

namespace kestrova {

class KLGCircle;
class KLGLine;
class KTChartPopView;

class KLGSimpleLineGraphDelegate {
 public:
  virtual ~KLGSimpleLineGraphDelegate() = default;
  // Number of points, the lead-in point 0 included.
  virtual int numberOfPointsInGraph() = 0;
  virtual float valueForIndex(int index) = 0;
  // Points skipped between two X-axis labels.
  virtual int numberOfGapsBetweenLabels() = 0;
  // Optional: nullopt when the source has no such text.
  virtual std::optional<std::string> labelOnXAxisForIndex(int /*index*/) { return std::nullopt; }
  virtual std::optional<std::string> lineLabelStringWithValue(double /*value*/) { return std::nullopt; }
  virtual void didTouchGraphWithClosestIndex(int /*index*/) {}
  virtual void didReleaseGraphWithClosestIndex(float /*index*/) {}
};

class KLGSimpleLineGraphView : public kit::View,
                               public KLGAnimationDelegate,
                               public kit::GestureRecognizerDelegate {
 public:
  explicit KLGSimpleLineGraphView(const kit::Rect& frame = kit::Rect());
  ~KLGSimpleLineGraphView() override;

  // Forgets the loaded state and the pop-up; the next layout pass draws everything again.
  void reloadGraph();
  virtual void commonInit();
  void layoutSubviews() override;
  virtual void drawGraph();

  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;
  void handlePan(kit::GestureRecognizer& recognizer);
  void handleTap(kit::GestureRecognizer& recognizer);
  // Finds the point nearest to `translation` horizontally and shows its value; the flag is true
  // for taps and the end of the entrance (the pop-up then moves only when the selection changes).
  std::shared_ptr<KLGCircle> closestDotFromTranslation(kit::Point translation, bool needCalculationFinger);
  void popupPopViewFromPoint(kit::Point point, bool hasAnimations, const std::optional<std::string>& text,
                             int index);
  void removePopViewFromChartHasAnimations(bool hasAnimations);

  float maxValue();
  float minValue();
  void drawXAxis();
  void animationsNeedPopupView(KLGAnimations& animator, kit::Point fromPoint) override;
  void standardSet();

  // --- Properties.
  std::weak_ptr<KLGSimpleLineGraphDelegate> delegate;
  std::shared_ptr<KLGAnimations> animationDelegate;
  std::shared_ptr<kit::View> verticalLine;
  kit::Font labelFont = kit::Font::system(10);
  bool openRound = false;
  int animationGraphEntranceSpeed = 10;
  bool enableTouchReport = false;
  bool hideAxis = false;
  float radioMinOffset = 0;
  int numberOfPoints = 0;
  kit::Color colorBottomStart = kit::Color::clear();
  kit::Color colorBottomEnd = kit::Color::clear();
  float alphaBottom = 1;
  kit::Color colorTop = kit::Color::clear();
  float alphaTop = 1;
  kit::Color colorLine = kit::Color::clear();
  float alphaLine = 1;
  float widthLine = 1;
  kit::Color colorBackground = kit::Color::clear();
  kit::Color colorAxisLine = kit::Color::clear();
  kit::Color colorAxisDot = kit::Color::clear();
  float alphaAxis = 0, widthAxis = 0;
  kit::Color colorXaxisLabel = kit::Color::black();
  unsigned axisType = 0;
  kit::Color colorDot = kit::Color::clear();
  std::optional<kit::Color> colorInsetDot = kit::Color::white();
  float sizeDot = 14;
  int displayPopView = 0;
  kit::Color popBackColor = kit::Color::clear();
  kit::Color popTextColor = kit::Color::clear();
  float widthPopView = 0;
  std::shared_ptr<KTChartPopView> popView;
  bool didLoadGraph = false;
  int selectIndex = 0;

  // The dot selected last in this graph, if it is still one of its dots.
  std::shared_ptr<KLGCircle> selectedDot() const;

 protected:
  struct ValueRange {
    float max = 0, min = 0, band = 0;
    bool equal = false, bothZero = false;
  };
  ValueRange valueRange();
  // The height of a value above the band's bottom.
  float heightAboveBottom(const ValueRange& range, float value) const;
  std::shared_ptr<KLGCircle> makeDot(kit::Point center, int index, float insetRatio);
  void removeSubviewsOfType(bool (*matches)(const kit::View&));
  // Builds segment j from the neighbouring dots; `positions` carries the four positions across the loop.
  struct Neighbours {
    kit::Point zero{-1, -1}, first{0, 0}, second{0, 0}, third{-1, -1};
  };
  std::shared_ptr<KLGLine> makeSegment(int j, Neighbours& positions, float minPosition, float maxPosition);
  std::shared_ptr<KLGSimpleLineGraphDelegate> source() const { return delegate.lock(); }
  int pointsInSource() const;

 private:
  std::shared_ptr<kit::View> touchArea_;
  // The selection and the best distance of the last search, kept per graph so that a dot of
  // another graph is never taken for one of this graph's points.
  std::shared_ptr<KLGCircle> selection_;
  int bestDistance_ = 1000;
};

// The home header's small line: points spread evenly over the width, and each segment fades in
// with its right-hand dot; no pop-up at the end.
class XJButtonLineView : public KLGSimpleLineGraphView {
 public:
  using KLGSimpleLineGraphView::KLGSimpleLineGraphView;
  void drawGraph() override;
  void animationsNeedPopupView(KLGAnimations& /*animator*/, kit::Point /*fromPoint*/) override {}
};

}  // namespace kestrova
