/*
 * Builds printf-style text into a std::string. It measures first on a stack buffer and formats a
 * second time only when the text does not fit. Whole numbers are grouped by threes on top of this.
 */
#include "kit/foundation/Format.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kit {

std::string stringWithFormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[256];
  // Measures on a copy, because a va_list used once cannot be read again. The original is kept for
  // the second pass.
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
  // One extra byte for the terminator vsnprintf writes, cut off again by the resize.
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(needed));
  return out;
}

std::string stringWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = stringWithFormatV(format, args);
  va_end(args);
  return out;
}

std::string groupedWholeNumber(double number) {
  long long whole = 0;
  if (std::isnan(number)) {
    whole = 0;
  } else if (number >= 9223372036854775807.0) {
    whole = std::numeric_limits<long long>::max();
  } else if (number <= -9223372036854775808.0) {
    whole = std::numeric_limits<long long>::min();
  } else {
    whole = static_cast<long long>(number);
  }
  const std::string text = stringWithFormat("%lld", whole);
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.size() <= 3) return text;

  std::string grouped;
  // The leading group takes the digits left over after the threes: 1234567 has 7 digits, 7 % 3 =
  // 1, so "1" then ",234,567".
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    grouped.push_back(',');
    grouped.append(digits, i, 3);
  }
  return negative ? "-" + grouped : grouped;
}

}  // namespace kit
