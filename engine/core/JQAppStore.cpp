#include "engine/core/JQAppStore.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQDeviceFacts.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/SqliteStatement.h"
#include "engine/core/StockSearchIndex.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <unordered_set>

using sqlite_statement::columnIndex;
using sqlite_statement::columnText;
using sqlite_statement::Statement;

namespace {

constexpr const char* kCreateWatchlist =
    "CREATE TABLE IF NOT EXISTS Watchlist(userID INTEGER, ID INTEGER,  sequence INTEGER, price INTEGER,"
    "          lastClosePrice INTEGER, PRIMARY KEY(userID,ID));";
// A user's row here marks the stored list as holding an edit the server has
// not acknowledged, so neither a restart nor the next login's download loses
// it. Written with the list, in its transaction.
constexpr const char* kCreateWatchlistUnsent =
    "CREATE TABLE IF NOT EXISTS WatchlistUnsent(userID INTEGER PRIMARY KEY);";

int64_t countRows(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Stock", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}
// Row changes that wait for a batched sync of the search index.
constexpr int kSearchIndexBatch = 2000;

}  // namespace

JQAppStore::JQAppStore(std::shared_ptr<DataFolderStores> stores) : stores_(std::move(stores)) {}

JQAppStore::~JQAppStore() {
  if (isDatabaseOpen()) closeDatabase();
}

// --- database ---

void JQAppStore::initDatabase() {
  if (!stores_) {
    LOG_ERROR("application database: no stores to open it with");
    return;
  }
  const std::filesystem::path local = NSPathEx::docPath();
  const std::filesystem::path file = local / fmt::format("appdatav{}.db", kDatabaseVersion);
  std::error_code ec;
  for (int older = kDatabaseVersion - 1; older >= 1; --older) {
    std::filesystem::remove(local / fmt::format("appdatav{}.db", older), ec);
  }

  std::unique_lock lock(dbMutex_);
  if (db_ != nullptr) return;
  sqlite3* db = nullptr;
  // Installed from the seed when missing, checked, and mended when damaged;
  // serialized per connection: every queue shares this one.
  if (stores_->openDatabase(DataStore::kApplicationDatabase, file, &db) != SQLITE_OK) {
    LOG_ERROR("Could not open app database at path:{}", file.string());
    return;
  }
  db_ = db;
  sqlite3_busy_timeout(db_, 2000);
  // The whole stock table fits in the page cache, so a search keystroke
  // scans memory, not the file.
  sqlite3_exec(db_, "PRAGMA cache_size=-16384;", nullptr, nullptr, nullptr);
  // Write-ahead log with synchronous=NORMAL: a commit appends to the log
  // without waiting for the disk (the log is flushed at checkpoints), so the
  // stock-list refresh, one transaction per page, pays no flush per page.
  // The durability trade-off: after a power cut or an operating-system crash
  // (not a crash of this program) the transactions committed last before it
  // may be missing, each as a whole and latest first; the file is never
  // corrupted. Missing stock-list pages come back with the next refresh,
  // since the sequence is stored after them; a missing watch-list or
  // indicator-setting save leaves the one before it.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  // A row replaced by INSERT OR REPLACE runs the delete triggers, so the
  // search index learns of the text it had.
  sqlite3_exec(db_, "PRAGMA recursive_triggers=ON;", nullptr, nullptr, nullptr);
  // Read before the first save creates it, so it exists from the start.
  if (sqlite3_exec(db_, kCreateWatchlist, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, kCreateWatchlistUnsent, nullptr, nullptr, nullptr) != SQLITE_OK) {
    LOG_ERROR("cannot create the watch-list table: {}", sqlite3_errmsg(db_));
  }
  {
    Statement query(db_, "SELECT version from DBInfo WHERE tableName='StockSequence'");
    if (query && query.step() == SQLITE_ROW) {
      stocklistSequence_.store(static_cast<uint32_t>(sqlite3_column_int64(query.get(), 0)));
    }
  }
  prepareSearchIndex();
}

// The seed comes with the search index; a database made before it gets one
// built once here. Rows changed by another program since are indexed now.
void JQAppStore::prepareSearchIndex() {
  const bool existed = stock_search_index::exists(db_);
  const bool ready = sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db_, stock_search_index::kCreate, nullptr, nullptr, nullptr) == SQLITE_OK &&
                     (existed ? stock_search_index::sync(db_) : stock_search_index::rebuild(db_)) &&
                     sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ready) {
    LOG_WARN("the stock search works without its index: {}", sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  stockRows_.store(countRows(db_));
  searchIndexReady_.store(ready);
}

bool JQAppStore::searchIndexInStep() {
  std::shared_lock lock(dbMutex_);
  return db_ != nullptr && searchIndexReady_.load() && stock_search_index::pending(db_, 1) == 0;
}

void JQAppStore::syncSearchIndex(sqlite3* db, bool batched) {
  if (!searchIndexReady_.load()) return;
  // Each sync writes a segment of the index that later merges; a few large
  // ones cost far less than many small ones.
  if (batched && stock_search_index::pending(db, kSearchIndexBatch) < kSearchIndexBatch) return;
  if (!stock_search_index::sync(db)) LOG_WARN("the stock search index is behind: {}", sqlite3_errmsg(db));
  stockRows_.store(countRows(db));
}

void JQAppStore::closeDatabase() {
  std::unique_lock lock(dbMutex_);
  if (db_ == nullptr) return;
  if (sqlite3_close(db_) != SQLITE_OK) {
    LOG_ERROR("failed to close main sqlite database.");
    return;
  }
  db_ = nullptr;
}

bool JQAppStore::isDatabaseOpen() const {
  std::shared_lock lock(dbMutex_);
  return db_ != nullptr;
}

void JQAppStore::withDatabase(const std::function<void(sqlite3* db)>& body) {
  std::shared_lock lock(dbMutex_);
  body(db_);
}

bool JQAppStore::performTransaction(const std::function<bool(sqlite3* db)>& body, int* failure) {
  std::lock_guard transaction(transactionMutex_);
  std::shared_lock lock(dbMutex_);
  if (db_ == nullptr) return false;
  char* error = nullptr;
  if (sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, &error) != SQLITE_OK) {
    LOG_ERROR("cannot begin a transaction: {}", error ? error : "");
    sqlite3_free(error);
    if (failure) *failure = sqlite3_extended_errcode(db_);
    return false;
  }
  bool ok = body(db_);
  if (ok && sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, &error) != SQLITE_OK) {
    LOG_ERROR("cannot commit: {}", error ? error : "");
    sqlite3_free(error);
    error = nullptr;
    ok = false;
  }
  if (!ok && failure) *failure = sqlite3_extended_errcode(db_);
  if (!ok) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  return ok;
}

