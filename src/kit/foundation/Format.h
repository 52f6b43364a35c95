#pragma once
// printf-style text building, checked by the compiler. Texts go in as `.c_str()` with "%s".

#include <cstdarg>
#include <string>

namespace kit {

std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stringWithFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The number cut toward zero to a whole number, its digits grouped by three from the right with ","
// and a minus sign in front ("-1,000"); NaN reads as 0 and the 64-bit range clamps.
std::string groupedWholeNumber(double number);

}  // namespace kit
