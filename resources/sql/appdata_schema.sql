-- Schema of the application database seed "appdata". The client creates the
-- Watchlist table itself; the stock list refresh keeps Stock current. Codes
-- compare without case so that the search prefix "code LIKE 'x%'" can use the
-- code index. The generator adds the stock search index (StockSearch, its
-- triggers and tables) from engine/core/StockSearchIndex.h.
CREATE TABLE IF NOT EXISTS Stock(
  ID INTEGER PRIMARY KEY,
  code TEXT NOT NULL COLLATE NOCASE,
  marketID INTEGER NOT NULL DEFAULT 0,
  marketType INTEGER NOT NULL DEFAULT 0,
  listingTime INTEGER NOT NULL DEFAULT 0,
  stockType INTEGER NOT NULL DEFAULT 0,
  en TEXT,
  zh TEXT,
  hk TEXT,
  keyword TEXT,
  unit INTEGER NOT NULL DEFAULT 0,
  spreadKey INTEGER NOT NULL DEFAULT 0,
  underlineID INTEGER NOT NULL DEFAULT 0,
  warrantType INTEGER NOT NULL DEFAULT 0,
  plateIDs TEXT,
  updatedTime INTEGER NOT NULL DEFAULT 0,
  debug INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS StockCode ON Stock(code);
CREATE TABLE IF NOT EXISTS DBInfo(
  tableName TEXT PRIMARY KEY,
  version INTEGER NOT NULL DEFAULT 0
);
