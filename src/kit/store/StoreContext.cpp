/*
 * Holds what one unit of work has met. Saved objects are registered per entity by row key, so
 * fetching a key twice yields the same handle; new objects are kept in insertion order. fetch asks
 * the store for rows and, when this context has unsaved work on the entity, merges local state
 * into them, then sorts and limits in memory. save gathers deletions, changed attributes and
 * insertions into one Changes set for ObjectStore::apply, and updates local bookkeeping only after
 * it succeeds. rollback puts back the values held before each change, and handles that leave the
 * context are marked detached.
 */
#include "kit/store/StoreContext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "kit/store/ObjectStore.h"

namespace kit {

namespace {

// Order of two values of one attribute, as SQLite orders the column: unset first, numbers by
// value, text and data byte by byte.
int compareValues(const Value& a, const Value& b) {
  // Unset sorts before any value, and two unset values are equal.
  if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
  if (a.is_boolean() && b.is_boolean())
    return static_cast<int>(a.get<bool>()) - static_cast<int>(b.get<bool>());
  // Two integers compare exactly as 64-bit values, without the precision loss a double would bring
  // past 2^53.
  if (a.is_number_integer() && b.is_number_integer()) {
    const auto x = a.get<int64_t>(), y = b.get<int64_t>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A mix of integer and floating-point values compares as doubles.
  if (a.is_number() && b.is_number()) {
    const auto x = a.get<double>(), y = b.get<double>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.is_string() && b.is_string()) {
    const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.is_binary() && b.is_binary()) {
    const auto& x = a.get_binary();
    const auto& y = b.get_binary();
    const size_t common = std::min(x.size(), y.size());
    // memcmp is skipped when either side is empty. With an equal prefix the shorter sorts first,
    // so {1,2} comes before {1,2,0}.
    const int c = common ? std::memcmp(x.data(), y.data(), common) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
  }
  // Kinds that no case above pairs up compare as equal, leaving their order to the sort's tie key.
  return 0;
}

}  // namespace

struct StoreContext::State {
  std::shared_ptr<ObjectStore> store;
  std::shared_ptr<const ObjectModel> model;
  // One map per entity index, from row key to the single handle for that row.
  std::vector<std::map<int64_t, ObjectRef>> registered;  // saved objects met so far, per entity
  std::vector<ObjectRef> inserted;                       // unsaved new objects, in order

  // Marking every handle detached lets later calls on a surviving handle see that its context is
  // gone.
  ~State() {
    // Handles may outlive the context; they no longer belong to anything.
    for (auto& objects : registered) {
      for (auto& [key, object] : objects) object->detached_ = true;
    }
    for (auto& object : inserted) object->detached_ = true;
  }

  bool matches(const StoredObject& object, const std::vector<ObjectStore::Condition>& conditions) const {
    for (const auto& condition : conditions) {
      const Value& value = object.values_[condition.attribute];
      if (condition.kind == Predicate::Term::kLike) {
        // A like condition fails on an unset value or one that is not text.
        if (!value.is_string() ||
            !likeMatches(value.get_ref<const std::string&>(), condition.value.get_ref<const std::string&>(),
                         condition.caseInsensitive)) {
          return false;
        }
      } else if (condition.value.is_null() ? !value.is_null()
                                           : (value.is_null() || value != condition.value)) {
        return false;
      }
    }
    return true;
  }

