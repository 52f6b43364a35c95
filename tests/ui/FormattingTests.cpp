/*
 * Tests the number and date formatting helpers against tables of cases, with SCOPED_TRACE naming
 * the number of any failing row. The date tests use the SharedFormatterIn fixture. It pins the
 * shared formatter to UTC before each test and hands it back to the device zone afterwards, so
 * texts do not depend on the machine's zone. The last test changes the device zone itself and puts
 * the saved one back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/foundation/Dates.h"
#include "support/TestSupport.h"
#include "ui/DateFormatting.h"
#include "ui/StringFormatting.h"

using namespace kestrova;

TEST(StringFormatting, CommaString) {
  // Fractions are dropped toward zero (2345678.9 gives 2,345,678 and -999.9 gives -999). 1e30
  // comes out as the largest 64-bit integer, and NaN as 0.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {2345678.9, "2,345,678"},
      {123456, "123,456"},
      {1234567890123.0, "1,234,567,890,123"},
      {-999.9, "-999"},
      {-1000, "-1,000"},
      {-100000, "-100,000"},
      {1e30, "9,223,372,036,854,775,807"},
      {std::nan(""), "0"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(commaStringWithNumber(number), text);
  }
}

TEST(StringFormatting, TenThousandString) {
  // From 100000 up the number is shown in units of ten thousand. Exact multiples get no decimal
  // (1200000 gives 120万); others get one rounded decimal, so 199999 gives 20.0万 rather than 20万.
  // Negatives stay plain.
  const std::pair<std::int64_t, const char*> cases[] = {
      {99999, "99999"},   {100000, "10万"},     {234567, "23.5万"}, {199999, "20.0万"},
      {1200000, "120万"}, {-500000, "-500000"}, {0, "0"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(tenThousandStringWithNumber(number), text);
  }
}

namespace {

// The shared formatter in a fixed zone for the test, following the device zone again afterwards.
class SharedFormatterIn : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test before its body if the zone cannot be set.
  void SetUp() override { ASSERT_TRUE(kit::DateFormatter::shared().setTimeZone("UTC")); }
  void TearDown() override { kit::DateFormatter::shared().useDeviceTimeZone(); }
};

}  // namespace

TEST_F(SharedFormatterIn, DateTextsBothWays) {
  testsupport::ManualTime time;  // 5 March 2015, 09:07 UTC
  const kit::Date now = kit::Date::now();
  EXPECT_EQ(normalDateString(now), "2015-03-05");
  EXPECT_EQ(shortDateString(now), "09:07");
  EXPECT_EQ(longDateString(now), "2015-03-05 09:07");
  EXPECT_EQ(dateStringWithFormat(now, "MM.dd"), "03.05");
  EXPECT_EQ(dateStringWithFormat(now, "yyyy年MM月dd日"), "2015年03月05日");

  EXPECT_EQ(longDate("2015-03-05 09:07"), now);
  // A date-only text reads as midnight of that day, 9 h 07 min before now.
  EXPECT_EQ(normalDate("2015-03-05"), now.addingTimeInterval(-(9 * 3600 + 7 * 60)));
  // A time-only text lands on the epoch's day: 9 x 3600 + 7 x 60 = 32700 seconds.
  EXPECT_EQ(shortDate("09:07"), kit::Date{9 * 3600 + 7 * 60});
  EXPECT_EQ(dateWithFormat("20150305", "yyyyMMdd"), normalDate("2015-03-05"));
}

TEST_F(SharedFormatterIn, TextsThatDoNotReadGiveNoDate) {
  // Parsing needs the whole text to match its format: trailing characters, an extra time part or a
  // missing one all give no date.
  EXPECT_FALSE(normalDate("2015-03-05x"));
  EXPECT_FALSE(normalDate("2015-03-05 09:07"));
  EXPECT_FALSE(longDate("2015-03-05"));
  EXPECT_FALSE(shortDate("9h07"));
  EXPECT_FALSE(dateWithFormat("2015-03-05", "yyyy年MM月dd日"));
}

TEST(DateTexts, FollowTheDeviceZone) {
  const std::string saved = kit::deviceTimeZone();
  ASSERT_TRUE(kit::setDeviceTimeZone("Asia/Shanghai"));
  // 1425546420 is 09:07 UTC on 5 March 2015, and Shanghai is 8 hours ahead, giving 17:07.
  EXPECT_EQ(longDateString(kit::Date{1425546420}), "2015-03-05 17:07");
  kit::setDeviceTimeZone(saved);
}
