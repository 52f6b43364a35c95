/*
 * Reads entries and scalars out of kit JSON values so that a missing key and a JSON null both come
 * back as nothing, and a value of the wrong kind gives a plain default. Every key lookup goes
 * through entry. The readers that take an optional first map nothing to one shared null through
 * orNull, then reuse the single-value readers, so nothing and null always read the same.
 */
#include "api/SafeValue.h"

#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"

namespace kestrova {

namespace {

const kit::Value* entry(const kit::Value& dictionary, std::string_view key) {
  return kit::memberOf(dictionary, key);
}

const kit::Value& orNull(const std::optional<kit::Value>& value) {
  // Static so the returned reference stays valid after the call; it is default-constructed, the
  // value orNull stands in for nothing.
  static const kit::Value null;
  return value ? *value : null;
}

}  // namespace

bool isNull(const kit::Value& value) { return value.is_null(); }
// Nothing gives false here, unlike the readers below, which treat nothing as null.
bool isNull(const std::optional<kit::Value>& value) { return value && value->is_null(); }

std::optional<kit::Value> objectForKeySafely(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* found = entry(dictionary, key);
  if (!found || found->is_null()) return std::nullopt;
  return *found;
}

// Keys are looked up literally, so "a.b" names one key with a dot in it; use valueForKeyPathSafely
// for paths.
std::optional<kit::Value> valueForKeySafely(const kit::Value& dictionary, std::string_view key) {
  return objectForKeySafely(dictionary, key);
}

std::optional<kit::Value> stringValueForKeySafely(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* found = entry(dictionary, key);
  if (!found) return std::nullopt;
  // Only a null becomes empty text; a number or object is returned as it is.
  if (found->is_null()) return kit::Value("");
  return *found;
}

std::optional<kit::Value> valueForKeyPathSafely(const kit::Value& dictionary, std::string_view keyPath) {
  const kit::Value* current = &dictionary;
  // For "a.b.c": the dot at 1 picks "a", then "b.c" remains and "b" is picked, then no dot is
  // left, so npos takes the whole rest "c" and ends the walk.
  while (true) {
    const size_t dot = keyPath.find('.');
    current = entry(*current, keyPath.substr(0, dot));
    if (!current) return std::nullopt;
    if (dot == std::string_view::npos) break;
    keyPath.remove_prefix(dot + 1);
  }
  // Only the last step is checked for null; a missing key at any step gives nothing at once.
  if (current->is_null()) return std::nullopt;
  return *current;
}

int64_t intValueOf(const kit::Value& value) { return kit::integerOf(value); }

double doubleValueOf(const kit::Value& value) { return kit::doubleOf(value); }

bool boolValueOf(const kit::Value& value) { return kit::truthOf(value); }

size_t textLengthOf(const kit::Value& value) {
  // Counts UTF-16 units rather than UTF-8 bytes: "é" is two bytes but one unit.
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
