#pragma once

// The substring index of the stock search: an FTS5 table of trigrams over
// each Stock row's code and keyword, so that "LIKE '%x%'" finds its rows
// without reading the whole table. The indexed text is the column as SQLite's
// LIKE sees it (lower() folds the ASCII letters, as LIKE does) followed by two
// end marks, so every one- or two-character piece of a text begins some
// trigram and is found through the trigrams it begins. The index holds no copy
// of the text; rowids are the stock IDs.
//
// Triggers on Stock log every changed row (with the text it had, when it
// had one) in StockSearchPending, whoever changes the table; sync() brings
// the index in step with the logged rows, inside the writer's transaction.
// The program's writers sync before they commit, the stock-list refresh once
// every few pages and at its end; a search while rows are logged does without
// the index. A row's indexed text is the one logged first since the last sync:
// a row replaced by INSERT OR REPLACE logs its old text through the delete
// trigger (recursive triggers, on in this program's connection and by default
// in Debian's SQLite). Used by the application data and by the seed
// generator; SQL only, with no other dependency.

#include <sqlite3.h>

namespace stock_search_index {

// Tables and triggers; every statement is idempotent.
inline constexpr const char* kCreate =
    "CREATE VIRTUAL TABLE IF NOT EXISTS StockSearch USING fts5(code, keyword, tokenize='trigram case_sensitive 1', "
    "content='', columnsize=0, detail=full);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS StockSearchTerms USING fts5vocab(StockSearch, instance);"
    "CREATE TABLE IF NOT EXISTS StockSearchPending(seq INTEGER PRIMARY KEY, ID INTEGER NOT NULL, code TEXT, "
    "keyword TEXT, indexed INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS StockSearchInsert AFTER INSERT ON Stock BEGIN "
    "INSERT INTO StockSearchPending(ID, indexed) VALUES (new.ID, 0); END;"
    "CREATE TRIGGER IF NOT EXISTS StockSearchDelete AFTER DELETE ON Stock BEGIN "
    "INSERT INTO StockSearchPending(ID, code, keyword, indexed) VALUES (old.ID, old.code, old.keyword, 1); END;"
    "CREATE TRIGGER IF NOT EXISTS StockSearchUpdate AFTER UPDATE OF ID, code, keyword ON Stock BEGIN "
    "INSERT INTO StockSearchPending(ID, code, keyword, indexed) VALUES (old.ID, old.code, old.keyword, 1); "
    "INSERT INTO StockSearchPending(ID, indexed) VALUES (new.ID, 0); END;";

// Whether the index table exists.
inline bool exists(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name='StockSearch'", -1, &st,
                         nullptr) != SQLITE_OK)
    return false;
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}

// Indexes the logged rows: takes out what was indexed for each (its first
// logged text, when the row existed at the last sync), puts in what it
// holds now. Run inside the writer's transaction.
inline bool sync(sqlite3* db) {
  static constexpr const char* kSync =
      "INSERT INTO StockSearch(StockSearch, rowid, code, keyword) SELECT 'delete', ID, "
      "lower(code) || char(1, 1), lower(keyword) || char(1, 1) FROM "
      "(SELECT ID, code, keyword, indexed, min(seq) FROM StockSearchPending GROUP BY ID) WHERE indexed = 1;"
      "INSERT INTO StockSearch(rowid, code, keyword) SELECT s.ID, lower(s.code) || char(1, 1), "
      "lower(s.keyword) || char(1, 1) FROM (SELECT DISTINCT ID FROM StockSearchPending) p JOIN Stock s ON s.ID = p.ID;"
      "DELETE FROM StockSearchPending;";
  return sqlite3_exec(db, kSync, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Indexes every row anew (a table that had no index, or lost it).
inline bool rebuild(sqlite3* db) {
  static constexpr const char* kRebuild =
      "INSERT INTO StockSearch(StockSearch) VALUES ('delete-all');"
      "DELETE FROM StockSearchPending;"
      "INSERT INTO StockSearch(rowid, code, keyword) SELECT ID, lower(code) || char(1, 1), "
      "lower(keyword) || char(1, 1) FROM Stock;";
  return sqlite3_exec(db, kRebuild, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// How many row changes wait to be indexed (at least `limit` reads as
// `limit`).
inline int pending(sqlite3* db, int limit) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM (SELECT 1 FROM StockSearchPending LIMIT ?)", -1, &st, nullptr) !=
      SQLITE_OK)
    return limit;
  sqlite3_bind_int(st, 1, limit);
  const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : limit;
  sqlite3_finalize(st);
  return n;
}

}  // namespace stock_search_index