// --- stock cache ---

namespace {
// Gives `stock` the store's sink unless another one was handed to it (by
// its maker): only a stock without a live sink, or with the store's
// previous one, takes `sink`.
void handSink(const std::shared_ptr<JQStock>& stock, const std::weak_ptr<JQSubscriptionSink>& sink,
              const std::shared_ptr<JQSubscriptionSink>& previous) {
  auto* subscribing = dynamic_cast<JQSubscribeStock*>(stock.get());
  if (subscribing && subscribing->sink() == previous) subscribing->setSink(sink);
}
}  // namespace

void JQAppStore::setModelSource(std::weak_ptr<JQModelSource> source) {
  std::lock_guard lock(cacheMutex_);
  modelSource_ = std::move(source);
}

void JQAppStore::connectSubscriptionSink(std::weak_ptr<JQSubscriptionSink> sink) {
  std::lock_guard lock(cacheMutex_);
  const auto previous = sink_.lock();
  sink_ = std::move(sink);
  for (const auto& [ID, stock] : idStocks_) handSink(stock, sink_, previous);
  // A code entry may still hold a stock whose ID entry moved on.
  for (const auto& [code, stock] : codeStocks_) handSink(stock, sink_, previous);
}

std::shared_ptr<JQStock> JQAppStore::cacheStock(const std::shared_ptr<JQStock>& stock, bool force) {
  if (!stock) return nullptr;
  std::lock_guard lock(cacheMutex_);
  auto [it, inserted] = idStocks_.try_emplace(stock->ID(), stock);
  const std::shared_ptr<JQStock>& cached = it->second;
  // Decoded stocks subscribe once they are ours, and read from our engine.
  if (inserted) {
    handSink(cached, sink_, nullptr);
    if (!cached->modelSource()) cached->setModelSource(modelSource_);
  }
  if (!cached->code().empty()) {
    auto [codeIt, codeInserted] = codeStocks_.try_emplace(cached->code(), cached);
    if (!codeInserted && force && codeIt->second->ID() != cached->ID()) codeIt->second = cached;
  }
  return cached;
}

