#pragma once
// One object of a store, as a context hands it out: read and set its attributes; the changes
// reach the file when its context saves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/store/ObjectModel.h"

namespace kit {

class StoredObject {
 public:
  const std::string& entityName() const;

  // The attribute's value (null when unset or when the entity has no such attribute).
  Value value(std::string_view attribute) const;
  // Sets the attribute, converted to its type (see coerceAttributeValue). False, and nothing
  // changed, for an unknown attribute, a value that does not fit, or an object that was deleted
  // or no longer belongs to a context.
  bool setValue(std::string_view attribute, const Value& value);

  bool isInserted() const { return !key_ && !detached_; }  // made in its context, not saved yet
  bool isDeleted() const { return deleted_; }
  bool hasChanges() const;

 private:
  friend class StoreContext;
  StoredObject(std::shared_ptr<const ObjectModel> model, size_t entity, std::vector<Value> values,
               std::optional<int64_t> key, const void* owner);

  const EntityDescription& entity() const { return model_->entities()[entity_]; }

  std::shared_ptr<const ObjectModel> model_;
  size_t entity_;
  std::vector<Value> values_;
  std::vector<std::optional<Value>> saved_;  // the saved value of every attribute changed since
  std::optional<int64_t> key_;               // the row, once saved
  const void* owner_;                        // the context it belongs to
  bool deleted_ = false;
  bool detached_ = false;
};

using ObjectRef = std::shared_ptr<StoredObject>;

}  // namespace kit
