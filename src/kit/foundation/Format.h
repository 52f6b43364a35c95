#pragma once
// printf-style text building, checked by the compiler. Texts go in as `.c_str()` with "%s".

#include <cstdarg>
#include <string>

namespace kit {

std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stringWithFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace kit
