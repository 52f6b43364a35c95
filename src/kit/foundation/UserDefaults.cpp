#include "kit/foundation/UserDefaults.h"

#include <fcntl.h>
#include <mbedtls/base64.h>
#include <mbedtls/sha256.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {

// On disk, data becomes {"$data": "<base64>"}. So that no dictionary of the app can be mistaken for
// it, every dictionary key that starts with '$' is written with one more '$' in front.
constexpr const char* kDataTag = "$data";
constexpr int kMaxDepth = UserDefaults::kMaxNesting;
// A damaged file is kept beside the store as "<file>.damaged-<n>".
constexpr const char* kDamagedMarker = ".damaged-";

std::string base64Encode(const Value::binary_t& bytes) {
  std::size_t needed = 0;
  mbedtls_base64_encode(nullptr, 0, &needed, bytes.data(), bytes.size());
  std::string out(needed, '\0');
  std::size_t written = 0;
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, bytes.data(),
                            bytes.size()) != 0) {
    return {};
  }
  out.resize(written);
  return out;
}

std::optional<Bytes> base64Decode(const std::string& text) {
  std::size_t needed = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  int rc = mbedtls_base64_decode(nullptr, 0, &needed, in, text.size());
  if (rc == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) return std::nullopt;
  if (needed == 0) return Bytes{};
  Bytes out(needed);
  std::size_t written = 0;
  if (mbedtls_base64_decode(out.data(), out.size(), &written, in, text.size()) != 0) return std::nullopt;
  out.resize(written);
  return out;
}

Value encodeForFile(const Value& v) {
  switch (v.type()) {
    case Value::value_t::binary:
      return Value{{kDataTag, base64Encode(v.get_binary())}};
    case Value::value_t::object: {
      Value out = Value::object();
      for (const auto& [key, item] : v.items())
        out[key.starts_with('$') ? "$" + key : key] = encodeForFile(item);
      return out;
    }
    case Value::value_t::array: {
      Value out = Value::array();
      for (const auto& item : v) out.push_back(encodeForFile(item));
      return out;
    }
    default:
      return v;
  }
}

// The value under a key of the file is at depth 1; every list or dictionary (data included, which
// the file holds as a dictionary) one level deeper than its container.
std::optional<Value> decodeFromFile(const Value& v, int depth) {
  switch (v.type()) {
    case Value::value_t::object: {
      if (depth > kMaxDepth) return std::nullopt;
      if (v.size() == 1 && v.contains(kDataTag)) {
        const Value& text = v[kDataTag];
        if (!text.is_string()) return std::nullopt;
        auto bytes = base64Decode(text.get<std::string>());
        if (!bytes) return std::nullopt;
        return Value::binary(std::move(*bytes));
      }
      Value out = Value::object();
      for (const auto& [key, item] : v.items()) {
        if (key.starts_with('$') && !key.starts_with("$$")) return std::nullopt;
        auto decoded = decodeFromFile(item, depth + 1);
        if (!decoded) return std::nullopt;
        out[key.starts_with('$') ? key.substr(1) : key] = std::move(*decoded);
      }
      return out;
    }
    case Value::value_t::array: {
      if (depth > kMaxDepth) return std::nullopt;
      Value out = Value::array();
      for (const auto& item : v) {
        auto decoded = decodeFromFile(item, depth + 1);
        if (!decoded) return std::nullopt;
        out.push_back(std::move(*decoded));
      }
      return out;
    }
    default:
      return v;
  }
}

// Whether the value survives the trip to the file and back unchanged; counted as decodeFromFile
// counts, so that whatever a setter accepts is read back.
bool storable(const Value& v, int depth = 1) {
  const bool container = v.is_object() || v.is_array() || v.is_binary();
  if (container && depth > kMaxDepth) return false;
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::number_float:
      return std::isfinite(v.get<double>());
    case Value::value_t::string:
      return isValidUtf8(v.get_ref<const std::string&>());
    case Value::value_t::object:
      for (const auto& [key, item] : v.items()) {
        if (!isValidUtf8(key) || !storable(item, depth + 1)) return false;
      }
      return true;
    case Value::value_t::array:
      for (const auto& item : v) {
        if (!storable(item, depth + 1)) return false;
      }
      return true;
    default:
      return true;
  }
}

