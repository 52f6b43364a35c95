/*
 * Implements the attribute access of an object that a context hands out. Values live in one vector
 * in the entity's attribute order. For an object that already has a row, the first change of each
 * attribute keeps the old value in saved_, and hasChanges reads that.
 */
#include "kit/store/StoredObject.h"

namespace kit {

// saved_ starts as one empty slot per value, meaning nothing has changed yet; it reads
// values_.size() correctly only because values_ is declared, and so initialised, before saved_.
StoredObject::StoredObject(std::shared_ptr<const ObjectModel> model, size_t entity, std::vector<Value> values,
                           std::optional<int64_t> key, const void* owner)
    : model_(std::move(model)),
      entity_(entity),
      values_(std::move(values)),
      saved_(values_.size()),
      key_(key),
      owner_(owner) {}

const std::string& StoredObject::entityName() const { return entity().name; }

Value StoredObject::value(std::string_view attribute) const {
  auto index = entity().attributeIndex(attribute);
  return index ? values_[*index] : Value();
}

bool StoredObject::setValue(std::string_view attribute, const Value& value) {
  if (deleted_ || detached_) return false;
  auto index = entity().attributeIndex(attribute);
  if (!index) return false;
  auto converted = coerceAttributeValue(entity().attributes[*index].type, value);
  if (!converted) return false;
  // Only the first change since the object was loaded keeps the old value, so a second change of
  // the same attribute leaves the original in saved_. Objects with no key record nothing, because
  // the whole object is new.
  if (key_ && !saved_[*index]) saved_[*index] = values_[*index];
  values_[*index] = std::move(*converted);
  return true;
}

bool StoredObject::hasChanges() const {
  if (detached_) return false;
  // An object that was never saved, or is marked deleted, always counts as changed; a detached one
  // never does, as checked first.
  if (!key_ || deleted_) return true;
  for (const auto& saved : saved_) {
    if (saved) return true;
  }
  return false;
}

}  // namespace kit
