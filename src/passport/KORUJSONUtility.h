#pragma once
// JSON text, bytes and values back and forth. Parsing accepts an object or a list at the top, as
// the library's peers write; serialisation is compact UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace koru {

class KORUJSONUtility {
 public:
  // None for empty text, text that is not a JSON object or list, or text nested too deep.
  static std::optional<kit::Value> objectFromJSONString(std::string_view text);
  // A text value comes back as it is (unquoted); anything else as compact JSON. None for null or
  // when the value cannot be written (text that is not UTF-8).
  static std::optional<std::string> stringFromJSONObject(const kit::Value& object);
  static std::optional<kit::Value> objectFromJSONData(const kit::Bytes& data);
  static std::optional<kit::Bytes> dataFromJSONObject(const kit::Value& object);
  static kit::Bytes dataFromJSONString(std::string_view text);
  static std::string stringFromJSONData(const kit::Bytes& data);
};

}  // namespace koru
