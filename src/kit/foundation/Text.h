#pragma once
// Reading numbers and truth values out of free text the way the platform's text type does, and
// measuring text in the platform's units (UTF-16 code units).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kit {

// Leading decimal integer after optional white space and sign ("  -12abc" → -12, "3.9" → 3,
// "abc" → 0, "0x10" → 0); saturates at the 64-bit limits.
std::int64_t integerValueOfText(std::string_view text);
// The same, saturated to 32 bits.
std::int32_t intValueOfText(std::string_view text);
// Leading decimal floating-point number ("1e3" → 1000, ".5x" → 0.5, "abc" → 0); overflow
// gives ±HUGE_VAL, no hexadecimal, infinity or NaN spelling is read.
double doubleValueOfText(std::string_view text);
// True when, after white space, an optional sign and leading zeros, the text starts with Y, y,
// T, t or a digit 1-9 ("00T" → true, "-0009" → true, "N" → false, "0" → false).
bool boolValueOfText(std::string_view text);

// Length in UTF-16 code units, as the platform counts characters. An invalid UTF-8 byte counts
// as one unit.
std::size_t utf16Length(std::string_view utf8);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace kit
