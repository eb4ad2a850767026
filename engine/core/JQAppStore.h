#pragma once

// The application database behind JQAppData: the connection, the stock
// search and its index, the two caches that keep exactly one stock object per
// security, the watch-list table and the stock-list sequence.
//
// Threads: lookups, caching and search run on any thread; the cache lock is
// held only for the cache access, never across a database statement, and the
// statements share one SQLite connection in serialized mode.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DataFolderStores;
class JQModelSource;
class JQStock;
class JQSubscriptionSink;

class JQAppStore {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;

  static constexpr int kDatabaseVersion = 4;

  // What a search may be narrowed to; every value is bound, never spliced.
  struct StockFilter {
    std::optional<int> stockTypeBelow;
    std::optional<int> stockTypeNotEqual;
    std::optional<int> marketType;

    // The order tickets: tradable types (below 6) of one market (0 Hong Kong, 1 US).
    static StockFilter tradableInMarket(int marketType) { return {6, std::nullopt, marketType}; }
    // The search screens: everything but one type.
    static StockFilter excludingType(int stockType) { return {std::nullopt, stockType, std::nullopt}; }
  };

  // One row of the `Watchlist` table.
  struct WatchlistRow {
    uint64_t ID = 0;
    uint32_t price = 0;
    uint32_t lastClosePrice = 0;
  };

  // A store whose database `stores` opens and mends (none: a store that
  // answers from its caches only and never opens).
  explicit JQAppStore(std::shared_ptr<DataFolderStores> stores = nullptr);
  ~JQAppStore();
  JQAppStore(const JQAppStore&) = delete;
  JQAppStore& operator=(const JQAppStore&) = delete;

  // --- database ---
  void initDatabase();
  void closeDatabase();
  bool isDatabaseOpen() const;
  // Runs `body` inside BEGIN ... COMMIT on the application database, one
  // transaction at a time; a false result or a failed COMMIT rolls back.
  // False when the database is closed or the transaction did not commit,
  // with the SQLite code of the failing step in `failure` when given.
  bool performTransaction(const std::function<bool(sqlite3* db)>& body, int* failure = nullptr);
  // Runs `body` with the open connection (nullptr when closed), keeping it
  // open for the call.
  void withDatabase(const std::function<void(sqlite3* db)>& body);
  // Brings the stock search index in step with the rows changed so far, in
  // the caller's transaction; every writer of Stock calls it before it
  // commits, a writer of many transactions in a row (`batched`) once enough
  // rows wait and without `batched` at its end.
  void syncSearchIndex(sqlite3* db, bool batched = false);
  // Whether the search finds its rows through the index now (no row changed
  // since the last sync).
  bool searchIndexInStep();

  // --- stock cache ---
  // Where observing the stocks of this store subscribes them: handed to
  // every stock cached now and to each one made or cached later (held
  // weakly; none: observing subscribes nothing), except a stock its maker
  // handed a sink of its own. Any thread.
  void connectSubscriptionSink(std::weak_ptr<JQSubscriptionSink> sink);
  // What the stocks this store makes or caches read from their engine
  // (language, spread tables, store): handed to each, unless its maker
  // handed one. Set once, before the store hands out stocks.
  void setModelSource(std::weak_ptr<JQModelSource> source);
  // Caches `stock` unless its ID is cached already; returns the object the
  // cache holds for the ID afterwards. An object once cached is never
  // replaced, so every holder observes the same object. With `force` the code
  // entry moves to this ID when the code was cached for another one. A stock
  // cached here without a sink is handed the store's.
  std::shared_ptr<JQStock> cacheStock(const std::shared_ptr<JQStock>& stock, bool force);
  std::shared_ptr<JQStock> stockByID(uint64_t ID);
  std::shared_ptr<JQStock> stockByCode(const std::string& code);
  // A new, uncached stock from the current row of a "SELECT * FROM Stock"
  // statement, with the store's sink.
  std::shared_ptr<JQStock> stockByResultSet(sqlite3_stmt* row);

  // At most 30 code matches then at most 30 keyword matches, each in code
  // order; nullopt for a pattern that is empty after trimming.
  std::optional<Stocks> matchedStockWithPattern(const std::string& pattern,
                                                const std::optional<StockFilter>& filter = std::nullopt);
  // The user's watch list in list order, with the stored prices on objects
  // that were not cached yet.
  Stocks watchStocksForUserID(uint64_t userID);
  // The one writer of the `Watchlist` table: replaces the user's rows by
  // `rows`, numbered in order, in one transaction (creating the table when
  // it is missing). With `unsent`, the same transaction sets or clears the
  // mark of a list the server does not have yet; without, the mark stays.
  // False, with the stored rows and mark kept, when a statement fails.
  bool saveWatchList(uint64_t userID, const std::vector<WatchlistRow>& rows, std::optional<bool> unsent = std::nullopt);
  // The IDs of the user's stored rows in order, the stock table's or not.
  std::vector<uint64_t> watchListIDsForUserID(uint64_t userID);
  // Whether the user's stored list holds an edit the server has not
  // acknowledged yet.
  bool watchListUnsent(uint64_t userID);

  uint32_t stocklistSequence() const { return stocklistSequence_.load(); }
  void setStocklistSequence(uint32_t sequence);
  bool appProductEnv() const { return appProductEnv_.load(); }
  // NO (test environment) also inserts the test rows.
  void setAppProductEnv(bool production);

 private:
  void stocksFromStatement(sqlite3_stmt* statement, Stocks* into, bool skipDuplicates);
  void prepareSearchIndex();
  std::shared_ptr<JQStock> cachedStock(uint64_t ID);
  void insertTestRows();

  const std::shared_ptr<DataFolderStores> stores_;
  // The connection; the shared lock keeps it open while a statement runs.
  mutable std::shared_mutex dbMutex_;
  sqlite3* db_ = nullptr;
  // One transaction at a time on the shared connection.
  std::recursive_mutex transactionMutex_;

  // Guards the two caches and the sink.
  std::mutex cacheMutex_;
  std::unordered_map<uint64_t, std::shared_ptr<JQStock>> idStocks_;
  std::unordered_map<std::string, std::shared_ptr<JQStock>> codeStocks_;
  std::weak_ptr<JQSubscriptionSink> sink_;
  std::weak_ptr<JQModelSource> modelSource_;

  std::atomic<uint32_t> stocklistSequence_{0};
  std::atomic<bool> searchIndexReady_{false};
  // Rows of Stock as of the last sync of the search index (-1: unknown).
  std::atomic<int64_t> stockRows_{-1};
  std::atomic<bool> appProductEnv_{true};
};
