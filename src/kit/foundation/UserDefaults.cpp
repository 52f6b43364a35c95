#include "kit/foundation/UserDefaults.h"

#include <fcntl.h>
#include <mbedtls/base64.h>
#include <mbedtls/sha256.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {

// On disk, data becomes {"$data": "<base64>"}. So that no dictionary of the app can be mistaken for
// it, every dictionary key that starts with '$' is written with one more '$' in front.
constexpr const char* kDataTag = "$data";
constexpr int kMaxDepth = UserDefaults::kMaxNesting;
// The entry of the store's file that counts its writes (see Stamps below).
constexpr const char* kStampsName = "$writes";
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
// the file holds as a dictionary) one level deeper than its container. Decoded where it stands, so a
// value read for the store alone is never copied; false when it cannot be (it is then of no use).
bool decodeInPlace(Value& v, int depth) {
  switch (v.type()) {
    case Value::value_t::object: {
      if (depth > kMaxDepth) return false;
      if (v.size() == 1 && v.contains(kDataTag)) {
        const Value& text = v[kDataTag];
        if (!text.is_string()) return false;
        auto bytes = base64Decode(text.get_ref<const std::string&>());
        if (!bytes) return false;
        v = Value::binary(std::move(*bytes));
        return true;
      }
      auto& members = v.get_ref<Value::object_t&>();
      std::vector<std::string> escaped;
      for (auto& [key, item] : members) {
        if (key.starts_with('$') && !key.starts_with("$$")) return false;
        if (!decodeInPlace(item, depth + 1)) return false;
        if (key.starts_with('$')) escaped.push_back(key);
      }
      for (const auto& key : escaped) {
        auto member = members.extract(key);
        member.key().erase(0, 1);
        members.insert(std::move(member));
      }
      return true;
    }
    case Value::value_t::array: {
      if (depth > kMaxDepth) return false;
      for (auto& item : v) {
        if (!decodeInPlace(item, depth + 1)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Whether the value survives the trip to the file and back unchanged; counted as decodeInPlace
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

// What a value built from text costs in memory, near enough to bound a load by: each value's node,
// the block each text, list and dictionary allocates, and each dictionary member's tree node.
constexpr std::uint64_t kNodeCost = sizeof(Value);
constexpr std::uint64_t kBlockCost = 64;
constexpr std::uint64_t kMemberCost = 64;

// Builds values from the JSON library's parse events, in one pass over the text: nothing built is
// looked at again, and no recursion however deep the text nests. Lists and dictionaries nested past
// kMaxNesting are not built. The text is either one value (a value file), or a dictionary whose
// members are built one at a time and handed over as each ends (the store's file), so that what
// comes before a syntax error is kept. The parse stops once the values built would cost more than
// `budget`. A member of the store's file is kept twice, as the file holds it and as reads answer it,
// and counted so; its key is kept three times (reads answer a copy of the file's values with the
// changes not written yet), each with a value node. The file's count of its writes is kept once, and
// counted within a budget of its own: a write notes each entry it writes there, and what it writes
// must load whole again, however much of the budget its entries took.
class Builder {
 public:
  Builder(bool members, std::uint64_t budget)
      : members_(members), copies_(members ? 2 : 1), left_(budget), noteLeft_(budget) {}

  void parse(std::string_view text) {
    Value::sax_parse(text.begin(), text.end(), this, Value::input_format_t::json, /*strict=*/true);
  }

  // The one value, when the text held one within the limits.
  std::optional<Value> value() && {
    if (members_ || !complete_ || failed_ || tooDeep_ || overBudget_) return std::nullopt;
    return std::move(current_);
  }
  // What the values built cost.
  std::uint64_t spent() const { return spent_; }

  // The members mode's outcome.
  bool isObject() const { return isObject_; }
  // A syntax error, or the text stopped short.
  bool failed() const { return failed_; }
  // The parse stopped at the budget: what follows was not built.
  bool overBudget() const { return overBudget_; }
  // The members that ended, the later of two of one name standing.
  Value& entries() { return entries_; }
  // Members nested too deep: none of them is kept, whatever another member of the name held.
  const std::vector<std::string>& tooDeep() const { return tooDeepMembers_; }

  // The parser's events.
  bool null() { return scalar(Value()); }
  bool boolean(bool v) { return scalar(Value(v)); }
  bool number_integer(Value::number_integer_t v) { return scalar(Value(v)); }
  bool number_unsigned(Value::number_unsigned_t v) { return scalar(Value(v)); }
  bool number_float(Value::number_float_t v, const Value::string_t&) { return scalar(Value(v)); }
  bool string(Value::string_t& v) {
    if (skipped_ == 0 && !charge(kBlockCost + v.size())) return false;
    return scalar(Value(std::move(v)));
  }
  bool binary(Value::binary_t& v) {
    if (skipped_ == 0 && !charge(kBlockCost + v.size())) return false;
    return scalar(Value(std::move(v)));
  }
  bool start_object(std::size_t) { return start(Value::object()); }
  bool start_array(std::size_t) { return start(Value::array()); }
  bool key(Value::string_t& k) {
    if (skipped_ > 0) return true;
    if (open_.empty()) {
      member_ = std::move(k);  // of the store's dictionary
      inNote_ = member_ == kStampsName;
      return inNote_ || spend(3 * (kMemberCost + kNodeCost + member_.size()));
    }
    key_ = std::move(k);
    return charge(kMemberCost + key_.size());
  }
  bool end_object() { return end(); }
  bool end_array() { return end(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    failed_ = true;
    return false;
  }

 private:
  bool charge(std::uint64_t cost) {
    if (!inNote_) return spend(cost * copies_);
    if (cost > noteLeft_) {
      overBudget_ = true;
      return false;
    }
    noteLeft_ -= cost;
    return true;
  }

  bool spend(std::uint64_t cost) {
    if (cost > left_) {
      overBudget_ = true;
      return false;
    }
    left_ -= cost;
    spent_ += cost;
    return true;
  }

  // Where a new value goes: the value itself, the next item of the innermost list, or the member of
  // the innermost dictionary under the last key.
  Value* place(Value&& v) {
    if (open_.empty()) {
      current_ = std::move(v);
      return &current_;
    }
    Value& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Value::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    Value& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }

  bool scalar(Value&& v) {
    if (skipped_ > 0) return true;
    if (members_ && !rootSeen_) {
      rootSeen_ = true;
      return false;  // not a dictionary
    }
    if (!charge(kNodeCost)) return false;
    place(std::move(v));
    if (open_.empty()) finished();
    return true;
  }

  bool start(Value&& container) {
    if (members_ && !rootSeen_) {
      rootSeen_ = true;
      isObject_ = container.is_object();
      return isObject_;
    }
    if (skipped_ > 0) {
      ++skipped_;
      return true;
    }
    if (open_.size() + 1 > static_cast<std::size_t>(kMaxDepth)) {
      tooDeep_ = true;
      if (!members_) return false;
      // The member is lost whole: what was built of it goes now, and the rest is only counted.
      tooDeepMembers_.push_back(member_);
      skipped_ = open_.size() + 1;
      open_.clear();
      current_ = Value();
      return true;
    }
    if (!charge(kNodeCost + kBlockCost)) return false;
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool end() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    if (open_.empty()) return true;  // the store's dictionary itself
    open_.pop_back();
    if (open_.empty()) finished();
    return true;
  }

  void finished() {
    if (!members_) {
      complete_ = true;
      return;
    }
    entries_[member_] = std::move(current_);
    current_ = Value();
  }

  const bool members_;
  const std::uint64_t copies_;
  std::uint64_t left_;
  std::uint64_t noteLeft_;
  // Building the count of writes' member.
  bool inNote_ = false;
  std::uint64_t spent_ = 0;
  bool rootSeen_ = false;
  bool isObject_ = false;
  bool complete_ = false;
  bool failed_ = false;
  bool tooDeep_ = false;
  bool overBudget_ = false;
  // The lists and dictionaries being built, innermost last; each lives in its parent (or is the
  // value), which takes nothing more while it is open, so the pointers hold.
  std::vector<Value*> open_;
  // Lists and dictionaries open inside one that is not built.
  std::size_t skipped_ = 0;
  std::string key_;
  std::string member_;
  Value current_;
  Value entries_ = Value::object();
  std::vector<std::string> tooDeepMembers_;
};

// The top-level entries of a defaults file, each held once, built within a budget (what they cost,
// in `spent`). `damaged` when anything was lost: a syntax error, a NUL byte, an entry too deep, the
// entries past the budget.
struct TopLevel {
  Value entries = Value::object();
  bool damaged = false;
  bool isObject = false;
  std::uint64_t spent = 0;
};

TopLevel parseTopLevel(std::string_view text, std::uint64_t budget) {
  Builder builder(/*members=*/true, budget);
  builder.parse(text);
  TopLevel out;
  out.isObject = builder.isObject();
  out.spent = builder.spent();
  // The parser stops at a NUL byte as at the end: what follows is lost, so the file is damaged.
  out.damaged = !out.isObject || builder.failed() || builder.overBudget() || !builder.tooDeep().empty() ||
                text.find('\0') != std::string_view::npos;
  if (!out.isObject) return out;
  out.entries = std::move(builder.entries());
  for (const auto& name : builder.tooDeep()) out.entries.erase(name);
  return out;
}

// The copies of a store's file kept beside it ("<file>.damaged-<n>"), as far as they are found.
struct KeptCopies {
  std::filesystem::path folder;
  std::string prefix;
  std::vector<std::string> taken;  // the names in use
  bool already = false;            // one of them holds the bytes to keep
  bool unreadable = false;         // the folder could not be listed
  // The first name no copy has taken.
  std::optional<std::string> freeName(int first = 1) const {
    for (int n = first; n < 100000; ++n) {
      std::string name = prefix + std::to_string(n);
      if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
    return std::nullopt;
  }
};

// Lists the kept copies of `file`, stopping at one `holdsTheBytes` answers true for.
KeptCopies keptCopiesOf(const std::filesystem::path& file,
                        const std::function<bool(const std::filesystem::path&)>& holdsTheBytes) {
  KeptCopies copies;
  copies.folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  copies.prefix = file.filename().string() + kDamagedMarker;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(copies.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(copies.prefix)) continue;
    copies.taken.push_back(name);
    if (holdsTheBytes(it->path())) {
      copies.already = true;
      return copies;
    }
  }
  copies.unreadable = static_cast<bool>(ec);
  return copies;
}

// Keeps the bytes of a damaged file beside it, once: a later write replaces the file with the
// entries that could be read, and the rest must not be lost with it.
void keepAside(const std::filesystem::path& file, const std::string& bytes) {
  if (bytes.empty()) return;
  const KeptCopies copies = keptCopiesOf(file, [&](const std::filesystem::path& copy) {
    std::error_code sizeError;
    return std::filesystem::file_size(copy, sizeError) == bytes.size() && !sizeError && readFile(copy) == bytes;
  });
  if (copies.already) return;
  if (const auto name = copies.freeName()) writeFileAtomically(copies.folder / *name, bytes);
}

// An open file's descriptor, closed when it goes.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes at `offset`, as many as the file gives; -1 on failure.
ssize_t readAt(int fd, char* buffer, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool writeAllTo(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Whether the file at `path` holds the `size` bytes `fd` holds, compared a block at a time.
bool sameBytes(const std::filesystem::path& path, int fd, std::uint64_t size) {
  const OpenFile other(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (other.fd() < 0 || ::fstat(other.fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != size)
    return false;
  std::vector<char> mine(1 << 20), theirs(1 << 20);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), size - at));
    const auto offset = static_cast<off_t>(at);
    if (readAt(fd, mine.data(), want, offset) != static_cast<ssize_t>(want) ||
        readAt(other.fd(), theirs.data(), want, offset) != static_cast<ssize_t>(want) ||
        std::memcmp(mine.data(), theirs.data(), want) != 0)
      return false;
    at += want;
  }
  return true;
}

std::atomic<unsigned long> asideCounter{0};

// The store's own file past kMaxFileBytes is refused whole: nothing of it is read, and the store
// starts from no entries. Its bytes are kept beside it as a damaged file's are, once, copied a block
// at a time (a file of any size costs no more memory than that), so that the write that replaces it
// loses nothing. The copy is made under a temporary name of the store's file (cleaned as its writes'
// are, should this process die half-way) and takes its "<file>.damaged-<n>" name only once whole.
// True when nothing is to be kept, or it is kept; false when a copy was due and could not be made.
bool keepRefusedAside(const std::filesystem::path& file) {
  const OpenFile source(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (source.fd() < 0 || ::fstat(source.fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) <= UserDefaults::kMaxFileBytes)
    return true;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const KeptCopies copies =
      keptCopiesOf(file, [&](const std::filesystem::path& copy) { return sameBytes(copy, source.fd(), size); });
  if (copies.already) return true;
  if (copies.unreadable) return false;
  const auto& folder = copies.folder;
  std::error_code ec;
  std::string pattern = (folder / (file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(++asideCounter) + "-XXXXXX"))
                            .string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  const std::filesystem::path temporary(name.data());
  bool ok = true;
  {
    const OpenFile copy(fd);
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; ok && at < size;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
      ok = readAt(source.fd(), block.data(), want, static_cast<off_t>(at)) == static_cast<ssize_t>(want) &&
           writeAllTo(copy.fd(), block.data(), want);
      at += want;
    }
    ok = ok && ::fsync(copy.fd()) == 0;
  }
  // Linked under the first free name, never over another copy (one another process made meanwhile
  // takes its name: the next is tried).
  bool kept = false;
  for (auto aside = copies.freeName(); ok && !kept && aside;) {
    if (::link(temporary.c_str(), (folder / *aside).c_str()) == 0) {
      kept = true;
    } else if (errno == EEXIST) {
      aside = copies.freeName(std::stoi(aside->substr(copies.prefix.size())) + 1);
    } else {
      ok = false;
    }
  }
  std::filesystem::remove(temporary, ec);
  return kept;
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

// A value as reads answer it, shared by every key and every copy of the store's values that holds
// it: a value read once is not copied for another key, nor for the values reads answer.
using Shared = std::shared_ptr<const Value>;
// Keys and their values.
using Entries = std::map<std::string, Shared>;

// The file counts its writes, and notes for each entry the write that last changed it, a removed
// entry's too (the latest kMaxRemovalStamps of those): a change kept over an entry is written only
// while the entry still carries that count, so another writer's change stands even when it put back
// the very value that was there. A key missing both when the change was kept and now, whose removal
// (if any) is no longer noted, is taken for unchanged: many removals of other keys raise the floor,
// and must not drop a change nobody else made. A file without the note (an older one) reads as
// never written, every count 0, and gets the note at its next write.
constexpr std::size_t kMaxRemovalStamps = 256;

struct Stamps {
  std::uint64_t writes = 0;
  // By the entry's name in the file.
  std::map<std::string, std::uint64_t> entries;
  // No later than the write of any removal no longer noted: the count of an entry noted nowhere.
  std::uint64_t floor = 0;

  std::uint64_t of(const std::string& name) const {
    const auto it = entries.find(name);
    return it == entries.end() ? floor : it->second;
  }

  Value toValue() const { return {{"count", writes}, {"entries", entries}, {"floor", floor}}; }

  // None when the note is not one this store writes.
  static std::optional<Stamps> from(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    Stamps out;
    for (const auto& [field, item] : v.items()) {
      if (field == "count" && item.is_number_unsigned()) {
        out.writes = item.get<std::uint64_t>();
      } else if (field == "floor" && item.is_number_unsigned()) {
        out.floor = item.get<std::uint64_t>();
      } else if (field == "entries" && item.is_object()) {
        for (const auto& [name, count] : item.items()) {
          if (!count.is_number_unsigned()) return std::nullopt;
          out.entries[name] = count.get<std::uint64_t>();
        }
      } else {
        return std::nullopt;
      }
    }
    return out;
  }

  // Notes a write that turned the entries `before` into `after`, touching only those named in
  // `touched`: each entry it added, changed or removed carries its count, and every entry the file
  // holds is noted. False when it changed nothing (and nothing is noted).
  bool noteWrite(const Value& before, const Value& after, const std::set<std::string>& touched) {
    const std::uint64_t write = writes + 1;
    bool changed = false;
    for (const auto& name : touched) {
      const auto was = before.find(name);
      const auto now = after.find(name);
      const bool wasThere = was != before.end();
      if (wasThere != (now != after.end()) || (wasThere && *was != *now)) {
        entries[name] = write;
        changed = true;
      }
    }
    if (!changed) return false;
    for (const auto& [name, item] : after.items()) entries.emplace(name, of(name));
    writes = write;
    // The oldest removals' notes go once there are too many; the floor stands for them.
    std::vector<std::pair<std::uint64_t, std::string>> removals;
    for (const auto& [name, count] : entries) {
      if (!after.contains(name)) removals.emplace_back(count, name);
    }
    if (removals.size() > kMaxRemovalStamps) {
      std::sort(removals.begin(), removals.end());
      for (std::size_t i = 0; i + kMaxRemovalStamps < removals.size(); ++i) {
        floor = std::max(floor, removals[i].first);
        entries.erase(removals[i].second);
      }
    }
    return true;
  }
};

// The raw entries of a store's file (values as the file holds them, references unresolved) that
// can be read back, with the values of those held in the file itself (by the entry's name in the
// file); `damaged` when anything of the file was lost.
struct RawContents {
  Value raw = Value::object();
  std::map<std::string, std::shared_ptr<Value>> values;
  Stamps stamps;
  bool damaged = false;
  // What building the entries cost, out of the reading's bound.
  std::uint64_t spent = 0;
};

// Whether the value folder is a real folder of ours (or not made yet): a link or another kind of
// file in its place is never read, written through or cleaned.
bool usableFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(folder, ec);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  return !ec && status.type() == std::filesystem::file_type::directory;
}

// A value as the file holds it (not a reference), when it reads back as a setter would have stored it.
std::optional<Value> decodeStored(Value v) {
  if (!decodeInPlace(v, 1) || !storable(v)) return std::nullopt;
  return v;
}

// The value files one reading of the store's entries takes values from (a load, or a write's). Each
// file is read at most once, and its value built at most once and shared by every key naming it.
// What the reading takes is bounded twice: no more than kMaxLoadBytes read of value files in all,
// and no more than kMaxLoadBytes of values with what the store's own file built, counted at what
// they take in memory: each value built (whether a key can take it or not), and the value of each
// further key naming a file already built, as if it were a copy of its own (any of them may be
// copied out, and an update works on copies of all). A key past either reads as missing (its entry
// stays in the file), a value is not built past what is left, and no file is read once nothing is.
// So a planted file that many keys name, one that decodes to far more than its text, or many planted
// files, cost one bounded reading.
class ValueFiles {
 public:
  // `built`: what the reading has built already, of the store's own file.
  ValueFiles(std::filesystem::path folder, std::uint64_t built)
      : folder_(std::move(folder)),
        buildLeft_(UserDefaults::kMaxLoadBytes - std::min(built, UserDefaults::kMaxLoadBytes)) {}

  // The value of a reference entry: none when the file is gone or is not the one written (the entry
  // was replaced or removed meanwhile by another writer, or the file was changed, and the key reads
  // as missing), or when it is past the bound.
  Shared decode(const Value& raw) {
    const auto name = referenceName(raw);
    if (!name) return nullptr;
    File& file = read(*name);
    if (!file.value) return nullptr;
    if (file.paidFor) {
      file.paidFor = false;  // building it paid for its first key
    } else if (file.cost > buildLeft_) {
      return nullptr;
    } else {
      buildLeft_ -= file.cost;
    }
    return file.value;
  }

 private:
  struct File {
    Shared value;
    std::uint64_t cost = 0;
    bool paidFor = false;
  };

  // A value file is used when it is a regular file (no link followed, no FIFO or device) in the
  // store's own folder, within the caps, and holds the text its name is the hash of: a file replaced
  // or changed behind the store's back reads as no file.
  File& read(const std::string& name) {
    if (const auto it = files_.find(name); it != files_.end()) return it->second;
    File& file = files_[name];
    if (!usableFolder(folder_) || buildLeft_ < kNodeCost) return file;
    const auto text = readRegularFile(folder_ / name, std::min(UserDefaults::kMaxFileBytes, readLeft_));
    if (!text) return file;
    readLeft_ -= text->size();
    if (sha256Hex(*text) != name) return file;
    Builder builder(/*members=*/false, buildLeft_);
    builder.parse(*text);
    buildLeft_ -= builder.spent();
    auto parsed = std::move(builder).value();
    if (!parsed) return file;
    auto decoded = decodeStored(std::move(*parsed));
    if (!decoded) return file;
    file.value = std::make_shared<const Value>(std::move(*decoded));
    file.cost = builder.spent();
    file.paidFor = true;
    return file;
  }

  std::filesystem::path folder_;
  std::map<std::string, File> files_;
  std::uint64_t readLeft_ = UserDefaults::kMaxLoadBytes;
  std::uint64_t buildLeft_;
};

// The value of one of a file's entries: held in the file, or read from its value file.
Shared valueOf(const RawContents& contents, const std::string& name, const Value& item, ValueFiles& files) {
  if (const auto it = contents.values.find(name); it != contents.values.end()) return it->second;
  return files.decode(item);
}

// Whether the value file of that name holds `text` (it is used as it stands rather than written
// again).
bool holdsText(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
  return readRegularFile(folder / name, text.size()) == text;
}

// Within kMaxLoadBytes, as a reading of the store: a file whose entries would build more loses those
// past it, and is damaged.
RawContents readRawContents(std::string_view text) {
  RawContents out;
  TopLevel top = parseTopLevel(text, UserDefaults::kMaxLoadBytes);
  out.damaged = top.damaged;
  out.spent = top.spent;
  if (!top.isObject) return out;
  for (auto& [name, item] : top.entries.items()) {
    if (name == kStampsName) {
      if (auto stamps = Stamps::from(item)) {
        out.stamps = std::move(*stamps);
      } else {
        out.damaged = true;
      }
      continue;
    }
    bool good = false;
    if (!name.starts_with('$') || name.starts_with("$$")) {
      if (referenceName(item)) {
        good = true;
      } else if (auto decoded = decodeStored(item)) {
        out.values[name] = std::make_shared<Value>(std::move(*decoded));
        good = true;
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
  for (const auto& [name, item] : raw.raw.items()) {
    if (const auto it = raw.values.find(name); it != raw.values.end()) {
      out.values[userKeyOf(name)] = std::move(*it->second);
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
std::mutex standardMutex;
UserDefaults* standardInstance = nullptr;  // lives for the whole process
bool standardStale = false;

// Whether every entry of a dictionary of values is one a setter would keep.
bool storableValues(const Value& values) {
  if (!values.is_object()) return false;
  for (const auto& [key, item] : values.items()) {
    if (!isValidUtf8(key) || !storable(item)) return false;
  }
  return true;
}

// The values as one dictionary, copied out.
Value valuesOf(const Entries& entries) {
  Value out = Value::object();
  for (const auto& [key, value] : entries) out[key] = *value;
  return out;
}

// Whether two values are the same, shared or not (none: no value).
bool same(const Shared& a, const Shared& b) { return a == b || (a && b && *a == *b); }

// The members of a dictionary as entries, each one still equal to its entry in `before` shared with it.
Entries entriesOf(Value&& values, const Entries& before) {
  Entries out;
  for (auto& [key, item] : values.get_ref<Value::object_t&>()) {
    const auto was = before.find(key);
    out[key] = was != before.end() && *was->second == item ? was->second
                                                           : std::make_shared<const Value>(std::move(item));
  }
  return out;
}

// Whether something no writer can lock stands where the lock file goes: a link (followed by no
// writer) or anything else that is not a regular file.
bool lockPlaceTaken(const std::filesystem::path& lockFile) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(lockFile, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found &&
         status.type() != std::filesystem::file_type::regular;
}

// The turns of this process's writers that write without the lock file.
std::mutex& unlockedWritesMutex() {
  static auto* mutex = new std::mutex();  // lives for the whole process
  return *mutex;
}

}  // namespace

// One change of this store not yet on disk.
struct UserDefaults::Change {
  enum class Kind { set, remove, update };
  enum class Outcome { pending, written, dropped };
  // What the file held under a key: its entry (null when it had none), and the count of the write
  // that last changed it.
  struct Over {
    Value entry;
    std::uint64_t stamp = 0;
  };
  std::uint64_t serial = 0;
  Kind kind = Kind::set;
  std::string key;  // set, remove
  Shared value;     // set
  std::function<void(Value&)> update;
  // For a set or a removal that outlived the write meant to take it: what the file held under its
  // key when it was kept. It is written only while the file still holds that, from the same write;
  // another writer's change of the key since then is the later one, and stands, whatever it left.
  std::optional<Over> madeOver;
  // What became of it, for the call that made it (read under the state's mutex).
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>(Outcome::pending);

  // Applies the change to `values`; false, leaving them as they were, when an update leaves a value
  // a setter would refuse.
  bool applyTo(Entries& values) const {
    switch (kind) {
      case Kind::set:
        values[key] = value;
        return true;
      case Kind::remove:
        values.erase(key);
        return true;
      case Kind::update: {
        Value after = valuesOf(values);
        update(after);
        if (!storableValues(after)) return false;
        values = entriesOf(std::move(after), values);
        return true;
      }
    }
    return false;
  }
};

// The store's content and its writing. Reads and the changes' bookkeeping hold the mutex for moments
// only: no wait for the file's lock and no disk work happens under it, so a read never waits for a
// writer, however long that writer waits for another.
struct UserDefaults::State : std::enable_shared_from_this<UserDefaults::State> {
  enum class Flush { written, busy, failed };

  mutable std::mutex mutex;
  std::filesystem::path file;
  // Counts the files this store has opened: a write begun before a reopen changes nothing after it.
  std::uint64_t generation = 0;
  // The file's values as this store last read or wrote it.
  Entries disk;
  // The file's entries as then (large values by name): an entry unchanged since is not read again.
  Value rawSeen = Value::object();
  // What reads answer: the file's values with the changes not yet written applied, in order.
  Entries values;
  std::vector<Change> kept;
  std::uint64_t nextSerial = 1;
  std::function<bool(const std::filesystem::path&)> commitHook;
  bool retryScheduled = false;

  // Under the mutex.
  void loadLocked() {
    disk.clear();
    rawSeen = Value::object();
    kept.clear();
    removeStaleTemporaries(file);
    const auto folder = valuesFolder(file);
    // Value files a writer killed half-way left behind.
    if (usableFolder(folder))
      removeStaleTemporariesIn(folder, [](std::string_view name) { return isValueFileName(name); });
    if (const auto text = readRegularFile(file, kMaxFileBytes, LinkRule::follow)) {
      RawContents contents = readRawContents(*text);
      ValueFiles files(folder, contents.spent);
      for (const auto& [name, item] : contents.raw.items()) {
        if (auto value = valueOf(contents, name, item, files)) disk[userKeyOf(name)] = std::move(value);
      }
      rawSeen = std::move(contents.raw);
      if (contents.damaged) keepAside(file, *text);
    } else {
      keepRefusedAside(file);
    }
    values = disk;
  }

  // Under the mutex: takes a change on, in memory at once. False (nothing kept) when it is an update
  // that leaves a value a setter would refuse.
  bool addLocked(Change& change) {
    if (!change.applyTo(values)) return false;
    change.serial = nextSerial++;
    kept.push_back(change);
    return true;
  }

  // Under the mutex: the values again from the file's, with the changes still kept applied (those
  // an update made of other values may come out otherwise now).
  void recomputeLocked() {
    values = disk;
    for (const auto& change : kept) change.applyTo(values);
  }

  // Under the mutex: forgets a change that was not written (when it is still kept).
  void forgetLocked(std::uint64_t serial) {
    const auto it =
        std::find_if(kept.begin(), kept.end(), [&](const Change& c) { return c.serial == serial; });
    if (it == kept.end()) return;
    kept.erase(it);
    recomputeLocked();
  }

  // Tries the kept changes again a while later (and so on while the file stays busy): what was changed
  // while another process held the file is written once it frees, with no call of the app's needed.
  void scheduleRetry() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (kept.empty() || retryScheduled) return;
      retryScheduled = true;
    }
    dispatchAfter(std::chrono::seconds(UserDefaults::kRetrySeconds), globalQueue(),
                  [weak = weak_from_this()] {
                    if (auto self = weak.lock()) self->retry();
                  });
  }

  void retry() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      retryScheduled = false;
      if (kept.empty()) return;
    }
    flush(/*mayWait=*/false);
  }

  // What one write made of the file.
  struct Written {
    Value raw;
    Stamps stamps;
    // The values of the entries this store must take from the file: those the write changed and
    // those another writer changed since this store last saw them (none: the key is gone).
    std::map<std::string, Shared> fresh;
    std::set<std::uint64_t> dropped;  // changes that could not be kept
  };

  // What a file's raw entries and their counts hold under `key`.
  static Change::Over overOf(const Value& raw, const Stamps& stamps, const std::string& key) {
    const std::string name = fileKeyOf(key);
    const auto it = raw.find(name);
    return {it == raw.end() ? Value() : *it, stamps.of(name)};
  }

  // Whether the file still holds under `key` what a kept change was made over: the same entry, from
  // the same write. A key missing then and missing now that the file notes nowhere is the same: the
  // floor may have risen meanwhile, but that tells only that the notes of some removals went, most
  // likely of other keys, and a key nobody changed must keep the change kept for it.
  static bool stillOver(const Change::Over& over, const Value& raw, const Stamps& stamps,
                        const std::string& key) {
    const Change::Over now = overOf(raw, stamps, key);
    if (over.entry != now.entry) return false;
    if (now.entry.is_null() && !stamps.entries.contains(fileKeyOf(key))) return true;
    return over.stamp == now.stamp;
  }

  // Notes what the file holds now under the keys of the sets and removals kept without that note yet:
  // each is written later only over that. The file is read without the writers' lock (writers replace
  // it whole). A write of this store's that ends meanwhile notes what it wrote first, and that stands.
  void noteWhatKeptChangesAreOver(const std::filesystem::path& target, std::uint64_t opened) {
    const auto unnoted = [](const Change& c) { return c.kind != Change::Kind::update && !c.madeOver; };
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (generation != opened || std::none_of(kept.begin(), kept.end(), unnoted)) return;
    }
    RawContents contents;
    if (const auto text = readRegularFile(target, kMaxFileBytes, LinkRule::follow))
      contents = readRawContents(*text);
    std::lock_guard<std::mutex> guard(mutex);
    if (generation != opened) return;
    for (auto& change : kept) {
      if (unnoted(change)) change.madeOver = overOf(contents.raw, contents.stamps, change.key);
    }
  }

  // Writes the kept changes over what the file holds now: under the writers' lock, without the mutex.
  Flush flush(bool mayWait) {
    std::filesystem::path target;
    std::uint64_t opened = 0;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (kept.empty()) return Flush::written;
      target = file;
      opened = generation;
    }
    // Writers in other processes (and other stores on the same file, and other threads of this
    // store) take turns instead of each writing over what the other just wrote.
    const FileLock lock(UserDefaults::lockPath(target), mayWait ? kLockWait : std::chrono::milliseconds(0));
    // With no lock file to be had (a link or a folder stands in its place), no writer anywhere can
    // take the lock: this one writes without it, as the session record does, in turn with the other
    // writers of this process. Each write still replaces the file whole.
    std::unique_lock<std::mutex> unlockedTurn;
    if (!lock.held() && !lock.busy() && lockPlaceTaken(UserDefaults::lockPath(target)))
      unlockedTurn = std::unique_lock<std::mutex>(unlockedWritesMutex());
    if (!lock.held() && !unlockedTurn) {
      noteWhatKeptChangesAreOver(target, opened);
      if (!lock.busy()) return Flush::failed;
      scheduleRetry();
      return Flush::busy;
    }
    std::vector<Change> changes;
    Value seen;
    std::function<bool(const std::filesystem::path&)> hook;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (generation != opened) return Flush::failed;
      if (kept.empty()) return Flush::written;  // another thread's write took them
      changes = kept;
      seen = rawSeen;
      hook = commitHook;
    }
    auto written = write(target, changes, seen, hook);
    if (!written) {
      noteWhatKeptChangesAreOver(target, opened);
      return Flush::failed;
    }
    std::lock_guard<std::mutex> guard(mutex);
    std::set<std::uint64_t> done;
    for (const auto& change : changes) {
      *change.outcome =
          written->dropped.count(change.serial) ? Change::Outcome::dropped : Change::Outcome::written;
      done.insert(change.serial);
    }
    if (generation != opened) return Flush::written;
    for (auto& [key, value] : written->fresh) {
      if (value) {
        disk[key] = std::move(value);
      } else {
        disk.erase(key);
      }
    }
    std::erase_if(kept, [&](const Change& c) { return done.count(c.serial) > 0; });
    // A change still kept was made while this write held the file: over what it wrote.
    for (auto& change : kept) {
      if (change.kind != Change::Kind::update)
        change.madeOver = overOf(written->raw, written->stamps, change.key);
    }
    rawSeen = std::move(written->raw);
    // What reads answer follows the file, but for the changes kept since the write began.
    const bool updated = std::any_of(changes.begin(), changes.end(),
                                     [](const Change& c) { return c.kind == Change::Kind::update; });
    const bool keptUpdate =
        std::any_of(kept.begin(), kept.end(), [](const Change& c) { return c.kind == Change::Kind::update; });
    if (updated || keptUpdate || !written->dropped.empty()) {
      recomputeLocked();
    } else {
      std::set<std::string> stillKept;
      for (const auto& change : kept) stillKept.insert(change.key);
      for (const auto& [key, ignored] : written->fresh) {
        if (stillKept.count(key)) continue;
        if (const auto it = disk.find(key); it != disk.end()) {
          values[key] = it->second;
        } else {
          values.erase(key);
        }
      }
    }
    return Flush::written;
  }

  // The file's content now, with `changes` applied in order, written back. Large values stay in
  // their own files: only the changed entries are encoded, and the file written holds the other
  // large values' names alone. None when the file cannot be written.
  static std::optional<Written> write(const std::filesystem::path& target, const std::vector<Change>& changes,
                                      const Value& seen,
                                      const std::function<bool(const std::filesystem::path&)>& hook) {
    const auto folder = valuesFolder(target);
    RawContents disk;
    if (const auto text = readRegularFile(target, kMaxFileBytes, LinkRule::follow)) {
      disk = readRawContents(*text);
      if (disk.damaged) keepAside(target, *text);
    } else if (!keepRefusedAside(target)) {
      return std::nullopt;  // written over, it would be lost
    }
    const bool updates = std::any_of(changes.begin(), changes.end(),
                                     [](const Change& c) { return c.kind == Change::Kind::update; });
    // With updates, every value as the file holds it now: an update may read any of them.
    ValueFiles files(folder, disk.spent);
    Entries before;
    if (updates) {
      for (const auto& [name, item] : disk.raw.items()) {
        if (auto value = valueOf(disk, name, item, files)) before[userKeyOf(name)] = std::move(value);
      }
    }
    Written out;
    // A change kept over an entry the file no longer holds from the same write gives way to the later one.
    for (const auto& change : changes) {
      if (change.madeOver && !stillOver(*change.madeOver, disk.raw, disk.stamps, change.key))
        out.dropped.insert(change.serial);
    }
    Value raw;
    // The entries the changes give, as the file will hold them (none: removed). A value that cannot
    // be written (a large one, when the value folder is not ours) drops every change that made it,
    // and the rest are applied again without them.
    std::map<std::string, Shared> finals;
    for (;;) {
      finals.clear();
      std::map<std::string, std::set<std::uint64_t>> madeBy;
      if (updates) {
        Entries after = before;
        for (const auto& change : changes) {
          if (out.dropped.count(change.serial)) continue;
          Entries next = after;
          if (!change.applyTo(next)) {
            out.dropped.insert(change.serial);
            continue;
          }
          for (const auto& [key, item] : next) {
            if (const auto was = after.find(key); was == after.end() || !same(was->second, item))
              madeBy[key].insert(change.serial);
          }
          for (const auto& [key, item] : after) {
            if (!next.contains(key)) madeBy[key].insert(change.serial);
          }
          after = std::move(next);
        }
        for (const auto& [key, item] : before) {
          if (!after.contains(key)) finals[key] = nullptr;
        }
        for (const auto& [key, item] : after) {
          if (const auto was = before.find(key); was == before.end() || !same(was->second, item))
            finals[key] = item;
        }
      } else {
        for (const auto& change : changes) {
          if (out.dropped.count(change.serial)) continue;
          finals[change.key] = change.kind == Change::Kind::set ? change.value : nullptr;
          madeBy[change.key].insert(change.serial);
        }
      }
      raw = disk.raw;
      std::set<std::string> unwritable;
      for (const auto& [key, change] : finals) {
        const std::string name = fileKeyOf(key);
        if (!change) {
          raw.erase(name);
          continue;
        }
        Value encoded = encodeForFile(*change);
        std::string text = encoded.dump(-1, ' ', false, Value::error_handler_t::replace);
        if (text.size() <= kOutOfLineBytes) {
          raw[name] = std::move(encoded);
          continue;
        }
        if (text.size() > kMaxFileBytes || !usableFolder(folder)) {
          unwritable.insert(key);
          continue;
        }
        const std::string valueName = sha256Hex(text);
        // A file of that name is used only when it still holds this text.
        if (!holdsText(folder, valueName, text) && !writeFileAtomically(folder / valueName, text))
          return std::nullopt;
        raw[name] = Value{{kFileTag, valueName}};
      }
      if (unwritable.empty()) break;
      for (const auto& key : unwritable) {
        for (const auto serial : madeBy[key]) out.dropped.insert(serial);
      }
    }
    std::set<std::string> touched;
    for (const auto& [key, change] : finals) touched.insert(fileKeyOf(key));
    Stamps stamps = disk.stamps;
    if (stamps.noteWrite(disk.raw, raw, touched) || !std::filesystem::exists(target)) {
      AtomicWriteOptions options;
      options.beforeCommit = hook;
      raw[kStampsName] = stamps.toValue();
      const std::string text = raw.dump(1, '\t', false, Value::error_handler_t::replace);
      raw.erase(kStampsName);
      if (!writeFileAtomically(target, text, options)) return std::nullopt;
    }
    removeUnreferencedValues(folder, raw);
    // The entries to take from the file: the changed ones as they were written, and those another
    // writer changed since this store last saw them read again (or taken from the values an update
    // read). An entry seen before as it stands is not read again, whether it could be read or not.
    for (const auto& [name, item] : raw.items()) {
      const std::string key = userKeyOf(name);
      if (const auto mine = finals.find(key); mine != finals.end() && mine->second) {
        out.fresh[key] = mine->second;
        continue;
      }
      const auto earlier = seen.find(name);
      if (earlier != seen.end() && *earlier == item) continue;
      if (!updates) {
        out.fresh[key] = valueOf(disk, name, item, files);
      } else if (const auto it = before.find(key); it != before.end()) {
        out.fresh[key] = it->second;
      } else {
        out.fresh[key] = nullptr;
      }
    }
    for (const auto& [name, item] : seen.items()) {
      if (!raw.contains(name)) out.fresh[userKeyOf(name)] = nullptr;
    }
    out.raw = std::move(raw);
    out.stamps = std::move(stamps);
    return out;
  }

  // Takes a change on and writes it (with every change kept before it). True once it is on disk.
  // While the file is busy it is kept, and written once the file frees; when the write fails
  // otherwise, it is kept only when `keepOnFailure`.
  bool change(Change change, bool keepOnFailure) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (!addLocked(change)) return false;
    }
    const Flush result = flush(/*mayWait=*/true);
    std::lock_guard<std::mutex> guard(mutex);
    if (*change.outcome != Change::Outcome::pending) return *change.outcome == Change::Outcome::written;
    if (result == Flush::failed && !keepOnFailure) forgetLocked(change.serial);
    return false;
  }

  const Value* findLocked(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : it->second.get();
  }
};

std::filesystem::path UserDefaults::standardPath() {
  return AppFolders::library() / "Preferences" / (AppFolders::bundleId() + ".json");
}

std::filesystem::path UserDefaults::lockPath(const std::filesystem::path& file) {
  return file.string() + ".lock";
}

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
  if (!standardInstance) return;
  // The run that kept changes unwritten is over, as a process that ends: a write of it still waiting
  // for the file writes nothing once it gets it, and no retry takes its changes up.
  auto& state = *standardInstance->state_;
  std::lock_guard<std::mutex> stateGuard(state.mutex);
  ++state.generation;
  state.kept.clear();
  state.recomputeLocked();
}

UserDefaults::UserDefaults(std::filesystem::path file) : state_(std::make_shared<State>()) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->file = std::move(file);
  state_->loadLocked();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::reopen(std::filesystem::path file) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->file = std::move(file);
  ++state_->generation;
  state_->loadLocked();
}

