#pragma once
// One unit of work on an object store: insert, fetch, delete, then save. Used on one thread at a
// time; every thread takes its own context.
//
// A fetch reads the saved state of the store merged with this context's own unsaved work:
// objects it inserted, changed or deleted are matched, ordered and counted as they now stand.
// A fetched row that this context already holds comes back as the same object.
//
// Saving writes every change in one transaction. When it fails nothing reaches the file and the
// unsaved work stays in the context (as the platform's contexts keep it), so the caller may fix
// it and save again, or discard it with rollback(). Two contexts that change the same object:
// the later save wins for the attributes it changed.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/store/ObjectModel.h"
#include "kit/store/Predicate.h"
#include "kit/store/StoredObject.h"

namespace kit {

class ObjectStore;

class StoreContext {
 public:
  explicit StoreContext(std::shared_ptr<ObjectStore> store);
  ~StoreContext();
  StoreContext(StoreContext&&) noexcept;
  StoreContext& operator=(StoreContext&&) noexcept;
  StoreContext(const StoreContext&) = delete;
  StoreContext& operator=(const StoreContext&) = delete;

  // A new object of the entity, its attributes at their defaults; none for an unknown entity.
  ObjectRef insert(std::string_view entity);

  // The matching objects; empty with `error` filled on failure (unknown entity or attribute, an
  // == value that does not fit its attribute, `like` on an attribute that is not text, SQLite).
  std::vector<ObjectRef> fetch(const FetchRequest& request, StoreError* error = nullptr);

  // Marks an object of this context deleted (an unsaved one is simply dropped). False for an
  // object of another context or one already deleted.
  bool deleteObject(const ObjectRef& object);

  bool hasChanges() const;
  // None on success. Required attributes without a value fail before anything is written.
  std::optional<StoreError> save();
  // Discards the unsaved work: changed objects get their saved values back, deleted ones return,
  // inserted ones leave the context.
  void rollback();

  const std::shared_ptr<ObjectStore>& store() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kit
