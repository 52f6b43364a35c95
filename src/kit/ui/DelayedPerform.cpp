/*
 * Keeps a main-thread registry of delayed calls keyed by an increasing id. Each entry remembers
 * its owner's address, used for cancellation, and a weak reference, used for the liveness check.
 * When a timer fires, its closure looks itself up by id and removes its entry. It runs the task
 * only if the entry was still there and the owner still lives.
 */
#include "kit/ui/DelayedPerform.h"

#include <cstdint>
#include <map>

namespace kit {

namespace {

struct Entry {
  const void* owner;
  std::weak_ptr<const void> alive;
  DelayedCall call;
};

// Main thread only, like everything that runs on the main run loop.
std::map<std::uint64_t, Entry>& registry() {
  // Allocated once and never freed, so the map stays usable from destructors that run late.
  static auto* entries = new std::map<std::uint64_t, Entry>();
  return *entries;
}

std::uint64_t nextId = 1;

}  // namespace

void performAfter(const std::shared_ptr<const void>& owner, double seconds, Task task) {
  if (!owner || !task) return;
  const std::uint64_t id = nextId++;
  // A negative delay is clamped to zero.
  auto call = DelayedCall::after(secondsF(seconds > 0 ? seconds : 0), [id, task = std::move(task)] {
    auto& entries = registry();
    auto it = entries.find(id);
    if (it == entries.end()) return;
    auto alive = it->second.alive.lock();
    // The entry is erased before the task runs, so a task that cancels or schedules its owner's
    // calls finds the map already updated.
    entries.erase(it);
    if (alive) task();
  });
  registry().emplace(id, Entry{owner.get(), owner, std::move(call)});
}

void cancelPerforms(const void* owner) {
  auto& entries = registry();
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.owner == owner) {
      it->second.call.cancel();
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

size_t pendingPerforms(const void* owner) {
  auto& entries = registry();
  size_t count = 0;
  for (auto it = entries.begin(); it != entries.end();) {
    if (!it->second.call.pending()) {
      it = entries.erase(it);  // dropped with the run loop's timers
      continue;
    }
    if (it->second.owner == owner) ++count;
    ++it;
  }
  return count;
}

}  // namespace kit
