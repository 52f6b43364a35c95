#pragma once
// The local object store: the entities of an ObjectModel kept in one SQLite file.
//
// Opening: when the file is missing it is first copied from the packaged seed store (if one is
// given). A file written under an older model is brought up to date in place when the change is
// light: entities added or removed, attributes added (optional, or required with a default; the
// default fills the existing rows), removed, or relaxed from required to optional, or made
// required when a default can fill the gaps. A file that SQLite finds to be no database or
// corrupt, another program's database, or a store that cannot be brought up to date that way (an
// attribute changed its type, a required attribute without a default), is moved aside (renamed to
// "<file>.unusable-<n>", with its journal) and made again: from a fresh seed copy once, else empty.
// A file that is merely busy or unreachable is never touched: locks held by another process (on
// "<file>.opening" by another opener, then on the file) are waited for up to the busy time-out (on
// the main thread no longer than its bound) for the opening as a whole, then opening fails and says
// why; once such a wait has run out, later openings of the file try without waiting until one of them,
// or a read or save, gets it (see kit/foundation/BusyStores.h). Every later read and save waits the
// same way: for the busy time-out (on the main thread no longer than its bound), and once such a wait
// has run out, not at all until a read or save gets the file again. The main thread waits for
// another thread's turn on the connection the same way: within its bound, and once such a wait has
// run out, not at all until it gets the turn again.
//
// Work happens in contexts (StoreContext), one unit of work each on one thread at a time; the
// store itself may be shared between threads.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/store/ObjectModel.h"
#include "kit/store/Predicate.h"
#include "kit/store/StoreContext.h"

namespace kit {

class ObjectStore : public std::enable_shared_from_this<ObjectStore> {
 public:
  // The store at `file`, or none with `error` filled. `seed` may be empty (no packaged store).
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
  static std::shared_ptr<ObjectStore> open(const std::filesystem::path& file, ObjectModel model,
                                           const std::filesystem::path& seed = {},
                                           StoreError* error = nullptr,
                                           std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // A fresh context for one unit of work.
  StoreContext newContext();

  const ObjectModel& model() const { return *model_; }
  const std::filesystem::path& path() const { return path_; }
  // True when the file found at opening was unusable and has been replaced.
  bool wasReset() const { return wasReset_; }
  // Where the unusable file was moved when the store was reset; empty otherwise (also when the
  // replaced file was only a failed copy of the packaged store).
  const std::filesystem::path& setAsidePath() const { return setAsidePath_; }

 private:
  friend class StoreContext;

  struct Condition {
    size_t attribute;
    Predicate::Term::Kind kind;
    Value value;
    bool caseInsensitive;
  };
  struct Order {
    size_t attribute;
    bool ascending;
  };
  struct Row {
    int64_t key;
    std::vector<Value> values;
  };
  struct Changes {
    struct Deletion {
      size_t entity;
      int64_t key;
    };
    struct Update {
      size_t entity;
      int64_t key;
      std::vector<std::pair<size_t, Value>> values;
    };
    struct Insertion {
      size_t entity;
      std::vector<Value> values;
    };
    std::vector<Deletion> deletions;
    std::vector<Update> updates;
    std::vector<Insertion> insertions;
    bool empty() const { return deletions.empty() && updates.empty() && insertions.empty(); }
  };

  ObjectStore(sqlite3* db, std::shared_ptr<const ObjectModel> model, std::filesystem::path path,
              bool wasReset, std::chrono::milliseconds busyTimeout);

  // The connection, for one statement sequence, and how long its statements may wait for another
  // connection to let go of the file (already set on it).
  struct Turn {
    std::unique_lock<std::timed_mutex> lock;
    std::chrono::milliseconds wait;
  };
  // Takes the connection. None when the main thread would wait longer than its bound for another
  // thread's sequence (which may itself be waiting for another process), or has already waited that
  // long for it and the sequence still holds the connection.
  std::optional<Turn> takeTurn();
  // During a turn: what the statements' outcome `rc` says of the file (busy past the wait, or got).
  void noteOutcome(int rc, std::chrono::milliseconds waited);

  std::optional<std::vector<Row>> select(size_t entity, const std::vector<Condition>& conditions,
                                         const std::vector<Order>& order, std::optional<size_t> limit,
                                         StoreError* error);
  // Writes all of `changes` in one transaction, or nothing; the keys of the inserted rows in order.
  std::optional<StoreError> apply(const Changes& changes, std::vector<int64_t>* insertedKeys);

  std::timed_mutex mutex_;  // one statement sequence at a time on the connection
  sqlite3* db_;
  std::shared_ptr<const ObjectModel> model_;
  std::filesystem::path path_;
  bool wasReset_;
  std::chrono::milliseconds busyTimeout_;
  std::filesystem::path setAsidePath_;
};

}  // namespace kit
