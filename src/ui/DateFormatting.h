#pragma once
// Date texts of the screens, all through the one shared formatter (main thread only): its format
// is set on every call.

#include <optional>
#include <string>

#include "kit/foundation/Dates.h"

namespace kestrova {

// "yyyy-MM-dd HH:mm"
std::string longDateString(kit::Date date);
// "yyyy-MM-dd"
std::string normalDateString(kit::Date date);
// "HH:mm"
std::string shortDateString(kit::Date date);
std::string dateStringWithFormat(kit::Date date, const std::string& format);

// The text read in the same formats; none when it does not read completely.
std::optional<kit::Date> longDate(const std::string& text);
std::optional<kit::Date> normalDate(const std::string& text);
std::optional<kit::Date> shortDate(const std::string& text);
std::optional<kit::Date> dateWithFormat(const std::string& text, const std::string& format);

}  // namespace kestrova
