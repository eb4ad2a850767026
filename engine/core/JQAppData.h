#pragma once

// The engine's process-wide data singleton: the application database with its
// stock table, the two caches that keep exactly one stock object per
// security, stock search, the watch-list rows, the server clock, market
// states, error texts, the client language and the small holders other parts
// read and write through it.
//
// Threads: lookups, caching and search run on any thread; the cache lock is
// held only for the cache access, never across a database statement, and the
// statements share one SQLite connection in serialized mode. Holders read
// across threads are immutable values swapped whole. Observed values change
// on the main queue only: a setter called elsewhere queues the change there.

#include "platform/Observable.h"
#include "platform/Timer.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class JQStock;
class JQUserData;
class JQDeviceInfo;
class JQIssuer;

// Posted when a stock-list refresh has written the stock table.
inline constexpr const char* kJQNotifyStockListUpdated = "kJQNotifyStockListUpdated";

// A market's trading state as the quote server reports it (one byte on the
// wire). A code outside the list stays as it came and has no text.
enum JQMarketState : uint8_t {
  JQMarketStateNotOpen = 0,
  JQMarketStateAuction = 1,
  JQMarketStateWaitingOpen = 2,
  JQMarketStateMorning = 3,  // the US market: trading
  JQMarketStateLunchBreak = 4,
  JQMarketStateAfternoon = 5,  // the US market: trading
  JQMarketStateClosed = 6,
  JQMarketStateHoliday = 7,
};

// The client language, announced in every frame header (one byte there).
enum JQAppLanguage : int {
  JQAppLanguageSimplifiedChinese = 0,
  JQAppLanguageTraditionalChinese = 1,
};

class JQAppData : public platform::Observable {
 public:
  // The observed keys: "user" holds the logged-in JQUserData, so paths go on
  // into its keys (platform::keyPath(kUserKey, JQUserData::kWatchStocksKey)).
  static constexpr const char* kUserKey = "user";
  static constexpr const char* kMarketStateStringKey = "marketStateString";
  static constexpr const char* kUSMarketStateStringKey = "usMarketStateString";
  static constexpr const char* kServerTimeKey = "serverTime";

  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  using Issuers = std::vector<std::shared_ptr<JQIssuer>>;
  using IdIssuers = std::map<int, std::shared_ptr<JQIssuer>>;
  using PlateIDs = std::vector<uint64_t>;

  static constexpr int kDatabaseVersion = 4;
  static constexpr int kClientVersion = 209;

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

  // The singleton, created on first use: opens the database, starts the
  // server clock and loads the stored holders.
  static JQAppData* shareInstance();
  // The singleton when it exists, without creating it.
  static JQAppData* existingInstance();

