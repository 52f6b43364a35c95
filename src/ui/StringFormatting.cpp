#include "ui/StringFormatting.h"

#include <cmath>
#include <limits>

#include "kit/foundation/Format.h"

namespace kestrova {

namespace {

long long truncatedToWhole(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
  if (number <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(number);
}

}  // namespace

std::string commaStringWithNumber(double number) {
  const std::string text = kit::stringWithFormat("%lld", truncatedToWhole(number));
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.size() <= 3) return text;

  std::string grouped;
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    grouped.push_back(',');
    grouped.append(digits, i, 3);
  }
  return negative ? "-" + grouped : grouped;
}

std::string tenThousandStringWithNumber(std::int64_t number) {
  if (number < 100000) return kit::stringWithFormat("%lld", static_cast<long long>(number));
  if (number % 10000 == 0) return kit::stringWithFormat("%lld万", static_cast<long long>(number / 10000));
  return kit::stringWithFormat("%.1f万", static_cast<double>(number) / 10000.0);
}

}  // namespace kestrova
