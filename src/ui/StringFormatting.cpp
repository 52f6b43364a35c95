/*
 * Implements the two amount formatters. Digit grouping is left to the kit. The 万 form picks whole
 * or one-decimal output by whether the number divides evenly by 10000.
 */
#include "ui/StringFormatting.h"

#include "kit/foundation/Format.h"

namespace kestrova {

std::string commaStringWithNumber(double number) { return kit::groupedWholeNumber(number); }

std::string tenThousandStringWithNumber(std::int64_t number) {
  if (number < 100000) return kit::stringWithFormat("%lld", static_cast<long long>(number));
  if (number % 10000 == 0) return kit::stringWithFormat("%lld万", static_cast<long long>(number / 10000));
  return kit::stringWithFormat("%.1f万", static_cast<double>(number) / 10000.0);
}

}  // namespace kestrova