struct FileContents {
  Value values = Value::object();
  bool damaged = false;
};

// The top-level entries of a defaults file, each finished entry taken out of the parser's tree so
// each is held once; the tree cannot grow past the nesting limit (the parser itself keeps no
// recursion). `damaged` when anything was lost: a syntax error, a NUL byte, an entry too deep.
struct TopLevel {
  Value entries = Value::object();
  bool damaged = false;
  bool isObject = false;
};

TopLevel parseTopLevel(std::string_view text) {
  TopLevel out;
  using Event = Value::parse_event_t;
  std::string key;
  std::vector<std::string> tooDeep;
  auto callback = [&](int depth, Event event, Value& parsed) -> bool {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (depth == 0) {
          out.isObject = event == Event::object_start;
          return true;
        }
        if (depth > kMaxDepth) {
          if (out.isObject) tooDeep.push_back(key);
          return false;
        }
        return true;
      case Event::key:
        if (depth == 1 && parsed.is_string()) key = parsed.get<std::string>();
        return true;
      case Event::value:
      case Event::object_end:
      case Event::array_end:
        if (depth == 1 && out.isObject) {
          out.entries[key] = std::move(parsed);
          return false;
        }
        return true;
    }
    return true;
  };
  const Value root = Value::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  // The parser stops at a NUL byte as at the end: what follows is lost, so the file is damaged.
  if (text.find('\0') != std::string_view::npos) out.damaged = true;
  if (!out.isObject) {
    out.damaged = true;
    return out;
  }
  if (root.is_discarded() || !tooDeep.empty()) out.damaged = true;
  for (const auto& name : tooDeep) out.entries.erase(name);
  return out;
}

// Keeps the bytes of a damaged file beside it, once: a later write replaces the file with the
// entries that could be read, and the rest must not be lost with it.
void keepAside(const std::filesystem::path& file, const std::string& bytes) {
  if (bytes.empty()) return;
  std::error_code ec;
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string prefix = file.filename().string() + kDamagedMarker;
  std::vector<std::string> taken;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    taken.push_back(name);
    std::error_code sizeError;
    if (std::filesystem::file_size(it->path(), sizeError) == bytes.size() && !sizeError &&
        readFile(it->path()) == bytes) {
      return;  // already kept
    }
  }
  for (int n = 1; n < 100000; ++n) {
    const std::string name = prefix + std::to_string(n);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    writeFileAtomically(folder / name, bytes);
    return;
  }
}

// A value whose text is larger than this is kept in a file of its own beside the store, named by
// the hash of its text, and the store's file holds {"$file": "<name>"} in its place: a setter then
// writes its own value and the other keys' names, never the other keys' large values.
constexpr std::size_t kOutOfLineBytes = 16 * 1024;
constexpr const char* kFileTag = "$file";

std::filesystem::path valuesFolder(const std::filesystem::path& file) {
  return std::filesystem::path(file.string() + ".values");
}

