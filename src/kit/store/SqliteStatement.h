#pragma once
// A prepared SQLite statement that finalizes itself; internal to the store.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"
#include "kit/store/ObjectModel.h"

namespace kit::store_detail {

// Double quotes around an identifier, inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  int prepareResult() const { return prepareResult_; }

  // Binds by JSON kind: null, truth value (0/1), integer, double, text, binary. 1-based.
  bool bind(int index, const Value& value);
  bool bindText(int index, std::string_view text);
  bool bindInt(int index, int64_t number);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  bool reset();

  // A column read as an attribute of `type` holds it (SQL NULL gives null).
  Value column(int index, AttributeType type) const;
  int64_t columnInt(int index) const;
  std::string columnText(int index) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepareResult_ = SQLITE_OK;
};

// Runs SQL without parameters or results; SQLITE_OK or the error code.
int execute(sqlite3* db, std::string_view sql);

}  // namespace kit::store_detail
