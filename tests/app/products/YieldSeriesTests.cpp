// The day series of the yield panels and the yield screen, their lead-in point, the averages, and
// the calculator's reading of amounts and its incomes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "kit/foundation/Dates.h"
#include "products/YieldSeries.h"
#include "support/TestSupport.h"

namespace {

using kestrova::RateItem;
using RateList = std::vector<std::shared_ptr<kestrova::RateItem>>;

class YieldSeriesTest : public ::testing::Test {
 protected:
  // The zone is pinned so that dates such as "2015-05-10" always turn into the same days and
  // "MM.dd" labels, whatever the machine's zone is.
  YieldSeriesTest() { kit::setDeviceTimeZone("Asia/Shanghai"); }
  // Puts back the zone that zone_ captured when the fixture was built.
  ~YieldSeriesTest() override { kit::setDeviceTimeZone(zone_); }

  // `days` rows dated back from 2015-05-10, newest first, with values 1, 2, 3, … (newest first).
  static RateList rows(int days, int firstDay = 10) {
    RateList out;
    for (int i = 0; i < days; ++i) {
      auto row = std::make_shared<RateItem>();
      const int day = firstDay - i;
      char date[32];
      std::snprintf(date, sizeof date, "2015-05-%02d", day > 0 ? day : 1);
      // Rows that would fall before May 1 all get "2015-04-30". The buffer is still filled with
      // day 1 so snprintf never formats a zero or negative day.
      row->itemDate = day > 0 ? date : "2015-04-30";
      // The seven-day value is 1 for the newest row, 2 for the next one, and so on. The
      // ten-thousands value is that number divided by ten.
      row->itemRateSevenDays = i + 1;
      row->itemRateTenThousands = (i + 1) / 10.0;
      out.push_back(row);
    }
    return out;
  }

