#pragma once
// The app's platform credentials are settings, never literals in the code: the environment first
// (KESTROVA_PLATFORM_API_KEY, KESTROVA_STATS_REPORT_ID), else the app package's description
// ("OrbitraApiKey": 24 letters and digits, "OrbitraReportId": 10 lowercase hexadecimal digits), where
// the product's own values are kept; without either the platform stays off.
// Likewise the push API key when the push configuration file carries none
// (KESTROVA_PUSH_API_KEY, "OrbitraPushApiKey"), the push channel's verification-code suffix
// (KESTROVA_PUSH_VCODE_SUFFIX, "OrbitraPushVcodeSuffix") and the two-byte marker the behaviour-log collector
// expects in place of the gzip signature (KESTROVA_PUSHLOG_MARKER, "OrbitraPushLogMarker", four hexadecimal
// digits).

#include <string>
#include <utility>

namespace orbitra {

class OrbitraSettings {
 public:
  static std::string apiKey();
  static std::string statisticsReportId();
  static std::string pushApiKey();
  static std::string pushVcodeSuffix();
  // The marker's two bytes; the collector's usual marker when the setting is absent or malformed.
  static std::pair<unsigned char, unsigned char> behaviorLogMarker();
};

}  // namespace orbitra
