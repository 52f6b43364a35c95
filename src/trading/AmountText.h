#pragma once
// Money typed by the customer, read strictly into whole fen before anything is sent: digits, at
// most one point, at most two decimals. Anything else is refused with a message fit to show.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

struct ParsedAmount {
  std::optional<int64_t> fen;  // none when refused
  std::string message;         // why it was refused; empty when read
};

// The largest amount read: beyond it every typed text is refused (no field takes that much).
inline constexpr int64_t kLargestAmountFen = 100'000'000'000'000;  // 1 000 000 000 000 yuan

// "12", "12.", "12.3", "12.34" are read; "", "abc", " 2", "1.555", "-1", "1e3" and amounts above
// kLargestAmountFen are refused.
ParsedAmount parseAmountFen(const std::string& text);

// The reading of a text that is still being typed: its fen, or 0 when it does not read.
int64_t amountFenOrZero(const std::string& text);

// "%.2f" of fen / 100, computed on the whole number (no binary rounding): 12345 → "123.45".
std::string fenAsYuanText(int64_t fen);

// Fen of a service amount (a double in fen), rounded to the nearest fen; no limit (the largest
// finite double) and other values beyond int64 saturate.
int64_t fenOf(double serviceFen);

// a − b, held at the int64 ends instead of overflowing (amounts read from the service may be huge).
int64_t fenMinus(int64_t a, int64_t b);

}  // namespace kestrova