std::string sha256Hex(std::string_view text) {
  unsigned char digest[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

// Whether `name` is one this store gives a value file: 64 lower-case hexadecimal digits.
bool isValueFileName(std::string_view name) {
  return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The name a reference entry gives, when the entry is one.
std::optional<std::string> referenceName(const Value& raw) {
  if (!raw.is_object() || raw.size() != 1) return std::nullopt;
  const auto it = raw.find(kFileTag);
  if (it == raw.end() || !it->is_string()) return std::nullopt;
  const auto& name = it->get_ref<const std::string&>();
  if (!isValueFileName(name)) return std::nullopt;
  return name;
}

// The raw entries of a store's file (values as the file holds them, references unresolved) that
// can be read back; `damaged` when anything of the file was lost.
struct RawContents {
  Value raw = Value::object();
  bool damaged = false;
};

// Whether the value folder is a real folder of ours (or not made yet): a link or another kind of
// file in its place is never read, written through or cleaned.
bool usableFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(folder, ec);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  return !ec && status.type() == std::filesystem::file_type::directory;
}

// The text of a value file, when it is a regular file (no link followed, no FIFO or device), within
// the cap, and holds the text its name is the hash of: a file replaced or changed behind the store's
// back reads as no file.
std::optional<std::string> readValueFile(const std::filesystem::path& folder, const std::string& name) {
  if (!usableFolder(folder)) return std::nullopt;
  auto text = readRegularFile(folder / name, UserDefaults::kMaxFileBytes);
  if (!text || sha256Hex(*text) != name) return std::nullopt;
  return text;
}

// One raw entry as its value: a reference reads its file (none when the file is gone or is not the
// one written: the entry was replaced or removed meanwhile by another writer, or the file was
// changed, and the key reads as missing).
std::optional<Value> decodeEntry(const Value& raw, const std::filesystem::path& folder) {
  if (const auto name = referenceName(raw)) {
    const auto text = readValueFile(folder, *name);
    if (!text) return std::nullopt;
    Value parsed = Value::parse(*text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    auto decoded = decodeFromFile(parsed, 1);
    if (!decoded || !storable(*decoded)) return std::nullopt;
    return decoded;
  }
  auto decoded = decodeFromFile(raw, 1);
  if (!decoded || !storable(*decoded)) return std::nullopt;
  return decoded;
}

RawContents readRawContents(std::string_view text) {
  RawContents out;
  TopLevel top = parseTopLevel(text);
  out.damaged = top.damaged;
  if (!top.isObject) return out;
  Value& complete = top.entries;
  for (auto& [name, item] : complete.items()) {
    const bool escaped = name.starts_with("$$");
    bool good = false;
    if (!name.starts_with('$') || escaped) {
      if (referenceName(item)) {
        good = true;
      } else {
        const auto decoded = decodeFromFile(item, 1);
        good = decoded && storable(*decoded);
      }
    }
    if (good) {
      out.raw[name] = std::move(item);
    } else {
      out.damaged = true;
    }
  }
  return out;
}

// Keys as the file writes them: a leading '$' doubled, as inside dictionaries.
std::string fileKeyOf(const std::string& key) { return key.starts_with('$') ? "$" + key : key; }
std::string userKeyOf(const std::string& name) { return name.starts_with("$$") ? name.substr(1) : name; }

// Reads the entries of a defaults file as values, through the same reader the stores use. Each
// entry stands alone: one that cannot be read back as a setter would have stored it (bad data,
// nesting too deep, a value no setter takes) is left out, and so is whatever follows a syntax
// error, but every other entry is kept. A reference to a value file has no file to read here.
FileContents readContents(std::string_view text) {
  RawContents raw = readRawContents(text);
  FileContents out;
  out.damaged = raw.damaged;
  for (auto& [name, item] : raw.raw.items()) {
    auto decoded = decodeFromFile(item, 1);
    if (decoded && storable(*decoded)) {
      out.values[userKeyOf(name)] = std::move(*decoded);
    } else {
      out.damaged = true;
    }
  }
  return out;
}

// Under the writers' lock: the value files no entry names any longer.
// Only names this store gives its files are touched, and only in a real folder: never through a
// link to another one.
void removeUnreferencedValues(const std::filesystem::path& folder, const Value& raw) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec) || !usableFolder(folder)) return;
  std::vector<std::string> named;
  for (const auto& [name, item] : raw.items()) {
    if (auto reference = referenceName(item)) named.push_back(*reference);
  }
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isValueFileName(name) || std::find(named.begin(), named.end(), name) != named.end()) continue;
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == std::filesystem::file_type::directory) continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

