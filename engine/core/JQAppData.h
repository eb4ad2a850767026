#pragma once

// The engine's application data: a facade over the parts that
// each keep one job (the store: database, stock caches, search, watch list,
// stock-list sequence; the server clock; the market states; the server
// tables; the device facts) and the current user. It is the one observable
// object of them: the changes of the parts are announced through it.
//
// Threads: lookups, caching and search run on any thread (see JQAppStore).
// Holders read across threads are immutable values swapped whole. Observed
// values change on the main queue only: a setter called elsewhere queues the
// change there.

#include "engine/core/JQAppStore.h"
#include "engine/core/JQDeviceFacts.h"
#include "engine/core/JQMarketStates.h"
#include "engine/core/JQModelSource.h"
#include "engine/core/JQServerClock.h"
#include "engine/core/JQServerTables.h"
#include "engine/core/SharedSlot.h"
#include "platform/Observable.h"
#include "platform/Resources.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DataFolderStores;
class JQStock;
class JQSubscriptionSink;
class JQUserData;
class JQDeviceInfo;

// Posted when a stock-list refresh has written the stock table.
inline constexpr const char* kJQNotifyStockListUpdated = "kJQNotifyStockListUpdated";

class JQAppData : public platform::Observable, public JQModelSource, public std::enable_shared_from_this<JQAppData> {
 public:
  // The observed keys: "user" holds the logged-in JQUserData, so paths go on
  // into its keys (platform::keyPath(kUserKey, JQUserData::kWatchStocksKey)).
  static constexpr const char* kUserKey = "user";
  static constexpr const char* kMarketStateStringKey = "marketStateString";
  static constexpr const char* kUSMarketStateStringKey = "usMarketStateString";
  static constexpr const char* kServerTimeKey = "serverTime";

  using Stocks = JQAppStore::Stocks;
  using Issuers = JQServerTables::Issuers;
  using IdIssuers = JQServerTables::IdIssuers;
  using PlateIDs = JQServerTables::PlateIDs;
  using StockFilter = JQAppStore::StockFilter;
  using WatchlistRow = JQAppStore::WatchlistRow;

  static constexpr int kDatabaseVersion = JQAppStore::kDatabaseVersion;
  static constexpr int kClientVersion = JQDeviceFacts::kClientVersion;

  // The application data of an engine over the stores it opens: opens the
  // database, starts the server clock and loads the stored holders. Main
  // queue; it ends there too, closing the database.
  static std::shared_ptr<JQAppData> create(std::shared_ptr<DataFolderStores> stores);
  ~JQAppData() override;
  // The application data of the current engine (JQCurrentEngine.h).
  static JQAppData* shareInstance();