std::shared_ptr<JQStock> JQAppStore::cachedStock(uint64_t ID) {
  std::lock_guard lock(cacheMutex_);
  auto it = idStocks_.find(ID);
  return it == idStocks_.end() ? nullptr : it->second;
}

std::shared_ptr<JQStock> JQAppStore::stockByID(uint64_t ID) {
  if (auto cached = cachedStock(ID)) return cached;
  std::shared_ptr<JQStock> stock;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_, "SELECT * FROM Stock WHERE ID=?;");
    if (!query) return nullptr;
    query.bind(1, static_cast<int64_t>(ID));
    if (query.step() == SQLITE_ROW) stock = stockByResultSet(query.get());
  }
  return stock ? cacheStock(stock, true) : nullptr;
}

std::shared_ptr<JQStock> JQAppStore::stockByCode(const std::string& code) {
  {
    std::lock_guard lock(cacheMutex_);
    if (auto it = codeStocks_.find(code); it != codeStocks_.end()) return it->second;
  }
  std::shared_ptr<JQStock> stock;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_, "SELECT * FROM Stock WHERE code=?;");
    if (!query) return nullptr;
    query.bind(1, code);
    if (query.step() == SQLITE_ROW) stock = stockByResultSet(query.get());
  }
  return stock ? cacheStock(stock, true) : nullptr;
}

std::shared_ptr<JQStock> JQAppStore::stockByResultSet(sqlite3_stmt* row) {
  std::weak_ptr<JQSubscriptionSink> sink;
  std::weak_ptr<JQModelSource> source;
  {
    std::lock_guard lock(cacheMutex_);
    sink = sink_;
    source = modelSource_;
  }
  auto stock = std::make_shared<JQSubscribeStock>(std::move(sink));
  stock->setModelSource(std::move(source));
  auto integer = [row](const char* name) -> int64_t {
    const int i = columnIndex(row, name);
    return i < 0 ? 0 : sqlite3_column_int64(row, i);
  };
  auto text = [row](const char* name) -> std::string {
    const int i = columnIndex(row, name);
    return i < 0 ? std::string() : columnText(row, i);
  };
  stock->setID(static_cast<uint64_t>(integer("ID")));
  stock->setCode(text("code"));
  stock->setMarketID(static_cast<uint8_t>(integer("marketID") & 0xFF));
  stock->setListingTime(static_cast<uint32_t>(integer("listingTime")));
  stock->setStockType(static_cast<int>(integer("stockType")));
  stock->setEnglishName(text("en"));
  stock->setSimplifiedName(text("zh"));
  stock->setTraditionalName(text("hk"));
  stock->setKeyword(text("keyword"));
  stock->setUnit(static_cast<uint32_t>(integer("unit")));
  stock->setSpreadKey(static_cast<uint16_t>(integer("spreadKey") & 0xFFFF));
  stock->setUnderlineID(static_cast<uint64_t>(integer("underlineID")));
  stock->setWarrantType(static_cast<int>(integer("warrantType")));
  stock->setUpdatedTime(static_cast<uint32_t>(integer("updatedTime")));
  return stock;
}

// --- watch list and sequences ---

