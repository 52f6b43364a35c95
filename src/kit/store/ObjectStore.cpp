#include "kit/store/ObjectStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/Queue.h"
#include "kit/foundation/BusyStores.h"
#include "kit/store/SqliteStatement.h"

namespace kit {

using store_detail::execute;
using store_detail::quoteIdentifier;
using store_detail::SqliteStatement;

namespace {

// Marks a database file as one of our stores (SQLite's application id header field).
constexpr int64_t kApplicationId = 0x4B53544F;
constexpr const char* kKeyColumn = "_pk";
constexpr const char* kEntitiesTable = "_kit_store_entities";
constexpr const char* kAttributesTable = "_kit_store_attributes";

enum class Failure { kNone, kUnusable, kOther };

struct Attempt {
  sqlite3* db = nullptr;
  Failure failure = Failure::kNone;
  std::string message;
  bool busy = false;  // another connection held the file past the busy time-out
};

// A step of bringing a file up to date: SQL made only from model names, values bound.
struct Step {
  std::string sql;
  std::vector<Value> params;
};

Failure classify(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Failure::kUnusable : Failure::kOther;
}

void likeFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
    sqlite3_result_int(context, 0);
    return;
  }
  auto text = [](sqlite3_value* v) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(v)));
  };
  sqlite3_result_int(context,
                     likeMatches(text(argv[0]), text(argv[1]), sqlite3_value_int(argv[2]) != 0) ? 1 : 0);
}

std::string columnType(AttributeType type) {
  switch (type) {
    case AttributeType::kText:
      return "TEXT";
    case AttributeType::kDouble:
    case AttributeType::kDate:
      return "REAL";
    case AttributeType::kBinary:
      return "BLOB";
    default:
      return "INTEGER";
  }
}

std::string createTableSql(const EntityDescription& entity) {
  std::string sql = "CREATE TABLE " + quoteIdentifier(entity.name) + " (" + quoteIdentifier(kKeyColumn) +
                    " INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const auto& attribute : entity.attributes) {
    sql += ", " + quoteIdentifier(attribute.name) + " " + columnType(attribute.type);
  }
  return sql + ")";
}

Value storedDefault(const AttributeDescription& attribute) {
  return coerceAttributeValue(attribute.type, attribute.defaultValue).value_or(Value());
}

void addAttributeRecord(std::vector<Step>& steps, const std::string& entity,
                        const AttributeDescription& attribute) {
  steps.push_back({"INSERT OR REPLACE INTO " + quoteIdentifier(kAttributesTable) +
                       " (entity, name, type, optional) VALUES (?, ?, ?, ?)",
                   {entity, attribute.name, attributeTypeName(attribute.type), attribute.optional ? 1 : 0}});
}

void createEntity(std::vector<Step>& steps, const EntityDescription& entity) {
  steps.push_back({createTableSql(entity), {}});
  steps.push_back({"INSERT INTO " + quoteIdentifier(kEntitiesTable) + " (name) VALUES (?)", {entity.name}});
  for (const auto& attribute : entity.attributes) addAttributeRecord(steps, entity.name, attribute);
}

struct StoredAttribute {
  std::string type;
  bool optional;
};
using StoredModel = std::map<std::string, std::map<std::string, StoredAttribute>>;

