/*
 * Wraps SQLite prepared statements for the store: quoting identifiers for SQL built from model
 * names, binding Values as parameters, reading columns back as Values of an attribute type, and a
 * one-shot execute. A statement that failed to prepare keeps no handle but remembers the prepare
 * result code, which step then returns, so a caller that only steps still sees the failure.
 */
#include "kit/store/SqliteStatement.h"

namespace kit::store_detail {

// Doubling each inner quote keeps a name from closing the identifier early: a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  // The length is passed, so the view need not end in a null byte.
  prepareResult_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (prepareResult_ != SQLITE_OK) {
    // The handle is stored as null so that ok() reports the failure; finalizing a null handle does
    // nothing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

bool SqliteStatement::bind(int index, const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
    case Value::value_t::boolean:
      // Truth values are stored as the integers 0 and 1, which column() reads back as false when
      // zero and true otherwise.
      return sqlite3_bind_int64(stmt_, index, value.get<bool>() ? 1 : 0) == SQLITE_OK;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      // Signed and unsigned integers both bind as 64-bit integers.
      return sqlite3_bind_int64(stmt_, index, value.get<int64_t>()) == SQLITE_OK;
    case Value::value_t::number_float:
      return sqlite3_bind_double(stmt_, index, value.get<double>()) == SQLITE_OK;
    case Value::value_t::string:
      return bindText(index, value.get_ref<const std::string&>());
    case Value::value_t::binary: {
      const auto& bytes = value.get_binary();
      // A null pointer would bind SQL NULL; empty data stays empty data.
      if (bytes.empty()) return sqlite3_bind_zeroblob(stmt_, index, 0) == SQLITE_OK;
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go away before the
      // statement runs.
      return sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
      // Any other kind, such as an object or array, cannot be bound and reports false.
      return false;
  }
}

bool SqliteStatement::bindText(int index, std::string_view text) {
  // Text is copied as well, and its explicit length keeps embedded null bytes.
  return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
         SQLITE_OK;
}

bool SqliteStatement::bindInt(int index, int64_t number) {
  return sqlite3_bind_int64(stmt_, index, number) == SQLITE_OK;
}

// Without a handle the prepare error stands in for the step's outcome.
int SqliteStatement::step() { return stmt_ ? sqlite3_step(stmt_) : prepareResult_; }

bool SqliteStatement::reset() {
  // Clearing the bindings means a reused statement starts with every parameter NULL, not with the
  // last row's values.
  return sqlite3_reset(stmt_) == SQLITE_OK && sqlite3_clear_bindings(stmt_) == SQLITE_OK;
}

Value SqliteStatement::column(int index, AttributeType type) const {
  // NULL is checked before any conversion, since reading it as a number would give 0 instead of an
  // unset value.
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return Value();
  switch (type) {
    case AttributeType::kText:
      return Value(columnText(index));
    case AttributeType::kInteger16:
    case AttributeType::kInteger32:
    case AttributeType::kInteger64:
      // Every integer width is read back as a 64-bit integer.
      return Value(static_cast<int64_t>(sqlite3_column_int64(stmt_, index)));
    case AttributeType::kBoolean:
      return Value(sqlite3_column_int64(stmt_, index) != 0);
    case AttributeType::kDouble:
    case AttributeType::kDate:
      // Dates are kept as doubles, so they read back like any other floating-point number.
      return Value(sqlite3_column_double(stmt_, index));
    case AttributeType::kBinary: {
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, index));
      const int size = sqlite3_column_bytes(stmt_, index);
      return Value::binary(std::vector<uint8_t>(data, data + size));
    }
  }
  return Value();
}

int64_t SqliteStatement::columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string SqliteStatement::columnText(int index) const {
  // SQLite gives a null pointer for a NULL column; that becomes the empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// Rows are stepped through and dropped; SQLITE_DONE maps to SQLITE_OK, so callers test one code.
int execute(sqlite3* db, std::string_view sql) {
  SqliteStatement statement(db, sql);
  if (!statement.ok()) return statement.prepareResult();
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace kit::store_detail
