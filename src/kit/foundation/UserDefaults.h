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
// never been set: false, 0, none), and the next write of its key makes the file again. A reading of
// the store reads each value file once at most and builds its value once, shared by every key naming
// it; it reads no more than kMaxLoadBytes of them in all, and builds no more than kMaxLoadBytes of
// values, counted at what they take in memory (a shared value counted for each key): a key past
// either reads as missing too (its entry stays on disk). The store's own file is read in one pass,
// and what its entries build counts toward the same bound, before any value file's (an entry is kept
// as the file holds it and as reads answer it: counted twice; the file's count of its writes, below,
// has a bound of its own). Its entries past the bound read as missing, and the file counts as
// damaged: kept beside the store whole before a later write replaces it with the entries that were
// read, which load whole again.
// Only files named as the store names them are ever removed there, and temporary files of writers
// that died are cleaned when a store opens. The store's own file is read only when it is a regular file
// (a link to one is followed) within kMaxFileBytes; anything else reads as an empty store. A regular
// file past kMaxFileBytes is kept beside the store whole, as a damaged one is (copied a block at a
// time, never read into memory), before a write replaces it; a write that cannot keep it fails.
//
// Several stores (in this process or others) may share one file: a write takes a lock on
// "<file>.lock", reads the file again, applies this store's changes and writes the result, so no
// writer loses what another has written. A store picks up the others' changes at its next write.
// Where a link or a folder stands in the lock file's place no writer can take the lock, and writes
// go without it (this process's writers still one at a time) rather than fail; nothing there is
// removed: it is not the store's own.
//
// Reads answer from memory and never wait for a writer. A write waits for the file's lock at most
// kLockWaitSeconds, and on the main thread no longer than BusyStores' bound; once such a wait has run
// out, writes of any store on the file only try, without waiting, while the file is still held (see
// BusyStores), and no thread is left waiting for it. A change made while the file is busy is not
// lost: the store keeps it in memory (its reads answer it at once) and writes it, in order with its
// other changes, at its next write or, with no call needed, once the file frees (it tries again
// every kRetrySeconds of the app clock while it keeps any). A kept set or removal is written only over
// what the file held under its key when it was kept: when another writer changed that key since, that
// later change stands, and the store reads it from then on. Changes are told by the file's count of
// its writes, which every writer bumps and which notes, for each key, the write that last changed it,
// so a later change stands even when it put back the value that was there (the notes of the oldest
// removals go once there are many: a key missing then and now that is noted nowhere counts as
// unchanged, whatever other keys were removed meanwhile). The count is an entry of
// the file beside the keys, under a name with one leading '$' (no key's entry has one: a key that
// starts with '$' is written with one more); a file without it (an older store's) reads as before.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
  // The most one reading of the store reads of value files in all (each file read once), and the most
  // it builds of the store's own file and of the value files' values, counted at what they take in
  // memory (each key's value counted, a value shared by keys once for each): a key whose value would
  // go past either reads as missing.
  static constexpr std::uint64_t kMaxLoadBytes = kMaxFileBytes;
  // How often a store keeping changes the file was too busy to take tries to write them again.
  static constexpr int kRetrySeconds = 1;

  // The running app's store: AppFolders::library()/"Preferences"/<bundle id>.json.
  static UserDefaults& standard();
  // Where standard() keeps its file, named without opening it.
  static std::filesystem::path standardPath();
  // The lock file a writer of the store at `file` holds while it writes.
  static std::filesystem::path lockPath(const std::filesystem::path& file);
  // Makes the next standard() read its file again (from the folders configured by then), as after an
  // app restart: what the store kept unwritten is dropped at once, and a write still waiting for the
  // file writes nothing. References obtained before stay valid and then refer to the re-read store.
  static void resetStandard();

  explicit UserDefaults(std::filesystem::path file);
  // What this store keeps unwritten goes with it.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  std::filesystem::path path() const;

  // Setters answer true once the value is on disk. They answer false and store nothing when the
  // value cannot be kept (a double that is not finite anywhere inside a container, a null inside a
  // container, text that is not valid UTF-8, nesting deeper than kMaxNesting, a large value when the
  // value folder is not a real folder or past kMaxFileBytes) or when the file cannot be written (the
  // disk fails). While the file is busy (another writer holds its lock past the wait) they answer
  // false too, but the value is kept: read back at once, and written once the file frees (unless
  // another writer changes the key first).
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
  // When the file cannot be written the key stays removed here, and the removal is written later.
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
  // between: `change` gets every value as the file holds it now (with this store's unwritten
  // changes), under the writers' lock, and what it leaves (keys set, changed or removed) is written.
  // True once on disk; false, with nothing kept, when `change` leaves a value a setter would refuse
  // or the file cannot be written. While the file is busy it answers false and the change is kept:
  // run at once on this store's values for its reads, and run again on the file's when they are
  // written. So `change` may run more than once, later and on another thread: it must own what it
  // uses and must not call the store.
  bool update(const std::function<void(Value& values)>& change);

  // Writes what this store keeps that did not reach the disk yet. True when nothing is left
  // unwritten; false while something is (the file busy, or failing).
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
  struct Change;
  struct State;

  void reopen(std::filesystem::path file);
  bool remove(const std::string& key);

  // Owned by the store alone: a retry scheduled while the file is busy refers to it weakly and does
  // nothing once the store is gone.
  std::shared_ptr<State> state_;
};

}  // namespace kit
