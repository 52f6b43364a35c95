#pragma once
// What a drawn view puts on the canvas, listed before drawing so that layout can be read and
// checked without pixels.
#include <string>
#include <vector>

#include "kit/graphics/GraphicsContext.h"

namespace kestrova {

struct DrawnText {
  std::string text;
  kit::Rect rect;
  kit::TextStyle style;
};

struct DrawnFill {
  kit::Rect rect;
  kit::Color color;
};

inline kit::TextStyle textStyle(const kit::Font& font, const kit::Color& color,
                                kit::TextAlignment alignment = kit::TextAlignment::Left,
                                kit::LineBreakMode mode = kit::LineBreakMode::WordWrap) {
  kit::TextStyle style;
  style.font = font;
  style.color = color;
  style.alignment = alignment;
  style.lineBreakMode = mode;
  return style;
}

struct DrawCommands {
  std::vector<DrawnText> texts;
  std::vector<DrawnFill> fills;

  void drawInto(kit::GraphicsContext& context) const {
    for (const auto& fill : fills) {
      context.setFillColor(fill.color);
      context.fillRect(fill.rect);
    }
    for (const auto& text : texts) context.drawText(text.text, text.rect, text.style);
  }
};

}  // namespace kestrova