JQAppStore::Stocks JQAppStore::watchStocksForUserID(uint64_t userID) {
  Stocks stocks;
  std::vector<std::shared_ptr<JQStock>> built;
  {
    std::shared_lock lock(dbMutex_);
    Statement query(db_,
                    "SELECT Stock.*,Watchlist.price,Watchlist.lastClosePrice FROM Watchlist LEFT JOIN Stock ON "
                    "Watchlist.ID = Stock.ID WHERE Watchlist.userID=? ORDER BY sequence;");
    if (!query) return stocks;
    query.bind(1, static_cast<int64_t>(userID));
    const int idColumn = columnIndex(query.get(), "ID");
    const int count = sqlite3_column_count(query.get());
    while (query.step() == SQLITE_ROW) {
      // A watched ID the stock table no longer has cannot be shown.
      if (sqlite3_column_type(query.get(), idColumn) == SQLITE_NULL) continue;
      const auto ID = static_cast<uint64_t>(sqlite3_column_int64(query.get(), idColumn));
      if (auto cached = cachedStock(ID)) {
        stocks.push_back(std::move(cached));
        continue;
      }
      auto stock = stockByResultSet(query.get());
      // The two Watchlist columns come last, after the Stock columns.
      stock->setPrice(static_cast<uint32_t>(sqlite3_column_int64(query.get(), count - 2)));
      stock->setLastClosePrice(static_cast<uint32_t>(sqlite3_column_int64(query.get(), count - 1)));
      stocks.push_back(cacheStock(stock, true));
    }
  }
  return stocks;
}

bool JQAppStore::saveWatchList(uint64_t userID, const std::vector<WatchlistRow>& rows, std::optional<bool> unsent) {
  int failure = SQLITE_OK;
  const bool ok = performTransaction(
      [&](sqlite3* db) {
        if (sqlite3_exec(db, kCreateWatchlist, nullptr, nullptr, nullptr) != SQLITE_OK) {
          LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
          return false;
        }
        if (unsent) {
          if (sqlite3_exec(db, kCreateWatchlistUnsent, nullptr, nullptr, nullptr) != SQLITE_OK) {
            LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
            return false;
          }
          Statement mark(db, *unsent ? "INSERT OR REPLACE INTO WatchlistUnsent(userID) VALUES (?);"
                                     : "DELETE FROM WatchlistUnsent WHERE userID=?;");
          if (!mark) return false;
          mark.bind(1, static_cast<int64_t>(userID));
          if (mark.step() != SQLITE_DONE) {
            LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
            return false;
          }
        }
        Statement remove(db, "DELETE FROM Watchlist WHERE userID=?;");
        Statement insert(db,
                         "INSERT OR REPLACE INTO Watchlist(userID, ID, sequence, price, lastClosePrice) "
                         "VALUES (?,?,?,?,?);");
        if (!remove || !insert) return false;
        remove.bind(1, static_cast<int64_t>(userID));
        if (remove.step() != SQLITE_DONE) {
          LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
          return false;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
          sqlite3_reset(insert.get());
          insert.bind(1, static_cast<int64_t>(userID));
          insert.bind(2, static_cast<int64_t>(rows[i].ID));
          insert.bind(3, static_cast<int64_t>(i));
          insert.bind(4, int64_t{rows[i].price});
          insert.bind(5, int64_t{rows[i].lastClosePrice});
          if (insert.step() != SQLITE_DONE) {
            LOG_ERROR("saveWatchStocks: {}", sqlite3_errmsg(db));
            return false;
          }
        }
        return true;
      },
      &failure);
  if (!ok) LOG_ERROR("saveWatchStocks: the watch list of user {} was not stored", userID);
  if (stores_) stores_->noteWatchListWrite(ok ? SQLITE_OK : failure);
  return ok;
}

std::vector<uint64_t> JQAppStore::watchListIDsForUserID(uint64_t userID) {
  std::vector<uint64_t> ids;
  std::shared_lock lock(dbMutex_);
  Statement query(db_, "SELECT ID FROM Watchlist WHERE userID=? ORDER BY sequence;");
  if (!query) return ids;
  query.bind(1, static_cast<int64_t>(userID));
  std::unordered_set<uint64_t> seen;
  while (query.step() == SQLITE_ROW) {
    const auto ID = static_cast<uint64_t>(sqlite3_column_int64(query.get(), 0));
    if (seen.insert(ID).second) ids.push_back(ID);
  }
  return ids;
}

