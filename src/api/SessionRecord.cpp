#include "api/SessionRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {

constexpr int kVersion = 1;

// Which file a read took: a write renames a new file into place, so another process's write shows
// as another identity.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const Stamp&) const = default;
};

// None when nothing is there.
std::optional<Stamp> stampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
  return Stamp{info.st_dev, info.st_ino, info.st_size,
               static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

struct Held {
  std::filesystem::path file;  // the record file the held copy is of
  bool read = false;
  std::optional<Stamp> stamp;  // of the file as last read or written here
  std::optional<SessionRecord> record;
  bool unsaved = false;  // the held copy's last change did not reach the file, which is as it was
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

std::function<void(const SessionRecord&)>& writeObserver() {
  static std::function<void(const SessionRecord&)> observer;
  return observer;
}

std::function<void()>& afterReadHook() {
  static std::function<void()> hook;
  return hook;
}

// The file an update read, held open (without reading rights: only to name it) so that its identity
// cannot pass to another file while the update runs: the file in the record's place is still the
// one read exactly when it is this one.
class ReadFile {
 public:
  explicit ReadFile(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
      missing_ = errno == ENOENT;
      known_ = missing_;
      return;
    }
    struct stat info {};
    known_ = ::fstat(fd_, &info) == 0;
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // Whether `file` is still what was there when this was taken (nothing, or the same file). What
  // cannot be told (a file system that will not say) is taken as unchanged.
  bool stillIn(const std::filesystem::path& file) const {
    if (!known_) return true;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? missing_ : true;
    return !missing_ && info.st_dev == device_ && info.st_ino == inode_;
  }

 private:
  int fd_ = -1;
  bool missing_ = false;
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// How long a rename of the record is still waited for once its lock is marked busy: longer than a
// rename and its folder's flush take, short enough for the main thread.
constexpr std::chrono::milliseconds kBusyRenameWait{100};
// Reads and applies again at most this often for one update: beyond it only a file system that
// gives a file a new identity on every look remains, and the decision is written all the same.
constexpr int kMaxRereads = 1000;

std::atomic<std::uint64_t>& othersChanges() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

std::optional<SessionRecord> readRecord(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found)
    return std::nullopt;
  auto text = kit::readRegularFile(file, SessionRecord::kMaxFileBytes);
  // A record that cannot be read tells nothing of who was logged in: nobody is, and whoever was
  // logs in again.
  return text ? SessionRecord::parse(*text).value_or(SessionRecord{}) : SessionRecord{};
}

// The held copy, read again when the file is not the one last read or written here, or always
// (`reread`: an update, which must not miss a write that happened to look the same).
Held& heldLocked(bool reread = false) {
  Held& held = heldStorage();
  const auto file = SessionRecord::path();
  if (held.file != file) {
    held = Held{};
    held.file = file;
  }
  const auto stamp = stampOf(file);
  if (!held.read || stamp != held.stamp || (reread && !held.unsaved)) {
    auto record = readRecord(file);
    if (held.read && (stamp != held.stamp || record != held.record)) ++othersChanges();
    held.read = true;
    held.stamp = stamp;
    held.record = std::move(record);
    held.unsaved = false;
  }
  return held;
}

bool readUids(const kit::Value& list, std::vector<std::string>& out) {
  if (!list.is_array()) return false;
  for (const auto& uid : list) {
    if (!uid.is_string() || uid.get_ref<const std::string&>().empty()) return false;
    out.push_back(uid.get<std::string>());
  }
  return true;
}

}  // namespace

std::filesystem::path SessionRecord::path() { return kit::AppFolders::library() / "session_record.json"; }

std::filesystem::path SessionRecord::lockPath() { return kit::AppFolders::library() / "session_record.lock"; }

std::uint64_t SessionRecord::changesByOthers() {
  std::lock_guard lock(heldMutex());
  heldLocked();
  return othersChanges();
}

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
  if (joinUnwritten) {
    unwritten["join"] = kit::Value{{"uid", joinUnwritten->uid}, {"shared", joinUnwritten->shared}};
  }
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
      !flags->is_object())
    return std::nullopt;
  record.clearStoredCurrent = clear->get<bool>();
  record.activeUnwritten = active->get<bool>();
  if (!readUids(*ended, record.endedAccounts)) return std::nullopt;
  for (const auto& [account, on] : flags->items()) {
    if (account.empty() || !on.is_boolean()) return std::nullopt;
    record.patternFlags[account] = on.get<bool>();
  }
  // A record written before logins joined the lists through it has none to join.
  if (const kit::Value* join = kit::memberOf(*unwritten, "join")) {
    const kit::Value* joinUid = join->is_object() ? kit::memberOf(*join, "uid") : nullptr;
    const kit::Value* shared = join->is_object() ? kit::memberOf(*join, "shared") : nullptr;
    if (!joinUid || !joinUid->is_string() || joinUid->get_ref<const std::string&>().empty() || !shared ||
        !shared->is_boolean())
      return std::nullopt;
    record.joinUnwritten = Join{joinUid->get<std::string>(), shared->get<bool>()};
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
  for (int reread = 0;; ++reread) {
    // Taken before the read: a write by another process after it shows as another file.
    const ReadFile read(path());
    Held& held = heldLocked(true);
    SessionRecord record = held.record.value_or(SessionRecord{});
    change(record);
    if (afterReadHook()) afterReadHook()();
    // The rename replaces the file only while it is still the one read, checked under the lock
    // every writer renames under, so no other write lands in between. A lock another process keeps
    // (a stuck one) only delays the decision: it is written without it, still only over what it read.
    bool moved = false;
    std::optional<kit::FileLock> renaming;
    kit::AtomicWriteOptions options;
    options.beforeCommit = [&](const std::filesystem::path&) {
      renaming.emplace(lockPath(), kLockWait, kBusyRenameWait);
      moved = reread < kMaxRereads && !read.stillIn(held.file);
      return !moved;
    };
    const bool written = kit::writeFileAtomically(held.file, record.serialized(), options);
    renaming.reset();
    if (moved) continue;  // another process decided after this read: apply this to what it wrote
    held.record = record;
    if (written) held.stamp = stampOf(held.file);
    held.unsaved = !written;
    if (written && writeObserver()) writeObserver()(record);
    return written;
  }
}

void SessionRecord::setAfterReadHookForTesting(std::function<void()> hook) {
  std::lock_guard lock(heldMutex());
  afterReadHook() = std::move(hook);
}

void SessionRecord::setWriteObserverForTesting(std::function<void(const SessionRecord&)> observer) {
  std::lock_guard lock(heldMutex());
  writeObserver() = std::move(observer);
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
