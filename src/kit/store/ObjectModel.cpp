/*
 * Describes a store's entities and their typed attributes, checks that a model is well formed, and
 * converts incoming values to what an attribute type stores. Lookups by entity or attribute name
 * scan in order and match the exact case, while validate treats names that differ only in letter
 * case as duplicates. validate also runs each non-null default through coerceAttributeValue, the
 * same conversion used for values, so a model that passes has defaults that fit their types.
 * attributeTypeName gives a short lowercase name for each type.
 */
#include "kit/store/ObjectModel.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace kit {

namespace {

// A name must start with an ASCII letter and go on with letters, digits or underscores, 1 to 128
// characters in all; e.g. "x_1" passes, while "_x" and "1x" fail.
bool isIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

// Lowers ASCII letters only, so "Title" and "title" collide in validate's sets.
std::string lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Booleans count as 1 and 0; e.g. 3.0 gives 3, while 3.5, NaN or an unsigned value above 2^63-1
// gives none.
std::optional<int64_t> integerOf(const Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    double d = value.get<double>();
    // Only whole numbers inside the 64-bit range; 2^63 itself is outside.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> EntityDescription::attributeIndex(std::string_view attribute) const {
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].name == attribute) return i;
  }
  return std::nullopt;
}

ObjectModel::ObjectModel(std::vector<EntityDescription> entities) : entities_(std::move(entities)) {}

std::optional<size_t> ObjectModel::entityIndex(std::string_view entity) const {
  for (size_t i = 0; i < entities_.size(); ++i) {
    if (entities_[i].name == entity) return i;
  }
  return std::nullopt;
}

// Points into the model's own vector, or is null when no entity has exactly that name.
const EntityDescription* ObjectModel::entity(std::string_view entity) const {
  auto index = entityIndex(entity);
  return index ? &entities_[*index] : nullptr;
}

// Stops at the first problem and reports it as kStoreInvalidModel with the offending name; none
// means the model passed.
std::optional<StoreError> ObjectModel::validate() const {
  auto invalid = [](std::string message) { return storeError(kStoreInvalidModel, std::move(message)); };
  std::set<std::string> entityNames;
  for (const auto& entity : entities_) {
    if (!isIdentifier(entity.name)) return invalid("invalid entity name '" + entity.name + "'");
    if (!entityNames.insert(lowered(entity.name)).second) return invalid("duplicate entity " + entity.name);
    std::set<std::string> attributeNames;
    for (const auto& attribute : entity.attributes) {
      const std::string where = entity.name + "." + attribute.name;
      if (!isIdentifier(attribute.name)) return invalid("invalid attribute name '" + where + "'");
      if (!attributeNames.insert(lowered(attribute.name)).second)
        return invalid("duplicate attribute " + where);
      if (!attribute.defaultValue.is_null() &&
          !coerceAttributeValue(attribute.type, attribute.defaultValue)) {
        return invalid("default of " + where + " does not fit its type");
      }
    }
  }
  return std::nullopt;
}

std::optional<Value> coerceAttributeValue(AttributeType type, const Value& value) {
  // Null fits every type and stays null.
  if (value.is_null()) return Value();
  switch (type) {
    case AttributeType::kText:
      if (value.is_string()) return value;
      return std::nullopt;
    case AttributeType::kInteger16:
    case AttributeType::kInteger32:
    case AttributeType::kInteger64: {
      auto integer = integerOf(value);
      if (!integer) return std::nullopt;
      // These range checks come after the common integer conversion; e.g. 40000 fails for int16
      // but passes for int32.
      if (type == AttributeType::kInteger16 && (*integer < std::numeric_limits<int16_t>::min() ||
                                                *integer > std::numeric_limits<int16_t>::max())) {
        return std::nullopt;
      }
      if (type == AttributeType::kInteger32 && (*integer < std::numeric_limits<int32_t>::min() ||
                                                *integer > std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
      }
      return Value(*integer);
    }
    case AttributeType::kDouble:
    case AttributeType::kDate: {
      // Only double takes a boolean, as 1.0 or 0.0; a date refuses one. Infinities pass as
      // numbers.
      if (value.is_boolean() && type == AttributeType::kDouble) return Value(value.get<bool>() ? 1.0 : 0.0);
      if (!value.is_number()) return std::nullopt;
      double d = value.get<double>();
      // SQLite would store NaN as NULL, so it is refused rather than silently lost.
      if (std::isnan(d)) return std::nullopt;
      return Value(d);
    }
    case AttributeType::kBoolean:
      if (value.is_boolean()) return value;
      if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isnan(d)) return std::nullopt;
        return Value(d != 0.0);
      }
      // Integers become true unless they are zero; an unsigned value too big for int64 falls back
      // to 1 and so reads as true.
      if (value.is_number()) return Value(integerOf(value).value_or(1) != 0);
      return std::nullopt;
    case AttributeType::kBinary:
      if (value.is_binary()) return value;
      return std::nullopt;
  }
  return std::nullopt;
}

const char* attributeTypeName(AttributeType type) {
  switch (type) {
    case AttributeType::kText:
      return "text";
    case AttributeType::kInteger16:
      return "int16";
    case AttributeType::kInteger32:
      return "int32";
    case AttributeType::kInteger64:
      return "int64";
    case AttributeType::kDouble:
      return "double";
    case AttributeType::kBoolean:
      return "boolean";
    case AttributeType::kDate:
      return "date";
    case AttributeType::kBinary:
      return "binary";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

}  // namespace kit
