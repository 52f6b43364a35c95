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

}  // namespace kit
