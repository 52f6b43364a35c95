/*
 * Wraps a SQLite connection for the deep-link cache and stores and reads service descriptions
 * through it. DLDBOpenHelper opens the file and makes sure both tables exist, and
 * DLServiceInfoDBBuilder turns a DLServiceInfo into bound insert statements. DLDBDataHandler runs
 * a save inside one transaction, or reads a service row together with its matching URI rows. Each
 * save or read uses a fresh helper and so a fresh connection.
 */
#include "platform/modules/deeplink/DLDBDataHandler.h"

#include "kit/foundation/AppFolders.h"
#include "platform/utilities/CommonUtilitits.h"

namespace orbitra {

namespace {

// How long, in milliseconds, a connection retries while another holds the file's lock before a
// statement gives up with a busy error.
constexpr int kBusyTimeoutMs = 2000;
constexpr const char* kNullKeyText = "(null)";

constexpr const char* kCreateServiceTable =
    "CREATE TABLE IF NOT EXISTS SERVICEINFO (service_path VARCHAR, app_id INTEGER, domain VARCHAR, "
    "package_name VARCHAR, web_visit_rule INTEGER, client_visit_rule INTEGER, update_time INTEGER, "
    "PRIMARY KEY (service_path))";
constexpr const char* kCreateUriTable =
    "CREATE TABLE IF NOT EXISTS URIINFO (service_path VARCHAR, uri_path VARCHAR, uri_id INTEGER, "
    "web_uri VARCHAR, iphone_uri VARCHAR, uri_params VARCHAR, update_time INTEGER, "
    "PRIMARY KEY (service_path, uri_path))";

// An absent text binds as SQL NULL; used for the non-key columns.
kit::Value textOrNull(const std::optional<std::string>& text) {
  return text ? kit::Value(*text) : kit::Value();
}

// SQLite holds NULLs in a key as distinct, so an absent key text is stored as the text "(null)":
// saving the same entry again then replaces its row instead of adding one.
kit::Value keyText(const std::optional<std::string>& text) { return text ? *text : kNullKeyText; }

// Binds values to the 1-based parameters in order, accepting only null, integer and string values,
// so a floating or boolean value makes the whole bind fail. SQLITE_TRANSIENT has SQLite copy each
// text, so the Value need not outlive the statement.
bool bindAll(sqlite3_stmt* statement, const std::vector<kit::Value>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const kit::Value& value = values[i];
    int result = SQLITE_OK;
    if (value.is_null()) {
      result = sqlite3_bind_null(statement, index);
    } else if (value.is_number_integer()) {
      result = sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      result =
          sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
      return false;
    }
    if (result != SQLITE_OK) return false;
  }
  return true;
}

}  // namespace

DLSqliteDatabase::DLSqliteDatabase(const std::filesystem::path& path) {
  // NOMUTEX leaves the connection without its own locking, so one DLSqliteDatabase must not be
  // used from two threads at once.
  if (sqlite3_open_v2(path.c_str(), &database_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    ORBITRA_DEBUG("Failed to open data base");
    // sqlite3_open_v2 can hand back a handle even on failure, so it is closed here; database_ then
    // stays null and isOpen reports false.
    sqlite3_close(database_);
    database_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(database_, kBusyTimeoutMs);
}

DLSqliteDatabase::~DLSqliteDatabase() { close(); }

void DLSqliteDatabase::close() {
  if (database_) sqlite3_close(database_);
  database_ = nullptr;
}

bool DLSqliteDatabase::execWithSQL(const std::string& sql) {
  if (!database_ || sql.empty()) {
    ORBITRA_DEBUG("Can not execute SQL because of data base is not initialized or sql script is invalid");
    return false;
  }
  char* message = nullptr;
  // The error text is allocated by SQLite and must be released with sqlite3_free; freeing a null
  // message does nothing.
  if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ORBITRA_DEBUG(std::string("Error: ") + (message ? message : ""));
    sqlite3_free(message);
    return false;
  }
  return true;
}

std::optional<int> DLSqliteDatabase::runWithStatement(const DLBoundStatement& statement) {
  if (!database_) return std::nullopt;
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(database_, statement.sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    ORBITRA_DEBUG(std::string("Error: ") + sqlite3_errmsg(database_));
    return std::nullopt;
  }
  std::optional<int> changed;
  // Only SQLITE_DONE counts as success, so a statement that yields rows or hits a busy lock gives
  // none; the statement is finalized on every path.
  if (bindAll(prepared, statement.values) && sqlite3_step(prepared) == SQLITE_DONE) {
    changed = sqlite3_changes(database_);
  } else {
    ORBITRA_DEBUG(std::string("Error: ") + sqlite3_errmsg(database_));
  }
  sqlite3_finalize(prepared);
  return changed;
}

std::vector<kit::Value> DLSqliteDatabase::queryWithStatement(const DLBoundStatement& statement) {
  std::vector<kit::Value> rows;
  if (!database_) return rows;
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(database_, statement.sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK ||
      !bindAll(prepared, statement.values)) {
    ORBITRA_DEBUG(std::string("Can not get data from database: ") + sqlite3_errmsg(database_));
    sqlite3_finalize(prepared);
    return rows;
  }
  int result;
  while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
    kit::Value row = kit::Value::object();
    const int columns = sqlite3_column_count(prepared);
    for (int i = 0; i < columns; ++i) {
      if (sqlite3_column_type(prepared, i) == SQLITE_NULL) continue;
      // Each column is read as text whatever its stored type, so an integer update_time of 42
      // comes back as the string "42".
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
      const int length = sqlite3_column_bytes(prepared, i);
      row[sqlite3_column_name(prepared, i)] = std::string(text ? text : "", static_cast<std::size_t>(length));
    }
    rows.push_back(std::move(row));
  }
  // A step error part way through discards the rows already read: the caller gets every row or
  // none.
  if (result != SQLITE_DONE) {
    ORBITRA_DEBUG(std::string("Can not get data from database: ") + sqlite3_errmsg(database_));
    rows.clear();
  }
  sqlite3_finalize(prepared);
  return rows;
}

