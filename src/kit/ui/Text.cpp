/*
 * Measures and breaks text, and edits UTF-8 text by UTF-16 ranges, which are converted through ICU
 * strings. Measuring goes through textSize and line breaking through textLines. Each first copies
 * its installed function object under its own mutex and then calls it without the lock, falling
 * back to the default metrics when none is installed. The default path decodes code points with
 * their byte offsets (layLines), splits them at newlines and wraps each paragraph (wrapParagraph).
 * lineAsDrawn builds on textSize, measuring candidate lines one at a time until one fits.
 */
#include "kit/ui/Text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kit {

namespace {

icu::UnicodeString toUnicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Guards the installed measurer; textSize copies it out under this lock, so a measurer installed
// meanwhile does not affect a measure already running.
std::mutex measurerMutex;
TextMeasurer& installedMeasurer() {
  static TextMeasurer measurer;
  return measurer;
}

// Only the Wide and Fullwidth East Asian widths count as wide; every other class advances as
// narrow.
bool isWide(char32_t c) {
  const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// Newlines are not spaces here; layLines splits paragraphs at them before wrapping.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Maps "no limit" to infinity so later comparisons need no special case: a width of 0, a negative
// width and kUnlimited all become infinity.
double limitOf(double v) { return (v <= 0 || v >= kUnlimited) ? std::numeric_limits<double>::infinity() : v; }

// One line of a paragraph: its code points [from, to) without the spaces it was broken at, and
// its width.
struct Span {
  size_t from = 0;
  size_t to = 0;
  double width = 0;
};

// Breaks one paragraph (no newlines) into lines.
void wrapParagraph(const std::vector<char32_t>& cps, double size, double maxWidth, LineBreakMode mode,
                   std::vector<Span>& lines) {
  std::vector<double> adv(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) adv[i] = defaultAdvance(cps[i], size);
  // Clip never wraps, so the whole paragraph becomes one line whose width includes any trailing
  // spaces.
  const bool noWrap = mode == LineBreakMode::Clip;
  if (noWrap || std::isinf(maxWidth)) {
    double w = 0;
    for (double a : adv) w += a;
    lines.push_back({0, cps.size(), w});
    return;
  }
  // A line without its trailing spaces.
  auto trimmed = [&](size_t from, size_t to) {
    while (to > from && isSpace(cps[to - 1])) --to;
    double w = 0;
    for (size_t i = from; i < to; ++i) w += adv[i];
    return Span{from, to, w};
  };
  size_t lineStart = 0;
  while (lineStart < cps.size()) {
    double w = 0;
    size_t i = lineStart;
    size_t lastBreak = lineStart;  // a position where the line may end (exclusive end)
    for (; i < cps.size(); ++i) {
      // A line may end anywhere under CharWrap; otherwise only after a space, or before or after a
      // wide character, and never at the line's own start.
      const bool canBreakBefore =
          mode == LineBreakMode::CharWrap ||
          (i > lineStart && (isSpace(cps[i - 1]) || isWide(cps[i]) || isWide(cps[i - 1])));
      if (canBreakBefore) lastBreak = i;
      // Spaces never overflow and may hang past the width; the first non-space that would pass it
      // (with a 1e-9 tolerance) ends the scan at i.
      if (!isSpace(cps[i]) && w + adv[i] > maxWidth + 1e-9) break;
      w += adv[i];
    }
    if (i >= cps.size()) {
      lines.push_back(trimmed(lineStart, cps.size()));
      return;
    }
    // Ends at the last break opportunity, else at the overflowing character. At size 10 and width
    // 20, "ab cd" scans to 'd' (20 + 5 > 20) with lastBreak 3, giving "ab" (width 10) once the
    // space is trimmed, then "cd".
    size_t end = lastBreak > lineStart ? lastBreak : i;
    // Forcing one character keeps the loop moving when even the first character is wider than
    // maxWidth.
    if (end == lineStart) end = lineStart + 1;  // a single character wider than the line
    lines.push_back(trimmed(lineStart, end));
    lineStart = end;
    while (lineStart < cps.size() && isSpace(cps[lineStart]) && mode != LineBreakMode::CharWrap) ++lineStart;
  }
}

// The lines of `text` by the default metrics, each with the text's code point indices.
struct Laid {
  std::vector<Span> lines;
  std::vector<size_t> byteOffsets;  // of each code point, and one past the end
};
// Ill-formed UTF-8 makes U8_NEXT return a negative value, which is stored as U+FFFD, so every byte
// position still maps to a code point.
Laid layLines(std::string_view text, double size, double maxWidth, LineBreakMode mode) {
  Laid laid;
  std::vector<char32_t> cps;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  while (at < length) {
    laid.byteOffsets.push_back(static_cast<size_t>(at));
    UChar32 c;
    U8_NEXT(s, at, length, c);
    cps.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  laid.byteOffsets.push_back(text.size());
  std::vector<char32_t> paragraph;
  std::vector<size_t> indices;  // of the paragraph's code points in the text
  // Running to i == cps.size() flushes the last paragraph. An empty paragraph gives one empty line
  // when the width is unlimited or the mode is Clip, and no line otherwise.
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i == cps.size() || cps[i] == '\n') {
      std::vector<Span> lines;
      wrapParagraph(paragraph, size, maxWidth, mode, lines);
      for (const Span& line : lines) {
        // An empty line takes the index of the newline or text end that closed it.
        const size_t from = line.from < indices.size() ? indices[line.from] : i;
        // The end is one past the last kept code point, so the dropped spaces and '\r' fall
        // outside the line.
        const size_t to = line.to > line.from ? indices[line.to - 1] + 1 : from;
        laid.lines.push_back({from, to, line.width});
      }
      paragraph.clear();
      indices.clear();
    } else if (cps[i] != '\r') {
      paragraph.push_back(cps[i]);
      indices.push_back(i);
    }
  }
  return laid;
}

std::mutex breakerMutex;
TextLineBreaker& installedBreaker() {
  static TextLineBreaker breaker;
  return breaker;
}

}  // namespace

