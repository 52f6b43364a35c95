/*
 * Resolves the service settings from three sources in order: a non-empty environment variable,
 * then a non-empty entry of the main bundle's info, then the built-in fallback. An empty value at
 * any step falls through to the next.
 */
#include "feedback/FeedbackSettings.h"

#include <cstdlib>

#include "kit/foundation/Bundle.h"

namespace feedback {

namespace {

std::string setting(const char* variable, const char* infoKey, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  // A null infoKey skips the bundle step, so for that setting only the environment can override
  // the fallback.
  if (infoKey) {
    if (auto value = kit::Bundle::main().infoValue(infoKey); value && !value->empty()) return *value;
  }
  return fallback;
}

}  // namespace

std::string FeedbackSettings::endpoint() {
  // https: every report carries the access token.
  return "https://" + setting("KESTROVA_FEEDBACK_HOST", nullptr, "feedback.varno.example") + "/api_mobile";
}

std::string FeedbackSettings::accessToken() {
  return setting("KESTROVA_FEEDBACK_TOKEN", "FeedbackToken", "");
}

std::string FeedbackSettings::defaultUserName() {
  return setting("KESTROVA_FEEDBACK_USER_NAME", "FeedbackUserName", "100000000");
}

}  // namespace feedback
