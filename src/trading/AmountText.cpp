/*
 * Reads typed amounts strictly into whole fen, formats fen back as yuan text, and turns service
 * doubles and fen differences into int64 values that saturate instead of overflowing. Parsing
 * walks the text once, keeps the integer and decimal parts apart, and refuses at the first bad
 * character.
 */
#include "trading/AmountText.h"

#include <cmath>
#include <limits>

namespace kestrova {

namespace {
constexpr const char* kNotANumber = "请输入正确的金额";
constexpr const char* kTooManyDecimals = "金额最多保留两位小数";
constexpr const char* kTooLarge = "金额超出可输入范围";
}  // namespace

ParsedAmount parseAmountFen(const std::string& text) {
  int64_t yuan = 0;
  int64_t cents = 0;
  int integerDigits = 0;
  int decimals = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return {std::nullopt, kNotANumber};
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return {std::nullopt, kNotANumber};
    const int digit = c - '0';
    if (point) {
      if (++decimals > 2) return {std::nullopt, kTooManyDecimals};
      cents = cents * 10 + digit;
    } else {
      ++integerDigits;
      // Beyond the largest amount long before int64 could overflow.
      if (yuan > kLargestAmountFen / 100) return {std::nullopt, kTooLarge};
      yuan = yuan * 10 + digit;
    }
  }
  if (integerDigits == 0) return {std::nullopt, kNotANumber};
  // One decimal counts tenths: "12.3" leaves cents 3, which is scaled to 30 and gives 1230 fen,
  // while "12." leaves 0 and gives 1200.
  if (decimals == 1) cents *= 10;
  // Checked again after the loop because the last integer digit may push yuan past the limit.
  // "1000000000000.01" passes this check with yuan exactly at the limit, and the fen check below
  // refuses it.
  if (yuan > kLargestAmountFen / 100) return {std::nullopt, kTooLarge};
  const int64_t fen = yuan * 100 + cents;
  if (fen > kLargestAmountFen) return {std::nullopt, kTooLarge};
  return {fen, {}};
}

int64_t amountFenOrZero(const std::string& text) { return parseAmountFen(text).fen.value_or(0); }

std::string fenAsYuanText(int64_t fen) {
  const bool negative = fen < 0;
  // The magnitude as unsigned, so that the most negative value has one too.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
  std::string cents = std::to_string(magnitude % 100);
  // For -5 fen the magnitude is 5, the cents pad to "05", and the result is "-0.05".
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

int64_t fenOf(double serviceFen) {
  if (std::isnan(serviceFen)) return 0;
  constexpr double top = 9.2e18;
  // 9.2e18 stays below the int64 maximum, so llround below only gets values that int64 can
  // represent.
  if (serviceFen >= top) return std::numeric_limits<int64_t>::max();
  if (serviceFen <= -top) return std::numeric_limits<int64_t>::min();
  return std::llround(serviceFen);
}

int64_t fenMinus(int64_t a, int64_t b) {
  int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  // Only a negative b can overflow upward: a = max and b = -1 give max.
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace kestrova
