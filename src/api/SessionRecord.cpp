#include "api/SessionRecord.h"

#include <algorithm>
#include <mutex>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {

constexpr int kVersion = 1;

struct Held {
  std::filesystem::path file;  // the record file the held copy is of
  bool read = false;
  std::optional<SessionRecord> record;
};

std::mutex& heldMutex() {
  static std::mutex mutex;
  return mutex;
}

// The held copy for this app folder (another data folder is another device), read on first use.
Held& heldStorage() {
  static Held held;
  return held;
}

Held& heldLocked() {
  Held& held = heldStorage();
  const auto file = SessionRecord::path();
  if (held.file != file) held = Held{file, false, std::nullopt};
  if (!held.read) {
    held.read = true;
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
      held.record.reset();
    } else {
      auto text = kit::readRegularFile(file, SessionRecord::kMaxFileBytes);
      // A record that cannot be read tells nothing of who was logged in: nobody is, and whoever was
      // logs in again.
      held.record = text ? SessionRecord::parse(*text).value_or(SessionRecord{}) : SessionRecord{};
    }
  }
  return held;
}

bool readUids(const kit::Value& list, std::vector<std::string>& out) {
  if (!list.is_array() || list.size() > SessionRecord::kMaxAccounts) return false;
  for (const auto& uid : list) {
    if (!uid.is_string() || uid.get_ref<const std::string&>().empty()) return false;
    out.push_back(uid.get<std::string>());
  }
  return true;
}

}  // namespace

std::filesystem::path SessionRecord::path() { return kit::AppFolders::library() / "session_record.json"; }

std::string SessionRecord::serialized() const {
  kit::Value out = kit::Value::object();
  out["version"] = kVersion;
  out["uid"] = uid ? kit::Value(*uid) : kit::Value();
  out["pattern_on"] = patternOn ? kit::Value(*patternOn) : kit::Value();
  out["tries_left"] = triesLeft;
  kit::Value unwritten = kit::Value::object();
  unwritten["clear_current"] = clearStoredCurrent;
  unwritten["ended"] = endedAccounts;
  unwritten["active"] = activeUnwritten;
  kit::Value flags = kit::Value::object();
  for (const auto& [account, on] : patternFlags) flags[account] = on;
  unwritten["patterns"] = flags;
  out["unwritten"] = unwritten;
  return out.dump();
}

std::optional<SessionRecord> SessionRecord::parse(std::string_view text) {
  if (text.size() > kMaxFileBytes) return std::nullopt;
  const auto value = kit::parseJsonObject(text);
  if (!value) return std::nullopt;
  const kit::Value* version = kit::memberOf(*value, "version");
  if (!version || !version->is_number_integer() || *version != kVersion) return std::nullopt;
  SessionRecord record;
  const kit::Value* uid = kit::memberOf(*value, "uid");
  if (!uid || !(uid->is_null() || (uid->is_string() && !uid->get_ref<const std::string&>().empty())))
    return std::nullopt;
  if (uid->is_string()) record.uid = uid->get<std::string>();
  const kit::Value* patternOn = kit::memberOf(*value, "pattern_on");
  if (!patternOn || !(patternOn->is_null() || patternOn->is_boolean())) return std::nullopt;
  if (patternOn->is_boolean()) record.patternOn = patternOn->get<bool>();
  const kit::Value* tries = kit::memberOf(*value, "tries_left");
  if (!tries || !tries->is_number_integer()) return std::nullopt;
  const auto triesLeft = tries->get<std::int64_t>();
  if (triesLeft < 0 || triesLeft > kFullTries) return std::nullopt;
  record.triesLeft = triesLeft;

  const kit::Value* unwritten = kit::memberOf(*value, "unwritten");
  if (!unwritten || !unwritten->is_object()) return std::nullopt;
  const kit::Value* clear = kit::memberOf(*unwritten, "clear_current");
  const kit::Value* ended = kit::memberOf(*unwritten, "ended");
  const kit::Value* active = kit::memberOf(*unwritten, "active");
  const kit::Value* flags = kit::memberOf(*unwritten, "patterns");
  if (!clear || !clear->is_boolean() || !ended || !active || !active->is_boolean() || !flags ||
      !flags->is_object() || flags->size() > kMaxAccounts)
    return std::nullopt;
  record.clearStoredCurrent = clear->get<bool>();
  record.activeUnwritten = active->get<bool>();
  if (!readUids(*ended, record.endedAccounts)) return std::nullopt;
  for (const auto& [account, on] : flags->items()) {
    if (account.empty() || !on.is_boolean()) return std::nullopt;
    record.patternFlags[account] = on.get<bool>();
  }
  return record;
}

std::optional<SessionRecord> SessionRecord::load() {
  std::lock_guard lock(heldMutex());
  return heldLocked().record;
}

bool SessionRecord::save(const SessionRecord& record) {
  return update([&record](SessionRecord& held) { held = record; });
}

bool SessionRecord::update(const std::function<void(SessionRecord&)>& change) {
  std::lock_guard lock(heldMutex());
  Held& held = heldLocked();
  SessionRecord record = held.record.value_or(SessionRecord{});
  change(record);
  // Bounded as a reader takes it: the oldest entries give way (an ended account past the bound keeps
  // its entries, which its next logout removes).
  auto& ended = record.endedAccounts;
  if (ended.size() > kMaxAccounts) ended.erase(ended.begin(), ended.end() - kMaxAccounts);
  while (record.patternFlags.size() > kMaxAccounts) record.patternFlags.erase(record.patternFlags.begin());
  held.record = record;
  return kit::writeFileAtomically(held.file, record.serialized());
}

SessionRecord SessionRecord::fromOlderCopies(std::optional<std::string> uid) {
  SessionRecord record;
  record.uid = std::move(uid);
  auto& defaults = kit::UserDefaults::standard();
  const auto switchFile = kit::AppFolders::library() / "pattern_switch";
  if (auto text = kit::readRegularFile(switchFile, 1)) {
    if (*text == "1" || *text == "0") record.patternOn = *text == "1";
  } else if (defaults.objectForKey(kPatternSwitchKey)) {
    record.patternOn = defaults.boolForKey(kPatternSwitchKey);
  }
  // No copy of the tries: the first miss ends the session, as it did there.
  record.triesLeft = std::clamp<std::int64_t>(defaults.integerForKey(kTriesKey), 0, kFullTries);
  return record;
}

void SessionRecord::forgetHeld() {
  std::lock_guard lock(heldMutex());
  heldStorage() = Held{};
}

}  // namespace kestrova
