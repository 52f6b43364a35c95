#pragma once
// Amount texts for the screens: thousands separators, and 万 (ten thousand) units.

#include <cstdint>
#include <string>

namespace kestrova {

// The number truncated toward zero to a whole number, its digits grouped by three from the right
// with "," (999 → "999", 2345678.9 → "2,345,678"). A minus sign stays in front of the groups
// ("-1,000"). Beyond the 64-bit range the number is clamped to it.
std::string commaStringWithNumber(double number);

// Below 100000 the plain number; otherwise in 万: whole when a multiple of 10000 ("120万"), else
// with one decimal ("23.5万", 199999 → "20.0万").
std::string tenThousandStringWithNumber(std::int64_t number);

}  // namespace kestrova
