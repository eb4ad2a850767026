/*
 * Wraps a SQLite prepared statement in an owner that finalizes it, and reads columns of its
 * current row. A caller constructs a Statement, tests it, binds parameters (numbered from 1), then
 * calls step and passes get() to the column helpers while a row is current.
 */
#pragma once

// The small SQLite helpers the application store shares between its files.

#include "platform/Log.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sqlite_statement {

// One prepared statement, finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LOG_ERROR("cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void bind(int index, int64_t v) { sqlite3_bind_int64(stmt_, index, v); }
  void bind(int index, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so v may be destroyed before step runs.
    sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

inline std::string columnText(sqlite3_stmt* row, int column) {
  // The text is fetched before its length, because the fetch may convert the value to UTF-8. The
  // byte count keeps embedded zero bytes, and NULL comes back as an empty string.
  const auto* text = sqlite3_column_text(row, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(row, column)))
              : std::string();
}

inline int columnIndex(sqlite3_stmt* row, const char* name) {
  const int count = sqlite3_column_count(row);
  for (int i = 0; i < count; ++i) {
    const char* columnName = sqlite3_column_name(row, i);
    if (columnName != nullptr && std::string_view(columnName) == name) return i;
  }
  return -1;
}

}  // namespace sqlite_statement
