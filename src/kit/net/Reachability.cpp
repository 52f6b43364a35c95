/*
 * Reports whether the machine has a route out by walking its interface addresses, unless
 * forceFlags has set an override. The override and the walk share one value guarded by a mutex.
 */
#include "kit/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>

namespace kit {

namespace {
std::mutex forcedMutex;
// An empty outer value means no override. An outer value holding an empty inner one makes the read
// report none. Any other value is returned as its flags.
std::optional<std::optional<uint32_t>> forced;
}  // namespace

std::optional<uint32_t> Reachability::flagsForAnyAddress() {
  {
    std::lock_guard<std::mutex> guard(forcedMutex);
    if (forced) return *forced;
  }
  ifaddrs* list = nullptr;
  // When the interface list cannot be read, the answer is none rather than zero flags.
  if (getifaddrs(&list) != 0) return std::nullopt;
  bool up = false;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr) continue;
    const int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    // An interface other than loopback that is up and running is a route out.
    if ((it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING) && !(it->ifa_flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  // Only kReachable is ever set by the walk. No usable interface gives 0, not none.
  return up ? uint32_t{kReachable} : uint32_t{0};
}

void Reachability::forceFlags(std::optional<std::optional<uint32_t>> flags) {
  std::lock_guard<std::mutex> guard(forcedMutex);
  forced = flags;
}

}  // namespace kit
