#include "api/SafeValue.h"

#include <cmath>
#include <limits>

#include "kit/foundation/Text.h"

namespace kestrova {

namespace {

const kit::Value* entry(const kit::Value& dictionary, std::string_view key) {
  if (!dictionary.is_object()) return nullptr;
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &*found;
}

const kit::Value& orNull(const std::optional<kit::Value>& value) {
  static const kit::Value null;
  return value ? *value : null;
}

}  // namespace

bool isNull(const kit::Value& value) { return value.is_null(); }
bool isNull(const std::optional<kit::Value>& value) { return value && value->is_null(); }

std::optional<kit::Value> objectForKeySafely(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* found = entry(dictionary, key);
  if (!found || found->is_null()) return std::nullopt;
  return *found;
}

std::optional<kit::Value> valueForKeySafely(const kit::Value& dictionary, std::string_view key) {
  return objectForKeySafely(dictionary, key);
}

std::optional<kit::Value> stringValueForKeySafely(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* found = entry(dictionary, key);
  if (!found) return std::nullopt;
  if (found->is_null()) return kit::Value("");
  return *found;
}

std::optional<kit::Value> valueForKeyPathSafely(const kit::Value& dictionary, std::string_view keyPath) {
  const kit::Value* current = &dictionary;
  while (true) {
    const size_t dot = keyPath.find('.');
    current = entry(*current, keyPath.substr(0, dot));
    if (!current) return std::nullopt;
    if (dot == std::string_view::npos) break;
    keyPath.remove_prefix(dot + 1);
  }
  if (current->is_null()) return std::nullopt;
  return *current;
}

int64_t intValueOf(const kit::Value& value) {
  switch (value.type()) {
    case kit::Value::value_t::string:
      return kit::integerValueOfText(value.get_ref<const std::string&>());
    case kit::Value::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case kit::Value::value_t::number_integer:
      return value.get<int64_t>();
    case kit::Value::value_t::number_unsigned: {
      const auto u = value.get<uint64_t>();
      constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
      return u > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(u);
    }
    case kit::Value::value_t::number_float: {
      const double d = value.get<double>();
      if (std::isnan(d)) return 0;
      // Saturate rather than convert out of range, which C++ leaves undefined.
      if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
      if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    default:
      return 0;
  }
}

double doubleValueOf(const kit::Value& value) {
  if (value.is_string()) return kit::doubleValueOfText(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  return 0.0;
}

bool boolValueOf(const kit::Value& value) {
  if (value.is_string()) return kit::boolValueOfText(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number_unsigned()) return value.get<uint64_t>() != 0;
  if (value.is_number_integer()) return value.get<int64_t>() != 0;
  return false;
}

size_t textLengthOf(const kit::Value& value) {
  return value.is_string() ? kit::utf16Length(value.get_ref<const std::string&>()) : 0;
}

bool textEquals(const kit::Value& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

std::string textOrEmpty(const kit::Value& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

int64_t intValueOf(const std::optional<kit::Value>& value) { return intValueOf(orNull(value)); }
double doubleValueOf(const std::optional<kit::Value>& value) { return doubleValueOf(orNull(value)); }
bool boolValueOf(const std::optional<kit::Value>& value) { return boolValueOf(orNull(value)); }
size_t textLengthOf(const std::optional<kit::Value>& value) { return textLengthOf(orNull(value)); }
bool textEquals(const std::optional<kit::Value>& value, std::string_view text) {
  return textEquals(orNull(value), text);
}
std::string textOrEmpty(const std::optional<kit::Value>& value) { return textOrEmpty(orNull(value)); }

}  // namespace kestrova
