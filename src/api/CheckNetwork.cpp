/*
 * Reads the reachability flags for any address afresh on each call and reduces them to two yes/no
 * answers.
 */
#include "api/CheckNetwork.h"

#include "kit/net/Reachability.h"

namespace kestrova {

bool CheckNetwork::checkNetWorkIsOk() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  if (!flags) return false;
  const bool reachable = *flags & kit::Reachability::kReachable;
  const bool needsConnection = *flags & kit::Reachability::kConnectionRequired;
  const bool transient = *flags & kit::Reachability::kTransientConnection;
  // The transient bit alone is enough: flags that are unreachable but transient still give true.
  return (reachable && !needsConnection) || transient;
}

bool CheckNetwork::checkIsWifiNewWork() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  return flags && !(*flags & kit::Reachability::kTransientConnection);
}

}  // namespace kestrova
