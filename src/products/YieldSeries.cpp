/*
 * Turns newest-first history rows into slot series and averages, and parses, computes and formats
 * calculator amounts as whole fen in int64_t.
 */
#include "products/YieldSeries.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "ui/DateFormatting.h"

namespace kestrova {

namespace {
constexpr double kDay = 86400;

std::string dayLabel(const std::optional<kit::Date>& date) {
  return date ? dateStringWithFormat(*date, "MM.dd") : std::string();
}
}  // namespace

double sevenDayValue(const RateItem& row) { return row.itemRateSevenDays; }
double tenThousandValue(const RateItem& row) { return row.itemRateTenThousands; }

double RateSeries::valueAt(size_t index, const std::function<double(const RateItem&)>& value) const {
  if (index >= values.size() || !values[index]) return 0;
  return value(*values[index]);
}

double RateSeries::leadIn(const std::function<double(const RateItem&)>& value) const {
  if (values.size() < 2 || !values[1]) return 0;
  const double x = value(*values[1]);
  if (values.size() < 3 || !values[2]) return x;
  const double y = value(*values[2]);
  // With a first slot of 2.5 and a second of 2.7, the step is 0.2 and the lead-in is 2.5 − 0.2 =
  // 2.3.
  return x - (y - x);
}

RateSeries buildRateSeries(const std::vector<std::shared_ptr<RateItem>>& rows, int slots) {
  RateSeries series;
  series.labels.reserve(static_cast<size_t>(slots) + 1);
  series.values.reserve(static_cast<size_t>(slots) + 1);
  series.labels.emplace_back();
  series.values.emplace_back();
  const int n = static_cast<int>(rows.size());
  std::optional<kit::Date> start;
  // A start date exists only when there are fewer rows than slots and the oldest date is readable;
  // 30 slots and 28 rows put it two days before the oldest row.
  if (n > 0 && n < slots && rows.back()) {
    if (auto oldest = normalDate(rows.back()->itemDate)) start = oldest->addingTimeInterval(-(slots - n) * kDay);
  }
  for (int i = 0; i < slots; ++i) {
    // Slot i takes row slots − i − 1 when that row exists. With 30 slots and 28 rows, slots 0 and
    // 1 are empty and labelled start and start plus one day, slot 2 takes row 27 (the oldest) and
    // slot 29 takes row 0 (the newest).
    const int b = slots - i;
    if (b <= n) {
      const auto& row = rows[static_cast<size_t>(b - 1)];
      series.values.push_back(row);
      series.labels.push_back(row ? dayLabel(normalDate(row->itemDate)) : std::string());
    } else {
      series.values.emplace_back();
      series.labels.push_back(start ? dayLabel(start->addingTimeInterval(i * kDay)) : std::string());
    }
  }
  return series;
}

std::optional<RateAverages> rateAverages(const std::vector<std::shared_ptr<RateItem>>& rows,
                                         const std::function<double(const RateItem&)>& value) {
  if (rows.empty()) return std::nullopt;
  double all = 0, week = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A null row adds 0 but still counts in the divisor. Ten rows give a week average of the first
    // seven values over 7 and a month average of all ten over 10.
    const double v = rows[i] ? value(*rows[i]) : 0;
    all += v;
    if (i < 7) week += v;
  }
  const double n = static_cast<double>(rows.size());
  return RateAverages{week / (rows.size() < 7 ? n : 7.0), all / n};
}

std::optional<int64_t> parseYuanToFen(std::string_view text) {
  if (text.empty()) return 0;
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // ".5" has no whole part and is rejected; "12." passes with no decimals and gives 1200.
  if (whole.empty() || decimals.size() > 2) return std::nullopt;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t yuan = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    // Keeps yuan at most the int64 maximum / 100 − 1, so yuan × 100 plus up to 99 fen cannot
    // overflow.
    if (yuan > (kMax / 100 - 1 - (c - '0')) / 10) return std::nullopt;
    yuan = yuan * 10 + (c - '0');
  }
  int64_t cents = 0;
  for (size_t i = 0; i < 2; ++i) {
    int digit = 0;
    if (i < decimals.size()) {
      const char c = decimals[i];
      if (c < '0' || c > '9') return std::nullopt;
      digit = c - '0';
    }
    // A single decimal is padded with a zero: "12.5" gives 1250.
    cents = cents * 10 + digit;
  }
  return yuan * 100 + cents;
}

std::optional<int64_t> parseDays(std::string_view text) {
  int64_t days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Rejects the input before days × 10 + 9 could pass the int64 maximum.
    if (days > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
    days = days * 10 + (c - '0');
  }
  return days;
}

std::optional<int64_t> incomeFen(int64_t days, int64_t fen, double ratePercent) {
  if (!std::isfinite(ratePercent) || !(ratePercent > 0)) return std::nullopt;
  // 1,000,000 fen at 3.65% for 30 days gives 30/365 × 1,000,000 × 0.0365 = 3000 fen.
  const double income = static_cast<double>(days) / 365.0 * static_cast<double>(fen) * (ratePercent / 100);
  // The cap just below the int64 maximum keeps the result of llround within range.
  if (!std::isfinite(income) || income >= 9.2e18) return std::nullopt;
  return std::llround(income);
}

std::string yuanText(int64_t fen) {
  const bool negative = fen < 0;
  // Negating in unsigned arithmetic also covers the most negative int64_t; −5 gives "-0.05".
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
  const uint64_t cents = magnitude % 100;
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return text;
}

}  // namespace kestrova
