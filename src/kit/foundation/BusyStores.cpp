/*
 * Tracks which named stores were found busy and how long callers may wait on one. waitFor() gives
 * the allowed wait, and callers then report the outcome with noteBusy() or noteFree(), passing the
 * time they actually waited. While any LaunchWaits made on the main thread lives, main-thread
 * waits are summed so that together they stay within one main-thread bound.
 */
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
// Launches under way (LaunchWaits alive), and what the main thread has waited since the first began.
int launches = 0;
std::chrono::milliseconds launchWaited{0};

// Under the mutex: what a main-thread call waited, out of the launch's bound.
void spendLocked(std::chrono::milliseconds waited) {
  if (launches > 0 && waited.count() > 0 && isMainThread()) launchWaited += waited;
}

}  // namespace

std::chrono::milliseconds BusyStores::waitFor(const std::string& store, std::chrono::milliseconds limit) {
  std::lock_guard guard(mutex);
  // A store already known to be busy is not waited on again until noteFree clears it.
  if (busy().contains(store)) return std::chrono::milliseconds(0);
  if (!isMainThread()) return limit;
  // Example: with a bound of 500 ms and 300 ms already spent in this launch, 200 ms are left; once
  // more than 500 ms are spent, it is 0.
  const auto bound =
      launches > 0 ? std::max(std::chrono::milliseconds(0), mainThreadBound - launchWaited) : mainThreadBound;
  return std::min(limit, bound);
}

void BusyStores::noteBusy(const std::string& store, std::chrono::milliseconds waited) {
  std::lock_guard guard(mutex);
  busy().insert(store);
  // Counts busy reports that followed a real wait.
  if (waited.count() > 0) ++runOut;
  spendLocked(waited);
}

void BusyStores::noteFree(const std::string& store, std::chrono::milliseconds waited) {
  std::lock_guard guard(mutex);
  busy().erase(store);
  spendLocked(waited);
}

BusyStores::LaunchWaits::LaunchWaits() : counted_(isMainThread()) {
  if (!counted_) return;
  std::lock_guard guard(mutex);
  // Only the outermost launch restarts the tally; nested launches share it.
  if (launches++ == 0) launchWaited = std::chrono::milliseconds(0);
}

BusyStores::LaunchWaits::~LaunchWaits() {
  if (!counted_) return;
  std::lock_guard guard(mutex);
  --launches;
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
