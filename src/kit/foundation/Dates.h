#pragma once
// Dates as the app keeps them (seconds since 1970, fractional), and date texts through a
// formatter whose patterns follow the platform's syntax ("yyyy-MM-dd HH:mm", "MM.dd",
// "yyyy年MM月dd日"), in the device's time zone unless told otherwise.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kit {

struct Date {
  double secondsSince1970 = 0;

  // The clock's calendar time (kit::clock().wallNow()), so tests on a manual clock see fixed dates.
  static Date now();
  static constexpr Date withTimeIntervalSince1970(double seconds) { return Date{seconds}; }

  constexpr double timeIntervalSince1970() const { return secondsSince1970; }
  constexpr Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }
  constexpr double timeIntervalSinceDate(const Date& other) const {
    return secondsSince1970 - other.secondsSince1970;
  }

  auto operator<=>(const Date&) const = default;
};

// The device's time zone: the process's (TZ) until set. Formatters without a zone of their own follow
// it. False (and nothing changes) for an unknown zone id.
bool setDeviceTimeZone(const std::string& zoneId);
std::string deviceTimeZone();
// The device zone's offset from GMT at `date`, daylight saving included, in seconds.
int secondsFromGMT(Date date);

class DateFormatter {
 public:
  // An empty format, the device's time zone, the locale "zh_CN".
  DateFormatter();
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  // The one formatter the screens share. Not locked: main thread only, and every user sets the format
  // before each use.
  static DateFormatter& shared();

  void setDateFormat(const std::string& format);
  const std::string& dateFormat() const { return format_; }
  // Pins the formatter to a zone ("Asia/Shanghai", "UTC", "GMT+08:00"); false for an unknown id.
  bool setTimeZone(const std::string& zoneId);
  // Follows the device's zone again.
  void useDeviceTimeZone();
  std::string timeZone() const;
  bool setLocale(const std::string& localeId);

  std::string stringFromDate(Date date);
  // Strict: the whole text must be read by the format, and the fields must be valid
  // ("2015-03-05x" and "2015-02-30" do not read as "yyyy-MM-dd"); as on the platform, white space
  // before a number field is skipped. Fields the format lacks come from 1970-01-01 00:00 in the
  // formatter's zone.
  std::optional<Date> dateFromString(const std::string& text);

 private:
  struct Impl;
  void followDeviceZone();

  std::unique_ptr<Impl> impl_;
  std::string format_;
};

}  // namespace kit
