/*
 * Resolves each setting from an environment variable first, then the main bundle's info entry,
 * then a built-in fallback. The review and forum addresses are built from the resolved values on
 * each call.
 */
#include "app/AppSettings.h"

#include <cstdio>
#include <cstdlib>

#include "kit/foundation/Bundle.h"
#include "kit/net/TextEncoding.h"

namespace kestrova {

namespace {

// An environment variable that is set but empty, or an empty info entry, counts as unset and falls
// through to the next source.
std::string setting(const char* variable, const char* infoKey, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  if (auto info = kit::Bundle::main().infoValue(infoKey); info && !info->empty()) return *info;
  return fallback;
}

}  // namespace

std::string AppSettings::passportTpl() { return setting("KESTROVA_PASSPORT_TPL", "PassportTpl", "fenzoapp"); }

std::string AppSettings::passportPackageSign() {
  return setting("KESTROVA_PASSPORT_PACKAGE_SIGN", "PassportPackageSign", "10000");
}

std::string AppSettings::passportImei() {
  return setting("KESTROVA_PASSPORT_IMEI", "PassportImei", "000000000000000");
}

std::string AppSettings::storeHost() { return setting("KESTROVA_STORE_HOST", "AppStoreHost", "itunes.apple.com"); }

std::string AppSettings::storeId() { return setting("KESTROVA_STORE_ID", "AppStoreId", "900000000"); }

std::string AppSettings::forumHost() { return setting("KESTROVA_FORUM_HOST", "ForumHost", "tieba.varno.example"); }

std::string AppSettings::reviewAddress() {
  return "itms-apps://" + storeHost() +
         "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" + storeId();
}

std::string AppSettings::forumPageAddress() {
  std::string query;
  const auto bytes = kit::encodeText("瓦诺理财", kit::TextEncoding::kGBK);
  // Every byte of the GBK encoding is escaped, ASCII included; if encoding fails the query stays
  // empty and the address ends in kw=.
  for (unsigned char c : bytes.value_or(kit::Bytes{})) {
    // Room for '%', two hex digits and the terminating null; a byte such as 0x4A becomes %4A.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    query += escaped;
  }
  return "http://" + forumHost() + "/f?kw=" + query;
}

}  // namespace kestrova
