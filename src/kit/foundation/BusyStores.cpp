#include "kit/foundation/BusyStores.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "kit/dispatch/Queue.h"

namespace kit {

namespace {

std::mutex mutex;
std::set<std::string>& busy() {
  static auto* stores = new std::set<std::string>();  // lives for the whole process
  return *stores;
}
int runOut = 0;
std::chrono::milliseconds mainThreadBound = BusyStores::kMainThreadWait;

}  // namespace

std::chrono::milliseconds BusyStores::waitFor(const std::string& store, std::chrono::milliseconds limit) {
  std::lock_guard guard(mutex);
  if (busy().contains(store)) return std::chrono::milliseconds(0);
  return isMainThread() ? std::min(limit, mainThreadBound) : limit;
}

void BusyStores::noteBusy(const std::string& store, std::chrono::milliseconds waited) {
  std::lock_guard guard(mutex);
  busy().insert(store);
  if (waited.count() > 0) ++runOut;
}

void BusyStores::noteFree(const std::string& store) {
  std::lock_guard guard(mutex);
  busy().erase(store);
}

bool BusyStores::isBusy(const std::string& store) {
  std::lock_guard guard(mutex);
  return busy().contains(store);
}

std::chrono::milliseconds BusyStores::mainThreadWait() {
  std::lock_guard guard(mutex);
  return mainThreadBound;
}

int BusyStores::waitsRunOut() {
  std::lock_guard guard(mutex);
  return runOut;
}

void BusyStores::resetForTesting(std::chrono::milliseconds wait) {
  std::lock_guard guard(mutex);
  busy().clear();
  runOut = 0;
  mainThreadBound = wait;
}

}  // namespace kit
