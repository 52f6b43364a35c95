#pragma once
// Text helpers of the view tree: ranges counted in UTF-16 units (as the screens count text lengths),
// and the text-measuring hook that layout uses.

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Geometry.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Font.h"

namespace kit {

// A range of text in UTF-16 code units.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// Replaces `range` (UTF-16 units, clamped to the text) of `utf8` with `replacement`.
std::string replaceUtf16Range(std::string_view utf8, TextRange range, std::string_view replacement);
// The part of `utf8` covered by `range` (UTF-16 units, clamped).
std::string substringUtf16(std::string_view utf8, TextRange range);
// The range of the last user-perceived character (a surrogate pair counts as one), empty for "".
TextRange lastCharacterRange(std::string_view utf8);
// Splits text into its code points, each as UTF-8.
std::vector<std::string> splitCodePoints(std::string_view utf8);

constexpr double kUnlimited = std::numeric_limits<double>::max();

struct TextLayoutRequest {
  std::string_view text;
  Font font;
  // Bounding box to fit into; kUnlimited (or <= 0) for no limit on that side.
  Size constraint{kUnlimited, kUnlimited};
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  // 0 = as many lines as fit.
  int maxLines = 0;
};

// Measures text as it would be laid out. The graphics layer installs the real metrics; until then
// a fixed approximation serves (see defaultMeasureText).
using TextMeasurer = std::function<Size(const TextLayoutRequest&)>;

Size textSize(const TextLayoutRequest& request);
Size textSize(std::string_view text, const Font& font, Size constraint = {kUnlimited, kUnlimited},
              LineBreakMode mode = LineBreakMode::WordWrap, int maxLines = 0);
void setTextMeasurer(TextMeasurer measurer);  // empty restores the default
// The approximation used until a measurer is installed: advance width 0.5 x size for narrow
// characters, 1.0 x size for wide (CJK) ones; line height 1.2 x size rounded up; lines broken at
// the constraint's width by the break mode.
Size approximateTextSize(const TextLayoutRequest& request);
// The advance of one code point under the default metrics.
double defaultAdvance(char32_t codePoint, double fontSize);

// One line of `text` as it is drawn `width` wide: whole when it fits (a line over by less than a
// point keeps all its characters), else shortened with "…" where a truncating `mode` keeps text (the
// tail, head or middle), or else the characters from its start that fit. What a view draws of a
// line and what the screen tester reads of it both come from here, so they cannot differ. A width
// of 0 or less (a view not laid out yet) keeps the whole line.
std::string lineAsDrawn(std::string_view text, const Font& font, double width, LineBreakMode mode);

// One line of text as laid out: where it starts in the text and how long it is (in bytes, without
// the newline and the spaces it was broken at), and how wide it is.
struct TextLine {
  size_t offset = 0;
  size_t length = 0;
  double width = 0;
  bool operator==(const TextLine&) const = default;
};
// Breaks text into lines within `maxWidth` (kUnlimited or <= 0 for no limit) as it is measured, so
// the screen tester can tell which characters a clipped line shows. The graphics layer installs the
// real line breaking beside the real metrics; until then the default metrics serve.
using TextLineBreaker = std::function<std::vector<TextLine>(std::string_view text, const Font& font,
                                                            double maxWidth, LineBreakMode mode)>;
std::vector<TextLine> textLines(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode);
void setTextLineBreaker(TextLineBreaker breaker);  // empty restores the default
std::vector<TextLine> approximateTextLines(std::string_view text, const Font& font, double maxWidth,
                                           LineBreakMode mode);

}  // namespace kit
