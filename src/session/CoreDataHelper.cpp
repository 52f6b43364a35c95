#include "session/CoreDataHelper.h"

#include <iostream>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Resources.h"
#include "session/AccountCoreDataHelper.h"

namespace kestrova {

using kit::AttributeType;

CoreDataHelper& CoreDataHelper::sharedCoreDataHelper() {
  static CoreDataHelper instance;
  return instance;
}

const kit::ObjectModel& CoreDataHelper::dataModel() {
  static const kit::ObjectModel model({
      // One record per account that ever logged in on the device.
      kit::EntityDescription{"AccountModel",
                             {{"accountUid", AttributeType::kText},
                              {"isActive", AttributeType::kBoolean, true, kit::Value(false)},
                              {"hasPassword", AttributeType::kBoolean, true, kit::Value(false)}}},
      // The division tree: provinces, cities and districts by their division code.
      kit::EntityDescription{"ProvinceCityModel",
                             {{"addressId", AttributeType::kInteger32},
                              {"fatherId", AttributeType::kInteger32},
                              {"grandId", AttributeType::kInteger32},
                              {"index", AttributeType::kInteger32},
                              {"address", AttributeType::kText},
                              {"fatherAddress", AttributeType::kText},
                              {"grandAddress", AttributeType::kText},
                              {"addressFullId", AttributeType::kInteger32}}},
      // The flat province and city list.
      kit::EntityDescription{"AttributionModel",
                             {{"provincesID", AttributeType::kInteger32},
                              {"cityID", AttributeType::kInteger32},
                              {"cityName", AttributeType::kText}}},
  });
  return model;
}

std::filesystem::path CoreDataHelper::storePath() { return kit::AppFolders::documents() / kStoreFileName; }

std::filesystem::path CoreDataHelper::seedPath() { return kit::resourcePath(kStoreFileName); }

std::shared_ptr<kit::ObjectStore> CoreDataHelper::openLocked() {
  if (store_) return store_;
  kit::StoreError error;
  // The store replaces a file it cannot use (from the seed, else empty); a file that is merely
  // busy or unreachable is left alone and opening is tried again at the next use.
  store_ = kit::ObjectStore::open(storePath(), dataModel(), seedPath(), &error);
  if (store_) {
    lastError_.reset();
  } else {
    lastError_ = error;
    std::cerr << "local store unavailable: " << error.localizedDescription << "\n";
  }
  return store_;
}

std::optional<kit::StoreContext> CoreDataHelper::context() {
  std::lock_guard lock(mutex_);
  auto store = openLocked();
  if (!store) return std::nullopt;
  return store->newContext();
}

std::shared_ptr<kit::ObjectStore> CoreDataHelper::store() {
  std::lock_guard lock(mutex_);
  return openLocked();
}

std::optional<kit::Error> CoreDataHelper::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void CoreDataHelper::resetForTesting() {
  {
    std::lock_guard lock(mutex_);
    store_.reset();
    lastError_.reset();
  }
  // What was held of the store goes with it, as at a relaunch.
  AccountCoreDataHelper::forgetHeldAccount();
}

}  // namespace kestrova