std::string replaceUtf16Range(std::string_view utf8, TextRange range, std::string_view replacement) {
  icu::UnicodeString s = toUnicode(utf8);
  const int32_t len = s.length();
  // Clamps the start to the text and the count to what remains: with 5 units and range {3, 10}, 2
  // units from 3 are replaced; a start past the end appends.
  const int32_t start = static_cast<int32_t>(std::min<size_t>(range.location, static_cast<size_t>(len)));
  const int32_t count =
      static_cast<int32_t>(std::min<size_t>(range.length, static_cast<size_t>(len - start)));
  s.replace(start, count, toUnicode(replacement));
  return toUtf8(s);
}

std::string substringUtf16(std::string_view utf8, TextRange range) {
  icu::UnicodeString s = toUnicode(utf8);
  const int32_t len = s.length();
  const int32_t start = static_cast<int32_t>(std::min<size_t>(range.location, static_cast<size_t>(len)));
  const int32_t count =
      static_cast<int32_t>(std::min<size_t>(range.length, static_cast<size_t>(len - start)));
  return toUtf8(s.tempSubString(start, count));
}

TextRange lastCharacterRange(std::string_view utf8) {
  icu::UnicodeString s = toUnicode(utf8);
  const int32_t len = s.length();
  if (len == 0) return {};
  // Steps back one code point, so a trailing surrogate pair gives a length of 2: "a😀" (3 units)
  // yields {1, 2}.
  const int32_t start = s.moveIndex32(len, -1);
  return {static_cast<size_t>(start), static_cast<size_t>(len - start)};
}

