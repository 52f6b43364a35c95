#pragma once
// The bottom of a line chart: a row of small dots (one per visible point) with full-height grid
// lines at the labelled points (type 0), an axis line with short ticks (type 1), or ticks only.
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/ui/View.h"

namespace kestrova {

class KTAxisView : public kit::View {
 public:
  using kit::View::View;

  void draw(kit::GraphicsContext& context) override;

  // Where the dots and grid lines go, in this view's coordinates.
  struct GridLine {
    kit::Point from, to;
  };
  std::vector<kit::Rect> dotRects() const;
  std::vector<GridLine> gridLines() const;

  kit::Color lineColor = kit::Color::clear();
  kit::Color dotColor = kit::Color::clear();
  float lineAlpha = 0, lineWidth = 0;
  kit::Point pointAxisXStart, pointAxisXEnd;
  int numberAxisX = 0;
  int numberGap = 1;
  unsigned type = 0;

 private:
  float dotSpacing() const;
};

}  // namespace kestrova
