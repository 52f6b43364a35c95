#include "session/AccountCoreDataHelper.h"

#include <filesystem>
#include <mutex>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Digest.h"
#include "kit/security/Keychain.h"
#include "session/CoreDataHelper.h"

namespace kestrova {

namespace {

// The active account and its pattern flag as this process last made or read them. The store keeps
// a copy for the next launch; once held, a store another process holds for a moment changes
// neither, and what it could not take is written again at the next use.
struct HeldAccount {
  std::filesystem::path store;      // the store file the account was held for
  std::optional<std::string> uid;   // none: not known yet
  std::optional<bool> hasPassword;  // none: not known yet
  bool unwritten = false;           // the store has not taken the last change
  // The lock's switch, as this session set it (a launch starts from the settings' copy): what
  // decides while the store cannot tell whether the account has a pattern. None: not known, which
  // guards as on.
  std::optional<bool> patternSwitch;
  bool switchRead = false;  // the settings' copy was read (or the switch set) for this store
};

HeldAccount nothingHeldFor(const std::filesystem::path& store) {
  HeldAccount account;
  account.store = store;
  return account;
}

std::mutex& heldMutex() {
  static std::mutex mutex;
  return mutex;
}

HeldAccount& held() {
  static HeldAccount value;
  const auto path = CoreDataHelper::storePath();
  // Another data folder is another device: nothing held for the last one holds for it.
  if (value.store != path) value = nothingHeldFor(path);
  return value;
}

// The switch's own copy: a file written whole (temporary file and rename), which no lock of another
// process keeps from being written before the process ends. "1" on, "0" off, empty: not known.
std::filesystem::path switchNote() { return kit::AppFolders::library() / "pattern_switch"; }

std::optional<bool> readSwitchCopy() {
  if (auto text = kit::readRegularFile(switchNote(), 1)) {
    if (*text == "1") return true;
    if (*text == "0") return false;
    return std::nullopt;  // not known (or not ours): guards as on
  }
  // None yet (an earlier version): the settings' copy.
  auto& defaults = kit::UserDefaults::standard();
  if (!defaults.objectForKey(AccountCoreDataHelper::kPatternSwitchKey)) return std::nullopt;
  return defaults.boolForKey(AccountCoreDataHelper::kPatternSwitchKey);
}

// The switch as this session holds it; the first ask of a launch takes the last copy.
std::optional<bool> heldSwitchLocked(HeldAccount& account) {
  if (!account.switchRead) {
    account.switchRead = true;
    account.patternSwitch = readSwitchCopy();
  }
  return account.patternSwitch;
}

// Holds the switch and writes its copies: its own file, and the settings' (kept by them until they
// can write it). The user was told what it is: a kill before the settings free must not undo it.
void setSwitchLocked(HeldAccount& account, std::optional<bool> on) {
  account.switchRead = true;
  account.patternSwitch = on;
  kit::writeFileAtomically(switchNote(), on ? (*on ? "1" : "0") : "");
  auto& defaults = kit::UserDefaults::standard();
  if (on) {
    defaults.setBool(AccountCoreDataHelper::kPatternSwitchKey, *on);
  } else {
    defaults.removeObjectForKey(AccountCoreDataHelper::kPatternSwitchKey);
  }
  defaults.synchronize();
}

// The records marked active, by uid descending; the last of them counts. None when the store could
// not be read (another process holds it): that is "cannot tell", never "no account".
std::optional<kit::ObjectRef> activeAccount(kit::StoreContext& context) {
  kit::StoreError error;
  error.code = 0;
  auto found = context.fetch(
      kit::FetchRequest(AccountCoreDataHelper::kEntity, kit::Predicate::equals("isActive", kit::Value(true)),
                        {kit::SortKey("accountUid", false)}),
      &error);
  if (error.code != 0) return std::nullopt;
  return found.empty() ? nullptr : found.back();
}

std::optional<std::string> uidOf(const kit::ObjectRef& account) {
  if (!account) return std::nullopt;
  const kit::Value uid = account->value("accountUid");
  if (!uid.is_string()) return std::nullopt;
  return uid.get<std::string>();
}

bool passwordFlagOf(const kit::ObjectRef& account) {
  const kit::Value flag = account ? account->value("hasPassword") : kit::Value();
  return flag.is_boolean() && flag.get<bool>();
}

// Makes the store say what is held: `uid` active (its record made when missing), every other
// inactive, and its pattern flag when known. True once saved.
bool writeHeld(const HeldAccount& account) {
  if (!account.uid) return true;
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return false;
  kit::StoreError error;
  error.code = 0;
  auto accounts = context->fetch(
      kit::FetchRequest(AccountCoreDataHelper::kEntity, {}, {kit::SortKey("accountUid", false)}), &error);
  if (error.code != 0) return false;
  kit::ObjectRef mine;
  for (const auto& record : accounts) {
    const bool same = uidOf(record) == account.uid;
    if (same) mine = record;
    record->setValue("isActive", kit::Value(same));
  }
  if (!mine) {
    mine = context->insert(AccountCoreDataHelper::kEntity);
    if (!mine) return false;
    mine->setValue("accountUid", kit::Value(*account.uid));
    mine->setValue("hasPassword", kit::Value(false));
  }
  mine->setValue("isActive", kit::Value(true));
  if (account.hasPassword) mine->setValue("hasPassword", kit::Value(*account.hasPassword));
  return !context->save();
}

// Writes what the store has not taken yet; true when nothing is left.
bool flushLocked(HeldAccount& account) {
  if (account.unwritten && writeHeld(account)) account.unwritten = false;
  return !account.unwritten;
}

// Fills in what is not held yet from the store; false when the store cannot tell now.
bool learnLocked(HeldAccount& account) {
  flushLocked(account);
  if (account.uid && account.hasPassword) return true;
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return false;
  if (!account.uid) {
    auto active = activeAccount(*context);
    if (!active) return false;
    account.uid = uidOf(*active);
    if (!account.uid) return true;  // no account has logged in here
    account.hasPassword = passwordFlagOf(*active);
    return true;
  }
  kit::StoreError error;
  error.code = 0;
  auto found =
      context->fetch(kit::FetchRequest(AccountCoreDataHelper::kEntity,
                                       kit::Predicate::equals("accountUid", kit::Value(*account.uid)), {}),
                     &error);
  if (error.code != 0) return false;
  account.hasPassword = !found.empty() && passwordFlagOf(found.front());
  return true;
}

}  // namespace

std::string AccountCoreDataHelper::md5(const std::string& text) { return kit::md5Hex(text); }

bool AccountCoreDataHelper::addAccount(const std::string& uid) {
  std::lock_guard lock(heldMutex());
  HeldAccount& account = held();
  if (account.uid != uid) account.hasPassword.reset();
  account.uid = uid;
  learnLocked(account);
  account.unwritten = true;
  return flushLocked(account);
}

bool AccountCoreDataHelper::setCurrentPassword(const std::optional<std::string>& key) {
  const bool storing = key && !key->empty();
  std::lock_guard lock(heldMutex());
  HeldAccount& account = held();
  learnLocked(account);
  const auto uid = account.uid;
  if (storing) {
    // A pattern is on only once it is stored: a keychain that is busy (or failing) leaves the
    // account, the switch and any earlier pattern as they were.
    if (uid && kit::Keychain::shared().save(kPatternService, *uid, kit::toBytes(md5(*key))) !=
                   kit::KeychainStatus::ok)
      return false;
  } else if (uid) {
    // Turning the lock off needs no keychain: an item a busy keychain keeps is never asked for
    // while the account has no pattern, and the next pattern replaces it.
    kit::Keychain::shared().remove(kPatternService, *uid);
  }
  setSwitchLocked(account, storing);
  // Without an account only the switch follows.
  if (!uid) return CoreDataHelper::sharedCoreDataHelper().context().has_value();
  account.hasPassword = storing;
  account.unwritten = true;
  // The pattern holds from now on; a store another process holds takes its copy later.
  flushLocked(account);
  return true;
}

AccountCoreDataHelper::PasswordCheck AccountCoreDataHelper::verifyPassword(const std::string& key) {
  std::optional<std::string> uid;
  {
    std::lock_guard lock(heldMutex());
    HeldAccount& account = held();
    if (!learnLocked(account) && !account.uid) return PasswordCheck::unavailable;
    uid = account.uid;
  }
  if (!uid) return PasswordCheck::mismatch;
  const auto stored = kit::Keychain::shared().find(kPatternService, *uid);
  if (stored.status == kit::KeychainStatus::busy) return PasswordCheck::unavailable;
  return stored.found() && kit::toString(stored.data) == md5(key) ? PasswordCheck::match
                                                                  : PasswordCheck::mismatch;
}

AccountCoreDataHelper::PatternState AccountCoreDataHelper::currentPasswordState() {
  std::lock_guard lock(heldMutex());
  HeldAccount& account = held();
  if (!learnLocked(account) && !account.hasPassword) return PatternState::unknown;
  if (!account.uid) return PatternState::none;
  return account.hasPassword.value_or(false) ? PatternState::set : PatternState::none;
}

bool AccountCoreDataHelper::patternLockMayBeOn() {
  std::lock_guard lock(heldMutex());
  HeldAccount& account = held();
  if (learnLocked(account) && !account.uid) return false;  // no account has logged in here
  // What cannot be told guards: a pattern the store cannot confirm may be there, and a switch not
  // set since the login follows the pattern.
  const bool mayHavePattern = account.hasPassword.value_or(true);
  return mayHavePattern && heldSwitchLocked(account).value_or(mayHavePattern);
}

std::optional<bool> AccountCoreDataHelper::patternSwitch() {
  std::lock_guard lock(heldMutex());
  return heldSwitchLocked(held());
}

void AccountCoreDataHelper::setPatternSwitch(std::optional<bool> on) {
  std::lock_guard lock(heldMutex());
  setSwitchLocked(held(), on);
}

std::optional<std::string> AccountCoreDataHelper::activeAccountUid() {
  std::lock_guard lock(heldMutex());
  HeldAccount& account = held();
  learnLocked(account);
  return account.uid;
}

void AccountCoreDataHelper::forgetHeldAccount() {
  std::lock_guard lock(heldMutex());
  held() = nothingHeldFor(CoreDataHelper::storePath());
}

bool AccountCoreDataHelper::hasUnwrittenChange() {
  std::lock_guard lock(heldMutex());
  return !flushLocked(held());
}

}  // namespace kestrova
