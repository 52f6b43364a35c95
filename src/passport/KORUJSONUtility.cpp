/*
 * Thin wrappers over the kit JSON parser and Value serialiser that turn text and bytes into values
 * and back; the byte forms reuse the text forms.
 */
#include "passport/KORUJSONUtility.h"

#include "kit/foundation/Json.h"

namespace koru {

std::optional<kit::Value> KORUJSONUtility::objectFromJSONString(std::string_view text) {
  return kit::parseJson(text);
}

std::optional<std::string> KORUJSONUtility::stringFromJSONObject(const kit::Value& object) {
  if (object.is_null()) return std::nullopt;
  // Returned unquoted, so the text value "abc" gives abc and not "abc".
  if (object.is_string()) return object.get<std::string>();
  try {
    return object.dump();
  } catch (const kit::Value::exception&) {
    return std::nullopt;
  }
}

std::optional<kit::Value> KORUJSONUtility::objectFromJSONData(const kit::Bytes& data) {
  // The bytes are viewed in place as characters and parsed as text.
  return objectFromJSONString(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<kit::Bytes> KORUJSONUtility::dataFromJSONObject(const kit::Value& object) {
  // Binary values come back as their raw bytes, not as JSON text.
  if (object.is_binary()) return kit::Bytes(object.get_binary().begin(), object.get_binary().end());
  if (object.is_null()) return std::nullopt;
  try {
    return kit::toBytes(object.dump());
  } catch (const kit::Value::exception&) {
    return std::nullopt;
  }
}

kit::Bytes KORUJSONUtility::dataFromJSONString(std::string_view text) { return kit::toBytes(text); }

std::string KORUJSONUtility::stringFromJSONData(const kit::Bytes& data) { return kit::toString(data); }

}  // namespace koru
