/*
 * Formats and reads dates through the one shared kit formatter. Each call first sets the
 * formatter's pattern, then formats or parses. The long, normal and short helpers only pass their
 * fixed pattern to the two general functions.
 */
#include "ui/DateFormatting.h"

namespace kestrova {

namespace {
constexpr const char* kLongFormat = "yyyy-MM-dd HH:mm";
constexpr const char* kNormalFormat = "yyyy-MM-dd";
constexpr const char* kShortFormat = "HH:mm";
}  // namespace

// The pattern is set right before use because the formatter is shared; otherwise a pattern left by
// an earlier call would apply.
std::string dateStringWithFormat(kit::Date date, const std::string& format) {
  auto& formatter = kit::DateFormatter::shared();
  formatter.setDateFormat(format);
  return formatter.stringFromDate(date);
}

std::optional<kit::Date> dateWithFormat(const std::string& text, const std::string& format) {
  auto& formatter = kit::DateFormatter::shared();
  formatter.setDateFormat(format);
  return formatter.dateFromString(text);
}

std::string longDateString(kit::Date date) { return dateStringWithFormat(date, kLongFormat); }
std::string normalDateString(kit::Date date) { return dateStringWithFormat(date, kNormalFormat); }
std::string shortDateString(kit::Date date) { return dateStringWithFormat(date, kShortFormat); }

std::optional<kit::Date> longDate(const std::string& text) { return dateWithFormat(text, kLongFormat); }
std::optional<kit::Date> normalDate(const std::string& text) { return dateWithFormat(text, kNormalFormat); }
std::optional<kit::Date> shortDate(const std::string& text) { return dateWithFormat(text, kShortFormat); }

}  // namespace kestrova