// Reads what the file says it holds. SQLITE_OK with `consistent` telling whether the bookkeeping
// agrees with the tables, or the SQLite error that stopped the reading (then nothing is known).
int readStoredModel(sqlite3* db, StoredModel* stored, bool* consistent) {
  *consistent = false;
  SqliteStatement entities(db, std::string("SELECT name FROM ") + quoteIdentifier(kEntitiesTable));
  if (!entities.ok()) return entities.prepareResult();
  int rc;
  while ((rc = entities.step()) == SQLITE_ROW) (*stored)[entities.columnText(0)];
  if (rc != SQLITE_DONE) return rc;
  SqliteStatement attributes(
      db, std::string("SELECT entity, name, type, optional FROM ") + quoteIdentifier(kAttributesTable));
  if (!attributes.ok()) return attributes.prepareResult();
  bool known = true;
  while ((rc = attributes.step()) == SQLITE_ROW) {
    auto entity = stored->find(attributes.columnText(0));
    if (entity == stored->end()) {
      known = false;
      continue;
    }
    entity->second[attributes.columnText(1)] = {attributes.columnText(2), attributes.columnInt(3) != 0};
  }
  if (rc != SQLITE_DONE) return rc;
  // The tables must really have the columns the bookkeeping lists.
  for (const auto& [name, attrs] : *stored) {
    SqliteStatement info(db, "SELECT name FROM pragma_table_info(?)");
    if (!info.ok()) return info.prepareResult();
    info.bindText(1, name);
    std::map<std::string, bool> columns;
    while ((rc = info.step()) == SQLITE_ROW) columns[info.columnText(0)] = true;
    if (rc != SQLITE_DONE) return rc;
    if (!columns.count(kKeyColumn)) known = false;
    for (const auto& [attribute, _] : attrs) {
      if (!columns.count(attribute)) known = false;
    }
  }
  *consistent = known;
  return SQLITE_OK;
}

// The steps that bring a stored model up to `model`; none when the change is not light.
std::optional<std::vector<Step>> migrationSteps(const StoredModel& stored, const ObjectModel& model,
                                                std::string* why) {
  std::vector<Step> steps;
  for (const auto& [name, _] : stored) {
    if (model.entity(name)) continue;
    steps.push_back({"DROP TABLE " + quoteIdentifier(name), {}});
    steps.push_back({"DELETE FROM " + quoteIdentifier(kEntitiesTable) + " WHERE name = ?", {name}});
    steps.push_back({"DELETE FROM " + quoteIdentifier(kAttributesTable) + " WHERE entity = ?", {name}});
  }
  for (const auto& entity : model.entities()) {
    auto found = stored.find(entity.name);
    if (found == stored.end()) {
      createEntity(steps, entity);
      continue;
    }
    const auto& storedAttributes = found->second;
    const std::string table = quoteIdentifier(entity.name);
    for (const auto& [name, _] : storedAttributes) {
      if (entity.attributeIndex(name)) continue;
      steps.push_back({"ALTER TABLE " + table + " DROP COLUMN " + quoteIdentifier(name), {}});
      steps.push_back({"DELETE FROM " + quoteIdentifier(kAttributesTable) + " WHERE entity = ? AND name = ?",
                       {entity.name, name}});
    }
    for (const auto& attribute : entity.attributes) {
      const std::string where = entity.name + "." + attribute.name;
      const Value fill = storedDefault(attribute);
      const std::string column = quoteIdentifier(attribute.name);
      auto old = storedAttributes.find(attribute.name);
      if (old == storedAttributes.end()) {
        if (!attribute.optional && fill.is_null()) {
          *why = "new required attribute " + where + " has no default";
          return std::nullopt;
        }
        steps.push_back(
            {"ALTER TABLE " + table + " ADD COLUMN " + column + " " + columnType(attribute.type), {}});
        if (!fill.is_null()) steps.push_back({"UPDATE " + table + " SET " + column + " = ?", {fill}});
        addAttributeRecord(steps, entity.name, attribute);
        continue;
      }
      if (old->second.type != attributeTypeName(attribute.type)) {
        *why =
            where + " changed its type from " + old->second.type + " to " + attributeTypeName(attribute.type);
        return std::nullopt;
      }
      if (old->second.optional == attribute.optional) continue;
      if (!attribute.optional) {
        if (fill.is_null()) {
          *why = where + " became required without a default";
          return std::nullopt;
        }
        steps.push_back({"UPDATE " + table + " SET " + column + " = ? WHERE " + column + " IS NULL", {fill}});
      }
      addAttributeRecord(steps, entity.name, attribute);
    }
  }
  return steps;
}

