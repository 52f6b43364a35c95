/*
 * Checks DateFormatter: formatting and strict reading of the app's patterns in a chosen zone,
 * following the device zone unless a zone is pinned, plus Date arithmetic on the manual clock.
 * kMorning is the fixed instant every case formats. DeviceZone restores the process-wide device
 * zone on scope exit, so a test that changes it does not leak into others.
 */
#include <gtest/gtest.h>

#include "kit/foundation/Dates.h"
#include "support/TestSupport.h"

using kit::Date;
using kit::DateFormatter;

namespace {

// 2015-03-05 09:07:00 UTC, 17:07 in Shanghai.
constexpr Date kMorning = Date::withTimeIntervalSince1970(1425546420);

// Puts the device zone back after a test changes it.
class DeviceZone {
 public:
  DeviceZone() : saved_(kit::deviceTimeZone()) {}
  ~DeviceZone() { kit::setDeviceTimeZone(saved_); }

 private:
  std::string saved_;
};

}  // namespace

TEST(DateFormatter, FormatsAndReadsBackTheAppsFormats) {
  DateFormatter formatter;
  ASSERT_TRUE(formatter.setTimeZone("Asia/Shanghai"));
  struct Case {
    const char* format;
    const char* text;
    double readBack;  // what the text reads back as
  };
  // With Shanghai at UTC+8 (28800 s), local midnight on 2015-03-05 is kMorning less 17:07 (61620
  // s): 1425546420 - 61620 = 1425484800. Patterns without a year read back in 1970: MM.dd is 63
  // days after 1 January less 8 hours, and HH:mm is 61620 - 28800 = 32820, 09:07 UTC on 1 January
  // 1970.
  const Case cases[] = {
      {"yyyy-MM-dd", "2015-03-05", 1425484800},  // local midnight
      {"MM.dd", "03.05", 63 * 86400 - 28800},    // 1970-03-05 local midnight
      {"HH:mm", "17:07", 61620 - 28800},        {"yyyy-MM-dd HH:mm", "2015-03-05 17:07", 1425546420},
      {"yyyyMMdd", "20150305", 1425484800},     {"yyyy年MM月dd日", "2015年03月05日", 1425484800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    formatter.setDateFormat(c.format);
    EXPECT_EQ(formatter.dateFormat(), c.format);
    EXPECT_EQ(formatter.stringFromDate(kMorning), c.text);
    // Reading keeps only the fields the pattern holds, so only the full date-and-time pattern
    // reads back as kMorning itself.
    EXPECT_EQ(formatter.dateFromString(c.text), Date{c.readBack});
  }
}

TEST(DateFormatter, ReadsStrictly) {
  DateFormatter formatter;
  ASSERT_TRUE(formatter.setTimeZone("UTC"));
  formatter.setDateFormat("yyyy-MM-dd");
  // Trailing or leading characters, a different separator, an impossible day or month, and empty
  // text must each fail.
  for (const char* text :
       {"2015-03-05x", "2015-03-05 ", "2015/03/05", "2015-02-30", "2015-13-01", "", "x2015-03-05"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(formatter.dateFromString(text));
  }
  formatter.setDateFormat("HH:mm");
  // 24 is past the hour range, and a trailing seconds field is extra text; 09:07 in UTC reads as
  // 32820 s after the epoch.
  EXPECT_FALSE(formatter.dateFromString("24:30"));
  EXPECT_FALSE(formatter.dateFromString("09:07:00"));
  EXPECT_EQ(formatter.dateFromString("09:07"), Date{9 * 3600 + 7 * 60});
}

TEST(DateFormatter, FollowsTheDeviceZoneUnlessPinned) {
  DeviceZone restore;
  DateFormatter follower, pinned;
  ASSERT_TRUE(pinned.setTimeZone("Asia/Shanghai"));
  follower.setDateFormat("HH:mm");
  pinned.setDateFormat("HH:mm");

  ASSERT_TRUE(kit::setDeviceTimeZone("UTC"));
  // The follower reads the device zone each time it formats, so changing the zone changes its
  // output without touching the formatter.
  EXPECT_EQ(follower.stringFromDate(kMorning), "09:07");
  EXPECT_EQ(kit::secondsFromGMT(kMorning), 0);
  ASSERT_TRUE(kit::setDeviceTimeZone("Asia/Shanghai"));
  EXPECT_EQ(follower.stringFromDate(kMorning), "17:07");
  EXPECT_EQ(kit::secondsFromGMT(kMorning), 8 * 3600);
  EXPECT_EQ(follower.timeZone(), "Asia/Shanghai");
  ASSERT_TRUE(kit::setDeviceTimeZone("America/New_York"));
  EXPECT_EQ(pinned.stringFromDate(kMorning), "17:07");
  // The pinned formatter stays on Shanghai, while New York is UTC-5 on that date, giving 09:07 - 5
  // h = 04:07.
  EXPECT_EQ(follower.stringFromDate(kMorning), "04:07");

  // An unknown zone is refused by both calls and leaves the device zone as it was.
  EXPECT_FALSE(kit::setDeviceTimeZone("Nowhere/Atlantis"));
  EXPECT_FALSE(pinned.setTimeZone("Nowhere/Atlantis"));
  EXPECT_EQ(kit::deviceTimeZone(), "America/New_York");
  // Unpinning makes the formatter follow the device zone again.
  pinned.useDeviceTimeZone();
  EXPECT_EQ(pinned.stringFromDate(kMorning), "04:07");
}

TEST(Date, NowComesFromTheClock) {
  testsupport::ManualTime time;
  // ManualTime starts the clock at kMorning, and each fast-forward moves Date::now() by the same
  // amount.
  EXPECT_EQ(Date::now(), kMorning);
  time.fastForward(90);
  EXPECT_EQ(Date::now().timeIntervalSinceDate(kMorning), 90.0);
  EXPECT_EQ(kMorning.addingTimeInterval(60).timeIntervalSince1970(), 1425546480.0);
  EXPECT_LT(kMorning, Date::now());
}

TEST(DateFormatter, SharedIsOneFormatter) { EXPECT_EQ(&DateFormatter::shared(), &DateFormatter::shared()); }