std::filesystem::path UserDefaults::path() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->file;
}

Value UserDefaults::readFileContents(std::string_view text, bool* damaged) {
  FileContents contents = readContents(text);
  if (damaged) *damaged = contents.damaged;
  return std::move(contents.values);
}

std::string UserDefaults::fileContents(const Value& values) {
  return encodeForFile(values).dump(1, '\t', false, Value::error_handler_t::replace);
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
  if (value.is_null()) return remove(key);
  // Checked before anything is copied: copying a value nested without bound would itself recurse
  // without bound.
  if (!isValidUtf8(key) || !storable(value)) return false;
  Change change;
  change.kind = Change::Kind::set;
  change.key = key;
  change.value = std::make_shared<const Value>(value);
  return state_->change(std::move(change), /*keepOnFailure=*/false);
}

bool UserDefaults::remove(const std::string& key) {
  // Removed here at once; a removal that cannot be written yet is kept until it can.
  Change change;
  change.kind = Change::Kind::remove;
  change.key = key;
  return state_->change(std::move(change), /*keepOnFailure=*/true);
}

void UserDefaults::removeObjectForKey(const std::string& key) { remove(key); }

bool UserDefaults::boolForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_float()) return v->get<double>() != 0.0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() != 0;
  if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
  if (v->is_string()) return boolValueOfText(v->get_ref<const std::string&>());
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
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
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v) return 0.0;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return doubleValueOfText(v->get_ref<const std::string&>());
  return 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "1" : "0";
  if (v->is_number_float()) return shortestText(v->get<double>());
  if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v || !v->is_binary()) return std::nullopt;
  const auto& bytes = v->get_binary();
  return Bytes(bytes.begin(), bytes.end());
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v || !v->is_array()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v || !v->is_object()) return std::nullopt;
  return *v;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  const Value* v = state_->findLocked(key);
  if (!v) return std::nullopt;
  return *v;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return valuesOf(state_->values);
}

bool UserDefaults::update(const std::function<void(Value& values)>& change) {
  Change made;
  made.kind = Change::Kind::update;
  made.update = change;
  return state_->change(std::move(made), /*keepOnFailure=*/false);
}

bool UserDefaults::synchronize() { return state_->flush(/*mayWait=*/true) == State::Flush::written; }

void UserDefaults::setCommitHookForTesting(std::function<bool(const std::filesystem::path&)> hook) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->commitHook = std::move(hook);
}

}  // namespace kit
