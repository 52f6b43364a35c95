#pragma once
// The accounts that have logged in on this device, one record each, with the active one marked,
// and the active account's pattern-lock secret in the keychain (the MD5 of the pattern key; the key
// itself is never kept).

#include <optional>
#include <string>

#include "kit/store/StoredObject.h"

namespace kestrova {

class AccountCoreDataHelper {
 public:
  static constexpr const char* kEntity = "AccountModel";
  static constexpr const char* kPatternService = "NrektufuIbbztgsZofgvihp";
  static constexpr const char* kPatternSwitchKey = "user_default_pattern_switch_key";

  // Lowercase hexadecimal MD5 of the text's UTF-8 bytes.
  static std::string md5(const std::string& text);

  // Makes the account with `uid` the active one (creating its record when missing) and every other
  // inactive; true when fetching and saving went through.
  static bool addAccount(const std::string& uid);
  // A non-empty key becomes the active account's pattern secret and turns the lock switch on, once
  // the keychain has stored it: when it cannot (busy, failing, no active account) nothing changes
  // and the answer is false. An empty or absent key removes the secret and turns the switch off.
  // True when the store saved.
  static bool setCurrentPassword(const std::optional<std::string>& key);
  enum class PasswordCheck {
    match,
    mismatch,
    unavailable,  // the keychain or the store is held by another process: try again, nothing is known
  };
  // Whether `key` is the active account's pattern, or that the keychain cannot tell now.
  static PasswordCheck verifyPassword(const std::string& key);
  // Whether `key` is the active account's pattern (a busy keychain answers false: callers that
  // count failures use verifyPassword).
  static bool checkPassword(const std::string& key) { return verifyPassword(key) == PasswordCheck::match; }
  enum class PatternState {
    none,     // no active account, or it has no pattern
    set,      // the active account has a pattern
    unknown,  // the store cannot be read now (another process holds it)
  };
  static PatternState currentPasswordState();
  // Whether the active account has a pattern; false without an active account, or while unknown.
  static bool hasCurrentPassword() { return currentPasswordState() == PatternState::set; }
  // The active account's uid, if there is one.
  static std::optional<std::string> activeAccountUid();
};

}  // namespace kestrova
