#pragma once
// The description of what a local object store holds: entities with typed attributes, declared
// in code. Names become SQL identifiers, so they are plain identifiers and never outside input.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Error.h"
#include "kit/foundation/Value.h"

namespace kit {

// Failures of the store come as kit::Error in this domain, with one of these codes and a
// description of what went wrong.
inline constexpr const char* kStoreErrorDomain = "kit.store";
enum StoreErrorCode : long {
  kStoreInvalidModel = 1,  // the model itself is malformed (bad name, duplicate, default of the wrong type)
  kStoreOpenFailed,        // the file could not be opened or made (folder missing, locked, I/O error)
  kStoreIncompatible,      // the file is no store of this model and could not be migrated
  kStoreInvalidRequest,    // unknown entity or attribute, or a value that does not fit its attribute
  kStoreValidationFailed,  // a required attribute has no value
  kStoreReadFailed,        // a fetch failed in SQLite
  kStoreWriteFailed,       // a save failed in SQLite; nothing of it was written
};
using StoreError = Error;
inline Error storeError(StoreErrorCode code, std::string description) {
  return Error{kStoreErrorDomain, code, std::move(description)};
}

enum class AttributeType { kText, kInteger16, kInteger32, kInteger64, kDouble, kBoolean, kDate, kBinary };

// Dates are held as seconds since 1970 (a number); binary data as a Value made with Value::binary.
struct AttributeDescription {
  AttributeDescription(std::string name, AttributeType type, bool optional = true, Value defaultValue = {})
      : name(std::move(name)), type(type), optional(optional), defaultValue(std::move(defaultValue)) {}

  std::string name;
  AttributeType type = AttributeType::kText;
  bool optional = true;
  Value defaultValue;  // null: none
};

struct EntityDescription {
  std::string name;
  std::vector<AttributeDescription> attributes;

  // Position of the attribute, or none.
  std::optional<size_t> attributeIndex(std::string_view attribute) const;
};

class ObjectModel {
 public:
  ObjectModel() = default;
  explicit ObjectModel(std::vector<EntityDescription> entities);

  const std::vector<EntityDescription>& entities() const { return entities_; }
  std::optional<size_t> entityIndex(std::string_view entity) const;
  const EntityDescription* entity(std::string_view entity) const;

  // Every name an identifier ([A-Za-z][A-Za-z0-9_]*), unique without regard to case (SQLite
  // compares identifiers that way), and every default of its attribute's type.
  std::optional<StoreError> validate() const;

 private:
  std::vector<EntityDescription> entities_;
};

// Converts `value` to what an attribute of `type` holds: integers as 64-bit integers (range
// checked for the narrow types), truth values as booleans, doubles and dates as finite-or-
// infinite doubles. Null stays null. Nothing when the value does not fit the type.
std::optional<Value> coerceAttributeValue(AttributeType type, const Value& value);

const char* attributeTypeName(AttributeType type);

}  // namespace kit
