/*
 * Looks each setting up in three places in turn and returns the first non-empty value.
 */
#include "insurance/InsuranceSettings.h"

#include <cstdlib>

#include "kit/foundation/Bundle.h"

namespace kestrova {

namespace {

std::string setting(const char* variable, const char* infoKey, const char* fallback) {
  // A variable that is set but empty, or an empty info entry, counts as unset and falls through to
  // the next source.
  if (const char* value = std::getenv(variable); value && *value) return value;
  if (auto info = kit::Bundle::main().infoValue(infoKey); info && !info->empty()) return *info;
  return fallback;
}

}  // namespace

std::string InsuranceSettings::serviceHotline() {
  return setting("KESTROVA_INSURANCE_HOTLINE", "InsuranceHotline", "400-800-0000");
}

std::string InsuranceSettings::webSiteHost() {
  return setting("KESTROVA_WEB_SITE_HOST", "WebSiteHost", "www.kestrova.example");
}

}  // namespace kestrova
