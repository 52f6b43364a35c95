#pragma once
// The arithmetic behind the yield panels, the yield screen and the calculator: day series built
// from history rows (newest first), the lead-in point of a line, period averages, and the income
// of an amount over some days at a yearly rate. Dates go through the shared formatter, so the
// series are built on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ProductRecords.h"

namespace kestrova {

// A day series with its lead-in: entry 0 is the lead-in (no row, empty label), entries 1 … slots
// run from the oldest day (left) to the newest (right). A slot without a row holds null.
struct RateSeries {
  std::vector<std::string> labels;
  std::vector<std::shared_ptr<RateItem>> values;

  size_t size() const { return values.size(); }
  // The value of entry `index` (0 for a slot without a row).
  double valueAt(size_t index, const std::function<double(const RateItem&)>& value) const;
  // The lead-in point: the first slot's value continued to the left by the step to the second,
  // the first value alone when the second slot is empty, 0 when the first is empty.
  double leadIn(const std::function<double(const RateItem&)>& value) const;
};

// Builds `slots` day slots from `rows` (newest first), matching rows by position: with `slots`
// rows or more the newest `slots`; with fewer, the missing older days come first, labelled by
// counting back from the oldest row in steps of a day. A date that does not read as "yyyy-MM-dd"
// gives its slot an empty label.
RateSeries buildRateSeries(const std::vector<std::shared_ptr<RateItem>>& rows, int slots);

// The averages of the yield screen: the week over the newest seven rows (over all of them when
// fewer), the month over every row. None without rows.
struct RateAverages {
  double week = 0;
  double month = 0;
};
std::optional<RateAverages> rateAverages(const std::vector<std::shared_ptr<RateItem>>& rows,
                                         const std::function<double(const RateItem&)>& value);

double sevenDayValue(const RateItem& row);
double tenThousandValue(const RateItem& row);

// --- The calculator.

// A yuan amount as typed, read strictly: digits, optionally a point and at most two decimals;
// the empty text is 0. None for anything else or beyond what 64-bit fen hold.
std::optional<int64_t> parseYuanToFen(std::string_view text);
// A number of days: digits only, the empty text is 0; none otherwise.
std::optional<int64_t> parseDays(std::string_view text);
// The income in whole fen of `fen` over `days` at `ratePercent` a year (365 days), rounded to the
// nearest fen. None when the rate has no value (not above zero, or not a finite number).
std::optional<int64_t> incomeFen(int64_t days, int64_t fen, double ratePercent);
// Fen as yuan with two decimals ("1234.50").
std::string yuanText(int64_t fen);

}  // namespace kestrova