std::vector<std::string> splitCodePoints(std::string_view utf8) {
  std::vector<std::string> out;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT always advances past at least one byte, so an ill-formed sequence becomes its own
    // piece and the loop ends.
    U8_NEXT(s, i, length, c);
    (void)c;
    out.emplace_back(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return out;
}

double defaultAdvance(char32_t c, double fontSize) {
  // Control characters take no width; at size 17, 'a' advances 8.5 and a wide character 17.
  if (c < 0x20 || c == 0x7F) return 0;
  if (c < 0x80) return 0.5 * fontSize;
  return (isWide(c) ? 1.0 : 0.5) * fontSize;
}

Size approximateTextSize(const TextLayoutRequest& r) {
  // Empty text is zero by zero, even though an empty line would still have a line height.
  if (r.text.empty()) return {0, 0};
  const double maxWidth = limitOf(r.constraint.width);
  const double maxHeight = limitOf(r.constraint.height);
  const double lineHeight = r.font.lineHeight();

  const auto lines = layLines(r.text, r.font.size, maxWidth, r.lineBreakMode).lines;
  size_t count = lines.size();
  // Lines are limited by maxLines first, then by the lines that fit the height.
  if (r.maxLines > 0) count = std::min(count, static_cast<size_t>(r.maxLines));
  if (!std::isinf(maxHeight)) {
    // A huge (but finite) height fits every line; compare as doubles so the cast cannot overflow.
    const double fitting = std::max(1.0, std::floor(maxHeight / lineHeight + 1e-9));
    if (fitting < static_cast<double>(count)) count = static_cast<size_t>(fitting);
  }
  double width = 0;
  for (size_t i = 0; i < count; ++i) width = std::max(width, lines[i].width);
  // A Clip line, or a single character wider than the limit, can exceed maxWidth, so the width is
  // clamped.
  width = std::min(width, maxWidth);
  return {width, lineHeight * static_cast<double>(count)};
}

Size textSize(const TextLayoutRequest& request) {
  TextMeasurer measurer;
  {
    std::lock_guard<std::mutex> guard(measurerMutex);
    measurer = installedMeasurer();
  }
  return measurer ? measurer(request) : approximateTextSize(request);
}

Size textSize(std::string_view text, const Font& font, Size constraint, LineBreakMode mode, int maxLines) {
  return textSize(TextLayoutRequest{text, font, constraint, mode, maxLines});
}

std::string lineAsDrawn(std::string_view text, const Font& font, double width, LineBreakMode mode) {
  if (text.empty() || width <= 0) return std::string(text);
  const auto measure = [&](const std::string& line) {
    // Measures through textSize, so an installed measurer decides what fits.
    return textSize(line, font, Size{kUnlimited, kUnlimited}, mode, 1).width;
  };
  const auto characters = splitCodePoints(text);
  // The characters [from, to) as one text.
  const auto join = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += characters[i];
    return out;
  };
  // (Drawing lets a line overhang by less than a point rather than lose a character to it.)
  if (measure(std::string(text)) <= width + 1.0) return std::string(text);
  const bool shortens = mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                        mode == LineBreakMode::TruncateMiddle;
  if (!shortens) {
    size_t kept = 0;
    while (kept + 1 < characters.size() && measure(join(0, kept + 1)) <= width + 1.0) ++kept;
    return join(0, kept);
  }
  static const std::string kEllipsis = "…";
  // The most characters that fit with the ellipsis, kept where the break mode keeps them.
  for (size_t kept = characters.size() - 1; kept > 0; --kept) {
    std::string candidate;
    switch (mode) {
      case LineBreakMode::TruncateHead:
        candidate = kEllipsis + join(characters.size() - kept, characters.size());
        break;
      case LineBreakMode::TruncateMiddle: {
        // The front takes the larger half: 5 kept characters put 3 before the ellipsis and 2 after
        // it.
        const size_t front = (kept + 1) / 2;
        candidate = join(0, front) + kEllipsis + join(characters.size() - (kept - front), characters.size());
        break;
      }
      default:
        candidate = join(0, kept) + kEllipsis;
        break;
    }
    // Shortened candidates get no one-point allowance, unlike the whole line.
    if (measure(candidate) <= width) return candidate;
  }
  return kEllipsis;
}

void setTextMeasurer(TextMeasurer measurer) {
  std::lock_guard<std::mutex> guard(measurerMutex);
  installedMeasurer() = std::move(measurer);
}

std::vector<TextLine> approximateTextLines(std::string_view text, const Font& font, double maxWidth,
                                           LineBreakMode mode) {
  if (text.empty()) return {};
  const Laid laid = layLines(text, font.size, limitOf(maxWidth), mode);
  std::vector<TextLine> out;
  for (const Span& line : laid.lines) {
    // byteOffsets ends with the text's size, so a line ending at the last code point still has an
    // end offset.
    const size_t from = laid.byteOffsets[line.from];
    out.push_back({from, laid.byteOffsets[line.to] - from, line.width});
  }
  return out;
}

std::vector<TextLine> textLines(std::string_view text, const Font& font, double maxWidth,
                                LineBreakMode mode) {
  // Copied out under breakerMutex for the same reason as in textSize.
  TextLineBreaker breaker;
  {
    std::lock_guard<std::mutex> guard(breakerMutex);
    breaker = installedBreaker();
  }
  return breaker ? breaker(text, font, maxWidth, mode) : approximateTextLines(text, font, maxWidth, mode);
}

void setTextLineBreaker(TextLineBreaker breaker) {
  std::lock_guard<std::mutex> guard(breakerMutex);
  installedBreaker() = std::move(breaker);
}

}  // namespace kit