  // Where the seed resources ("appdata.db", "degbuStocklist.plist") are
  // looked up: this folder when set, else $QUELMO_RESOURCES, else a
  // "resources" folder next to the program or above it (the build tree).
  static void setResourceFolder(std::filesystem::path folder);
  static std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type);
  // The user's preferred languages as "zh-Hans"/"zh-Hant"-style tags.
  static std::vector<std::string> preferredLanguages();
  // {appLanguage, appLanguageKey} for an ordered list of preferred languages.
  static std::pair<JQAppLanguage, std::string> languageForPreferredLanguages(const std::vector<std::string>& languages);
  // The display text of a market state (nullopt for 8 and above).
  static std::optional<std::string> marketStateText(JQMarketState state, bool us);
  // The time left of a real-time trial as shown to the user.
  static std::string trialLeftTimeText(double secondsLeft);

  JQAppData(const JQAppData&) = delete;
  JQAppData& operator=(const JQAppData&) = delete;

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
  // Caches `stock` unless its ID is cached already; returns the object the
  // cache holds for the ID afterwards. An object once cached is never
  // replaced, so every holder observes the same object. With `force` the code
  // entry moves to this ID when the code was cached for another one.
  std::shared_ptr<JQStock> cacheStock(const std::shared_ptr<JQStock>& stock, bool force);
  std::shared_ptr<JQStock> stockByID(uint64_t ID);
  std::shared_ptr<JQStock> stockByCode(const std::string& code);
  // A new, uncached stock from the current row of a "SELECT * FROM Stock" statement.
  static std::shared_ptr<JQStock> stockByResultSet(sqlite3_stmt* row);

  // At most 30 code matches then at most 30 keyword matches, each in code
  // order; nullopt for a pattern that is empty after trimming.
  std::optional<Stocks> matchedStockWithPattern(const std::string& pattern,
                                                const std::optional<StockFilter>& filter = std::nullopt);
  // The user's watch list in list order, with the stored prices on objects
  // that were not cached yet.
  Stocks watchStocksForUserID(uint64_t userID);
  // One row of the `Watchlist` table.
  struct WatchlistRow {
    uint64_t ID = 0;
    uint32_t price = 0;
    uint32_t lastClosePrice = 0;
  };
  // The one writer of the `Watchlist` table: replaces the user's rows by
  // `rows`, numbered in order, in one transaction (creating the table when
  // it is missing). False, with the stored rows kept, when a statement fails.
  bool saveWatchList(uint64_t userID, const std::vector<WatchlistRow>& rows);
  // The IDs of the user's stored rows in order, the stock table's or not.
  std::vector<uint64_t> watchListIDsForUserID(uint64_t userID);

  uint32_t stocklistSequence() const { return stocklistSequence_.load(); }
  void setStocklistSequence(uint32_t sequence);
  bool appProductEnv() const { return appProductEnv_.load(); }
  // NO (test environment) also inserts the test rows.
  void setAppProductEnv(bool production);

  // --- server clock ---
  // Unix seconds; nullopt until a server reply sets it.
  std::optional<double> serverTime() const;
  void setServerTime(std::optional<double> unixSeconds);

  // --- market states ---
  // A state outside the list is kept (and logged); its text is nil.
  JQMarketState marketState() const { return marketState_.load(); }
  void setMarketState(JQMarketState state);
  JQMarketState usMarketState() const { return usMarketState_.load(); }
  void setUsMarketState(JQMarketState state);
  // Main queue.
  const std::optional<std::string>& marketStateString() const { return marketStateString_; }
  const std::optional<std::string>& usMarketStateString() const { return usMarketStateString_; }

  // --- error texts ---
  std::shared_ptr<const nlohmann::json> errorCodes() const { return errorCodes_.load(); }
  void setErrorCodes(std::shared_ptr<const nlohmann::json> codes) { errorCodes_.store(std::move(codes)); }
  // The text of a server error code in the client language, looked up by the
  // full code; "未知错误<code>" when the table has none.
  std::string errorMessageForCode(int code) const;

  // --- holders swapped whole ---
  std::shared_ptr<const nlohmann::json> spreads() const { return spreads_.load(); }
  void setSpreads(std::shared_ptr<const nlohmann::json> spreads);
  std::shared_ptr<const Issuers> issuers() const;
  std::shared_ptr<const IdIssuers> idIssuers() const;
  // Both change together.
  void setIssuers(Issuers issuers, IdIssuers idIssuers);
  std::shared_ptr<const PlateIDs> hkPlateIDs() const { return hkPlateIDs_.load(); }
  void setHkPlateIDs(std::shared_ptr<const PlateIDs> ids);
  std::shared_ptr<const PlateIDs> usPlateIDs() const { return usPlateIDs_.load(); }
  void setUsPlateIDs(std::shared_ptr<const PlateIDs> ids);

  std::shared_ptr<JQUserData> user() const { return user_.load(); }
  // Main queue. Observers of paths through the user ("user.hkAccount.cash")
  // move to the new user.
  void setUser(std::shared_ptr<JQUserData> user);

  // --- observation ---
  // "user" holds an observable object: key paths continue into it.
  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;
  std::optional<platform::Value> valueForKey(std::string_view key) const override;
  std::string webLinkPrefix() const { return *webLinkPrefix_.load(); }
  void setWebLinkPrefix(std::string prefix) {
    webLinkPrefix_.store(std::make_shared<const std::string>(std::move(prefix)));
  }
  std::string appMac() const;
  void setAppMac(std::string mac);
  const std::string& appVersionString() const { return appVersionString_; }
  int clientVersion() const { return clientVersion_.load(); }
  void setClientVersion(int v) { clientVersion_.store(v); }
  // Chosen once at creation from the preferred languages; the setter is for
  // a user's choice (and tests). Frames built afterwards carry the new value.
  JQAppLanguage appLanguage() const { return appLanguage_.load(); }
  void setAppLanguage(JQAppLanguage language) { appLanguage_.store(language); }
  std::string appLanguageKey() const { return appLanguage() == JQAppLanguageTraditionalChinese ? "hk" : "zh"; }
  bool manualSignout() const { return manualSignout_.load(); }
  void setManualSignout(bool v) { manualSignout_.store(v); }
  std::shared_ptr<JQDeviceInfo> deviceInfo() const { return deviceInfo_.load(); }
  void setDeviceInfo(std::shared_ptr<JQDeviceInfo> info) { deviceInfo_.store(std::move(info)); }

 private:
  // A shared value swapped whole and read from any queue. (libstdc++'s
  // atomic shared_ptr hides its lock from ThreadSanitizer.)
  template <class T>
  class SharedSlot {
   public:
    std::shared_ptr<T> load() const {
      std::lock_guard lock(mutex_);
      return value_;
    }
    void store(std::shared_ptr<T> value) {
      std::lock_guard lock(mutex_);
      value_.swap(value);
    }

   private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
  };

  JQAppData();
  ~JQAppData() override;

  void init();
  void tickServerClock();
  void updateTrialLeftTime();
  void applyMarketStateText(bool us, JQMarketState state);
  // Runs `task` now when on the main queue, else queues it there.
  static void onMain(std::function<void()> task);
  void announceOnMain(std::string key);
  void stocksFromStatement(sqlite3_stmt* statement, Stocks* into, bool skipDuplicates);
  void prepareSearchIndex();
  std::shared_ptr<JQStock> cachedStock(uint64_t ID);
  void insertTestRows();

  // The connection; the shared lock keeps it open while a statement runs.
  mutable std::shared_mutex dbMutex_;
  sqlite3* db_ = nullptr;
  // One transaction at a time on the shared connection.
  std::recursive_mutex transactionMutex_;

  std::mutex cacheMutex_;
  std::unordered_map<uint64_t, std::shared_ptr<JQStock>> idStocks_;
  std::unordered_map<std::string, std::shared_ptr<JQStock>> codeStocks_;

  std::atomic<uint32_t> stocklistSequence_{0};
  std::atomic<bool> searchIndexReady_{false};
  // Rows of Stock as of the last sync of the search index (-1: unknown).
  std::atomic<int64_t> stockRows_{-1};
  std::atomic<bool> appProductEnv_{true};

  // The server clock: the last value a server reply gave, and when.
  mutable std::mutex timeMutex_;
  std::optional<double> serverTime_;
  std::optional<double> serverBase_;
  std::chrono::steady_clock::time_point serverBaseMono_{};
  platform::Timer clockTimer_;

  std::atomic<JQMarketState> marketState_{JQMarketStateNotOpen};
  std::atomic<JQMarketState> usMarketState_{JQMarketStateNotOpen};
  std::optional<std::string> marketStateString_;
  std::optional<std::string> usMarketStateString_;

  struct IssuerSet {
    Issuers issuers;
    IdIssuers idIssuers;
  };
  SharedSlot<const IssuerSet> issuerSet_;
  SharedSlot<const nlohmann::json> errorCodes_;
  SharedSlot<const nlohmann::json> spreads_;
  SharedSlot<const PlateIDs> hkPlateIDs_;
  SharedSlot<const PlateIDs> usPlateIDs_;
  SharedSlot<JQUserData> user_;
  SharedSlot<const std::string> webLinkPrefix_;
  SharedSlot<const std::string> appMac_;
  std::string appVersionString_;
  std::atomic<int> clientVersion_{kClientVersion};
  std::atomic<JQAppLanguage> appLanguage_{JQAppLanguageSimplifiedChinese};
  std::atomic<bool> manualSignout_{false};
  SharedSlot<JQDeviceInfo> deviceInfo_;
};