std::int64_t saturatingInteger(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::string shortestText(double d) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

// How long a writer waits for another to let go of the file before its write fails.
constexpr std::chrono::milliseconds kLockWait = std::chrono::seconds(UserDefaults::kLockWaitSeconds);

// Held while a writer re-reads, merges and writes the file: writers in other processes (and other
// stores on the same file) take turns instead of each writing over what the other just wrote.
class WriterLock {
 public:
  explicit WriterLock(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const std::string store = file.string() + ".lock";
    if (rc == 0) {
      BusyStores::noteFree(store);
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return;
    }
    // Held by another writer. Once a wait for it has run out, no other wait starts (nor a thread
    // left blocked on the lock) until a writer gets the lock at its first try.
    const auto wait = BusyStores::waitFor(store, kLockWait);
    if (wait.count() == 0) {
      ::close(fd);
      BusyStores::noteBusy(store, wait);
      return;
    }
    fd_ = waitForLock(fd, wait);
    if (fd_ >= 0) {
      BusyStores::noteFree(store);
    } else {
      BusyStores::noteBusy(store, wait);
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  // Another writer holds the lock for a few milliseconds; one that keeps it (a stuck or stopped
  // process) must not stall this one for good. The wait ends at the app clock's deadline or, on a
  // clock that only moves when told, after as long in real time. The lock is asked for by a
  // blocking call on a thread of its own, so the kernel hands it over as soon as it is let go: a
  // waiter that only polled would lose every turn to a writer setting many keys in a row. A wait
  // given up on leaves that thread behind, which lets go of the lock as soon as it gets it.
  static int waitForLock(int fd, std::chrono::milliseconds wait) {
    struct Attempt {
      std::mutex mutex;
      std::condition_variable done;
      bool locked = false;
      bool abandoned = false;
      int fd = -1;
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->fd = fd;
    std::thread([attempt] {
      int rc;
      while ((rc = ::flock(attempt->fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      std::lock_guard guard(attempt->mutex);
      if (attempt->abandoned || rc != 0) {
        ::close(attempt->fd);
        attempt->fd = -1;
        attempt->abandoned = true;
      } else {
        attempt->locked = true;
      }
      attempt->done.notify_all();
    }).detach();
    const auto deadline = clock().now() + wait;
    const auto realDeadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(attempt->mutex);
    while (!attempt->locked && !attempt->abandoned) {
      if (clock().now() >= deadline || std::chrono::steady_clock::now() >= realDeadline) {
        attempt->abandoned = true;  // the thread closes the file when it gets the lock
        return -1;
      }
      attempt->done.wait_for(lock, std::chrono::milliseconds(2));
    }
    return attempt->locked ? attempt->fd : -1;
  }

  int fd_ = -1;
};

std::mutex standardMutex;
UserDefaults* standardInstance = nullptr;  // lives for the whole process
bool standardStale = false;

std::filesystem::path standardPath() {
  return AppFolders::library() / "Preferences" / (AppFolders::bundleId() + ".json");
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard<std::mutex> guard(standardMutex);
  if (!standardInstance) {
    standardInstance = new UserDefaults(standardPath());
  } else if (standardStale) {
    standardInstance->reopen(standardPath());
  }
  standardStale = false;
  return *standardInstance;
}

void UserDefaults::resetStandard() {
  std::lock_guard<std::mutex> guard(standardMutex);
  standardStale = true;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  std::lock_guard<std::mutex> guard(mutex_);
  loadLocked();
}

void UserDefaults::reopen(std::filesystem::path file) {
  std::lock_guard<std::mutex> guard(mutex_);
  file_ = std::move(file);
  loadLocked();
}

std::filesystem::path UserDefaults::path() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return file_;
}

Value UserDefaults::readFileContents(std::string_view text, bool* damaged) {
  FileContents contents = readContents(text);
  if (damaged) *damaged = contents.damaged;
  return std::move(contents.values);
}

void UserDefaults::loadLocked() {
  values_ = Value::object();
  rawSeen_ = Value::object();
  pending_.clear();
  removeStaleTemporaries(file_);
  const auto folder = valuesFolder(file_);
  // Value files a writer killed half-way left behind.
  if (usableFolder(folder))
    removeStaleTemporariesIn(folder, [](std::string_view name) { return isValueFileName(name); });
  const auto text = readRegularFile(file_, kMaxFileBytes, LinkRule::follow);
  if (!text) return;
  RawContents contents = readRawContents(*text);
  for (const auto& [name, item] : contents.raw.items()) {
    if (auto decoded = decodeEntry(item, folder)) values_[userKeyOf(name)] = std::move(*decoded);
  }
  rawSeen_ = std::move(contents.raw);
  if (contents.damaged) keepAside(file_, *text);
}

std::string UserDefaults::fileContents(const Value& values) {
  return encodeForFile(values).dump(1, '\t', false, Value::error_handler_t::replace);
}

bool UserDefaults::writeLocked(const std::function<void(Value&)>* change) {
  // Under the writers' lock: what the file holds now (another process may have written since this
  // store last read it), with this store's changes applied, written back. Large values stay in
  // their own files: only this store's changes are encoded, and the file written holds the other
  // large values' names alone.
  WriterLock lock(file_);
  if (!lock.held()) return false;
  const auto folder = valuesFolder(file_);
  RawContents disk;
  if (const auto text = readRegularFile(file_, kMaxFileBytes, LinkRule::follow)) {
    disk = readRawContents(*text);
    if (disk.damaged) keepAside(file_, *text);
  }
  if (change) {
    // The values as the file holds them now, with this store's unwritten changes; what the change
    // makes of them becomes this store's changes.
    Value before = Value::object();
    for (const auto& [name, item] : disk.raw.items()) {
      if (auto decoded = decodeEntry(item, folder)) before[userKeyOf(name)] = std::move(*decoded);
    }
    for (const auto& [key, pending] : pending_) {
      if (pending) {
        before[key] = *pending;
      } else {
        before.erase(key);
      }
    }
    Value after = before;
    (*change)(after);
    if (!after.is_object()) return false;
    for (const auto& [key, item] : after.items()) {
      if (!isValidUtf8(key) || !storable(item)) return false;
    }
    for (const auto& [key, item] : before.items()) {
      if (!after.contains(key)) pending_[key] = std::nullopt;
    }
    for (const auto& [key, item] : after.items()) {
      if (const auto was = before.find(key); was == before.end() || *was != item) pending_[key] = item;
    }
  }
  Value raw = disk.raw;
  for (const auto& [key, change] : pending_) {
    const std::string name = fileKeyOf(key);
    if (!change) {
      raw.erase(name);
      continue;
    }
    Value encoded = encodeForFile(*change);
    std::string text = encoded.dump(-1, ' ', false, Value::error_handler_t::replace);
    if (text.size() > kOutOfLineBytes) {
      if (text.size() > kMaxFileBytes || !usableFolder(folder)) return false;
      const std::string valueName = sha256Hex(text);
      // A file of that name is used only when it still holds this text.
      if (!readValueFile(folder, valueName) && !writeFileAtomically(folder / valueName, text)) return false;
      raw[name] = Value{{kFileTag, valueName}};
    } else {
      raw[name] = std::move(encoded);
    }
  }
  if (raw != disk.raw || !std::filesystem::exists(file_)) {
    AtomicWriteOptions options;
    options.beforeCommit = commitHook_;
    if (!writeFileAtomically(file_, raw.dump(1, '\t', false, Value::error_handler_t::replace), options))
      return false;
  }
  removeUnreferencedValues(folder, raw);
  // This store's values follow the file: its own changes as they are, and the entries another
  // writer changed since this store last saw the file read again.
  for (const auto& [name, item] : raw.items()) {
    const std::string key = userKeyOf(name);
    if (const auto mine = pending_.find(key); mine != pending_.end() && mine->second) {
      values_[key] = *mine->second;
      continue;
    }
    const auto seen = rawSeen_.find(name);
    if (seen != rawSeen_.end() && *seen == item && values_.contains(key)) continue;
    if (auto decoded = decodeEntry(item, folder)) {
      values_[key] = std::move(*decoded);
    } else {
      values_.erase(key);
    }
  }
  for (auto it = values_.begin(); it != values_.end();) {
    if (raw.contains(fileKeyOf(it.key()))) {
      ++it;
    } else {
      it = values_.erase(it);
    }
  }
  rawSeen_ = std::move(raw);
  pending_.clear();
  return true;
}

bool UserDefaults::storeLocked(const std::string& key, const Value& value) {
  // Checked before anything is copied: copying a value nested without bound would itself recurse
  // without bound.
  if (!isValidUtf8(key) || !storable(value)) return false;
  std::optional<std::optional<Value>> earlier;
  if (auto it = pending_.find(key); it != pending_.end()) earlier = std::move(it->second);
  pending_[key] = value;
  if (writeLocked()) return true;
  // Not on disk: the store keeps what it held, and says so.
  if (earlier) {
    pending_[key] = std::move(*earlier);
  } else {
    pending_.erase(key);
  }
  return false;
}

bool UserDefaults::removeLocked(const std::string& key) {
  // Removed here at once; when the file cannot be written the removal waits for synchronize().
  values_.erase(key);
  pending_[key] = std::nullopt;
  return writeLocked();
}

const Value* UserDefaults::findLocked(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &*it;
}

bool UserDefaults::setBool(const std::string& key, bool value) { return setObject(key, Value(value)); }
bool UserDefaults::setInteger(const std::string& key, std::int64_t value) {
  return setObject(key, Value(value));
}
bool UserDefaults::setDouble(const std::string& key, double value) { return setObject(key, Value(value)); }
bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return setObject(key, Value(value));
}
bool UserDefaults::setData(const std::string& key, const Bytes& value) {
  return setObject(key, Value::binary(Value::binary_t::container_type(value.begin(), value.end())));
}
bool UserDefaults::setArray(const std::string& key, const Value& array) {
  return array.is_array() && setObject(key, array);
}
bool UserDefaults::setDictionary(const std::string& key, const Value& dictionary) {
  return dictionary.is_object() && setObject(key, dictionary);
}

bool UserDefaults::setObject(const std::string& key, const Value& value) {
  std::lock_guard<std::mutex> guard(mutex_);
  return value.is_null() ? removeLocked(key) : storeLocked(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  removeLocked(key);
}

bool UserDefaults::boolForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_float()) return v->get<double>() != 0.0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() != 0;
  if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
  if (v->is_string()) return boolValueOfText(v->get_ref<const std::string&>());
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number_float()) return saturatingInteger(v->get<double>());
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_string()) return integerValueOfText(v->get_ref<const std::string&>());
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return 0.0;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return doubleValueOfText(v->get_ref<const std::string&>());
  return 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "1" : "0";
  if (v->is_number_float()) return shortestText(v->get<double>());
  if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_binary()) return std::nullopt;
  const auto& bytes = v->get_binary();
  return Bytes(bytes.begin(), bytes.end());
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_array()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v || !v->is_object()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Value* v = findLocked(key);
  if (!v) return std::nullopt;
  return *v;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return values_;
}

bool UserDefaults::update(const std::function<void(Value& values)>& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto saved = pending_;
  if (writeLocked(&change)) return true;
  pending_ = saved;  // nothing of the change is kept
  return false;
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> guard(mutex_);
  return pending_.empty() ? true : writeLocked();
}

void UserDefaults::setCommitHookForTesting(std::function<bool(const std::filesystem::path&)> hook) {
  std::lock_guard<std::mutex> guard(mutex_);
  commitHook_ = std::move(hook);
}

}  // namespace kit
