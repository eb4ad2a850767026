#pragma once

// Tables of the application database's stock list, as the seed "appdata"
// ships them and as the program makes them when the seed is missing (the
// stock-list refresh then fills Stock from sequence 0). Codes compare
// without case so that the search prefix "code LIKE 'x%'" can use the code
// index. The stock search index (StockSearchIndex.h) and the user's
// Watchlist (below) are made apart. Every statement is idempotent; SQL only, shared
// with the seed generator.
namespace app_database {

inline constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS Stock("
    "ID INTEGER PRIMARY KEY, "
    "code TEXT NOT NULL COLLATE NOCASE, "
    "marketID INTEGER NOT NULL DEFAULT 0, "
    "marketType INTEGER NOT NULL DEFAULT 0, "
    "listingTime INTEGER NOT NULL DEFAULT 0, "
    "stockType INTEGER NOT NULL DEFAULT 0, "
    "en TEXT, "
    "zh TEXT, "
    "hk TEXT, "
    "keyword TEXT, "
    "unit INTEGER NOT NULL DEFAULT 0, "
    "spreadKey INTEGER NOT NULL DEFAULT 0, "
    "underlineID INTEGER NOT NULL DEFAULT 0, "
    "warrantType INTEGER NOT NULL DEFAULT 0, "
    "plateIDs TEXT, "
    "updatedTime INTEGER NOT NULL DEFAULT 0, "
    "debug INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS StockCode ON Stock(code);"
    "CREATE TABLE IF NOT EXISTS DBInfo(tableName TEXT PRIMARY KEY, version INTEGER NOT NULL DEFAULT 0);";

// The user's watch list, copied over from a damaged file like the rest of
// the user's rows.
inline constexpr const char* kCreateWatchlist =
    "CREATE TABLE IF NOT EXISTS Watchlist(userID INTEGER, ID INTEGER,  sequence INTEGER, price INTEGER,"
    "          lastClosePrice INTEGER, PRIMARY KEY(userID,ID));";

}  // namespace app_database
