// Build-time generator of the application database seed "appdata.db" from the
// securities universe (universe.json) over the engine's schema,
// and of the test-environment rows "degbuStocklist.plist": a keyed archive of
// stock objects with the keys the stock model reads.
//
//   make_appdata <universe.json> <out appdata.db> <out degbuStocklist.plist>
//
// Rows are written exactly as the stock-list refresh would write them, so the
// seed and a table refreshed from the development broker look the same; the
// stock search index is built over them.

#include "engine/core/AppDatabaseSchema.h"
#include "engine/core/StockSearchIndex.h"
#include "platform/KeyedArchive.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;

// A file that cannot be opened gives an empty string. main() then reports it through the parse
// error, as empty text is not valid JSON.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Both ends count: 10 and 40 give 1, while 9 and 41 give 0.
int marketTypeForMarketID(int marketID) { return (marketID >= 10 && marketID <= 40) ? 1 : 0; }

bool exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::cerr << "make_appdata: " << (error ? error : "sqlite error") << "\n";
    // The message is allocated by SQLite and has to be released with its own function, which
    // accepts null.
    sqlite3_free(error);
    return false;
  }
  return true;
}

// Owns one prepared statement and finalises it on scope exit, including when a JSON lookup throws.
// main() relies on this, because sqlite3_close() refuses a connection that still has open
// statements.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which the caller can test through get().
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Writes one Stock row per JSON entry inside the transaction main() has opened, reusing a single
// statement. A missing required field throws and a failed insert returns false; in both cases
// main() discards the whole file.
bool insertStocks(sqlite3* db, const json& stocks, std::uint32_t sequence) {
  Statement insert(db,
                   "INSERT OR REPLACE INTO Stock(ID, code, marketID, marketType, listingTime, stockType, en, zh, "
                   "hk, keyword, unit, spreadKey, underlineID, warrantType, plateIDs, updatedTime, debug) "
                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0);");
  // Tested before the loop, because an empty stock list would otherwise return true without the
  // statement ever being used.
  if (insert.get() == nullptr) return false;
  for (const json& s : stocks) {
    const int type = s.at("stockType").get<int>();
    const int marketID = s.at("marketID").get<int>();
    // Only type 5 starts from its "underlying" field; other types start from 0. A plate found
    // below replaces either.
    std::uint64_t underline = type == 5 ? s.value("underlying", std::uint64_t{0}) : 0;
    std::string plateIDs;
    // Plates are listed by the types that carry them; the first plate takes
    // the underlying column, as the refresh does.
    for (const json& plate : s.value("plates", json::array())) {
      const auto id = plate.get<std::uint64_t>();
      // An empty plateIDs marks the first plate. Plates 7 and 9 set underline to 7 and build "7",
      // then "7,9".
      if (plateIDs.empty()) underline = id;
      else plateIDs += ",";
      plateIDs += std::to_string(id);
    }
    // The list ends with a comma as well, so "7,9" is stored as "7,9,"; a stock without plates
    // keeps an empty string.
    if (!plateIDs.empty()) plateIDs += ",";
    const std::string zh = s.at("zh").get<std::string>();
    const std::string hk = s.at("hk").get<std::string>();
    // Both separators are written even when the entry has no keyword, so the text then ends in
    // "#".
    const std::string keyword = zh + "#" + hk + "#" + s.value("keyword", std::string());
    const std::string code = s.at("code").get<std::string>();
    const std::string en = s.at("en").get<std::string>();

    sqlite3_stmt* st = insert.get();
    // A statement that has been stepped must be reset before it takes new bindings. Reset keeps
    // the old ones, so all sixteen parameters are bound again for each row.
    sqlite3_reset(st);
    // SQLite integers are signed, so an id above 9223372036854775807 is stored as the negative
    // number with the same bits.
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(s.at("id").get<std::uint64_t>()));
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on strings that
    // end with this pass of the loop.
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, marketID);
    sqlite3_bind_int(st, 4, marketTypeForMarketID(marketID));
    sqlite3_bind_int64(st, 5, s.value("listingTime", std::int64_t{0}));
    sqlite3_bind_int(st, 6, type);
    sqlite3_bind_text(st, 7, en.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, zh.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 9, hk.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 10, keyword.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 11, s.value("unit", std::int64_t{0}));
    // Keeps the low 16 bits: 65537 is stored as 1.
    sqlite3_bind_int(st, 12, s.value("spreadKey", 0) & 0xFFFF);
    sqlite3_bind_int64(st, 13, static_cast<sqlite3_int64>(underline));
    sqlite3_bind_int(st, 14, type == 5 ? s.value("warrantType", 0) : 0);
    sqlite3_bind_text(st, 15, plateIDs.c_str(), -1, SQLITE_TRANSIENT);
    // An entry without its own time takes the sequence number of the whole list.
    sqlite3_bind_int64(st, 16, s.value("updatedTime", static_cast<std::int64_t>(sequence)));
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::cerr << "make_appdata: stock " << code << ": " << sqlite3_errmsg(db) << "\n";
      return false;
    }
  }
  return true;
}