DLDBOpenHelper::DLDBOpenHelper() = default;

std::filesystem::path DLDBOpenHelper::calculateDataBasePath() const {
  const auto documents = kit::AppFolders::documents();
  if (documents.empty()) return {};
  return documents / kDatabaseName;
}

DLSqliteDatabase* DLDBOpenHelper::getDataBase() {
  // Returns the connection this helper already made; once that connection has been closed, the
  // helper yields none rather than reopening.
  if (database_) return database_->isOpen() ? database_.get() : nullptr;
  const auto path = calculateDataBasePath();
  if (path.empty()) return nullptr;
  std::error_code error;
  // A failure to make the folder is ignored here; opening the file then fails and no database is
  // returned.
  std::filesystem::create_directories(path.parent_path(), error);
  database_ = std::make_unique<DLSqliteDatabase>(path);
  if (!database_->isOpen()) return nullptr;
  // Idempotent, so a file left without its tables (an interrupted first run) is mended too.
  ORBITRA_DEBUG(database_->execWithSQL(kCreateServiceTable) ? "Success to create data base SERVICEINFO"
                                                            : "Failed to create data base SERVICEINFO");
  ORBITRA_DEBUG(database_->execWithSQL(kCreateUriTable) ? "Success to create data base URIINFO"
                                                        : "Failed to create data base URIINFO");
  return database_.get();
}

// The column list differs in order from the table definition but matches the value list position
// by position; saveServiceData calls this only with a service path present.
DLBoundStatement DLServiceInfoDBBuilder::buildServiceInfoInsertSQLWithData(const DLServiceInfo& info) {
  return {
      "INSERT OR REPLACE INTO SERVICEINFO (app_id, service_path, domain, package_name, web_visit_rule, "
      "client_visit_rule, update_time) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {info.appID, textOrNull(info.servicePath), textOrNull(info.domain), textOrNull(info.packageName),
       info.webVisitPriority, info.clientVisitPriority, info.updateTime}};
}

DLBoundStatement DLServiceInfoDBBuilder::buildUriInfoInsertSQLWithData(const DLURIInfo& info,
                                                                       const std::string& servicePath) {
  // uri_path goes through keyText so an absent path still forms a replaceable key, while the other
  // texts may be NULL.
  return {
      "INSERT OR REPLACE INTO URIINFO (service_path, uri_path, uri_id, web_uri, iphone_uri, uri_params, "
      "update_time) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {servicePath, keyText(info.uriPath), info.uriID, textOrNull(info.webUri), textOrNull(info.iosUri),
       textOrNull(info.getUriParamsJsonString()), info.updateTime}};
}

std::vector<DLBoundStatement> DLServiceInfoDBBuilder::buildUriInfoSQLWithData(const DLServiceInfo& info) {
  std::vector<DLBoundStatement> statements;
  if (!info.uriInfos) return statements;
  for (const auto& uri : *info.uriInfos)
    statements.push_back(buildUriInfoInsertSQLWithData(uri, info.servicePath.value_or("")));
  return statements;
}

void DLDBDataHandler::saveServiceData(const DLServiceInfo& info) {
  // A row keyed by an absent path could never be found again.
  if (!info.hasURIInfos() || !info.servicePath) return;
  DLDBOpenHelper helper;
  DLSqliteDatabase* database = helper.getDataBase();
  if (!database) return;
  // One transaction: a reader sees the old description or the new one, never half of each.
  database->execWithSQL("BEGIN IMMEDIATE");
  auto run = [&](const DLBoundStatement& statement) {
    // Only successes are logged here; a failed statement is already logged by runWithStatement and
    // does not stop the remaining ones.
    if (const auto changed = database->runWithStatement(statement))
      ORBITRA_DEBUG("Success insert data count: " + std::to_string(*changed) + " with dql " + statement.sql);
  };
  run(DLServiceInfoDBBuilder::buildServiceInfoInsertSQLWithData(info));
  for (const auto& statement : DLServiceInfoDBBuilder::buildUriInfoSQLWithData(info)) run(statement);
  database->execWithSQL("COMMIT");
  database->close();
}

std::optional<DLServiceInfo> DLDBDataHandler::getinfoFromDBWithServicePath(const std::string& servicePath,
                                                                           const std::string& uriPath) {
  DLDBOpenHelper helper;
  DLSqliteDatabase* database = helper.getDataBase();
  if (!database) return std::nullopt;
  // URI rows are matched on both keys, so at most one comes back; the helper's connection is
  // closed when the helper goes out of scope.
  const auto uris = database->queryWithStatement(
      {"SELECT * FROM URIINFO WHERE service_path = ? AND uri_path = ?", {servicePath, uriPath}});
  const auto services =
      database->queryWithStatement({"SELECT * FROM SERVICEINFO WHERE service_path = ?", {servicePath}});
  // Without a service row the answer is none, even when URI rows for that path exist.
  if (services.empty()) return std::nullopt;
  kit::Value row = services.front();
  // The URI rows are passed along under "uri_info"; the list is empty when the URI path is not
  // stored.
  row["uri_info"] = kit::Value(uris);
  return DLServiceInfo(row);
}

}  // namespace orbitra