  // Where the seed resources ("appdata.db", "degbuStocklist.plist") are
  // looked up (see JQDeviceFacts).
  static void setResourceFolder(std::filesystem::path folder) { platform::setResourceFolder(std::move(folder)); }
  static std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type) {
    return platform::resourcePath(name, type);
  }
  // The user's preferred languages as "zh-Hans"/"zh-Hant"-style tags.
  static std::vector<std::string> preferredLanguages() { return JQDeviceFacts::preferredLanguages(); }
  // {appLanguage, appLanguageKey} for an ordered list of preferred languages.
  static std::pair<JQAppLanguage, std::string> languageForPreferredLanguages(
      const std::vector<std::string>& languages) {
    return JQDeviceFacts::languageForPreferredLanguages(languages);
  }
  // The display text of a market state (nullopt for 8 and above).
  static std::optional<std::string> marketStateText(JQMarketState state, bool us) {
    return JQMarketStates::marketStateText(state, us);
  }
  // The time left of a real-time trial as shown to the user.
  static std::string trialLeftTimeText(double secondsLeft) { return JQServerClock::trialLeftTimeText(secondsLeft); }

  JQAppData(const JQAppData&) = delete;
  JQAppData& operator=(const JQAppData&) = delete;

  // The stores of the data folder this application data was made over.
  DataFolderStores& dataFolderStores() const { return *stores_; }

  // --- the store (see JQAppStore) ---
  // The part itself, for models their callers hand it to.
  JQAppStore& store() override { return store_; }
  void initDatabase() { store_.initDatabase(); }
  void closeDatabase() { store_.closeDatabase(); }
  bool isDatabaseOpen() const { return store_.isDatabaseOpen(); }
  bool performTransaction(const std::function<bool(sqlite3* db)>& body, int* failure = nullptr) {
    return store_.performTransaction(body, failure);
  }
  void withDatabase(const std::function<void(sqlite3* db)>& body) { store_.withDatabase(body); }
  void syncSearchIndex(sqlite3* db, bool batched = false) { store_.syncSearchIndex(db, batched); }
  bool searchIndexInStep() { return store_.searchIndexInStep(); }

  void connectSubscriptionSink(std::weak_ptr<JQSubscriptionSink> sink) {
    store_.connectSubscriptionSink(std::move(sink));
  }
  std::shared_ptr<JQStock> cacheStock(const std::shared_ptr<JQStock>& stock, bool force) {
    return store_.cacheStock(stock, force);
  }
  std::shared_ptr<JQStock> stockByID(uint64_t ID) { return store_.stockByID(ID); }
  std::shared_ptr<JQStock> stockByCode(const std::string& code) { return store_.stockByCode(code); }
  std::shared_ptr<JQStock> stockByResultSet(sqlite3_stmt* row) { return store_.stockByResultSet(row); }
  std::optional<Stocks> matchedStockWithPattern(const std::string& pattern,
                                                const std::optional<StockFilter>& filter = std::nullopt) {
    return store_.matchedStockWithPattern(pattern, filter);
  }
  Stocks watchStocksForUserID(uint64_t userID) { return store_.watchStocksForUserID(userID); }
  bool saveWatchList(uint64_t userID, const std::vector<WatchlistRow>& rows,
                     std::optional<bool> unsent = std::nullopt) {
    return store_.saveWatchList(userID, rows, unsent);
  }
  std::vector<uint64_t> watchListIDsForUserID(uint64_t userID) { return store_.watchListIDsForUserID(userID); }
  bool watchListUnsent(uint64_t userID) { return store_.watchListUnsent(userID); }

  uint32_t stocklistSequence() const { return store_.stocklistSequence(); }
  void setStocklistSequence(uint32_t sequence) { store_.setStocklistSequence(sequence); }
  bool appProductEnv() const { return store_.appProductEnv(); }
  // NO (test environment) also inserts the test rows.
  void setAppProductEnv(bool production) { store_.setAppProductEnv(production); }

  // --- server clock ---
  // Unix seconds; nullopt until a server reply sets it.
  std::optional<double> serverTime() const { return clock_.serverTime(); }
  void setServerTime(std::optional<double> unixSeconds);

  // --- market states ---
  // A state outside the list is kept (and logged); its text is nil.
  JQMarketState marketState() const { return marketStates_.state(false); }
  void setMarketState(JQMarketState state);
  JQMarketState usMarketState() const { return marketStates_.state(true); }
  void setUsMarketState(JQMarketState state);
  // Main queue.
  const std::optional<std::string>& marketStateString() const { return marketStates_.text(false); }
  const std::optional<std::string>& usMarketStateString() const { return marketStates_.text(true); }

  // --- server tables ---
  std::shared_ptr<const nlohmann::json> errorCodes() const { return serverTables_.errorCodes(); }
  void setErrorCodes(std::shared_ptr<const nlohmann::json> codes) { serverTables_.setErrorCodes(std::move(codes)); }
  // The text of a server error code in the client language, looked up by the
  // full code; "未知错误<code>" when the table has none.
  std::string errorMessageForCode(int code) const {
    return serverTables_.errorMessageForCode(code, deviceFacts_.appLanguageKey());
  }
  std::shared_ptr<const nlohmann::json> spreads() const override { return serverTables_.spreads(); }
  void setSpreads(std::shared_ptr<const nlohmann::json> spreads);
  std::shared_ptr<const Issuers> issuers() const { return serverTables_.issuers(); }
  std::shared_ptr<const IdIssuers> idIssuers() const { return serverTables_.idIssuers(); }
  // Both change together; each issuer takes this application data as its
  // model source.
  void setIssuers(Issuers issuers, IdIssuers idIssuers);
  std::shared_ptr<const PlateIDs> hkPlateIDs() const { return serverTables_.hkPlateIDs(); }
  void setHkPlateIDs(std::shared_ptr<const PlateIDs> ids);
  std::shared_ptr<const PlateIDs> usPlateIDs() const { return serverTables_.usPlateIDs(); }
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

  // --- device facts ---
  std::string webLinkPrefix() const { return deviceFacts_.webLinkPrefix(); }
  void setWebLinkPrefix(std::string prefix) { deviceFacts_.setWebLinkPrefix(std::move(prefix)); }
  std::string appMac() const { return deviceFacts_.appMac(); }
  void setAppMac(std::string mac) { deviceFacts_.setAppMac(std::move(mac)); }
  const std::string& appVersionString() const { return deviceFacts_.appVersionString(); }
  int clientVersion() const { return deviceFacts_.clientVersion(); }
  void setClientVersion(int v) { deviceFacts_.setClientVersion(v); }
  // Chosen once at creation from the preferred languages; the setter is for
  // a user's choice. Frames built afterwards carry the new value.
  JQAppLanguage appLanguage() const override { return deviceFacts_.appLanguage(); }
  void setAppLanguage(JQAppLanguage language) { deviceFacts_.setAppLanguage(language); }
  std::string appLanguageKey() const { return deviceFacts_.appLanguageKey(); }
  bool manualSignout() const { return deviceFacts_.manualSignout(); }
  void setManualSignout(bool v) { deviceFacts_.setManualSignout(v); }
  std::shared_ptr<JQDeviceInfo> deviceInfo() const { return deviceFacts_.deviceInfo(); }
  void setDeviceInfo(std::shared_ptr<JQDeviceInfo> info) { deviceFacts_.setDeviceInfo(std::move(info)); }

 private:
  explicit JQAppData(std::shared_ptr<DataFolderStores> stores);

  void init();
  void tickServerClock();
  void updateTrialLeftTime();
  void applyMarketStateText(bool us, JQMarketState state);
  // Runs `task` now when on the main queue, else queues it there.
  static void onMain(std::function<void()> task);
  void announceOnMain(std::string key);

  const std::shared_ptr<DataFolderStores> stores_;
  // Main-queue work queued by the setters runs only while this lives.
  const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  JQDeviceFacts deviceFacts_;
  JQAppStore store_;
  JQServerClock clock_;
  JQMarketStates marketStates_;
  JQServerTables serverTables_;
  SharedSlot<JQUserData> user_;
};
