#include "kit/foundation/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kit {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::int64_t integerValueOfText(std::string_view text) {
  std::size_t i = skipSpace(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that the most negative value is reachable.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) {
      overflow = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : kMax;
  if (negative) return value;
  return value == kMin ? kMax : -value;
}

std::int32_t intValueOfText(std::string_view text) {
  const std::int64_t v = integerValueOfText(text);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

double doubleValueOfText(std::string_view text) {
  std::size_t i = skipSpace(text, 0);
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  // from_chars takes no leading plus sign.
  std::string number(text.substr(start, end - start));
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large in magnitude gives infinity, too small gives zero.
    const bool negative = number[0] == '-';
    const std::size_t ePos = number.find_first_of("eE");
    const bool tinyExponent =
        ePos != std::string::npos && ePos + 1 < number.size() && number[ePos + 1] == '-';
    if (tinyExponent) return negative ? -0.0 : 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

bool boolValueOfText(std::string_view text) {
  std::size_t i = skipSpace(text, 0);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

namespace {

// Calls `each` with every code point of the text (a negative one for each ill-formed sequence,
// which ICU's decoder also gives for anything above U+10FFFF, surrogates and overlong forms)
// until it answers false. ICU counts in 32 bits, so long text is decoded window by window.
template <typename Each>
void forEachCodePoint(std::string_view utf8, Each each) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  constexpr std::size_t kWindow = std::size_t{1} << 30;
  std::size_t offset = 0;
  while (offset < utf8.size()) {
    // A full window stops four bytes short of its end, so that no sequence is cut by it.
    const auto length = static_cast<std::int32_t>(std::min(utf8.size() - offset, kWindow));
    std::int32_t i = 0;
    while (i < length && (length < static_cast<std::int32_t>(kWindow) || i < length - 4)) {
      UChar32 c;
      U8_NEXT(s + offset, i, length, c);
      if (!each(c)) return;
    }
    offset += static_cast<std::size_t>(i);
  }
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  forEachCodePoint(utf8, [&](UChar32 c) {
    units += (c > 0xFFFF) ? 2 : 1;
    return true;
  });
  return units;
}

bool isValidUtf8(std::string_view bytes) {
  bool valid = true;
  forEachCodePoint(bytes, [&](UChar32 c) {
    valid = c >= 0;
    return valid;
  });
  return valid;
}

}  // namespace kit
