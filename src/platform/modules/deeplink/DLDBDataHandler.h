#pragma once
// The deep-link cache: Documents/"COM.VARNO.ORBITRA.DEEPLINK.SERVICEINFO.db" with one table of
// services (key: the service path) and one of their URI paths (key: service path and URI path).
// Every value travels as a bound parameter, never inside the SQL text, so service paths and links
// from the network or from a URL cannot change a statement. Each save and read opens its own
// connection; a connection waits a moment for another's lock instead of failing at once.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "platform/modules/deeplink/DLModels.h"

namespace orbitra {

// One statement and its values, in order (null, integers and texts).
struct DLBoundStatement {
  std::string sql;
  std::vector<kit::Value> values;
};

class DLSqliteDatabase {
 public:
  explicit DLSqliteDatabase(const std::filesystem::path& path);
  ~DLSqliteDatabase();
  DLSqliteDatabase(const DLSqliteDatabase&) = delete;
  DLSqliteDatabase& operator=(const DLSqliteDatabase&) = delete;

  bool isOpen() const { return database_ != nullptr; }
  void close();
  // Runs statements without values (the table definitions).
  bool execWithSQL(const std::string& sql);
  // The rows changed by the statement, or none when it failed.
  std::optional<int> runWithStatement(const DLBoundStatement& statement);
  // One dictionary per row, column name → the value as text (an SQL NULL leaves the key out).
  std::vector<kit::Value> queryWithStatement(const DLBoundStatement& statement);

 private:
  sqlite3* database_ = nullptr;
};

class DLDBOpenHelper {
 public:
  static constexpr const char* kDatabaseName = "COM.VARNO.ORBITRA.DEEPLINK.SERVICEINFO.db";

  DLDBOpenHelper();
  // The open database with both tables, or none.
  DLSqliteDatabase* getDataBase();
  std::filesystem::path calculateDataBasePath() const;

 private:
  std::unique_ptr<DLSqliteDatabase> database_;
};

class DLServiceInfoDBBuilder {
 public:
  static DLBoundStatement buildServiceInfoInsertSQLWithData(const DLServiceInfo& info);
  static std::vector<DLBoundStatement> buildUriInfoSQLWithData(const DLServiceInfo& info);
  static DLBoundStatement buildUriInfoInsertSQLWithData(const DLURIInfo& info,
                                                        const std::string& servicePath);
};

class DLDBDataHandler {
 public:
  // Stores a service with its URI paths (a service without any is not stored); stored rows with
  // the same keys are replaced, rows of other URI paths stay.
  static void saveServiceData(const DLServiceInfo& info);
  // The stored service with only the asked URI path (a stored service whose URI path is not
  // stored comes back with its initial values); none when the service is not stored.
  static std::optional<DLServiceInfo> getinfoFromDBWithServicePath(const std::string& servicePath,
                                                                   const std::string& uriPath);
};

}  // namespace orbitra
