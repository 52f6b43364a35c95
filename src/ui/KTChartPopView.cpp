/*
 * Draws a chart's value bubble. When needPopBubble is set, it fills a rounded box and a small
 * triangular pointer under it with backColor, then draws the text in the box: white on a bubble,
 * textColor otherwise. draw gets the box from boxRect and uses it for both the fill and the text,
 * so the two always line up.
 */
#include "ui/KTChartPopView.h"

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

KTChartPopView::KTChartPopView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
}

// The box is half the bounds wide and 4 points shorter, leaving room for the pointer at the
// bottom. popType picks its left edge, and any other type keeps r's own x. For a 100-wide view:
// type 0 gives 43, type 1 gives 25, type 2 gives 7, type 3 gives 38 and type 4 gives 12.
kit::Rect KTChartPopView::boxRect(const kit::Rect& r) const {
  double x = r.x();
  switch (popType) {
    case 0:
      x = r.width() / 2 - 7;
      break;
    case 1:
      x = r.width() / 4;
      break;
    case 2:
      x = 7;
      break;
    case 3:
      x = r.width() / 2 - 12;
      break;
    case 4:
      x = 12;
      break;
    default:
      break;
  }
  return kit::Rect(x, r.y(), r.width() / 2, r.height() - 4);
}

void KTChartPopView::draw(kit::GraphicsContext& context) {
  const kit::Rect b = bounds();
  const kit::Rect box = boxRect(b);
  context.setFillColor(backColor);
  if (needPopBubble) {
    context.fill(kit::Path::roundedRect(box, 2));
    const double w = b.width(), h = b.height();
    context.beginPath();
    // The pointer is 7 points wide and centred on the view. Its base is on the box's bottom edge
    // at h - 4 and its tip is at h.
    context.moveTo({(w - 7) / 2, h - 4});
    context.lineTo({(w - 7) / 2 + 7, h - 4});
    context.lineTo({w / 2, h});
    context.closePath();
    context.fillPath();
  }
  kit::TextStyle style;
  style.font = kit::Font::system(13);
  style.color = needPopBubble ? kit::Color::white() : textColor;
  style.alignment = kit::TextAlignment::Center;
  style.lineBreakMode = kit::LineBreakMode::Clip;
  style.maxLines = 1;
  context.drawText(text, box, style);
}

}  // namespace kestrova
