#pragma once
// The accounts that have logged in on this device, one record each in the object store with the
// last one marked active, and each account's pattern-lock secret in the keychain (the MD5 of the
// pattern key; the key itself is never kept).
//
// The pattern operations act for whoever is logged in, as the app's session record names them (with
// nobody logged in: the store's active account). The record holds that account's switch and tries
// and every pattern flag the store has not taken yet; the store and the settings keep copies.

#include <cstdint>
#include <optional>
#include <string>

#include "api/SessionRecord.h"
#include "kit/store/StoredObject.h"

namespace kestrova {

class AccountCoreDataHelper {
 public:
  static constexpr const char* kEntity = "AccountModel";
  static constexpr const char* kPatternService = "NrektufuIbbztgsZofgvihp";
  static constexpr const char* kPatternSwitchKey = SessionRecord::kPatternSwitchKey;

  // Lowercase hexadecimal MD5 of the text's UTF-8 bytes.
  static std::string md5(const std::string& text);

  // The store's copy of who logged in last: the account with `uid` becomes the active one (its
  // record made when missing), every other inactive. True once saved.
  static bool addAccount(const std::string& uid);
  // The store's active account: none when there is none, or the store cannot be read.
  static std::optional<std::string> activeAccountUid();

  // A non-empty key becomes the account's pattern secret and turns the lock switch on, once the
  // keychain has stored it: when it cannot (busy, failing) nothing changes and the answer is false.
  // An empty or absent key removes the secret and turns the switch off (a keychain or store that
  // cannot take it now gets it later). Without an account only the switch follows.
  static bool setCurrentPassword(const std::optional<std::string>& key);
  enum class PasswordCheck {
    match,
    mismatch,
    unavailable,  // the keychain or the store is held by another process: try again, nothing is known
  };
  static PasswordCheck verifyPassword(const std::string& key);
  // Whether `key` is the account's pattern (a busy keychain answers false: callers that count
  // failures use verifyPassword).
  static bool checkPassword(const std::string& key) { return verifyPassword(key) == PasswordCheck::match; }
  enum class PatternState {
    none,     // no account, or it has no pattern
    set,      // the account has a pattern
    unknown,  // neither the store nor the keychain can tell now (another process holds them)
  };
  static PatternState currentPasswordState();
  // Whether the account with `uid` has a pattern: a flag the store has not taken yet, else the
  // store's, else (the store held) whether the keychain keeps a secret for it.
  static PatternState passwordStateOf(const std::string& uid);
  static bool hasCurrentPassword() { return currentPasswordState() == PatternState::set; }
  // Whether the lock must guard now: someone is logged in (or a launch cannot tell yet who) and that
  // account has a pattern with its switch on; what cannot be told guards.
  static bool patternLockMayBeOn();
  // The logged-in account's lock switch (none: not known), and setting it.
  static std::optional<bool> patternSwitch();
  static void setPatternSwitch(std::optional<bool> on);
  // The tries left at the lock, and setting them.
  static std::int64_t triesLeft();
  static void setTriesLeft(std::int64_t tries);
  // Gives the settings their copies of the record's switch and tries (an older version reads them;
  // this one never does), written when they can be.
  static void copyRecordToSettings();
  // The lock ends the session (the tries ran out, or the pattern was forgotten): nobody is logged
  // in from now on and the account's pattern goes, as one decision; the logout that follows finds
  // it taken.
  static void endSessionForgettingPattern();

  // Writes to the store (and the keychain) what it has not taken yet; true when nothing is left.
  static bool writeUnwrittenToStore();
  static bool hasUnwrittenChange() { return !writeUnwrittenToStore(); }
  // Forgets what was read of the store, so the next use reads it again, as a launch does.
  static void forgetHeldAccount();
};

}  // namespace kestrova
