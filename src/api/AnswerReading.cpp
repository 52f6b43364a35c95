/*
 * Turns answer values into text, numbers, flags and amounts for the parsers, and copies answers
 * into a form the caches can hold. Each key reader looks the key up with stringValueForKeySafely
 * and passes the result to one converter, so a missing key and a null read the same way.
 */
#include "api/AnswerReading.h"

#include <cmath>

#include "api/SafeValue.h"

namespace kestrova {

std::string textFormOf(const std::optional<kit::Value>& value) {
  if (!value) return {};
  // Null, lists, dictionaries and discarded values fall to the default case. Numbers take their
  // dump form, so 4004 gives "4004" and 2.5 gives "2.5".
  switch (value->type()) {
    case kit::Value::value_t::string:
      return value->get<std::string>();
    case kit::Value::value_t::boolean:
      return value->get<bool>() ? "1" : "0";
    case kit::Value::value_t::number_integer:
    case kit::Value::value_t::number_unsigned:
    case kit::Value::value_t::number_float:
      return value->dump();
    default:
      return {};
  }
}

std::string safeText(const kit::Value& dictionary, std::string_view key) {
  return textFormOf(stringValueForKeySafely(dictionary, key));
}

int64_t safeInteger(const kit::Value& dictionary, std::string_view key) {
  return intValueOf(stringValueForKeySafely(dictionary, key));
}

double safeDouble(const kit::Value& dictionary, std::string_view key) {
  return doubleValueOf(stringValueForKeySafely(dictionary, key));
}

bool safeBool(const kit::Value& dictionary, std::string_view key) {
  return boolValueOf(stringValueForKeySafely(dictionary, key));
}

double amountFromText(const std::optional<kit::Value>& value) {
  if (!value) return kNoValueMark;
  if (value->is_number()) {
    // The service sometimes sends an amount as a JSON number: the same amount.
    const double number = value->get<double>();
    // A NaN or infinity held in the value would otherwise reach screens as a real amount, so it
    // also becomes the mark.
    return std::isfinite(number) ? number : kNoValueMark;
  }
  if (!value->is_string()) return kNoValueMark;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty() || text == "--") return kNoValueMark;
  return doubleValueOf(*value);
}

// Recurses through dictionaries and lists, rebuilding each container, and copies any other value
// as it is. For example, {"a":null,"b":[1,null]} becomes {"a":"","b":[1,""]}.
kit::Value cacheDictionaryOf(const kit::Value& dictionary) {
  if (dictionary.is_null()) return kit::Value("");
  if (dictionary.is_object()) {
    kit::Value out = kit::Value::object();
    for (const auto& [key, value] : dictionary.items()) out[key] = cacheDictionaryOf(value);
    return out;
  }
  if (dictionary.is_array()) {
    kit::Value out = kit::Value::array();
    for (const auto& value : dictionary) out.push_back(cacheDictionaryOf(value));
    return out;
  }
  return dictionary;
}

bool isNonEmptyList(const std::optional<kit::Value>& value) {
  return value && value->is_array() && !value->empty();
}

}  // namespace kestrova
