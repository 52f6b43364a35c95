#pragma once
// The app's small persistent settings store: typed values under text keys, kept in one JSON file
// in the app's Library/Preferences folder. Every change is written through to disk atomically
// (a temporary file of this writer's own, flushed, renamed over the file, folder flushed), so an
// interrupted write leaves the previous file intact, and another process reading the file never
// disturbs a write in progress. A damaged file loses no more than its damaged entries: every
// entry that can be read back is kept, and the damaged file itself is kept beside the store as
// "<file>.damaged-<n>" before any later write replaces it. Safe to use from any thread.
//
// A large value (a setter's value whose text passes 16 KiB) is kept in a file of its own in the
// folder "<file>.values", and the store's file names it: a setter's work depends on its own value
// and on how many keys there are, not on the other values' sizes. Those files are trusted no more
// than anything else on disk: the folder must be a real folder (never a link), each file a regular
// file (no link followed, no FIFO or device) within kMaxFileBytes that holds the text its name is
// the hash of. A value whose file is missing or fails those checks reads as missing (as if it had
// never been set: false, 0, none), and the next write of its key makes the file again. Only files
// named as the store names them are ever removed there, and temporary files of writers that died
// are cleaned when a store opens. The store's own file is read only when it is a regular file
// (a link to one is followed) within kMaxFileBytes; anything else reads as an empty store.
//
// Several stores (in this process or others) may share one file: a write takes a lock on
// "<file>.lock", reads the file again, applies this store's changes and writes the result, so no
// writer loses what another has written. A store picks up the others' changes at its next write.
// A lock held past the wait (a hung process) makes the setter fail; from then on setters of any
// store on the file fail at once while it is still held, without waiting again (see BusyStores).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace kit {

class UserDefaults {
 public:
  // Lists and dictionaries (data counts as one) may nest this deep inside a stored value: a setter
  // refuses a deeper value, so that everything it accepts can be read back.
  static constexpr int kMaxNesting = 256;
  // The longest a write waits for another writer (of this file, in any process) to finish.
  static constexpr int kLockWaitSeconds = 10;
  // The largest file the store reads: its own file, and each value file. A larger value is refused.
  static constexpr std::uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

  // The running app's store: AppFolders::library()/"Preferences"/<bundle id>.json.
  static UserDefaults& standard();
  // Makes the next standard() read its file again (from the folders configured by then), as after an
  // app restart. References obtained before stay valid and then refer to the re-read store.
  static void resetStandard();

  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  std::filesystem::path path() const;

  // Setters answer true once the value is on disk. They answer false and store nothing when the
  // value cannot be kept (a double that is not finite anywhere inside a container, a null inside a
  // container, text that is not valid UTF-8, nesting deeper than kMaxNesting) or when the file
  // cannot be written, which includes another writer holding the file's lock for longer than
  // kLockWaitSeconds.
  bool setBool(const std::string& key, bool value);
  bool setInteger(const std::string& key, std::int64_t value);
  bool setDouble(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);
  bool setData(const std::string& key, const Bytes& value);
  // The value must be a list / a dictionary.
  bool setArray(const std::string& key, const Value& array);
  bool setDictionary(const std::string& key, const Value& dictionary);
  // Any storable value; a null value removes the key, as storing nothing does on the platform.
  bool setObject(const std::string& key, const Value& value);
  // When the file cannot be written the key stays removed here and synchronize() tries again.
  void removeObjectForKey(const std::string& key);

  // Missing keys read false / 0 / 0.0. Numbers convert; a text is read by its leading number or
  // truth reading (see kit/foundation/Text.h); anything else reads false / 0.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  // A text, or a number's text ("12", "3.5"; a truth value gives "1" / "0").
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<Bytes> dataForKey(const std::string& key) const;
  std::optional<Value> arrayForKey(const std::string& key) const;
  std::optional<Value> dictionaryForKey(const std::string& key) const;
  std::optional<Value> objectForKey(const std::string& key) const;
  // Every key and value.
  Value dictionaryRepresentation() const;

  // A read-modify-write no other writer (of any store on the file, in any process) can come
  // between: `change` gets every value as the file holds it now, under the writers' lock, and what
  // it leaves (keys set, changed or removed) is written. True once on disk; false, with nothing
  // kept, when the file cannot be written or `change` leaves a value a setter would refuse.
  // `change` runs under the store's lock and must not call the store.
  bool update(const std::function<void(Value& values)>& change);

  // Writes the store if a previous write did not reach the disk. True when the file holds the
  // current content.
  bool synchronize();

  // The entries of a defaults file's text that can be read back; `damaged` tells whether anything
  // in it was left out (or the text was not a defaults file at all).
  static Value readFileContents(std::string_view text, bool* damaged = nullptr);
  // The text of a defaults file holding `values` (a dictionary of storable values).
  static std::string fileContents(const Value& values);

  // Called between writing the temporary file and renaming it over the store; answering false
  // abandons that write, as if the process had died there.
  void setCommitHookForTesting(std::function<bool(const std::filesystem::path& temporary)> hook);

 private:
  void reopen(std::filesystem::path file);
  void loadLocked();
  bool storeLocked(const std::string& key, const Value& value);
  bool removeLocked(const std::string& key);
  bool writeLocked(const std::function<void(Value&)>* change = nullptr);
  const Value* findLocked(const std::string& key) const;

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  Value values_ = Value::object();
  // This store's changes not yet on disk, applied over the file's content at the next write; a
  // removal is an empty value.
  std::map<std::string, std::optional<Value>> pending_;
  // The file's entries as this store last read or wrote them (large values by name): an entry
  // unchanged since is not read again.
  Value rawSeen_ = Value::object();
  std::function<bool(const std::filesystem::path&)> commitHook_;
};

}  // namespace kit
