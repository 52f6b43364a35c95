#pragma once
// Fonts and the text layout options that labels, buttons and fields share.

#include <cmath>
#include <string>

namespace kit {

struct Font {
  // An empty family is the system font.
  std::string family;
  double size = 17;
  bool bold = false;

  static Font system(double size) { return Font{"", size, false}; }
  static Font boldSystem(double size) { return Font{"", size, true}; }
  static Font named(std::string family, double size) { return Font{std::move(family), size, false}; }

  // The height of one line of text, in whole points.
  double lineHeight() const { return std::ceil(size * 1.2 - 1e-9); }
  bool operator==(const Font&) const = default;
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

}  // namespace kit
