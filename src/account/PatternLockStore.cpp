/*
 * Keeps one process-wide set of the pattern lock's operations. setPatternLockStore replaces it
 * whole, and each wrapper calls an operation only if it is installed.
 */
#include "account/PatternLockStore.h"

namespace kestrova {

namespace {
PatternLockStore& installed() {
  // Built on first use, so it exists before any installer runs.
  static PatternLockStore store;
  return store;
}
}  // namespace

void setPatternLockStore(PatternLockStore store) { installed() = std::move(store); }
const PatternLockStore& patternLockStore() { return installed(); }

bool patternLockCheckPassword(const std::string& key) {
  return installed().checkPassword && installed().checkPassword(key);
}
bool patternLockSetCurrentPassword(const std::optional<std::string>& key) {
  return installed().setCurrentPassword && installed().setCurrentPassword(key);
}
bool patternLockHasCurrentPassword() {
  return installed().hasCurrentPassword && installed().hasCurrentPassword();
}

}  // namespace kestrova
