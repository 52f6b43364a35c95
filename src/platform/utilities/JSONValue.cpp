/*
 * Thin wrappers over the kit JSON helpers that read members of platform replies leniently.
 */
#include "platform/utilities/JSONValue.h"

#include "kit/foundation/Json.h"

namespace orbitra {

std::int64_t integerValue(const kit::Value* value) { return kit::integerOf(value); }

std::int64_t integerValue(const kit::Value& object, std::string_view key) {
  return kit::integerOf(kit::memberOf(object, key));
}

std::int32_t errorCodeValue(const kit::Value& object, std::string_view key) {
  const kit::Value* code = kit::memberOf(object, key);
  // Only an absent member counts as success. A present member of any kind, null included, goes
  // through resultCodeOr.
  if (!code) return 0;
  return kit::resultCodeOr(*code, -1);
}

std::optional<std::string> textValue(const kit::Value& object, std::string_view key) {
  // A value that is not an object has no members, so it gives none before find is reached.
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // dump() writes the number as JSON text, so 12 gives "12" and 1.5 gives "1.5".
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

std::optional<kit::Value> parseJSONObject(std::string_view text) {
  return kit::parseJsonObject(text);
}

}  // namespace orbitra
