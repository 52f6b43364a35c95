#pragma once
// The app's own record of the session: who is logged in and that account's pattern lock, as the app
// decided them, and what the stores (the passport's accounts and the keychain, the object store, the
// settings) have not taken yet. One small file of the app's, written whole (a temporary file renamed
// into place), so no other store's lock stands in its way and a kill leaves either the last decision
// or the one before, never a mix.
//
// Every decision is written here first and then to the stores, which are copies written again until
// they take it; a launch reads this first. Only the session owner writes it, on the main thread.
//
// Two processes of the app over one folder share it: an update reads the file as it stands and
// changes only what that decision decides, and replaces the file only while it is still the one it
// read (checked under the record's own lock, just before the rename); when another process wrote
// in between, the update reads and applies again. So no decision is ever written over by one that
// did not read it, whether a writer stops midway or the lock cannot be had. A read picks up what
// another process wrote (changesByOthers counts it).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct SessionRecord {
  static constexpr std::int64_t kFullTries = 5;

  std::optional<std::string> uid;  // who is logged in; none: nobody
  std::optional<bool> patternOn;   // that account's lock switch; none: not known, which guards as on
  std::int64_t triesLeft = kFullTries;

  // Not taken by the stores yet.
  bool clearStoredCurrent = false;           // the passport's current account is to be removed
  std::vector<std::string> endedAccounts;    // to leave the local list and the shared copy
  bool activeUnwritten = false;              // the object store's active account is to be `uid`
  std::map<std::string, bool> patternFlags;  // an account's pattern flag (off: its secret goes too)
  // The login of `uid` is to join the passport's local list, and the shared copy when `shared` (the
  // passport shared accounts when it logged in). Its ticket is never here: the session holds it.
  struct Join {
    std::string uid;
    bool shared = false;
    bool operator==(const Join&) const = default;
  };
  std::optional<Join> joinUnwritten;

  // `account` ends: its entries are to leave the stores (noted once), and it joins no list.
  void endAccount(const std::string& account) {
    if (std::find(endedAccounts.begin(), endedAccounts.end(), account) == endedAccounts.end())
      endedAccounts.push_back(account);
    if (joinUnwritten && joinUnwritten->uid == account) joinUnwritten.reset();
  }
  // Nobody is logged in from now on; `clearCurrent`: the passport's current account is to go too.
  void endSession(bool clearCurrent) {
    uid.reset();
    patternOn = false;
    activeUnwritten = false;
    joinUnwritten.reset();
    clearStoredCurrent = clearStoredCurrent || clearCurrent;
  }

  bool hasUnwritten() const {
    return clearStoredCurrent || !endedAccounts.empty() || activeUnwritten || !patternFlags.empty() ||
           joinUnwritten.has_value();
  }
  bool operator==(const SessionRecord&) const = default;

  // The record of this app folder: none when there is no file (an older version's folder, which
  // reads the stores once). A file that cannot be read as a record reads as nobody logged in.
  static std::optional<SessionRecord> load();
  // Writes `record` whole and holds it; true once it is on disk (it is held either way).
  static bool save(const SessionRecord& record);
  // Applies `change` to the record as the file holds it now (a new one when there is none) and saves
  // it, unless another process wrote the file after this read: then `change` runs again, on what that
  // process wrote. So `change` may run more than once, each time from the file as it stands.
  static bool update(const std::function<void(SessionRecord&)>& change);
  // Forgets what is held, so the next load reads the file, as a new launch does.
  static void forgetHeld();
  static std::filesystem::path path();
  static std::filesystem::path lockPath();
  // How many times a read found the file written by another process since this one last read or
  // wrote it (never goes down).
  static std::uint64_t changesByOthers();
  // Called with each record once it is on disk (tests look at every state a kill could leave).
  static void setWriteObserverForTesting(std::function<void(const SessionRecord&)> observer);
  // Called in an update between its read and its write (tests stop a process there).
  static void setAfterReadHookForTesting(std::function<void()> hook);
  // The longest an update waits for another process's rename; past it (a stuck process) the
  // decision is written all the same rather than lost, still only over the file it read.
  static constexpr std::chrono::milliseconds kLockWait{500};

  // The settings' copies an older version kept instead (this one still writes them, for it).
  static constexpr const char* kPatternSwitchKey = "user_default_pattern_switch_key";
  static constexpr const char* kTriesKey = "user_default_pattern_error_count_key";
  // A record for `uid` from what an older version's folder keeps: the switch (its own file, else
  // the settings' copy) and the tries; none of them is read again once the record is written.
  static SessionRecord fromOlderCopies(std::optional<std::string> uid);

  // The file's text and back; parse answers none for anything but a record.
  std::string serialized() const;
  static std::optional<SessionRecord> parse(std::string_view text);
  // What a reader takes of a file. The lists are not bounded apart: an ended account or a pattern
  // flag the app decided stays until the stores have taken it, and a megabyte holds tens of
  // thousands of them.
  static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;
};

}  // namespace kestrova
