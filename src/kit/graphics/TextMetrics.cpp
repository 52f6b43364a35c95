/*
 * Measures text with a fixed per-character width table and breaks it into lines. `lines` decodes
 * UTF-8 into code points with their advances, cuts the text into paragraphs at newlines and hands
 * each to `breakParagraph` for greedy wrapping. `measure` calls `lines`, then caps the line count
 * by `maxLines` and by the height, and rounds the size up.
 */
#include "kit/graphics/TextMetrics.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kit {

namespace {

constexpr std::string_view kNarrowLetters = "fijlrtI";
constexpr std::string_view kWideLetters = "mwMW";
constexpr std::string_view kNarrowPunctuation = ".,:;'!|()[]{}";
constexpr std::string_view kWideSymbols = "%@&";

bool isFullWidth(char32_t c) {
  const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// Closing punctuation stays with the character before it.
bool isClosing(char32_t c) {
  static constexpr std::u32string_view kClosing =
      U",.;:!?)]}\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF09\uFF3D\uFF5D"
      U"\u300D\u300F\u3011\u300B\u3009\u201D\u2019\u2026";
  return kClosing.find(c) != std::u32string_view::npos;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000; }

// A width that is zero, negative or at least 1e30 becomes infinite, which `breakParagraph` and
// `measure` read as no limit.
double limitOf(double v) { return (v <= 0 || v >= 1e30) ? TextMetrics::kNoLimit : v; }

struct CodePoint {
  char32_t value;
  size_t offset;  // in the UTF-8 text
  size_t length;
  double advance;
};

// Greedy line breaking of one paragraph (no newlines in it).
// `base` is where the paragraph starts in the whole text.
void breakParagraph(std::string_view text, size_t base, const std::vector<CodePoint>& cps, double maxWidth,
                    LineBreakMode mode, std::vector<TextMetrics::Line>& out) {
  auto makeLine = [&](size_t from, size_t to) {
    while (to > from && isSpace(cps[to - 1].value)) --to;
    TextMetrics::Line line;
    // A line's offset is the byte where its first code point starts, rebased onto the whole text
    // by `base`; only the trimmed range adds to its width.
    line.offset = base + (from < cps.size() ? cps[from].offset : text.size());
    for (size_t i = from; i < to; ++i) line.width += cps[i].advance;
    if (to > from)
      line.text = std::string(
          text.substr(cps[from].offset, cps[to - 1].offset + cps[to - 1].length - cps[from].offset));
    out.push_back(std::move(line));
  };
  // An empty paragraph, such as a blank line or text ending in a newline, still yields one empty
  // line, so it counts toward the measured height.
  if (cps.empty()) {
    TextMetrics::Line empty;
    empty.offset = base;
    out.push_back(std::move(empty));
    return;
  }
  if (mode == LineBreakMode::Clip || std::isinf(maxWidth)) {
    makeLine(0, cps.size());
    return;
  }
  const bool charWrap = mode == LineBreakMode::CharWrap;
  size_t start = 0;
  while (start < cps.size()) {
    double width = 0;
    size_t lastBreak = start;  // where the line may end (exclusive)
    size_t i = start;
    for (; i < cps.size(); ++i) {
      if (i > start) {
        const bool breakable = charWrap || isSpace(cps[i - 1].value) || isFullWidth(cps[i].value) ||
                               isFullWidth(cps[i - 1].value);
        // A break is recorded before character `i`, never before a space or closing punctuation.
        // At 10 pt within 15 points, "ab cd" records a break before 'c'. 'c' overflows at 19.6, so
        // the line ends there as "ab" (11.6 wide, the space trimmed), and "cd" follows.
        if (breakable && !isSpace(cps[i].value) && !isClosing(cps[i].value)) lastBreak = i;
      }
      // Spaces may hang past the edge; they are dropped at the break.
      if (!isSpace(cps[i].value) && width + cps[i].advance > maxWidth + 1e-9 && i > start) break;
      width += cps[i].advance;
    }
    if (i >= cps.size()) {
      makeLine(start, cps.size());
      return;
    }
    // With no break point on the line, the word is split just before the first overflowing
    // character.
    const size_t end = lastBreak > start ? lastBreak : i;
    makeLine(start, end);
    start = end;
    // Only the word-wrapping modes skip spaces at the start of the next line.
    if (!charWrap)
      while (start < cps.size() && isSpace(cps[start].value)) ++start;
  }
}

}  // namespace

double TextMetrics::advance(char32_t c, const Font& font) {
  double fraction = 0.6;
  // Controls other than tab, DEL, the U+200B-U+200F range and U+FEFF have no width.
  if (c < 0x20 && c != '\t') return 0;
  if (c == 0x7F || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) return 0;
  if (c == '\t') {
    fraction = 1.0;
  } else if (c == ' ' || c == 0xA0) {
    fraction = 0.22;
  } else if (c < 0x80) {
    const char ch = static_cast<char>(c);
    if (ch >= '0' && ch <= '9') {
      fraction = 0.56;
    } else if (kNarrowLetters.find(ch) != std::string_view::npos) {
      fraction = 0.33;
    } else if (kWideLetters.find(ch) != std::string_view::npos) {
      fraction = 0.86;
    } else if (ch >= 'A' && ch <= 'Z') {
      fraction = 0.66;
    } else if (ch >= 'a' && ch <= 'z') {
      fraction = 0.58;
    } else if (kNarrowPunctuation.find(ch) != std::string_view::npos) {
      fraction = 0.34;
    } else if (kWideSymbols.find(ch) != std::string_view::npos) {
      fraction = 0.93;
    } else {
      fraction = 0.57;
    }
  } else if (u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) {
    return 0;
  } else if (isFullWidth(c)) {
    // Full-width characters return the point size directly, before the bold factor is applied.
    return font.size;
  }
  // For example, a bold 'm' at 10 pt is 0.86 x 10 x 1.05 = 9.03.
  return fraction * font.size * (font.bold ? 1.05 : 1.0);
}

std::vector<TextMetrics::Line> TextMetrics::lines(std::string_view text, const Font& font, double maxWidth,
                                                  LineBreakMode mode) {
  std::vector<Line> out;
  if (text.empty()) return out;
  const double limit = limitOf(maxWidth);
  std::vector<CodePoint> paragraph;
  std::string_view paragraphText = text;
  size_t paragraphStart = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (true) {
    const int32_t at = i;
    // Past the end, `c` stays a newline, so the last paragraph is flushed by the same branch as a
    // real one.
    UChar32 c = '\n';
    if (i < length) {
      U8_NEXT(bytes, i, length, c);
      // Malformed UTF-8 counts as U+FFFD with that replacement's advance.
      if (c < 0) c = 0xFFFD;
    }
    if (at >= length || c == '\n') {
      paragraphText = text.substr(paragraphStart, static_cast<size_t>(at) - paragraphStart);
      // Offsets are made relative to the paragraph text for `breakParagraph`, which adds
      // `paragraphStart` back as `base`.
      for (auto& cp : paragraph) cp.offset -= paragraphStart;
      breakParagraph(paragraphText, paragraphStart, paragraph, limit, mode, out);
      paragraph.clear();
      paragraphStart = static_cast<size_t>(i);
      if (at >= length) break;
      continue;
    }
    // A carriage return is dropped, so "\r\n" ends a line like "\n".
    if (c == '\r') continue;
    const auto cp = static_cast<char32_t>(c);
    paragraph.push_back(
        CodePoint{cp, static_cast<size_t>(at), static_cast<size_t>(i - at), advance(cp, font)});
  }
  return out;
}

Size TextMetrics::measure(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode) {
  return measure(text, font, Size{maxWidth, kNoLimit}, mode, 0);
}

Size TextMetrics::measure(std::string_view text, const Font& font, Size constraint, LineBreakMode mode,
                          int maxLines) {
  if (text.empty()) return Size{0, 0};
  const double maxWidth = limitOf(constraint.width);
  const double maxHeight = limitOf(constraint.height);
  const auto all = lines(text, font, maxWidth, mode);
  const double lineHeight = font.lineHeight();
  size_t count = all.size();
  if (maxLines > 0) count = std::min(count, static_cast<size_t>(maxLines));
  if (!std::isinf(maxHeight) && lineHeight > 0)
    count = std::min(count, static_cast<size_t>(std::max(1.0, std::floor(maxHeight / lineHeight + 1e-9))));
  double width = 0;
  for (size_t i = 0; i < count; ++i) width = std::max(width, all[i].width);
  // Capping to the limit matters when one character is wider than the line.
  width = std::min(width, maxWidth);
  // Subtracting 1e-9 before rounding keeps sums like 12.0000000001 from rounding up to 13.
  return Size{std::ceil(width - 1e-9), std::ceil(lineHeight * static_cast<double>(count) - 1e-9)};
}

}  // namespace kit
