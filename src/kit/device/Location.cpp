/*
 * Keeps a process-wide weak registry of the managers make() creates, so simulateFix() can reach
 * each live, updating manager without owning it. A manager leaves the registry once its last owner
 * drops it.
 */
#include "kit/device/Location.h"

#include <algorithm>

namespace kit {

namespace {

bool& serviceAvailable() {
  static bool available = true;
  return available;
}

std::vector<std::weak_ptr<LocationManager>>& managers() {
  static std::vector<std::weak_ptr<LocationManager>> list;
  return list;
}

}  // namespace

std::shared_ptr<LocationManager> LocationManager::make() {
  if (!serviceAvailable()) return nullptr;
  auto manager = std::make_shared<LocationManager>();
  auto& list = managers();
  // Expired entries are pruned on each make(), which keeps the list from growing with dead
  // managers.
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& weak) { return weak.expired(); }),
             list.end());
  list.push_back(manager);
  return manager;
}

bool LocationManager::isServiceAvailable() { return serviceAvailable(); }
void LocationManager::setServiceAvailable(bool available) { serviceAvailable() = available; }

void LocationManager::simulateFix(const Location& location) {
  // Copy first: a delegate may make or drop managers.
  const auto list = managers();
  for (const auto& weak : list) {
    if (auto manager = weak.lock(); manager && manager->updating_) manager->deliver(location);
  }
}

void LocationManager::deliver(const Location& location) {
  // The fix is stored even when there is no delegate.
  location_ = location;
  if (auto delegate = delegate_.lock()) delegate->locationManagerDidUpdateLocations(*this, {location});
}

}  // namespace kit