// Runs `steps` inside the caller's transaction; SQLITE_OK or the first error.
int runSteps(sqlite3* db, const std::vector<Step>& steps) {
  for (const auto& step : steps) {
    SqliteStatement statement(db, step.sql);
    int rc = statement.prepareResult();
    for (size_t i = 0; rc == SQLITE_OK && i < step.params.size(); ++i) {
      if (!statement.bind(static_cast<int>(i + 1), step.params[i])) rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK) {
      rc = statement.step();
      if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

Attempt tryOpen(const std::filesystem::path& path, const ObjectModel& model, int busyTimeoutMs) {
  Attempt attempt;
  auto fail = [&](Failure failure, std::string message) {
    if (attempt.db) {
      if (!sqlite3_get_autocommit(attempt.db)) execute(attempt.db, "ROLLBACK");
      sqlite3_close_v2(attempt.db);
    }
    attempt.db = nullptr;
    attempt.failure = failure;
    attempt.message = std::move(message);
    return attempt;
  };
  auto sqliteFailure = [&](int rc, const std::string& what) {
    attempt.busy = (rc & 0xff) == SQLITE_BUSY;
    return fail(classify(rc), what + ": " + (attempt.db ? sqlite3_errmsg(attempt.db) : sqlite3_errstr(rc)));
  };

  int rc = sqlite3_open_v2(path.c_str(), &attempt.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return sqliteFailure(rc, "cannot open " + path.string());
  sqlite3_extended_result_codes(attempt.db, 1);
  // Another process may hold the file for a moment: wait for it rather than fail at once.
  sqlite3_busy_timeout(attempt.db, busyTimeoutMs);
  rc = sqlite3_create_function_v2(attempt.db, "kit_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                  likeFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqliteFailure(rc, "cannot register like");

  // Everything from the first read to the last migration step is one write transaction, so that no
  // other process can change the file between what we read and what we conclude from it. Only a
  // verdict drawn from content actually read (or SQLite's own "not a database" / "corrupt") makes the
  // file unusable; any other error, a lock above all, leaves it alone.
  rc = execute(attempt.db, "BEGIN IMMEDIATE");
  // A file we may only read is still read in one transaction; it fails below if it needs a change.
  if ((rc & 0xff) == SQLITE_READONLY) rc = execute(attempt.db, "BEGIN");
  if (rc != SQLITE_OK) return sqliteFailure(rc, "cannot read " + path.string());

  int64_t applicationId = 0;
  {
    SqliteStatement statement(attempt.db, "PRAGMA application_id");
    rc = statement.step();
    if (rc != SQLITE_ROW) return sqliteFailure(rc, "cannot read " + path.string());
    applicationId = statement.columnInt(0);
  }
  bool hasTables = false;
  {
    SqliteStatement statement(
        attempt.db, "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    rc = statement.step();
    if (rc != SQLITE_ROW) return sqliteFailure(rc, "cannot read " + path.string());
    hasTables = statement.columnInt(0) > 0;
  }

  std::vector<Step> steps;
  if (applicationId == kApplicationId) {
    StoredModel stored;
    bool consistent = false;
    rc = readStoredModel(attempt.db, &stored, &consistent);
    if (rc != SQLITE_OK) return sqliteFailure(rc, "cannot read " + path.string());
    if (!consistent) return fail(Failure::kUnusable, path.string() + " has damaged store bookkeeping");
    std::string why;
    auto migration = migrationSteps(stored, model, &why);
    if (!migration) return fail(Failure::kUnusable, "cannot migrate " + path.string() + ": " + why);
    steps = std::move(*migration);
  } else if (applicationId == 0 && !hasTables) {
    steps.push_back({"PRAGMA application_id = " + std::to_string(kApplicationId), {}});
    steps.push_back(
        {"CREATE TABLE " + quoteIdentifier(kEntitiesTable) + " (name TEXT PRIMARY KEY NOT NULL)", {}});
    steps.push_back(
        {"CREATE TABLE " + quoteIdentifier(kAttributesTable) +
             " (entity TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, optional INTEGER NOT NULL,"
             " PRIMARY KEY (entity, name))",
         {}});
    for (const auto& entity : model.entities()) createEntity(steps, entity);
  } else {
    return fail(Failure::kUnusable, path.string() + " is not an object store");
  }
  rc = runSteps(attempt.db, steps);
  if (rc == SQLITE_OK) rc = execute(attempt.db, "COMMIT");
  if (rc != SQLITE_OK) return sqliteFailure(rc, "cannot prepare " + path.string());
  return attempt;
}

constexpr const char* kCompanionSuffixes[] = {"", "-journal", "-wal", "-shm"};

void removeStoreFiles(const std::filesystem::path& path) {
  std::error_code ec;
  for (const char* suffix : kCompanionSuffixes) {
    std::filesystem::remove(std::filesystem::path(path.string() + suffix), ec);
  }
}

// Moves an unusable file (with its journal, whose changes belong to it) out of the way under a
// name of its own, so that whatever it still holds can be looked at later. The new name, or none
// when the file could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = path.string() + ".unusable-" + std::to_string(n);
    bool taken = false;
    for (const char* suffix : kCompanionSuffixes) {
      if (std::filesystem::exists(std::filesystem::path(aside.string() + suffix), ec) || ec) taken = true;
    }
    if (!taken) break;
    if (n == 10000) return std::nullopt;
  }
  std::filesystem::rename(path, aside, ec);
  if (ec) return std::nullopt;
  for (const char* suffix : kCompanionSuffixes) {
    if (*suffix == '\0') continue;
    const std::filesystem::path companion(path.string() + suffix);
    if (!std::filesystem::exists(companion, ec)) continue;
    std::filesystem::rename(companion, std::filesystem::path(aside.string() + suffix), ec);
    // A companion that will not move must not be applied to the fresh file.
    if (ec) std::filesystem::remove(companion, ec);
  }
  return aside;
}

// The time an opening may wait for other processes, as a whole: for the opening lock, then for the
// file (again after a reset), each wait gets what the ones before it left. It ends at the app clock's
// deadline or, on a clock that only moves when told, after as long in real time.
class OpeningTime {
 public:
  // `wait`: what the opening may wait in all (zero: it only tries).
  explicit OpeningTime(std::chrono::milliseconds wait)
      : wait_(std::clamp(wait, std::chrono::milliseconds(0), kLongest)),
        appDeadline_(clock().now() + wait_),
        realDeadline_(std::chrono::steady_clock::now() + wait_) {}

  std::chrono::milliseconds wait() const { return wait_; }
  // What is left of it now.
  std::chrono::milliseconds left() const {
    const auto left = std::min<Clock::Duration>(appDeadline_ - clock().now(),
                                                realDeadline_ - std::chrono::steady_clock::now());
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(left));
  }

 private:
  // As long as SQLite can be told to wait.
  static constexpr std::chrono::milliseconds kLongest{std::numeric_limits<int>::max()};

  std::chrono::milliseconds wait_;
  Clock::TimePoint appDeadline_;
  std::chrono::steady_clock::time_point realDeadline_;
};

// Held by an opener from its first look at the file until the file is ready, in every process:
// only one places the seed or starts the file again at a time, and none acts on what it saw before
// another changed it. ("<file>.opening" is never removed: a lock file that comes and goes could be
// locked by two openers at once.)
// An opener that holds it and does not let go (a hung process) is waited for as long as the opening's
// time lasts.
class OpeningLock {
 public:
  OpeningLock(const std::filesystem::path& file, const OpeningTime& time) {
    fd_ = ::open((file.string() + ".opening").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;  // a folder we may not write in: nothing will be placed or moved either
    if (tryLock()) return;
    // Openers hold it for moments: a short poll is fair enough, and ends with the opening's time.
    for (auto left = time.left(); left.count() > 0; left = time.left()) {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
      if (tryLock()) return;
    }
    ::close(fd_);
    fd_ = -1;
    busy_ = true;
  }
  ~OpeningLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpeningLock(const OpeningLock&) = delete;
  OpeningLock& operator=(const OpeningLock&) = delete;

  // Another opener held the lock past the opening's time.
  bool busy() const { return busy_; }

 private:
  bool tryLock() {
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return rc == 0 || errno != EWOULDBLOCK;
  }

  int fd_ = -1;
  bool busy_ = false;
};

constexpr const char* kSeedMarker = ".seed-";

// Seed copies that an opener killed half-way left beside the file. Called under the opening lock,
// which every seed copy is made under: no copy is in progress, so every one found is stale.
void removeStaleSeedCopies(const std::filesystem::path& path) {
  std::error_code ec;
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string prefix = path.filename().string() + kSeedMarker;
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) stale.push_back(it->path());
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
}

// Copies the packaged store to a temporary name beside the file, flushes it, and renames it into
// place only while the file is still missing: nobody ever sees a half-written copy under the file's
// name, and no copy lands over a file another opener may already use.
bool placeSeed(const std::filesystem::path& seed, const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  if (seed.empty() || !std::filesystem::is_regular_file(seed, ec)) return false;
  const std::filesystem::path temporary =
      path.string() + kSeedMarker + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  bool ok =
      std::filesystem::copy_file(seed, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (ok) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
  }
  ok = ok && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

}  // namespace

std::shared_ptr<ObjectStore> ObjectStore::open(const std::filesystem::path& file, ObjectModel model,
                                               const std::filesystem::path& seed, StoreError* error,
                                               std::chrono::milliseconds busyTimeout) {
  auto report = [&](StoreErrorCode code, std::string message) -> std::shared_ptr<ObjectStore> {
    if (error) *error = storeError(code, std::move(message));
    return nullptr;
  };
  if (auto invalid = model.validate())
    return report(static_cast<StoreErrorCode>(invalid->code), invalid->localizedDescription);
  auto shared = std::make_shared<const ObjectModel>(std::move(model));

  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The opening lock and the file are one store to BusyStores, named by the file as reads name it.
  // The opening waits for them within one time: the lock's wait and the file's together last no
  // longer than one wait, and once it has run out the next opening (or read) only tries, whichever
  // of the two was held.
  const std::string busyName = file.string();
  const OpeningTime openingTime(BusyStores::waitFor(busyName, busyTimeout));
  auto fileWait = [&openingTime] { return static_cast<int>(openingTime.left().count()); };
  OpeningLock opening(file, openingTime);
  if (opening.busy()) {
    BusyStores::noteBusy(busyName, openingTime.wait());
    return report(kStoreOpenFailed, "cannot open " + file.string() + ": another process is opening it");
  }
  removeStaleSeedCopies(file);
  // A seed copy placed here is this opener's own until it returns: the others wait for the lock
  // before they look at the file.
  bool freshSeed = false;
  if (!std::filesystem::exists(file, ec)) freshSeed = placeSeed(seed, file);

  Attempt attempt = tryOpen(file, *shared, fileWait());
  if (!attempt.busy) BusyStores::noteFree(busyName);
  const bool reset = attempt.failure == Failure::kUnusable;
  std::filesystem::path setAside;
  if (reset) {
    if (freshSeed) {
      removeStoreFiles(file);  // only our own copy of the packaged store
    } else if (auto aside = moveAside(file)) {
      setAside = std::move(*aside);
    } else {
      return report(kStoreOpenFailed, attempt.message + "; it cannot be moved aside to start again");
    }
    // Start again from the packaged store, unless that is what just failed; then from nothing.
    if (!freshSeed && placeSeed(seed, file)) {
      attempt = tryOpen(file, *shared, fileWait());
      if (attempt.failure == Failure::kUnusable) removeStoreFiles(file);
    }
    if (attempt.failure == Failure::kUnusable) attempt = tryOpen(file, *shared, fileWait());
  }
  if (attempt.busy) BusyStores::noteBusy(busyName, openingTime.wait());
  if (attempt.failure != Failure::kNone) {
    return report(attempt.failure == Failure::kUnusable ? kStoreIncompatible : kStoreOpenFailed,
                  attempt.message);
  }
  auto store =
      std::shared_ptr<ObjectStore>(new ObjectStore(attempt.db, std::move(shared), file, reset, busyTimeout));
  store->setAsidePath_ = std::move(setAside);
  return store;
}

ObjectStore::ObjectStore(sqlite3* db, std::shared_ptr<const ObjectModel> model, std::filesystem::path path,
                         bool wasReset, std::chrono::milliseconds busyTimeout)
    : db_(db),
      model_(std::move(model)),
      path_(std::move(path)),
      wasReset_(wasReset),
      busyTimeout_(busyTimeout) {}

std::optional<ObjectStore::Turn> ObjectStore::takeTurn() {
  std::unique_lock<std::timed_mutex> lock(mutex_, std::defer_lock);
  // The file as opening named it in BusyStores: an opening and a read wait once between them.
  auto wait = BusyStores::waitFor(path_.string(), busyTimeout_);
  if (isMainThread()) {
    // What the main thread waits for another thread's turn comes out of its bound. Once such a wait
    // has run out it only tries, until it gets the turn again: a worker's long turn costs the main
    // thread one bound, not one a read.
    const std::string turnName = path_.string() + " (turn)";
    const auto bound = BusyStores::mainThreadWait();
    const auto start = std::chrono::steady_clock::now();
    const auto turnWait = BusyStores::waitFor(turnName, bound);
    if (!lock.try_lock_for(turnWait)) {
      BusyStores::noteBusy(turnName, turnWait);
      return std::nullopt;
    }
    BusyStores::noteFree(turnName);
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    wait = std::max(std::chrono::milliseconds(0), std::min(wait, bound - spent));
  } else {
    lock.lock();
  }
  sqlite3_busy_timeout(db_, static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                wait.count(), 0, std::numeric_limits<int>::max())));
  return Turn{std::move(lock), wait};
}

void ObjectStore::noteOutcome(int rc, std::chrono::milliseconds waited) {
  if ((rc & 0xff) == SQLITE_BUSY) {
    BusyStores::noteBusy(path_.string(), waited);
  } else if ((rc & 0xff) == SQLITE_OK || (rc & 0xff) == SQLITE_DONE || (rc & 0xff) == SQLITE_ROW) {
    BusyStores::noteFree(path_.string());
  }
}

ObjectStore::~ObjectStore() { sqlite3_close_v2(db_); }

StoreContext ObjectStore::newContext() { return StoreContext(shared_from_this()); }

std::optional<std::vector<ObjectStore::Row>> ObjectStore::select(size_t entityIndex,
                                                                 const std::vector<Condition>& conditions,
                                                                 const std::vector<Order>& order,
                                                                 std::optional<size_t> limit,
                                                                 StoreError* error) {
  const EntityDescription& entity = model_->entities()[entityIndex];
  std::string sql = "SELECT " + quoteIdentifier(kKeyColumn);
  for (const auto& attribute : entity.attributes) sql += ", " + quoteIdentifier(attribute.name);
  sql += " FROM " + quoteIdentifier(entity.name);
  std::vector<Value> params;
  for (size_t i = 0; i < conditions.size(); ++i) {
    const auto& condition = conditions[i];
    const std::string column = quoteIdentifier(entity.attributes[condition.attribute].name);
    sql += i == 0 ? " WHERE " : " AND ";
    if (condition.kind == Predicate::Term::kLike) {
      sql += "kit_like(" + column + ", ?, ?)";
      params.push_back(condition.value);
      params.push_back(condition.caseInsensitive ? 1 : 0);
    } else if (condition.value.is_null()) {
      sql += column + " IS NULL";
    } else {
      sql += column + " = ?";
      params.push_back(condition.value);
    }
  }
  sql += " ORDER BY ";
  for (const auto& key : order) {
    sql += quoteIdentifier(entity.attributes[key.attribute].name) + (key.ascending ? " ASC, " : " DESC, ");
  }
  sql += quoteIdentifier(kKeyColumn) + " ASC";
  if (limit) {
    sql += " LIMIT ?";
    params.push_back(static_cast<int64_t>(std::min<size_t>(*limit, INT64_MAX)));
  }

  const auto turn = takeTurn();
  if (!turn) {
    if (error) *error = storeError(kStoreReadFailed, "cannot fetch " + entity.name + ": the store is busy");
    return std::nullopt;
  }
  const auto wait = turn->wait;
  auto failed = [&](const std::string& what) -> std::optional<std::vector<Row>> {
    noteOutcome(sqlite3_extended_errcode(db_), wait);
    if (error) *error = storeError(kStoreReadFailed, what + ": " + sqlite3_errmsg(db_));
    return std::nullopt;
  };
  SqliteStatement statement(db_, sql);
  if (!statement.ok()) return failed("cannot fetch " + entity.name);
  for (size_t i = 0; i < params.size(); ++i) {
    if (!statement.bind(static_cast<int>(i + 1), params[i])) return failed("cannot fetch " + entity.name);
  }
  std::vector<Row> rows;
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW) {
    Row row{statement.columnInt(0), {}};
    row.values.reserve(entity.attributes.size());
    for (size_t i = 0; i < entity.attributes.size(); ++i) {
      row.values.push_back(statement.column(static_cast<int>(i + 1), entity.attributes[i].type));
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return failed("cannot fetch " + entity.name);
  noteOutcome(rc, wait);
  return rows;
}

std::optional<StoreError> ObjectStore::apply(const Changes& changes, std::vector<int64_t>* insertedKeys) {
  const auto turn = takeTurn();
  if (!turn) return storeError(kStoreWriteFailed, "cannot save: the store is busy");
  const auto wait = turn->wait;
  // One prepared statement per entity, reused row after row: seeding inserts thousands.
  std::map<size_t, std::unique_ptr<SqliteStatement>> inserts;
  auto run = [&](SqliteStatement& statement, const std::vector<Value>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      if (!statement.bind(static_cast<int>(i + 1), params[i])) return false;
    }
    return statement.step() == SQLITE_DONE;
  };
  auto fail = [&](const std::string& what) -> std::optional<StoreError> {
    noteOutcome(sqlite3_extended_errcode(db_), wait);
    StoreError error = storeError(kStoreWriteFailed, what + ": " + sqlite3_errmsg(db_));
    inserts.clear();
    if (!sqlite3_get_autocommit(db_)) execute(db_, "ROLLBACK");
    return error;
  };

  if (execute(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return fail("cannot save");
  const auto& entities = model_->entities();
  for (const auto& deletion : changes.deletions) {
    const auto& entity = entities[deletion.entity];
    SqliteStatement statement(db_, "DELETE FROM " + quoteIdentifier(entity.name) + " WHERE " +
                                       quoteIdentifier(kKeyColumn) + " = ?");
    if (!statement.ok() || !run(statement, {deletion.key})) return fail("cannot delete from " + entity.name);
  }
  for (const auto& update : changes.updates) {
    const auto& entity = entities[update.entity];
    std::string sql = "UPDATE " + quoteIdentifier(entity.name) + " SET ";
    std::vector<Value> params;
    for (size_t i = 0; i < update.values.size(); ++i) {
      sql += (i ? ", " : "") + quoteIdentifier(entity.attributes[update.values[i].first].name) + " = ?";
      params.push_back(update.values[i].second);
    }
    sql += " WHERE " + quoteIdentifier(kKeyColumn) + " = ?";
    params.push_back(update.key);
    SqliteStatement statement(db_, sql);
    if (!statement.ok() || !run(statement, params)) return fail("cannot update " + entity.name);
  }
  std::vector<int64_t> keys;
  keys.reserve(changes.insertions.size());
  for (const auto& insertion : changes.insertions) {
    const auto& entity = entities[insertion.entity];
    auto& statement = inserts[insertion.entity];
    if (!statement) {
      std::string sql = "INSERT INTO " + quoteIdentifier(entity.name);
      if (entity.attributes.empty()) {
        sql += " DEFAULT VALUES";
      } else {
        std::string columns, marks;
        for (const auto& attribute : entity.attributes) {
          columns += (columns.empty() ? "" : ", ") + quoteIdentifier(attribute.name);
          marks += marks.empty() ? "?" : ", ?";
        }
        sql += " (" + columns + ") VALUES (" + marks + ")";
      }
      statement = std::make_unique<SqliteStatement>(db_, sql);
    } else {
      statement->reset();
    }
    if (!statement->ok() || !run(*statement, insertion.values))
      return fail("cannot insert into " + entity.name);
    keys.push_back(sqlite3_last_insert_rowid(db_));
  }
  inserts.clear();
  if (execute(db_, "COMMIT") != SQLITE_OK) return fail("cannot save");
  noteOutcome(SQLITE_OK, wait);
  if (insertedKeys) *insertedKeys = std::move(keys);
  return std::nullopt;
}

}  // namespace kit
