#pragma once
// The app's platform credentials are settings, never literals in the code: the environment first
// (KESTROVA_PLATFORM_API_KEY, KESTROVA_STATS_REPORT_ID), else the app package's description
// ("OrbitraApiKey", "OrbitraReportId"), else empty (the platform then stays off).

#include <string>

namespace orbitra {

class OrbitraSettings {
 public:
  static std::string apiKey();
  static std::string statisticsReportId();
};

}  // namespace orbitra
