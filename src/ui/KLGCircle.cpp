/*
 * Draws a chart dot as a filled ellipse in colorDot, then, when colorInsetDot is set, a smaller
 * ellipse on top.
 */
#include "ui/KLGCircle.h"

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

KLGCircle::KLGCircle(const kit::Rect& frame) : kit::View(frame) { setBackgroundColor(kit::Color::clear()); }

void KLGCircle::draw(kit::GraphicsContext& context) {
  const kit::Rect b = bounds();
  context.setFillColor(colorDot);
  context.fillEllipse(b);
  if (!colorInsetDot) return;
  context.save();
  const double w = b.width(), h = b.height();
  context.setFillColor(*colorInsetDot);
  // Example: radio 0.25 on a 14 pt dot insets 3.5 pt on each side, leaving a 7 pt inner disc.
  context.fillEllipse(
      kit::Rect(b.x() + w * radio, b.y() + h * radio, w * (1 - 2 * radio), h * (1 - 2 * radio)));
  context.restore();
}

}  // namespace kestrova
