#pragma once
// The accounts that have logged in on this device, one record each, with the active one marked,
// and the active account's pattern-lock secret in the keychain (the MD5 of the pattern key; the key
// itself is never kept). The active account and whether it has a pattern are held in memory from
// the login (or the first read of a launch) on: the store keeps a copy for the next launch, and a
// store another process holds for a moment changes neither; what it could not take is written at
// the next use once it frees.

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
  // inactive; true when fetching and saving went through (else it is held, and written later).
  static bool addAccount(const std::string& uid);
  // A non-empty key becomes the active account's pattern secret and turns the lock switch on, once
  // the keychain has stored it: when it cannot (busy, failing) nothing changes and the answer is
  // false. An empty or absent key removes the secret and turns the switch off. The account's flag
  // holds from then on (a store that cannot take it now gets it later). Without an active account
  // only the switch follows. True when the pattern (or its removal) holds.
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
  // Whether the lock must guard the active account: it has a pattern; or, while the store cannot
  // tell, the switch as this session holds it is on (or not known). Whoever is logged in is the
  // caller's question.
  static bool patternLockMayBeOn();
  // The lock's switch as this session holds it (none: not known). The settings keep a copy, which a
  // launch starts from; a second process that changes that copy changes nothing here.
  static std::optional<bool> patternSwitch();
  // Holds the switch (none: not known, which guards as on) and gives the settings their copy.
  static void setPatternSwitch(std::optional<bool> on);
  // Whether the active account has a pattern; false without an active account, or while unknown.
  static bool hasCurrentPassword() { return currentPasswordState() == PatternState::set; }
  // The active account's uid, if there is one.
  static std::optional<std::string> activeAccountUid();
  // Writes what the store could not take yet, if it can now; true while something is unwritten.
  static bool hasUnwrittenChange();
  // Forgets what is held, so the next use reads the store again, as a launch does.
  static void forgetHeldAccount();
};

}  // namespace kestrova
