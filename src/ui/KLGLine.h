#pragma once
// One segment of a line chart: the fill above the segment, a gradient below it (clipped to the
// segment's own span and to the band between maxPosition and minPosition), and the line itself.
// Every segment view covers the whole graph, so its points are in the graph's coordinates.
#include "kit/foundation/Color.h"
#include "kit/ui/View.h"

namespace kestrova {

class KLGLine : public kit::View {
 public:
  explicit KLGLine(const kit::Rect& frame = kit::Rect());

  void draw(kit::GraphicsContext& context) override;

  kit::Point firstPoint, secondPoint;
  bool openRound = false;
  bool hasZeroPoint = false, hasThirdPoint = false;
  kit::Point zeroPoint, thirdPoint;
  float minPosition = 0, maxPosition = 0;
  kit::Color color = kit::Color::clear();
  kit::Color topColor = kit::Color::clear();
  kit::Color bottomStartColor = kit::Color::clear();
  kit::Color bottomEndColor = kit::Color::clear();
  kit::Color bgColor = kit::Color::clear();  // kept for owners; not drawn
  float topAlpha = 0, bottomAlpha = 0, lineAlpha = 0, lineWidth = 0;
};

}  // namespace kestrova
