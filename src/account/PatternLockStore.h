#pragma once
// Where the pattern lock finds the active account's pattern and the lock switch. The account store
// (which keeps the pattern's digest in the keychain) installs its operations here; until it does,
// no account has a pattern and nothing is stored.
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

struct PatternLockStore {
  // The user default that says whether the lock is on.
  static constexpr const char* kPatternSwitchKey = "user_default_pattern_switch_key";

  std::function<bool(const std::string& key)> checkPassword;
  // A non-empty key stores the pattern and turns the switch on; none removes it and turns it off.
  std::function<bool(const std::optional<std::string>& key)> setCurrentPassword;
  std::function<bool()> hasCurrentPassword;
};

void setPatternLockStore(PatternLockStore store);
const PatternLockStore& patternLockStore();

// The installed operations, each answering false when none is installed.
bool patternLockCheckPassword(const std::string& key);
bool patternLockSetCurrentPassword(const std::optional<std::string>& key);
bool patternLockHasCurrentPassword();

}  // namespace kestrova
