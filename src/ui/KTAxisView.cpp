/*
 * Works out and draws the chart's bottom axis. dotRects and gridLines turn the start and end
 * points, the dot count and the gap into rectangles and segments. draw strokes the axis line for
 * type 1, fills the dots, then strokes the grid lines, all in one stroke colour.
 */
#include "ui/KTAxisView.h"

#include <cmath>

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

float KTAxisView::dotSpacing() const {
  // A single dot has no spacing; it sits at the start.
  if (numberAxisX <= 1) return 0;
  // With start x 10, end x 111 and 11 dots, the spacing is (111 - 1 - 10) / 10 = 10 per step.
  return static_cast<float>((pointAxisXEnd.x - 1 - pointAxisXStart.x) / (numberAxisX - 1));
}

std::vector<kit::Rect> KTAxisView::dotRects() const {
  std::vector<kit::Rect> rects;
  if (type != 0 || numberAxisX < 1) return rects;
  const float c = dotSpacing();
  for (int i = 0; i < numberAxisX; ++i) {
    // Each 3×3 dot is centred on its rounded-up x and spans from 13 to 10 above the start y, where
    // the grid lines end.
    rects.emplace_back(std::ceil(pointAxisXStart.x + c * i) - 1.5, pointAxisXStart.y - 13, 3, 3);
  }
  return rects;
}

std::vector<KTAxisView::GridLine> KTAxisView::gridLines() const {
  std::vector<GridLine> lines;
  if (numberGap < 1) return lines;
  // Lines start half a gap in and repeat every numberGap points: with 12 points and a gap of 4,
  // count is 3 and lines fall at indices 2, 6 and 10.
  const int count = numberAxisX / numberGap;
  const int half = numberGap / 2;
  const float c = dotSpacing();
  // Type 0 lines run from the view's top; other types get ticks 3 high.
  const double top = type == 0 ? 0 : pointAxisXStart.y - 13;
  for (int i = 0; i < count; ++i) {
    const double x = std::ceil(pointAxisXStart.x + c * (half + i * numberGap));
    lines.push_back({{x, top}, {x, pointAxisXStart.y - 10}});
  }
  return lines;
}

void KTAxisView::draw(kit::GraphicsContext& context) {
  const kit::Color stroke = lineColor.withAlpha(lineColor.alpha * lineAlpha);
  context.setLineWidth(lineWidth);
  context.setStrokeColor(stroke);
  if (type == 1) {
    context.setLineCap(kit::LineCap::Round);
    context.beginPath();
    context.moveTo(pointAxisXStart);
    context.lineTo(pointAxisXEnd);
    context.strokePath();
  }
  context.setFillColor(dotColor);
  for (const auto& rect : dotRects()) context.fillEllipse(rect);
  context.setLineCap(kit::LineCap::Butt);
  for (const auto& line : gridLines()) {
    context.beginPath();
    context.moveTo(line.from);
    context.lineTo(line.to);
    context.strokePath();
  }
}

}  // namespace kestrova