  // Pending means an unsaved insert of this entity or a registered object of it with changes.
  bool hasPendingWork(size_t entity) const {
    for (const auto& object : inserted) {
      if (object->entity_ == entity) return true;
    }
    for (const auto& [key, object] : registered[entity]) {
      if (object->hasChanges()) return true;
    }
    return false;
  }
};

StoreContext::StoreContext(std::shared_ptr<ObjectStore> store) : state_(std::make_unique<State>()) {
  state_->model = store->model_;
  // One map per entity, so that registered can be indexed by entity index.
  state_->registered.resize(state_->model->entities().size());
  state_->store = std::move(store);
}

StoreContext::~StoreContext() = default;
StoreContext::StoreContext(StoreContext&&) noexcept = default;
StoreContext& StoreContext::operator=(StoreContext&&) noexcept = default;

const std::shared_ptr<ObjectStore>& StoreContext::store() const { return state_->store; }

ObjectRef StoreContext::insert(std::string_view entityName) {
  auto index = state_->model->entityIndex(entityName);
  if (!index) return nullptr;
  const auto& entity = state_->model->entities()[*index];
  std::vector<Value> values;
  values.reserve(entity.attributes.size());
  for (const auto& attribute : entity.attributes) {
    // When the default cannot be converted to the attribute's type, the attribute starts unset.
    values.push_back(coerceAttributeValue(attribute.type, attribute.defaultValue).value_or(Value()));
  }
  // The object has no key until it is saved. Its owner is the State, which stays at one address
  // when the context is moved, because state_ is a unique_ptr.
  ObjectRef object(new StoredObject(state_->model, *index, std::move(values), std::nullopt, state_.get()));
  state_->inserted.push_back(object);
  return object;
}

std::vector<ObjectRef> StoreContext::fetch(const FetchRequest& request, StoreError* error) {
  auto invalid = [&](std::string message) {
    if (error) *error = storeError(kStoreInvalidRequest, std::move(message));
    return std::vector<ObjectRef>{};
  };
  const auto entityIndex = state_->model->entityIndex(request.entity);
  if (!entityIndex) return invalid("unknown entity " + request.entity);
  const auto& entity = state_->model->entities()[*entityIndex];

  std::vector<ObjectStore::Condition> conditions;
  for (const auto& term : request.predicate.terms()) {
    auto attribute = entity.attributeIndex(term.attribute);
    if (!attribute) return invalid("unknown attribute " + entity.name + "." + term.attribute);
    const AttributeType type = entity.attributes[*attribute].type;
    if (term.kind == Predicate::Term::kLike) {
      // like needs both a text attribute and a text pattern; any other pairing is rejected as an
      // invalid request.
      if (type != AttributeType::kText || !term.value.is_string()) {
        return invalid("like needs a text attribute and a text pattern: " + term.attribute);
      }
      conditions.push_back({*attribute, term.kind, term.value, term.caseInsensitive});
    } else {
      // The value is converted to the attribute's type, so the SQL comparison and the in-memory
      // matches() compare like with like.
      auto value = coerceAttributeValue(type, term.value);
      if (!value) return invalid("value does not fit " + entity.name + "." + term.attribute);
      conditions.push_back({*attribute, term.kind, std::move(*value), false});
    }
  }
  std::vector<ObjectStore::Order> order;
  for (const auto& key : request.sort) {
    auto attribute = entity.attributeIndex(key.attribute);
    if (!attribute) return invalid("unknown sort attribute " + entity.name + "." + key.attribute);
    order.push_back({*attribute, key.ascending});
  }

  // With unsaved work on this entity the file's answer is only a start: limit after merging.
  const bool pending = state_->hasPendingWork(*entityIndex);
  StoreError selectError;
  // With pending work the limit is dropped, because local deletions or inserts change which rows
  // make the cut. With limit 10 and 2 of the first 10 deleted locally, a limited query would leave
  // only 8.
  auto rows = state_->store->select(*entityIndex, conditions, order, pending ? std::nullopt : request.limit,
                                    &selectError);
  if (!rows) {
    if (error) *error = selectError;
    return {};
  }

  auto& registered = state_->registered[*entityIndex];
  std::vector<ObjectRef> results;
  results.reserve(rows->size());
  for (auto& row : *rows) {
    // operator[] makes an empty slot for a new key, so a key met again reuses the existing handle.
    auto& object = registered[row.key];
    // For an attribute with an unsaved change, the fetched value replaces the held pre-change
    // value, so the local change stays visible and a rollback restores the file's latest value.
    if (!object) {
      object.reset(
          new StoredObject(state_->model, *entityIndex, std::move(row.values), row.key, state_.get()));
    } else {
      // The file's latest values, under this context's own unsaved changes.
      for (size_t i = 0; i < row.values.size(); ++i) {
        (object->saved_[i] ? *object->saved_[i] : object->values_[i]) = std::move(row.values[i]);
      }
    }
    results.push_back(object);
  }
  // Without local work, the store's order and limit already give the answer.
  if (!pending) return results;

  std::set<const StoredObject*> seen;
  std::vector<ObjectRef> merged;
  for (auto& object : results) {
    seen.insert(object.get());
    // Saved rows are dropped when deleted locally, or when changed so that they no longer match.
    // Unchanged rows are taken as the file answered.
    if (object->deleted_ || (object->hasChanges() && !state_->matches(*object, conditions))) continue;
    merged.push_back(object);
  }
  // Changed objects the file did not return may now match through their local values. With pending
  // work the select ran without a limit, so a missing row means the file's values did not match.
  for (const auto& [key, object] : registered) {
    if (!seen.count(object.get()) && !object->deleted_ && object->hasChanges() &&
        state_->matches(*object, conditions)) {
      merged.push_back(object);
    }
  }
  std::map<const StoredObject*, size_t> insertionOrder;
  for (size_t i = 0; i < state_->inserted.size(); ++i) {
    const auto& object = state_->inserted[i];
    if (object->entity_ != *entityIndex || !state_->matches(*object, conditions)) continue;
    // An inserted object's position in inserted is its tie key.
    insertionOrder[object.get()] = i;
    merged.push_back(object);
  }
  // Unsaved objects sort after saved ones on ties, as they will once saved.
  auto tieKey = [&](const StoredObject* object) {
    // Saved objects tie-break by key and unsaved ones come after them in insertion order: keys 5
    // and 9 plus two new objects give (0,5), (0,9), (1,0), (1,1).
    return object->key_ ? std::pair<int, int64_t>(0, *object->key_)
                        : std::pair<int, int64_t>(1, static_cast<int64_t>(insertionOrder[object]));
  };
  // The first sort key on which two objects differ decides, reversed for a descending key.
  std::sort(merged.begin(), merged.end(), [&](const ObjectRef& a, const ObjectRef& b) {
    for (const auto& key : order) {
      const int c = compareValues(a->values_[key.attribute], b->values_[key.attribute]);
      if (c != 0) return key.ascending ? c < 0 : c > 0;
    }
    return tieKey(a.get()) < tieKey(b.get());
  });
  // The limit applies only after merging and sorting.
  if (request.limit && merged.size() > *request.limit) merged.resize(*request.limit);
  return merged;
}

bool StoreContext::deleteObject(const ObjectRef& object) {
  // Refuses a null handle, a handle from another context, a detached handle, and one already
  // deleted.
  if (!object || object->owner_ != state_.get() || object->detached_ || object->deleted_) return false;
  object->deleted_ = true;
  // An unsaved object simply leaves the inserts, with nothing to write. A saved object stays
  // registered with deleted_ set until save.
  if (!object->key_) {
    object->detached_ = true;
    std::erase(state_->inserted, object);
  }
  return true;
}

bool StoreContext::hasChanges() const {
  // Any unsaved insert counts, even an object left at its defaults.
  if (!state_->inserted.empty()) return true;
  for (const auto& objects : state_->registered) {
    for (const auto& [key, object] : objects) {
      if (object->hasChanges()) return true;
    }
  }
  return false;
}

std::optional<StoreError> StoreContext::save() {
  const auto& entities = state_->model->entities();
  auto requiredMissing = [&](const StoredObject& object) -> std::optional<StoreError> {
    const auto& entity = entities[object.entity_];
    for (size_t i = 0; i < entity.attributes.size(); ++i) {
      // A required attribute left unset fails the whole save before anything is written.
      if (!entity.attributes[i].optional && object.values_[i].is_null()) {
        return storeError(kStoreValidationFailed,
                          entity.name + "." + entity.attributes[i].name + " is required");
      }
    }
    return std::nullopt;
  };

  ObjectStore::Changes changes;
  std::vector<StoredObject*> updated, deleted;
  for (size_t e = 0; e < state_->registered.size(); ++e) {
    for (const auto& [key, object] : state_->registered[e]) {
      // Deleted objects are only collected: they skip the required check and write no update.
      if (object->deleted_) {
        changes.deletions.push_back({e, key});
        deleted.push_back(object.get());
        continue;
      }
      if (!object->hasChanges()) continue;
      if (auto missing = requiredMissing(*object)) return missing;
      ObjectStore::Changes::Update update{e, key, {}};
      // Only attributes that hold a pre-change value go into the update, each with its current
      // value.
      for (size_t i = 0; i < object->saved_.size(); ++i) {
        if (object->saved_[i]) update.values.emplace_back(i, object->values_[i]);
      }
      changes.updates.push_back(std::move(update));
      updated.push_back(object.get());
    }
  }
  for (const auto& object : state_->inserted) {
    if (auto missing = requiredMissing(*object)) return missing;
    changes.insertions.push_back({object->entity_, object->values_});
  }
  // With nothing to write, no transaction is started.
  if (changes.empty()) return std::nullopt;

  std::vector<int64_t> keys;
  // On failure the context keeps all its work, so the save can be retried or rolled back.
  if (auto failure = state_->store->apply(changes, &keys)) return failure;

  // Clearing the held values marks the objects as matching the file.
  for (auto* object : updated) std::fill(object->saved_.begin(), object->saved_.end(), std::nullopt);
  for (auto* object : deleted) {
    object->detached_ = true;
    // Deleted objects leave the registry, so a later fetch of the same key would make a new
    // handle.
    state_->registered[object->entity_].erase(*object->key_);
  }
  for (size_t i = 0; i < state_->inserted.size(); ++i) {
    auto& object = state_->inserted[i];
    // keys[i] belongs to inserted[i], because insertions were queued in the order of inserted and
    // apply returns keys in that order.
    object->key_ = keys[i];
    state_->registered[object->entity_][keys[i]] = object;
  }
  state_->inserted.clear();
  return std::nullopt;
}

void StoreContext::rollback() {
  // Unsaved inserts are dropped and their handles detached.
  for (auto& object : state_->inserted) object->detached_ = true;
  state_->inserted.clear();
  for (auto& objects : state_->registered) {
    for (auto& [key, object] : objects) {
      // Deletion marks are undone, and each changed attribute gets back the value it had before
      // its first change; nothing is re-read from the file.
      object->deleted_ = false;
      for (size_t i = 0; i < object->saved_.size(); ++i) {
        if (object->saved_[i]) object->values_[i] = std::move(*object->saved_[i]);
        object->saved_[i].reset();
      }
    }
  }
}

}  // namespace kit
