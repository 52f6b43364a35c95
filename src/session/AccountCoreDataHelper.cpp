#include "session/AccountCoreDataHelper.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "api/SessionMark.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Digest.h"
#include "kit/security/Keychain.h"
#include "session/CoreDataHelper.h"

namespace kestrova {

namespace {

// Whether an account has a pattern, as read from the store (or the keychain) in this run: a store
// another process holds for a moment changes nothing once it was read.
struct KnownPatterns {
  std::filesystem::path store;  // another data folder is another device
  std::map<std::string, bool> byUid;
};

std::mutex& knownMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, bool>& knownLocked() {
  static KnownPatterns known;
  const auto path = CoreDataHelper::storePath();
  if (known.store != path) known = KnownPatterns{path, {}};
  return known.byUid;
}

void know(const std::string& uid, bool hasPattern) {
  std::lock_guard lock(knownMutex());
  knownLocked()[uid] = hasPattern;
}

// The record once this launch has decided who is logged in (the first ask of a launch decides).
std::optional<SessionRecord> decidedRecord() {
  currentLogin();
  return SessionRecord::load();
}

// The uid of the store's active account (none inside: no account is active); none at all while the
// store cannot be read.
std::optional<std::optional<std::string>> storedActiveUid() {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return std::nullopt;
  kit::StoreError error;
  error.code = 0;
  // The records marked active, by uid descending; the last of them counts.
  auto found = context->fetch(
      kit::FetchRequest(AccountCoreDataHelper::kEntity, kit::Predicate::equals("isActive", kit::Value(true)),
                        {kit::SortKey("accountUid", false)}),
      &error);
  if (error.code != 0) return std::nullopt;
  if (found.empty()) return std::optional<std::string>();
  const kit::Value uid = found.back()->value("accountUid");
  return uid.is_string() ? std::optional<std::string>(uid.get<std::string>()) : std::optional<std::string>();
}

// Whose pattern the operations act for. `known` is false while the store cannot name its active
// account and nobody is logged in.
struct PatternAccount {
  bool known = true;
  std::optional<std::string> uid;
};

// Who this process's session is for: another process of the app over the same folder may have
// logged another account in since, whose lock is not this one's to change. (Read outside the
// record's updates: the session's lock is taken before the record's.)
struct ThisSession {
  bool untold = false;  // the launch cannot tell yet: the record's account is the one guarded here
  std::optional<std::string> uid;
  // Nobody here names a record of nobody: with nobody logged in the lock acts for the store's active
  // account. A lock asked in a session that has ended since decides nothing (its screen checks).
  bool names(const SessionRecord& record) const { return untold || record.uid == uid; }
};

ThisSession thisSession() {
  currentLogin();  // follows what another process decided
  if (cannotTellWhoIsLoggedIn()) return {true, std::nullopt};
  const auto here = heldLogin();
  return {false, here ? here->uid : std::nullopt};
}

// Applies a decision about this session's lock, unless the record names another session now.
void updateThisSession(const std::function<void(SessionRecord&)>& change) {
  const ThisSession here = thisSession();
  SessionRecord::update([&](SessionRecord& record) {
    if (here.names(record)) change(record);
  });
}

PatternAccount patternAccount() {
  const auto record = decidedRecord();
  if (record && record->uid) {
    if (thisSession().names(*record)) return {true, record->uid};
    return {false, std::nullopt};  // another process's session: nothing here acts for it
  }
  const auto active = storedActiveUid();
  if (!active) return {false, std::nullopt};
  return {true, *active};
}

std::optional<kit::ObjectRef> recordOf(kit::StoreContext& context, const std::string& uid) {
  kit::StoreError error;
  error.code = 0;
  auto found = context.fetch(kit::FetchRequest(AccountCoreDataHelper::kEntity,
                                               kit::Predicate::equals("accountUid", kit::Value(uid)), {}),
                             &error);
  if (error.code != 0) return std::nullopt;
  return found.empty() ? nullptr : found.front();
}

bool passwordFlagOf(const kit::ObjectRef& account) {
  const kit::Value flag = account ? account->value("hasPassword") : kit::Value();
  return flag.is_boolean() && flag.get<bool>();
}

// Writes one pattern flag: off removes the secret too. True once the stores took it.
bool writePatternFlag(const std::string& uid, bool on) {
  if (!on) {
    const auto removed = kit::Keychain::shared().remove(AccountCoreDataHelper::kPatternService, uid);
    if (removed != kit::KeychainStatus::ok && removed != kit::KeychainStatus::notFound) return false;
  }
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return false;
  auto record = recordOf(*context, uid);
  if (!record) return false;
  if (!*record) {
    if (!on) return true;  // no record, no pattern
    *record = context->insert(AccountCoreDataHelper::kEntity);
    if (!*record) return false;
    (*record)->setValue("accountUid", kit::Value(uid));
    (*record)->setValue("isActive", kit::Value(false));
  }
  (*record)->setValue("hasPassword", kit::Value(on));
  return !context->save();
}

// Records a pattern flag as decided, then writes it if the stores take it now.
void decidePatternFlag(const std::string& uid, bool on, std::optional<bool> patternSwitch) {
  const ThisSession here = thisSession();
  SessionRecord::update([&](SessionRecord& record) {
    record.patternFlags[uid] = on;
    if (patternSwitch && here.names(record)) record.patternOn = patternSwitch;
  });
  know(uid, on);
  AccountCoreDataHelper::writeUnwrittenToStore();
}

}  // namespace

std::string AccountCoreDataHelper::md5(const std::string& text) { return kit::md5Hex(text); }

bool AccountCoreDataHelper::addAccount(const std::string& uid) {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return false;
  kit::StoreError error;
  error.code = 0;
  auto accounts = context->fetch(kit::FetchRequest(kEntity, {}, {kit::SortKey("accountUid", false)}), &error);
  if (error.code != 0) return false;
  kit::ObjectRef mine;
  for (const auto& record : accounts) {
    const kit::Value recordUid = record->value("accountUid");
    const bool same = recordUid.is_string() && recordUid.get<std::string>() == uid;
    if (same) mine = record;
    record->setValue("isActive", kit::Value(same));
  }
  if (!mine) {
    mine = context->insert(kEntity);
    if (!mine) return false;
    mine->setValue("accountUid", kit::Value(uid));
    mine->setValue("hasPassword", kit::Value(false));
  }
  mine->setValue("isActive", kit::Value(true));
  return !context->save();
}

std::optional<std::string> AccountCoreDataHelper::activeAccountUid() {
  return storedActiveUid().value_or(std::nullopt);
}

AccountCoreDataHelper::PatternState AccountCoreDataHelper::passwordStateOf(const std::string& uid) {
  auto asState = [](bool has) { return has ? PatternState::set : PatternState::none; };
  if (const auto record = SessionRecord::load()) {
    if (const auto flag = record->patternFlags.find(uid); flag != record->patternFlags.end())
      return asState(flag->second);
  }
  {
    std::lock_guard lock(knownMutex());
    const auto& known = knownLocked();
    if (const auto it = known.find(uid); it != known.end()) return asState(it->second);
  }
  if (auto context = CoreDataHelper::sharedCoreDataHelper().context()) {
    if (const auto record = recordOf(*context, uid)) {
      const bool has = passwordFlagOf(*record);
      know(uid, has);
      return asState(has);
    }
  }
  // The store is held: a secret in the keychain is a pattern (one whose removal is still to be
  // written is a flag in the record, read above).
  const auto stored = kit::Keychain::shared().find(kPatternService, uid);
  if (stored.status == kit::KeychainStatus::busy) return PatternState::unknown;
  return asState(stored.found());
}

bool AccountCoreDataHelper::setCurrentPassword(const std::optional<std::string>& key) {
  const bool storing = key && !key->empty();
  const PatternAccount account = patternAccount();
  if (!account.uid) {
    // Without an account only the switch follows.
    setPatternSwitch(storing);
    return account.known && CoreDataHelper::sharedCoreDataHelper().context().has_value();
  }
  // A pattern is on only once its secret is stored: a keychain that is busy (or failing) leaves the
  // account, the switch and any earlier pattern as they were.
  if (storing && kit::Keychain::shared().save(kPatternService, *account.uid, kit::toBytes(md5(*key))) !=
                     kit::KeychainStatus::ok)
    return false;
  decidePatternFlag(*account.uid, storing, storing);
  copyRecordToSettings();
  return true;
}

AccountCoreDataHelper::PasswordCheck AccountCoreDataHelper::verifyPassword(const std::string& key) {
  const PatternAccount account = patternAccount();
  if (!account.known) return PasswordCheck::unavailable;
  if (!account.uid) return PasswordCheck::mismatch;
  // An account that turns out to have no pattern has nothing a draw could miss.
  const PatternState state = passwordStateOf(*account.uid);
  if (state == PatternState::none) return PasswordCheck::unavailable;
  const auto stored = kit::Keychain::shared().find(kPatternService, *account.uid);
  if (stored.status == kit::KeychainStatus::busy) return PasswordCheck::unavailable;
  if (stored.found() && kit::toString(stored.data) == md5(key)) return PasswordCheck::match;
  // While the switch is not known (the login could not tell whether there is a pattern), the lock
  // only guards: a draw counts as no miss.
  const auto record = SessionRecord::load();
  const bool switchKnown = !record || record->uid != account.uid || record->patternOn.has_value();
  return switchKnown ? PasswordCheck::mismatch : PasswordCheck::unavailable;
}

AccountCoreDataHelper::PatternState AccountCoreDataHelper::currentPasswordState() {
  const PatternAccount account = patternAccount();
  if (!account.known) return PatternState::unknown;
  if (!account.uid) return PatternState::none;
  return passwordStateOf(*account.uid);
}

bool AccountCoreDataHelper::patternLockMayBeOn() {
  const auto record = decidedRecord();
  if (!record) {
    // An older version's folder whose stores cannot say yet who is logged in: its copies decide,
    // and what they cannot tell guards.
    if (!cannotTellWhoIsLoggedIn()) return false;
    const PatternAccount account = patternAccount();
    if (account.known && !account.uid) return false;
    const PatternState state = account.uid ? passwordStateOf(*account.uid) : PatternState::unknown;
    return state != PatternState::none &&
           SessionRecord::fromOlderCopies(std::nullopt).patternOn.value_or(true);
  }
  // Nobody logged in: no lock, whatever the store's active account.
  if (!record->uid) return false;
  if (passwordStateOf(*record->uid) == PatternState::none) return false;
  return record->patternOn.value_or(true);
}

std::optional<bool> AccountCoreDataHelper::patternSwitch() {
  const auto record = decidedRecord();
  return record ? record->patternOn : SessionRecord::fromOlderCopies(std::nullopt).patternOn;
}

void AccountCoreDataHelper::setPatternSwitch(std::optional<bool> on) {
  updateThisSession([on](SessionRecord& record) { record.patternOn = on; });
  copyRecordToSettings();
}

std::int64_t AccountCoreDataHelper::triesLeft() {
  const auto record = decidedRecord();
  return record ? record->triesLeft : SessionRecord::fromOlderCopies(std::nullopt).triesLeft;
}

void AccountCoreDataHelper::setTriesLeft(std::int64_t tries) {
  updateThisSession([tries](SessionRecord& record) { record.triesLeft = tries; });
  copyRecordToSettings();
}

void AccountCoreDataHelper::copyRecordToSettings() {
  const auto record = SessionRecord::load();
  if (!record) return;
  auto& defaults = kit::UserDefaults::standard();
  if (record->patternOn) {
    defaults.setBool(SessionRecord::kPatternSwitchKey, *record->patternOn);
  } else {
    defaults.removeObjectForKey(SessionRecord::kPatternSwitchKey);
  }
  defaults.setString(SessionRecord::kTriesKey, std::to_string(record->triesLeft));
  defaults.synchronize();
}

void AccountCoreDataHelper::endSessionForgettingPattern() {
  const PatternAccount account = patternAccount();
  updateThisSession([&](SessionRecord& record) {
    if (account.uid) {
      record.patternFlags[*account.uid] = false;
      if (record.uid == account.uid) record.endAccount(*account.uid);
    }
    record.endSession(record.uid.has_value());
  });
  if (account.uid) know(*account.uid, false);
  copyRecordToSettings();
  writeUnwrittenToStore();
}

bool AccountCoreDataHelper::writeUnwrittenToStore() {
  const auto record = SessionRecord::load();
  if (!record) return true;
  const bool activeWritten = record->activeUnwritten && (!record->uid || addAccount(*record->uid));
  std::vector<std::string> flagsWritten;
  for (const auto& [uid, on] : record->patternFlags) {
    if (writePatternFlag(uid, on)) flagsWritten.push_back(uid);
  }
  if (activeWritten || !flagsWritten.empty()) {
    const auto written = *record;
    // Only what was written goes: a decision taken meanwhile stays to be written.
    SessionRecord::update([&](SessionRecord& now) {
      if (activeWritten && now.uid == written.uid) now.activeUnwritten = false;
      for (const auto& uid : flagsWritten) {
        const auto it = now.patternFlags.find(uid);
        if (it != now.patternFlags.end() && it->second == written.patternFlags.at(uid))
          now.patternFlags.erase(it);
      }
    });
  }
  const auto now = SessionRecord::load();
  return !now || (!now->activeUnwritten && now->patternFlags.empty());
}

void AccountCoreDataHelper::forgetHeldAccount() {
  std::lock_guard lock(knownMutex());
  knownLocked().clear();
}

}  // namespace kestrova
