#include "ui/KLGLine.h"

#include <cmath>

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

namespace {

kit::Point rounded(kit::Point p) { return kit::Point{std::round(p.x), std::round(p.y)}; }

}  // namespace

KLGLine::KLGLine(const kit::Rect& frame) : kit::View(frame) { setBackgroundColor(kit::Color::clear()); }

void KLGLine::draw(kit::GraphicsContext& context) {
  // Whole points, so neighbouring segments meet without seams.
  zeroPoint = rounded(zeroPoint);
  firstPoint = rounded(firstPoint);
  secondPoint = rounded(secondPoint);
  thirdPoint = rounded(thirdPoint);
  const double height = bounds().height();

  // The area between the segment and the top edge.
  context.setFillColor(topColor);
  context.setAlpha(topAlpha);
  context.beginPath();
  context.moveTo(firstPoint);
  context.lineTo(secondPoint);
  context.lineTo({secondPoint.x, 0});
  context.lineTo({firstPoint.x, 0});
  context.closePath();
  context.fillPath();

  context.save();
  // The area under the line, following the neighbours so the gradient's edge matches the line.
  context.beginPath();
  if (hasZeroPoint) {
    context.moveTo(zeroPoint);
    context.lineTo(firstPoint);
  } else {
    context.moveTo(firstPoint);
  }
  context.lineTo(secondPoint);
  if (hasThirdPoint) {
    context.lineTo(thirdPoint);
    context.lineTo({thirdPoint.x, height});
  } else {
    context.lineTo({secondPoint.x, height});
  }
  context.lineTo({zeroPoint.x, height});
  context.closePath();
  context.clip();
  // Never spill beyond the segment's own span or the gradient band.
  context.clipToRect(
      kit::Rect(firstPoint.x, maxPosition, secondPoint.x - firstPoint.x, minPosition - maxPosition));
  const double components[8] = {bottomStartColor.red,   bottomStartColor.green, bottomStartColor.blue,
                                bottomStartColor.alpha, bottomEndColor.red,     bottomEndColor.green,
                                bottomEndColor.blue,    bottomEndColor.alpha};
  context.drawLinearGradient(kit::LinearGradient::fromComponents(components, nullptr, 2),
                             {firstPoint.x, maxPosition}, {firstPoint.x, minPosition}, false, true);
  context.restore();
  // The fill's alpha stays in force for the line.

  context.setStrokeColor(color.withAlpha(color.alpha * lineAlpha));
  context.setLineWidth(lineWidth);
  context.setLineCap(kit::LineCap::Round);
  if (openRound) {
    context.beginPath();
    context.moveTo(firstPoint);
    context.lineTo(secondPoint);
    context.strokePath();
    if (hasThirdPoint) {
      context.beginPath();
      context.moveTo(secondPoint);
      context.lineTo(thirdPoint);
      context.strokePath();
    }
  } else {
    context.beginPath();
    if (hasZeroPoint) {
      context.moveTo(zeroPoint);
      context.lineTo(firstPoint);
    } else {
      context.moveTo(firstPoint);
    }
    context.lineTo(secondPoint);
    if (hasThirdPoint) context.lineTo(thirdPoint);
    context.strokePath();
  }
}

}  // namespace kestrova
