#pragma once
// The app's one local object store: the entities of the object model "DataModel" in
// Documents/Kestrova.sqlite, first copied from the packaged seed store when the file is missing.
// Every unit of work takes a fresh context; the store itself is opened once and shared.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "kit/foundation/Error.h"
#include "kit/store/ObjectModel.h"
#include "kit/store/ObjectStore.h"
#include "kit/store/StoreContext.h"

namespace kestrova {

class CoreDataHelper {
 public:
  static constexpr const char* kStoreFileName = "Kestrova.sqlite";

  // The shared instance; the store is opened on first use.
  static CoreDataHelper& sharedCoreDataHelper();

  // A new context on the shared store, for one unit of work on the caller's thread. None while the
  // store cannot be opened; each call then tries again, so a store that was busy at first is used
  // once it can be.
  std::optional<kit::StoreContext> context();

  // The open store; null when opening failed.
  std::shared_ptr<kit::ObjectStore> store();
  // Why the last opening failed (none after a success).
  std::optional<kit::Error> lastError() const;

  // Every entity the app keeps in the store.
  static const kit::ObjectModel& dataModel();
  // Documents/Kestrova.sqlite of the running app, and the packaged seed store.
  static std::filesystem::path storePath();
  static std::filesystem::path seedPath();

  // Closes the store, so the next use opens the file of the data folder configured by then.
  void resetForTesting();

 private:
  CoreDataHelper() = default;
  std::shared_ptr<kit::ObjectStore> openLocked();

  mutable std::mutex mutex_;
  std::shared_ptr<kit::ObjectStore> store_;
  std::optional<kit::Error> lastError_;
};

}  // namespace kestrova