// A test row as the stock model archives itself (reference data only).
class ArchivedStock : public platform::KeyedCoding {
 public:
  // Keeps a reference, not a copy: the JSON entry has to outlive this object.
  explicit ArchivedStock(const json& s) : s_(s) {}
  std::string archiveClassName() const override { return "JQStock"; }
  // Fields read with at() are required and throw when absent; those read with value() fall back to
  // a default. The defaults are not all those of insertStocks(): a missing spreadKey is 1 here and
  // 0 there.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    coder.encodeInt64(static_cast<std::int64_t>(s_.at("id").get<std::uint64_t>()), "ID");
    coder.encodeInteger(s_.at("marketID").get<int>(), "marketID");
    coder.encodeInt32(static_cast<std::int32_t>(s_.value("listingTime", std::int64_t{0})), "listingTime");
    coder.encodeInteger(s_.at("stockType").get<int>(), "stockType");
    coder.encodeString(s_.at("en").get<std::string>(), "en");
    coder.encodeString(s_.at("zh").get<std::string>(), "zh");
    coder.encodeString(s_.at("hk").get<std::string>(), "hk");
    coder.encodeInt32(s_.value("unit", 0), "unit");
    coder.encodeString(s_.at("zh").get<std::string>() + "#" + s_.at("hk").get<std::string>() + "#" +
                           s_.value("keyword", std::string()),
                       "keyword");
    coder.encodeString(s_.at("code").get<std::string>(), "code");
    coder.encodeInt32(s_.value("spreadKey", 1), "spreadKey");
    // Written for every stock type, while insertStocks() takes this field for type 5 only and lets
    // a plate replace it.
    coder.encodeInt64(static_cast<std::int64_t>(s_.value("underlying", std::uint64_t{0})), "underlineID");
    coder.encodeInt32(s_.value("warrantType", 0), "warrantType");
    coder.encodeInt32(static_cast<std::int32_t>(s_.value("updatedTime", 0)), "updatedTime");
  }

 private:
  const json& s_;
};

bool writeTestRows(const json& testStocks, const std::filesystem::path& out) {
  std::vector<std::shared_ptr<ArchivedStock>> rows;
  // The rows refer to elements of testStocks itself and are gone when this function returns, so
  // the references hold.
  for (const json& s : testStocks) rows.push_back(std::make_shared<ArchivedStock>(s));
  return platform::KeyedArchive::archiveRootObjects(rows, out, *platform::Disk::system());
}

}  // namespace

// Builds the database first and the archive second, and stops at the first failure. Exit code 2
// means wrong arguments, 1 a failed step and 0 that both files were written.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_appdata <universe.json> <out.db> <out.plist>\n";
    return 2;
  }
  json universe;
  try {
    universe = json::parse(readText(argv[1]));
  } catch (const std::exception& e) {
    std::cerr << "make_appdata: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  const std::filesystem::path out = argv[2];
  // The database is built beside its target and renamed at the end, so a failed build leaves an
  // existing target untouched.
  const std::filesystem::path temp = out.string() + ".tmp";
  std::error_code ec;
  // A leftover from an interrupted run would otherwise be opened with its old tables and rows. A
  // missing file is no error here.
  std::filesystem::remove(temp, ec);

  sqlite3* db = nullptr;
  if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
    std::cerr << "make_appdata: cannot create " << temp << "\n";
    // sqlite3_open() usually hands back a handle even when it fails, and that handle still has to
    // be closed.
    sqlite3_close(db);
    return 1;
  }
  bool ok = false;
  try {
    const auto sequence = universe.at("stockListSequence").get<std::uint32_t>();
    // The chain stops at the first failure. The schema is created before BEGIN, and the rows then
    // go in under one transaction.
    ok = exec(db, app_database::kCreate) && exec(db, "BEGIN;") && insertStocks(db, universe.at("stocks"), sequence);
    if (ok) {
      // The statement lives in this inner block, so it is finalised before COMMIT and before the
      // close below. If it could not be prepared, the step returns an error code and ok becomes
      // false.
      Statement info(db, "INSERT OR REPLACE INTO DBInfo(tableName, version) VALUES ('StockSequence', ?);");
      sqlite3_bind_int64(info.get(), 1, sequence);
      ok = sqlite3_step(info.get()) == SQLITE_DONE;
    }
    // The search index comes built, in one segment.
    ok = ok && exec(db, stock_search_index::kCreate) && stock_search_index::rebuild(db) &&
         exec(db, "INSERT INTO StockSearch(StockSearch) VALUES ('optimize');");
    // Reached only when the rows, the sequence and the search index all succeeded.
    ok = ok && exec(db, "COMMIT;");
  } catch (const std::exception& e) {
    std::cerr << "make_appdata: " << e.what() << "\n";
    ok = false;
  }
  // Closed on both paths before the file is removed or renamed. A transaction left open by a
  // failure is rolled back here.
  sqlite3_close(db);
  if (!ok) {
    std::filesystem::remove(temp, ec);
    return 1;
  }
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::cerr << "make_appdata: " << ec.message() << "\n";
    return 1;
  }
  try {
    // The database is already in place by now, so a failure here returns 1 but leaves the new
    // database there.
    if (!writeTestRows(universe.at("testStocks"), argv[3])) {
      std::cerr << "make_appdata: cannot write " << argv[3] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "make_appdata: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
