#include "platform/utilities/OrbitraSettings.h"

#include <cstdlib>

#include "kit/foundation/Bundle.h"

namespace orbitra {

namespace {

std::string setting(const char* variable, const char* infoKey) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  return kit::Bundle::main().infoValue(infoKey).value_or("");
}

}  // namespace

std::string OrbitraSettings::apiKey() { return setting("KESTROVA_PLATFORM_API_KEY", "OrbitraApiKey"); }

std::string OrbitraSettings::statisticsReportId() {
  return setting("KESTROVA_STATS_REPORT_ID", "OrbitraReportId");
}

}  // namespace orbitra
