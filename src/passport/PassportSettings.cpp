/*
 * Supplies the passport library's keys. Each accessor reads its own environment variable through
 * setting on every call, with nothing cached, and returns the compiled-in default when that
 * variable is unset or empty.
 */
#include "passport/PassportSettings.h"

#include <cstdlib>

namespace koru {

namespace {

std::string setting(const char* variable, const char* fallback) {
  // An empty value counts as unset, so setting a variable to empty cannot clear a key.
  if (const char* value = std::getenv(variable); value && *value) return value;
  return fallback;
}

}  // namespace

std::string PassportSettings::appKey() {
  return setting("KESTROVA_PASSPORT_APPKEY", "5f42dd3ba744bde010a7450d1c5c27e3");
}

std::string PassportSettings::deviceIdKey() {
  return setting("KESTROVA_PASSPORT_DEVICE_ID_KEY", "kestrova-devid-k18");
}

std::string PassportSettings::shareKeyText() {
  return setting("KESTROVA_PASSPORT_SHARE_KEY", "4b1e7c2a-9d3f-4e58-a6b0-c7d8e9f01a2b");
}

std::string PassportSettings::shareIvText() {
  return setting("KESTROVA_PASSPORT_SHARE_IV", "8F3A1C6E-2B7D-4C90-9E5A-0D1F2A3B4C5D");
}

}  // namespace koru
