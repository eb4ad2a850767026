// Builds the trading-time store seed "market_time_table.db": the schema of
// the table tradeTimeTable with no row, so a fresh installation fetches
// every table. One row per market and chart type: "INSERT OR REPLACE"
// replaces a table in place.
//
//   make_timetable_seed OUTPUT.db

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.db\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::filesystem::path temp = out.string() + ".tmp";
  std::error_code ec;
  std::filesystem::remove(temp, ec);

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", temp.c_str());
    sqlite3_close(db);
    return 1;
  }
  static constexpr const char* kSchema =
      "CREATE TABLE tradeTimeTable ("
      " marketID INTEGER NOT NULL,"
      " chartType INTEGER NOT NULL,"
      " tradeTimeTable BLOB,"
      " UNIQUE(marketID, chartType));";
  char* error = nullptr;
  const bool ok = sqlite3_exec(db, kSchema, nullptr, nullptr, &error) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "schema: %s\n", error ? error : "?");
  sqlite3_free(error);
  sqlite3_close(db);
  if (!ok) return 1;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "cannot move to %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
