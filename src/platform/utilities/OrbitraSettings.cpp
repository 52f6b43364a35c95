/*
 * Reads each platform setting from its environment variable when that variable is set and
 * non-empty, else from the main bundle's info entry, and yields an empty string when neither has
 * one. The behaviour-log marker is read the same way as hexadecimal text, and a fixed pair stands
 * in when it is missing or malformed.
 */
#include "platform/utilities/OrbitraSettings.h"

#include <cstdlib>

#include "kit/foundation/Bundle.h"
#include "kit/security/Digest.h"

namespace orbitra {

namespace {

// An environment variable set to an empty string counts as unset, so it cannot blank out the
// bundle's value.
std::string setting(const char* variable, const char* infoKey) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  return kit::Bundle::main().infoValue(infoKey).value_or("");
}

}  // namespace

std::string OrbitraSettings::apiKey() { return setting("KESTROVA_PLATFORM_API_KEY", "OrbitraApiKey"); }

std::string OrbitraSettings::statisticsReportId() {
  return setting("KESTROVA_STATS_REPORT_ID", "OrbitraReportId");
}

std::string OrbitraSettings::pushApiKey() { return setting("KESTROVA_PUSH_API_KEY", "OrbitraPushApiKey"); }

std::string OrbitraSettings::pushVcodeSuffix() {
  return setting("KESTROVA_PUSH_VCODE_SUFFIX", "OrbitraPushVcodeSuffix");
}

std::pair<unsigned char, unsigned char> OrbitraSettings::behaviorLogMarker() {
  const std::string text = setting("KESTROVA_PUSHLOG_MARKER", "OrbitraPushLogMarker");
  // The text is accepted only when it decodes to exactly two bytes, as four hex digits do; an odd
  // length, a bad digit or six digits all fall through to the default pair below.
  if (const auto bytes = kit::bytesFromHex(text); bytes && bytes->size() == 2)
    return {(*bytes)[0], (*bytes)[1]};
  return {0x56, 0x50};
}

}  // namespace orbitra
