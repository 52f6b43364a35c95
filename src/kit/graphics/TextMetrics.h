#pragma once
// Text measuring with one fixed metrics table, so layout is the same on every machine whatever
// fonts are installed. Drawing (GraphicsContext::drawText) breaks lines exactly as measured here.
//
// Advance widths, as fractions of the point size:
//
//   class                                        chars                                advance
//   zero width                                   controls, U+200B-U+200F, U+FEFF,     0
//                                                combining marks
//   space                                        ' ', U+00A0                          0.22
//   tab                                          '\t'                                 1.0
//   digits                                       0-9                                  0.56
//   narrow ASCII letters                         f i j l r t I                        0.33
//   wide ASCII letters                           m w M W                              0.86
//   other ASCII capitals                         A-Z                                  0.66
//   other ASCII small letters                    a-z                                  0.58
//   narrow punctuation                           . , : ; ' ! | ( ) [ ] { }            0.34
//   wide symbols                                 % @ &                                0.93
//   other ASCII symbols                          " # $ * + - / < = > ? \ ^ _ ` ~      0.57
//   full width (East Asian wide or full-width:   一 。 ， Ａ ...                       1.0
//   CJK, kana, hangul, full-width forms, emoji)
//   anything else (accented Latin, Greek, ...)                                        0.6
//
// The fractions follow the proportional Latin and the full-width glyphs of the family drawn
// ("Noto Sans CJK SC"), rounded up a little within each class, so drawn text fits its measured box.
//
// Bold text is 5% wider except full-width characters. A line is Font::lineHeight() high (the point
// size x 1.2, rounded up). Widths are summed per line; a measured size is rounded up to whole points.
//
// Line breaking: a newline always ends a line. Word wrap (also used by the truncating modes) breaks
// after spaces and before or after a full-width character, but never before closing punctuation
// ("，" "。" "）" ...); a word longer than the line breaks between characters. Char wrap breaks between any
// two characters. Clip keeps each paragraph on one line. Spaces at the end of a line do not count; a wrapped
// line drops the spaces it starts with.

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Geometry.h"
#include "kit/graphics/Font.h"

namespace kit {

class TextMetrics {
 public:
  static constexpr double kNoLimit = std::numeric_limits<double>::infinity();

  struct Line {
    std::string text;   // without the newline and the spaces it was broken at
    double width = 0;   // unrounded
    size_t offset = 0;  // where the line starts in the measured text, in bytes
  };

  // The advance of one code point in a font.
  static double advance(char32_t codePoint, const Font& font);
  static double lineHeight(const Font& font) { return font.lineHeight(); }

  // The lines `text` breaks into within `maxWidth` (<= 0, infinite or huge for no limit).
  static std::vector<Line> lines(std::string_view text, const Font& font, double maxWidth,
                                 LineBreakMode mode = LineBreakMode::WordWrap);

  // The size of the text laid out within `maxWidth`: the widest line and the line count times the
  // line height, each rounded up to a whole point; the empty text measures 0 x 0.
  static Size measure(std::string_view text, const Font& font, double maxWidth = kNoLimit,
                      LineBreakMode mode = LineBreakMode::WordWrap);
  // The same within a box: no more lines than fit its height (at least one) nor than `maxLines`
  // (0 for any), and no wider than its width.
  static Size measure(std::string_view text, const Font& font, Size constraint, LineBreakMode mode,
                      int maxLines = 0);
};

}  // namespace kit