 private:
  // A default member initializer runs before the constructor body, so this reads the zone before
  // it is set to Asia/Shanghai.
  std::string zone_ = kit::deviceTimeZone();
};

TEST_F(YieldSeriesTest, SevenSlotsWithGapsComeFirstAndCountBackFromTheOldestRow) {
  auto series = kestrova::buildRateSeries(rows(3), 7);
  // There are seven day slots plus slot 0, the slot in front of the first day, which has an empty
  // label and no row.
  ASSERT_EQ(series.size(), 8u);
  // The three rows are 05-10, 05-09 and 05-08 and fill slots 7 to 5. Slots 4 to 1 count back one
  // day each from the oldest row, 05.08, to 05.04.
  EXPECT_EQ(series.labels, (std::vector<std::string>{"", "05.04", "05.05", "05.06", "05.07", "05.08", "05.09", "05.10"}));
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(series.values[static_cast<size_t>(i)], nullptr) << i;
  EXPECT_EQ(series.values[5]->itemDate, "2015-05-08");
  EXPECT_EQ(series.values[7]->itemDate, "2015-05-10");
  // An empty slot reads as 0. Slot 7 holds the newest row, whose value is 1.
  EXPECT_EQ(series.valueAt(3, kestrova::sevenDayValue), 0);
  EXPECT_EQ(series.valueAt(7, kestrova::sevenDayValue), 1);
}

TEST_F(YieldSeriesTest, ManyRowsKeepTheNewestSlotsOldestLeft) {
  const auto list = rows(30, 30);
  auto week = kestrova::buildRateSeries(list, 7);
  // Only the seven newest rows are kept, oldest on the left. Slot p holds list[7 - p], so slot 1
  // is list[6], dated 05-24.
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(week.values[static_cast<size_t>(p)], list[static_cast<size_t>(7 - p)]) << p;
  EXPECT_EQ(week.labels[1], "05.24");
  EXPECT_EQ(week.labels[7], "05.30");

  auto month = kestrova::buildRateSeries(list, 30);
  ASSERT_EQ(month.size(), 31u);
  EXPECT_EQ(month.values[1], list[29]);
  EXPECT_EQ(month.values[30], list[0]);
  EXPECT_EQ(month.labels[1], "05.01");
}

TEST_F(YieldSeriesTest, ThirtySlotsWithFourRows) {
  auto series = kestrova::buildRateSeries(rows(4), 30);
  ASSERT_EQ(series.size(), 31u);
  for (size_t i = 1; i <= 26; ++i) EXPECT_EQ(series.values[i], nullptr) << i;
  EXPECT_EQ(series.labels[1], "04.11");   // 26 days before the oldest row, 05-07
  EXPECT_EQ(series.labels[26], "05.06");
  EXPECT_EQ(series.labels[27], "05.07");
  // The week chart of the yield screen shows entries 24 … 30: three empty bars, then the rows.
  const double bars[] = {0, 0, 0, 4, 3, 2, 1};
  // Slots 24 to 26 have no row. Slots 27 to 30 hold the rows from oldest to newest, with values 4,
  // 3, 2, 1.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(series.valueAt(static_cast<size_t>(i + 24), kestrova::sevenDayValue), bars[i]);
}

TEST_F(YieldSeriesTest, NoRowsAndUnreadableDatesGiveEmptyLabels) {
  auto none = kestrova::buildRateSeries({}, 7);
  ASSERT_EQ(none.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(none.values[i], nullptr);
    EXPECT_EQ(none.labels[i], "");
  }
  auto odd = rows(2);
  odd[1]->itemDate = "yesterday";
  auto series = kestrova::buildRateSeries(odd, 7);
  EXPECT_EQ(series.labels[1], "");  // no start day to count from
  EXPECT_EQ(series.labels[6], "");
  EXPECT_EQ(series.labels[7], "05.10");
  // The row whose date cannot be read still takes its slot, but it gets an empty label, and so do
  // all slots in front of it.
  EXPECT_EQ(series.values[6], odd[1]);
}

TEST_F(YieldSeriesTest, LeadInPointContinuesTheFirstTwoDays) {
  // Builds a series by hand: first an empty slot 0, then one slot per entry. An entry of nullopt
  // leaves its slot without a row.
  auto make = [](std::vector<std::optional<double>> slots) {
    kestrova::RateSeries s;
    s.values.emplace_back();
    for (const auto& v : slots) {
      if (!v) {
        s.values.emplace_back();
        continue;
      }
      auto row = std::make_shared<RateItem>();
      row->itemRateSevenDays = *v;
      s.values.push_back(row);
    }
    return s;
  };
  // The line is carried back by one step from the first two days: 2.5 - (2.6 - 2.5) = 2.4.
  EXPECT_NEAR(make({2.5, 2.6, 2.7}).leadIn(kestrova::sevenDayValue), 2.4, 1e-12);
  // When the second day is empty, the first day's value is used. When the first day is empty, the
  // result is 0.
  EXPECT_EQ(make({2.5, std::nullopt, 2.7}).leadIn(kestrova::sevenDayValue), 2.5);
  EXPECT_EQ(make({std::nullopt, 2.6}).leadIn(kestrova::sevenDayValue), 0);
  EXPECT_EQ(make({3.0}).leadIn(kestrova::sevenDayValue), 3.0);
}

TEST_F(YieldSeriesTest, AveragesOfTheWeekAndOfEveryRow) {
  EXPECT_FALSE(kestrova::rateAverages({}, kestrova::sevenDayValue));
  auto thirty = kestrova::rateAverages(rows(30, 30), kestrova::sevenDayValue);
  ASSERT_TRUE(thirty);
  EXPECT_DOUBLE_EQ(thirty->week, 4.0);    // (1 + … + 7) / 7
  EXPECT_DOUBLE_EQ(thirty->month, 15.5);  // (1 + … + 30) / 30
  auto four = kestrova::rateAverages(rows(4), kestrova::sevenDayValue);
  EXPECT_DOUBLE_EQ(four->week, 2.5);  // fewer than seven: over the rows there are
  EXPECT_DOUBLE_EQ(four->month, 2.5);
  auto withZero = rows(2);
  withZero[0]->itemRateTenThousands = 0;  // no value counts as 0
  // The ten-thousands values of rows(2) are 0.1 and 0.2. Setting the newest to 0 gives (0 + 0.2) /
  // 2 = 0.1.
  EXPECT_DOUBLE_EQ(kestrova::rateAverages(withZero, kestrova::tenThousandValue)->week, 0.1);
}

TEST(YieldCalculatorTest, AmountsAreReadStrictlyIntoFen) {
  struct Case {
    const char* text;
    std::optional<int64_t> fen;
  } cases[] = {
      {"", 0},          {"0", 0},           {"10000", 1000000}, {"12.5", 1250},    {"12.05", 1205},
      {"12.", 1200},    {"99999999", 9999999900}, {"1.234", std::nullopt}, {".5", std::nullopt},
      {"1.2.3", std::nullopt}, {"-5", std::nullopt}, {"1e3", std::nullopt}, {" 5", std::nullopt},
      {"１２", std::nullopt},  {"92233720368547758", std::nullopt},  // beyond 64-bit fen
  };
  // The text becomes fen, that is yuan times 100. Empty text gives 0. The text must start with a
  // digit, may have at most two decimals, and a trailing point is allowed, so "12." gives 1200.
  for (const auto& c : cases) EXPECT_EQ(kestrova::parseYuanToFen(c.text), c.fen) << c.text;
  EXPECT_EQ(kestrova::parseDays(""), 0);
  EXPECT_EQ(kestrova::parseDays("365"), 365);
  // Only plain digits are read as days. Empty text gives 0.
  EXPECT_EQ(kestrova::parseDays("3.5"), std::nullopt);
  EXPECT_EQ(kestrova::parseDays("3a"), std::nullopt);
}

TEST(YieldCalculatorTest, IncomeOfAmountsDaysAndRates) {
  struct Case {
    int64_t days;
    int64_t fen;
    double rate;
    std::optional<std::string> income;
  } cases[] = {
      {365, 1000000, 4.5, "450.00"},
      {365, 1000000, 0.35, "35.00"},
      {30, 1000000, 3.65, "30.00"},
      {30, 1000000, 0.35, "2.88"},
      {0, 1000000, 4.5, "0.00"},
      {365, 0, 4.5, "0.00"},
      {1, 123456, 4.512, "0.15"},
      {99999, 9999999900, 4.512, "1236152009.56"},
      {365, 1000000, 0, std::nullopt},                     // no yield: no number
      {365, 1000000, -1.5, std::nullopt},
      {365, 1000000, -DBL_MAX, std::nullopt},              // the yield table's no-value mark
      {365, 1000000, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    // The rate is a yearly percentage. For example, 30 days on 1000000 fen at 0.35 gives 1000000 ×
    // 0.0035 × 30 / 365 ≈ 287.67 fen, which shows as "2.88", so the result is rounded to the
    // nearest fen. A rate that is zero, negative or NaN gives no value.
    const auto fen = kestrova::incomeFen(c.days, c.fen, c.rate);
    const std::optional<std::string> shown = fen ? std::optional(kestrova::yuanText(*fen)) : std::nullopt;
    EXPECT_EQ(shown, c.income) << c.days << " days, " << c.fen << " fen at " << c.rate;
  }
  EXPECT_EQ(kestrova::yuanText(5), "0.05");
  // Negative fen keep their sign in front of the yuan, with two decimals.
  EXPECT_EQ(kestrova::yuanText(-1205), "-12.05");
}

}  // namespace