bool JQAppStore::watchListUnsent(uint64_t userID) {
  std::shared_lock lock(dbMutex_);
  Statement query(db_, "SELECT 1 FROM WatchlistUnsent WHERE userID=?;");
  if (!query) return false;
  query.bind(1, static_cast<int64_t>(userID));
  return query.step() == SQLITE_ROW;
}

void JQAppStore::setStocklistSequence(uint32_t sequence) {
  std::lock_guard transaction(transactionMutex_);
  {
    std::shared_lock lock(dbMutex_);
    if (sequence != stocklistSequence_.load()) {
      stocklistSequence_.store(sequence);
      Statement update(db_, "INSERT OR REPLACE INTO DBInfo(tableName, version) VALUES (?,?)");
      if (update) {
        update.bind(1, std::string("StockSequence"));
        update.bind(2, static_cast<int64_t>(sequence));
        if (update.step() != SQLITE_DONE) LOG_ERROR("cannot store the stock-list sequence: {}", sqlite3_errmsg(db_));
      }
    }
  }
  if (sequence == 0) {
    performTransaction([&](sqlite3* db) {
      Statement clear(db, "DELETE FROM Stock");
      if (clear && clear.step() != SQLITE_DONE) {
        LOG_ERROR("cannot empty the stock table: {}", sqlite3_errmsg(db));
        return false;
      }
      // The index of an empty table: emptied at once, not row by row.
      if (searchIndexReady_.load() && !stock_search_index::rebuild(db))
        LOG_WARN("the stock search index is behind: {}", sqlite3_errmsg(db));
      stockRows_.store(0);
      return true;
    });
  }
}

void JQAppStore::setAppProductEnv(bool production) {
  appProductEnv_.store(production);
  if (!production) insertTestRows();
}

void JQAppStore::insertTestRows() {
  auto path = platform::resourcePath("degbuStocklist", "plist");
  if (!path) {
    LOG_WARN("the test-row resource \"degbuStocklist.plist\" is missing");
    return;
  }
  auto stocks = platform::KeyedArchive::unarchiveObjectsWithFile<JQStock>(*path);
  if (!stocks) {
    LOG_ERROR("cannot read the test rows");
    return;
  }
  const bool ok = performTransaction([&](sqlite3* db) {
    Statement insert(db,
                     "INSERT OR REPLACE INTO Stock(ID, code, marketID, marketType, listingTime, stockType, en, zh, hk, "
                     "keyword, unit, spreadKey, underlineID, warrantType, updatedTime, debug) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1);");
    if (!insert) return false;
    for (const auto& stock : *stocks) {
      stock->setSpreadKey(1);
      sqlite3_reset(insert.get());
      insert.bind(1, static_cast<int64_t>(stock->ID()));
      insert.bind(2, stock->code());
      insert.bind(3, stock->marketID());
      insert.bind(4, static_cast<int64_t>(stock->stockMarketType()));
      insert.bind(5, stock->listingTime());
      insert.bind(6, stock->stockType());
      insert.bind(7, stock->englishName());
      insert.bind(8, stock->simplifiedName());
      insert.bind(9, stock->traditionalName());
      insert.bind(10, stock->keyword());
      insert.bind(11, stock->unit());
      insert.bind(12, stock->spreadKey());
      insert.bind(13, static_cast<int64_t>(stock->underlineID()));
      insert.bind(14, stock->warrantType());
      insert.bind(15, stock->updatedTime());
      if (insert.step() != SQLITE_DONE) {
        LOG_ERROR("cannot insert test row {}: {}", stock->code(), sqlite3_errmsg(db));
        return false;
      }
    }
    syncSearchIndex(db);
    return true;
  });
  if (!ok) LOG_ERROR("the test rows were not inserted");
}
