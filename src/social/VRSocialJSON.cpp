/*
 * Rejects empty, oversized or too deeply nested bytes before parsing an outside answer, returning
 * none instead of a value.
 */
#include "social/VRSocialJSON.h"

#include <string>

#include "kit/foundation/Json.h"

namespace social {

std::optional<kit::Value> readAnswerJSON(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxAnswerJSONBytes) return std::nullopt;
  if (kit::jsonNestsTooDeep(bytes, kMaxAnswerJSONDepth)) return std::nullopt;
  return kit::parseJson(bytes, /*allowFragments=*/true);
}

}  // namespace social
