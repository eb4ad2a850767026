/*
 * Keeps the trading-time tables of four market groups, from minute to month charts, and brings
 * them up to date with the quote server. At start the tables come from a SQLite store; a routine
 * then walks the markets one by one, probes for the newest trading time, requests the day, week,
 * month and minute tables in that order, and builds the 5 to 60 minute tables from the minute one.
 * Each reply arrives through didFetchTimeTableTrade, which resumes the routine. Tables and routine
 * state belong to the controller's queue; other threads read copies published as a snapshot.
 */
#include "engine/chart/JQTimeTableTradeController.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <nlohmann/json.hpp>

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/chart/TimeTableFetcher.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/NSPathEx.h"
#include "platform/ApplicationNotifications.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace {

// The types looked up in the store at start. A type without a stored row gets a new empty table,
// so the routine finds a table object for each of these types.
constexpr int kLoadedChartTypes[] = {JQChartDataTypeMinute, JQChartDataTypeKDay, JQChartDataTypeKWeek,
                                     JQChartDataTypeKMonth, JQChartDataTypeM5,   JQChartDataTypeM15,
                                     JQChartDataTypeM30,    JQChartDataTypeM60};
// These take their sections from the minute table in step 4.1 and are not requested from the
// server.
constexpr int kDerivedChartTypes[] = {JQChartDataTypeM5, JQChartDataTypeM15, JQChartDataTypeM30, JQChartDataTypeM60};

// 0 doubles as "no sections", so callers test for 0 before they compare the result with a real
// time.
uint32_t lastSectionEnd(const JQTimeSectionList& sections) {
  return sections.empty() ? 0 : sections.back()->endTime();
}

// The end of the last section of the last group; 0 without one.
uint32_t lastGroupEnd(const JQTimeTableTrade& table) {
  const auto& groups = table.aryGroupedTimeSection();
  if (groups.empty() || !groups.back() || groups.back()->aryTimeSection().empty()) return 0;
  return groups.back()->groupEndTime();
}

// Calendar arithmetic is done in signed 64 bits while tables hold unsigned 32-bit seconds. A plain
// cast would wrap: −5 becomes 0 here and 4294967296 becomes 0xFFFFFFFF.
uint32_t clampTimeToU32(int64_t t) {
  if (t < 0) return 0;
  if (t > 0xFFFFFFFFLL) return 0xFFFFFFFF;
  return static_cast<uint32_t>(t);
}

// The archived BLOB: the table's keyed form as CBOR.
std::vector<uint8_t> archiveTable(const JQTimeTableTrade& table) {
  // The keyed form is wrapped with a class name, which unarchiveTable checks before it decodes
  // anything.
  nlohmann::json keys = nlohmann::json::object();
  table.encodeWithCoder(keys);
  nlohmann::json root = {{"$class", "JQTimeTableTrade"}, {"$keys", std::move(keys)}};
  return nlohmann::json::to_cbor(root);
}

// Returns null for an empty blob, invalid CBOR, a root that is not an object, a missing key or
// another class name. The store reader logs that and reports it like a missing row.
std::shared_ptr<JQTimeTableTrade> unarchiveTable(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  const auto parsed = platform::jsonin::parseCbor(std::span<const uint8_t>(data, size));
  if (!parsed || !parsed->is_object()) return nullptr;
  const auto& root = *parsed;
  auto cls = root.find("$class");
  auto keys = root.find("$keys");
  if (cls == root.end() || keys == root.end() || *cls != "JQTimeTableTrade") return nullptr;
  return JQTimeTableTrade::initWithCoder(*keys);
}

}  // namespace

// One consistent view for readers off the queue, keyed by mapped market ID and then by chart type.
// publishSnapshot builds a new one each time and swaps the pointer, so a reader that holds an
// older snapshot can go on using it.
struct JQTimeTableTradeController::Snapshot {
  std::map<uint8_t, std::map<int, std::shared_ptr<const JQTimeTableTrade>>> tables;
  std::map<uint8_t, uint32_t> latestMinute;
  std::map<uint8_t, uint32_t> newestTrade;
};

// ---- life

std::shared_ptr<JQTimeTableTradeController> JQTimeTableTradeController::shareInstance() {
  // Returns a shared owner, so the controller stays alive while the caller uses it; null when
  // there is no current one.
  auto* tables = JQCurrentEngine::tradeTimes();
  return tables ? tables->shared_from_this() : nullptr;
}

std::shared_ptr<JQTimeTableTradeController> JQTimeTableTradeController::create(
    std::shared_ptr<platform::SerialQueue> queue, std::string storeFolder, std::shared_ptr<DataFolderStores> stores) {
  auto controller = std::shared_ptr<JQTimeTableTradeController>(
      new JQTimeTableTradeController(std::move(queue), std::move(storeFolder), std::move(stores)));
  // Kept out of the constructor because start() needs weak_from_this(), which yields an empty
  // pointer until a shared_ptr owns the object.
  controller->start();
  return controller;
}

JQTimeTableTradeController::JQTimeTableTradeController(std::shared_ptr<platform::SerialQueue> queue,
                                                       std::string storeFolder,
                                                       std::shared_ptr<DataFolderStores> stores)
    : queue_(std::move(queue)), storeFolder_(std::move(storeFolder)), stores_(std::move(stores)) {}

JQTimeTableTradeController::~JQTimeTableTradeController() {
  // The timer is cancelled before the connection goes. sqlite3_close_v2 also accepts a connection
  // with unfinished statements and defers the release, whereas the sqlite3_close in closeDatabase
  // refuses it.
  checkUpdateTimer_.cancel();
  std::lock_guard lock(dbMutex_);
  if (tttDB_ != nullptr) sqlite3_close_v2(tttDB_);
  tttDB_ = nullptr;
}

// Runs before anything is queued for the controller, so its queue-only
// state is set up here and handed to the queue by the first async.
void JQTimeTableTradeController::start() {
  // The load reads through the connection opened here and the snapshot copies what the load built,
  // so these three calls must keep their order.
  initSqliteDataBase();
  initTradeTimeTableFromLocalDataBase();
  publishSnapshot();
  std::weak_ptr<JQTimeTableTradeController> weak = weak_from_this();
  // The observer holds a weak pointer; a strong one would let the notification center keep the
  // controller alive.
  becomeActiveToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::UIApplicationDidBecomeActiveNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->iosApplicationDidBecomeActive();
      });
}

// ---- store files

std::string JQTimeTableTradeController::storeFileName(int version) {
  // The version is padded to two digits: 2 gives market_time_table_02.db.
  return fmt::format("market_time_table_{:02d}.db", version);
}

uint64_t JQTimeTableTradeController::localDataSize() {
  uint64_t total = 0;
  for (int version : {kStoreVersion, 2, 1}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::path(NSPathEx::docPath()) / storeFileName(version), ec);
    // On failure file_size returns the largest value of its type, so a missing file must be left
    // out of the sum rather than added.
    if (!ec) total += size;
  }
  return total;
}

// Works on the files alone: tables in memory and the published snapshot stay as they are. Errors
// go into ec instead of being thrown, so a failure on one version does not stop the others.
void JQTimeTableTradeController::cleanupLocalData() {
  for (int version : {kStoreVersion, 2, 1}) {
    const auto path = std::filesystem::path(NSPathEx::docPath()) / storeFileName(version);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    LOG_VERBOSE("【清空本地行情数据】-- 【市场交易时间表】 {}", path.string());
    std::filesystem::remove(path, ec);
  }
}

// Several market IDs share one set of tables: 2 maps to 1, 25 maps to 10, and 5 stays 5. The IDs
// in aryMarketID_ map to themselves, so a mapped ID can be used directly as a key, and mapping
// twice changes nothing.
uint8_t JQTimeTableTradeController::mappedMarketIDForMarketID(uint8_t marketID) {
  if (marketID >= 1 && marketID <= 3) return 1;
  if (marketID >= 10 && marketID <= 40) return 10;
  return marketID;
}

// ---- wiring

void JQTimeTableTradeController::setFetcher(std::shared_ptr<TimeTableFetcher> fetcher) {
  // The completion is installed before the fetcher is stored, so request() cannot pick up a
  // fetcher that has nowhere to deliver its reply. A null fetcher disconnects the controller.
  if (fetcher) {
    std::weak_ptr<JQTimeTableTradeController> weak = weak_from_this();
    fetcher->setTradeCompletion(queue_, [weak](const std::shared_ptr<JQTimeTableTrade>& table) {
      if (auto self = weak.lock()) self->didFetchTimeTableTrade(table);
    });
  }
  std::lock_guard lock(wiringMutex_);
  fetcher_ = std::move(fetcher);
}

void JQTimeTableTradeController::setTimeTableUpdatedHandler(std::function<void()> handler) {
  std::lock_guard lock(wiringMutex_);
  timeTableUpdated_ = std::move(handler);
}

void JQTimeTableTradeController::setQuoteLoginCheck(std::function<bool()> isLoggedIn) {
  std::lock_guard lock(wiringMutex_);
  quoteLoggedIn_ = std::move(isLoggedIn);
}

void JQTimeTableTradeController::setServerTimeSource(std::function<std::optional<double>()> source) {
  std::lock_guard lock(wiringMutex_);
  serverTimeSource_ = std::move(source);
}

uint32_t JQTimeTableTradeController::serverTimeNow() const {
  std::function<std::optional<double>()> source;
  {
    // The function is copied under the lock and called outside it, so a source that calls back
    // into one of the setters does not deadlock on wiringMutex_.
    std::lock_guard lock(wiringMutex_);
    source = serverTimeSource_;
  }
  std::optional<double> t;
  if (source) t = source();
  // 0 stands for "no server time". Values from 4294967295 up become 0xFFFFFFFF, which the callers
  // also treat as unusable.
  if (!t || *t <= 0) return 0;
  return *t >= 4294967295.0 ? 0xFFFFFFFF : static_cast<uint32_t>(*t);
}

uint32_t JQTimeTableTradeController::tableNow() const {
  // Both marker values, 0 and 0xFFFFFFFF, fall back to timeTableNow(), so table checks always get
  // some clock to work with.
  const uint32_t server = serverTimeNow();
  return server != 0 && server != 0xFFFFFFFF ? server : timeTableNow();
}

// ---- store

void JQTimeTableTradeController::initSqliteDataBase() {
  namespace fs = std::filesystem;
  const fs::path folder(storeFolder_);
  const fs::path file = folder / storeFileName(kStoreVersion);
  std::error_code ec;
  // Stores of older versions are deleted, not migrated; their tables have to be fetched again. A
  // file that does not exist is not an error for remove.
  for (int older : {2, 1}) fs::remove(folder / storeFileName(older), ec);

  sqlite3* db = nullptr;
  // From the seed when there is none; a damaged one is replaced by an empty
  // one. Serialized: the main queue reads through the same connection.
  if (!stores_) return;
  // The connection goes into a local first and reaches tttDB_ only after a successful open. Reads
  // and writes test tttDB_ for null, so without a store the controller still works from memory.
  if (stores_->openDatabase(DataStore::kTradingTimes, file, &db) != SQLITE_OK) {
    LOG_ERROR("Failed to open {}", file.string());
    return;
  }
  std::lock_guard lock(dbMutex_);
  tttDB_ = db;
}

void JQTimeTableTradeController::closeDatabase() {
  std::lock_guard lock(dbMutex_);
  if (tttDB_ == nullptr) return;
  LOG_VERBOSE("close trade time table database ...");
  // sqlite3_close fails while a statement is unfinished and leaves the connection open. The
  // pointer is then kept, so the connection is not lost and closing can be tried again.
  if (sqlite3_close(tttDB_) != SQLITE_OK) {
    LOG_ERROR("failed to close trade time table database");
    return;
  }
  tttDB_ = nullptr;
}

std::shared_ptr<JQTimeTableTrade> JQTimeTableTradeController::getTradeTimeTableInDBWithMarketID(uint8_t marketID,
                                                                                                 int klineType) const {
  static constexpr const char* kSelect =
      "SELECT tradeTimeTable FROM TradeTimeTable WHERE marketID = ? AND chartType = ?";
  // Held for the whole query, because the controller's queue and outside readers share this
  // connection. The result is null for a closed store, a missing row, an SQL error or a blob that
  // does not decode.
  std::lock_guard lock(dbMutex_);
  if (tttDB_ == nullptr) return nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::shared_ptr<JQTimeTableTrade> table;
  if (sqlite3_prepare_v2(tttDB_, kSelect, -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(stmt, 1, mappedMarketIDForMarketID(marketID));
    sqlite3_bind_int(stmt, 2, klineType);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      // SQLite owns this memory and releases it with the statement, so the table is decoded before
      // sqlite3_finalize below.
      const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 0));
      const int size = sqlite3_column_bytes(stmt, 0);
      table = unarchiveTable(blob, size > 0 ? static_cast<size_t>(size) : 0);
      if (!table) LOG_WARN("stored trading-time table {} {} does not decode", marketID, klineType);
    } else if (rc != SQLITE_DONE) {
      LOG_ERROR("{}  || {}", fmt::format("lastErrorCode:{}  lastErrorMessage:{}", sqlite3_errcode(tttDB_),
                                         sqlite3_errmsg(tttDB_)),
                kSelect);
    }
  } else {
    LOG_ERROR("{}  || {}", fmt::format("lastErrorCode:{}  lastErrorMessage:{}", sqlite3_errcode(tttDB_),
                                       sqlite3_errmsg(tttDB_)),
              kSelect);
  }
  // Also reached when the prepare failed; finalizing a null statement does nothing.
  sqlite3_finalize(stmt);
  return table;
}

bool JQTimeTableTradeController::setTradeTimeTableInDBWithData(const std::shared_ptr<JQTimeTableTrade>& table) {
  if (!table) return false;
  // SQLite ignores case in table names, so this is the same table that the select above spells
  // TradeTimeTable.
  static constexpr const char* kInsert =
      "INSERT OR REPLACE INTO tradeTimeTable (marketID, chartType, tradeTimeTable) VALUES (?,?,?)";
  // Encoded before the lock is taken, so readers waiting for the connection are not held up by the
  // archiving.
  const std::vector<uint8_t> blob = archiveTable(*table);
  std::lock_guard lock(dbMutex_);
  if (tttDB_ == nullptr) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = false;
  if (sqlite3_prepare_v2(tttDB_, kInsert, -1, &stmt, nullptr) == SQLITE_OK) {
    // The table's own ID is written unmapped, while the reader looks up the mapped one. A table
    // must therefore carry a mapped ID to be found again; those of the routine do, since they are
    // created from aryMarketID_.
    sqlite3_bind_int(stmt, 1, table->marketID());
    sqlite3_bind_int(stmt, 2, table->chartType());
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the statement does not
    // depend on the lifetime of blob.
    sqlite3_bind_blob(stmt, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  // The error text belongs to the connection and the next call on it may replace it, so it is read
  // before the finalize and while the lock is held.
  if (!ok)
    LOG_ERROR("{}  || {}", fmt::format("lastErrorCode:{}  lastErrorMessage:{}", sqlite3_errcode(tttDB_),
                                       sqlite3_errmsg(tttDB_)),
              kInsert);
  sqlite3_finalize(stmt);
  return ok;
}

// Rebuilds the tables of each market from the store, then keeps them only if the newest times of
// the minute, day, week and month tables fit together. A market that fails gets empty tables,
// which the routine fills from the server.
void JQTimeTableTradeController::initTradeTimeTableFromLocalDataBase() {
  mtDicTradeTimeTable_.clear();
  mtDicMarketLatestMinuteEndTime_.clear();
  // The routine visits the markets in this order. 0 must not be listed, because it marks an idle
  // routine.
  aryMarketID_ = {1, 5, 10, 4};
  const int64_t now = timeTableNow();
  for (uint8_t market : aryMarketID_) {
    const JQCalendar& calendar = JQCalendar::calendarWithMarketID(market);
    const int64_t tomorrow = calendar.startOfDay(calendar.dateByAddingDays(now, 1));
    auto& tables = mtDicTradeTimeTable_[market];
    // Until a stored minute table gives a real end time, the start of tomorrow in the market's
    // calendar stands in for it.
    mtDicMarketLatestMinuteEndTime_[market] = clampTimeToU32(tomorrow);
    std::map<int, uint32_t> latestEnds;  // of the stored tables
    for (int type : kLoadedChartTypes) {
      auto stored = getTradeTimeTableInDBWithMarketID(market, type);
      if (!stored) {
        LOG_VERBOSE("创建新的时间区间列表 市场ID：{} 类型：{}", market, chartDataTypeName(type));
        tables[type] = std::make_shared<JQTimeTableTrade>(market, type);
        continue;
      }
      // The row's key is what the table is.
      stored->setMarketID(market);
      stored->setChartType(type);
      if (type == JQChartDataTypeMinute && !stored->aryTimeSection().empty())
        mtDicMarketLatestMinuteEndTime_[market] = lastSectionEnd(stored->aryTimeSection());
      latestEnds[type] = lastGroupEnd(*stored);
      tables[type] = std::move(stored);
    }
    // A table missing from the store counts with time 0, so a market with
    // nothing stored disagrees too (its tables are new and empty anyway).
    const auto endOf = [&](int type) {
      auto it = latestEnds.find(type);
      return it == latestEnds.end() ? 0u : it->second;
    };
    const uint32_t minute = endOf(JQChartDataTypeMinute), day = endOf(JQChartDataTypeKDay),
                   week = endOf(JQChartDataTypeKWeek), month = endOf(JQChartDataTypeKMonth);
    bool agree = minute != 0 && day != 0 && week != 0 && month != 0;
    // Applies to the stored 5 to 60 minute tables as well: one that is present but has no group
    // end makes the whole market disagree. One that is merely absent does not.
    for (const auto& [type, end] : latestEnds) agree = agree && end != 0;
    if (agree) {
      const JQDateComponents m = calendar.components(minute);
      // The minute table is the yardstick. If it ends on 14 March, the day table must end on a
      // 14th, the week table in the same week of the year and the month table in a March. A day
      // table ending on the 13th discards the whole set.
      agree = m.day == calendar.components(day).day && m.weekOfYear == calendar.components(week).weekOfYear &&
              m.month == calendar.components(month).month;
    }
    if (!agree) {
      // Set again because the loop above may have put in the end of the minute table that is now
      // being dropped.
      mtDicMarketLatestMinuteEndTime_[market] = clampTimeToU32(tomorrow);
      for (int type = JQChartDataTypeMinute; type <= JQChartDataTypeKYear; ++type)
        tables[type] = std::make_shared<JQTimeTableTrade>(market, type);
      LOG_ERROR("缓存的所有类型的时间表的最新时间不对齐，创建新的时间表。 market_id {}", market);
    }
  }
}

// Hands out the live, changeable table, or null for an unknown market or type. For use on the
// controller's queue; other threads go through the snapshot.
std::shared_ptr<JQTimeTableTrade> JQTimeTableTradeController::table(uint8_t marketID, int chartType) const {
  auto m = mtDicTradeTimeTable_.find(mappedMarketIDForMarketID(marketID));
  if (m == mtDicTradeTimeTable_.end()) return nullptr;
  auto t = m->second.find(chartType);
  return t == m->second.end() ? nullptr : t->second;
}

// Copies each table and shares its sections, so later changes to a live table's lists do not reach
// readers. It has to be called after a change that readers should see. The lock is taken just for
// the pointer swap at the end.
void JQTimeTableTradeController::publishSnapshot() {
  auto snapshot = std::make_shared<Snapshot>();
  for (const auto& [market, tables] : mtDicTradeTimeTable_) {
    auto& out = snapshot->tables[market];
    for (const auto& [type, t] : tables)
      if (t) out[type] = std::make_shared<const JQTimeTableTrade>(*t);
    // The probe's last fetched section gives the newest trading time, as it is the latest word
    // from the server. Without a probe reply the end of the day table's last section is used, and
    // 0 when that is empty too.
    uint32_t newest = 0;
    if (auto probe = mtDicMinuteLatestTradeTimeTable_.find(market);
        probe != mtDicMinuteLatestTradeTimeTable_.end() && probe->second)
      newest = lastSectionEnd(probe->second->aryFetchedTimeSection());
    if (newest == 0)
      if (auto day = tables.find(JQChartDataTypeKDay); day != tables.end() && day->second)
        newest = lastSectionEnd(day->second->aryTimeSection());
    snapshot->newestTrade[market] = newest;
  }
  snapshot->latestMinute = mtDicMarketLatestMinuteEndTime_;
  std::lock_guard lock(snapshotMutex_);
  snapshot_ = std::move(snapshot);
}

// ---- readers

std::shared_ptr<const JQTimeTableTrade> JQTimeTableTradeController::getCachedTradeTimeTableWithMarketID(
    uint8_t marketID, int klineType) const {
  const uint8_t mapped = mappedMarketIDForMarketID(marketID);
  std::shared_ptr<const Snapshot> snapshot;
  {
    // Only the pointer is copied under the lock. The copy keeps the snapshot alive while it is
    // searched, even if a new one is published meanwhile.
    std::lock_guard lock(snapshotMutex_);
    snapshot = snapshot_;
  }
  std::shared_ptr<const JQTimeTableTrade> inMemory;
  if (snapshot) {
    if (auto m = snapshot->tables.find(mapped); m != snapshot->tables.end()) {
      if (auto t = m->second.find(protocolTypeWithChartDataType(klineType)); t != m->second.end()) inMemory = t->second;
    }
  }
  // A table counts as complete only with both sections and groups. Otherwise the store is tried,
  // and last the incomplete table, which may be null. A table read from the store is not added to
  // the snapshot, so the next such call queries and decodes again.
  if (inMemory && !inMemory->aryTimeSection().empty() && !inMemory->aryGroupedTimeSection().empty()) return inMemory;
  if (auto stored = getTradeTimeTableInDBWithMarketID(mapped, klineType)) return stored;
  return inMemory;
}

uint32_t JQTimeTableTradeController::latestMinuteTimeForMarket(uint8_t marketID) const {
  // The time may be the start of tomorrow when no minute table was stored, or 0 when the routine
  // found the minute table empty.
  std::lock_guard lock(snapshotMutex_);
  if (!snapshot_) return 0;
  auto it = snapshot_->latestMinute.find(mappedMarketIDForMarketID(marketID));
  return it == snapshot_->latestMinute.end() ? 0 : it->second;
}

uint32_t JQTimeTableTradeController::newestTradeTimeForMarket(uint8_t marketID) const {
  std::lock_guard lock(snapshotMutex_);
  if (!snapshot_) return 0;
  auto it = snapshot_->newestTrade.find(mappedMarketIDForMarketID(marketID));
  return it == snapshot_->newestTrade.end() ? 0 : it->second;
}

// ---- start decision and re-check

void JQTimeTableTradeController::updateTimeTableTradeFromServerWithQuoteLoginTime(
    uint32_t loginTime, const std::optional<MarketTimeInfo>& marketTimeInfo) {
  // Callable from any thread: the arguments are copied into the task and the decision is made on
  // the controller's queue.
  std::weak_ptr<JQTimeTableTradeController> weak = weak_from_this();
  queue_->async([weak, loginTime, marketTimeInfo] {
    if (auto self = weak.lock()) self->startOnQueue(loginTime, marketTimeInfo);
  });
}

// Decides whether the routine runs. A new login time always starts it. With the same login, the
// first market info is just remembered, and later info starts it when a remembered value has
// changed. With {"1": 100} remembered, {"1": 200} starts the routine, while {"1": 100, "5": 7}
// does not but is remembered for next time.
void JQTimeTableTradeController::startOnQueue(uint32_t loginTime, const std::optional<MarketTimeInfo>& marketTimeInfo) {
  bool start = false;
  if (loginTime != quoteLoginTime_) {
    quoteLoginTime_ = loginTime;
    dicMarketTimeInfo_ = marketTimeInfo;
    start = true;
  } else if (!dicMarketTimeInfo_) {
    dicMarketTimeInfo_ = marketTimeInfo;
  } else {
    for (const auto& [key, value] : *dicMarketTimeInfo_) {
      // A key missing from the new info counts as 0, so it differs from any remembered value
      // except 0. Missing info altogether is compared the same way, and the remembered info is
      // then kept.
      uint64_t given = 0;
      if (marketTimeInfo)
        if (auto it = marketTimeInfo->find(key); it != marketTimeInfo->end()) given = it->second;
      if (given != value) {
        start = true;
        break;
      }
    }
    if (marketTimeInfo) dicMarketTimeInfo_ = marketTimeInfo;
  }
  if (!start) return;
  updateTimeTableTradeFromServer();
  armRecheckTimer();
}

void JQTimeTableTradeController::armRecheckTimer() {
  if (checkUpdateTimer_.isActive()) LOG_VERBOSE("cancel _checkUpdateTimer");
  std::weak_ptr<JQTimeTableTradeController> weak = weak_from_this();
  // Fires once; the re-check it runs does not arm another. Each start of the routine through
  // startOnQueue puts a new timer here, so the delay counts from the latest start.
  checkUpdateTimer_ = platform::Timer::oneShot(
      queue_, platform::Seconds(kRecheckDelaySeconds),
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->checkUpdateTimer_.cancel();
        self->recheckOnQueue();
      },
      platform::Seconds(1.0));
}

void JQTimeTableTradeController::checkAndStartFetchTradeTimeTableAgainIfNeeded() {
  std::weak_ptr<JQTimeTableTradeController> weak = weak_from_this();
  queue_->async([weak] {
    if (auto self = weak.lock()) self->recheckOnQueue();
  });
}

void JQTimeTableTradeController::recheckOnQueue() {
  // A routine under way is left alone, since starting again would send it back to the first
  // market.
  if (currentMarketIDToBeUpdate_ != 0) {
    LOG_VERBOSE("【再次检查更新交易时间表】更新时间表逻辑没有完成，当前正在更新的市场是 {}",
                currentMarketIDToBeUpdate_);
    return;
  }
  if (!dicMarketTimeInfo_) {
    LOG_VERBOSE("【再次检查更新交易时间表】没有最新市场时间列表标记");
    return;
  }
  // One outdated market is enough, because the routine goes through all of them and skips those
  // that are current.
  bool needed = false;
  for (uint8_t market : aryMarketID_) {
    auto minute = table(market, JQChartDataTypeMinute);
    const uint32_t end = minute ? lastSectionEnd(minute->aryTimeSection()) : 0;
    uint64_t value = 0;
    if (auto it = dicMarketTimeInfo_->find(fmt::format("{}", market)); it != dicMarketTimeInfo_->end())
      value = it->second;
    // A market is up to date when its minute table ends on the same day as the server's value for
    // it, judged in the market's own calendar. An empty table or a missing value counts as
    // outdated.
    if (end == 0 || value == 0 ||
        !JQCalendar::calendarWithMarketID(market).isDateInSameDay(end, static_cast<int64_t>(value))) {
      needed = true;
      break;
    }
  }
  LOG_VERBOSE("【再次检查更新交易时间表】 检查结果：{}", needed ? "需要更新" : "不需要更新");
  if (needed) updateTimeTableTradeFromServer();
}

void JQTimeTableTradeController::iosApplicationDidBecomeActive() {
  std::function<bool()> loggedIn;
  {
    std::lock_guard lock(wiringMutex_);
    loggedIn = quoteLoggedIn_;
  }
  // Called without the lock held. If no check was set, the user counts as not logged in and
  // nothing is fetched.
  const bool isLoginSuccess = loggedIn && loggedIn();
  LOG_VERBOSE("iosApplicationDidBecomeActive  [quote] isLoginSuccess {}", isLoginSuccess ? 1 : 0);
  if (isLoginSuccess) checkAndStartFetchTradeTimeTableAgainIfNeeded();
}

// ---- the routine (controller's queue)

void JQTimeTableTradeController::updateTimeTableTradeFromServer() {
  if (currentMarketIDToBeUpdate_ != 0 && currentMarketIDToBeUpdate_ != aryMarketID_.front())
    LOG_WARN("updateTimeTableTradeFromServer updateRoutineStep is not done, current market_id is {}  reset and start again.",
             currentMarketIDToBeUpdate_);
  LOG_VERBOSE("updateTimeTableTradeFromServer ");
  // 0 is not in aryMarketID_, so step 1 finds no current market and begins with the first. This
  // also restarts a routine that was still under way.
  currentMarketIDToBeUpdate_ = 0;
  updating_.store(true);
  updateRoutineStep1();
}

void JQTimeTableTradeController::request(const std::shared_ptr<JQTimeTableTrade>& table) {
  std::shared_ptr<TimeTableFetcher> fetcher;
  {
    std::lock_guard lock(wiringMutex_);
    // The local copy keeps the fetcher alive through the call even if setFetcher replaces it. The
    // routine pauses after a request and goes on when the reply reaches didFetchTimeTableTrade.
    fetcher = fetcher_;
  }
  if (!fetcher) {
    LOG_WARN("no quote connection to fetch the trading-time table of market {}", table->marketID());
    return;
  }
  fetcher->getTimeTableTrade(table);
}

// Moves on to the next market, or ends the routine after the last. With the list {1, 5, 10, 4} the
// current ID runs 0, 1, 5, 10, 4 and back to 0. For each market it then chooses between going
// straight to step 4.1 and asking the server for its newest trading time.
void JQTimeTableTradeController::updateRoutineStep1() {
  auto it = std::find(aryMarketID_.begin(), aryMarketID_.end(), currentMarketIDToBeUpdate_);
  if (it != aryMarketID_.end() && std::next(it) == aryMarketID_.end()) {
    currentMarketIDToBeUpdate_ = 0;
    LOG_VERBOSE("【完成】检查更新市场交易时间表");
    // Published before updating_ is cleared and the handler is called, so whoever reacts to either
    // one already reads the new tables.
    publishSnapshot();
    updating_.store(false);
    completedRoutines_.fetch_add(1);
    std::function<void()> updated;
    {
      std::lock_guard lock(wiringMutex_);
      updated = timeTableUpdated_;
    }
    if (updated) {
      // The handler runs on the main queue: directly when this already is the main queue,
      // otherwise as a task there. It was copied out of the lock, so it may set a new handler.
      auto main = platform::mainQueue();
      if (main->isCurrent()) updated();
      else main->async(std::move(updated));
    }
    return;
  }
  currentMarketIDToBeUpdate_ = it != aryMarketID_.end() ? *std::next(it) : aryMarketID_.front();
  const uint8_t market = currentMarketIDToBeUpdate_;
  LOG_VERBOSE("步骤 1  【检查更新】市场ID:{}", market);

  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(market);
  const uint32_t serverTime = serverTimeNow();
  const bool haveServerTime = serverTime != 0 && serverTime != 0xFFFFFFFF;
  auto minute = table(market, JQChartDataTypeMinute);
  // An empty minute table is never current, whatever the clock says.
  if (haveServerTime && minute && !minute->aryTimeSection().empty() &&
      calendar.isDateInSameDay(lastSectionEnd(minute->aryTimeSection()), serverTime)) {
    LOG_VERBOSE("步骤 1.1【检查更新-服务器时间】 市场ID:{} 交易时间表不需要更新，跳过步骤 2、3，直接到步骤 4", market);
    updateRoutineStep41();
    return;
  }

  LOG_VERBOSE("步骤 1.2【开始】【检查更新-最新交易时间点】 市场ID:{}", market);
  // The probe is a separate minute table, so its short reply is not merged into the real one. It
  // is kept in the map because the reply is recognised by its pointer.
  auto probe = std::make_shared<JQTimeTableTrade>(market, JQChartDataTypeMinute);
  mtDicMinuteLatestTradeTimeTable_[market] = probe;
  const int64_t base = haveServerTime ? serverTime : timeTableNow();
  // Seven whole days back reach across a weekend, so the reply can hold a trading section even
  // when today has none. A base on the 10th at 15:00 gives the 3rd at 00:00 in the market's
  // calendar.
  const int64_t start = calendar.dateByAddingDays(calendar.startOfDay(base), -7);
  probe->prepareTimeTableRequestWithStartTime(clampTimeToU32(start), JQTimeTable::kOpenEnd);
  request(probe);
}

void JQTimeTableTradeController::updateRoutineStep1Done() {
  const uint8_t market = currentMarketIDToBeUpdate_;
  auto probe = mtDicMinuteLatestTradeTimeTable_[market];
  auto minute = table(market, JQChartDataTypeMinute);
  // Current means the server's newest section ends exactly where the last group of the minute
  // table ends. An empty reply or a table without groups does not count, and the market goes
  // through the full update.
  const bool current = probe && !probe->aryFetchedTimeSection().empty() && minute &&
                       probe->aryFetchedTimeSection().back()->endTime() == lastGroupEnd(*minute) &&
                       lastGroupEnd(*minute) != 0;
  // Makes the probe's newest trading time visible to readers before the slower requests begin.
  publishSnapshot();
  if (current) {
    LOG_VERBOSE(
        "步骤 1.2【结束】【检查更新-最新交易时间点】 市场ID:{}  交易时间表不需要更新，跳过步骤 2、3，直接到步骤 4",
        market);
    updateRoutineStep41();
  } else {
    LOG_VERBOSE("步骤 1.2【结束】【检查更新-最新交易时间点】 市场ID:{}  需要更新日K，到步骤2", market);
    updateRoutineStep2();
  }
}

void JQTimeTableTradeController::updateRoutineStep2() {
  auto day = table(currentMarketIDToBeUpdate_, JQChartDataTypeKDay);
  // The result is ignored on purpose of the flow: unlike the week and month steps, the day table
  // is requested in any case, since this step is reached only when the market was not found
  // current.
  day->checkAndPrepareTimeTableToUpdate(tableNow());
  LOG_VERBOSE("步骤 2  【开始】【日K】 {}", stringFromChartTime(day->newRequestStartTime()));
  request(day);
}

void JQTimeTableTradeController::updateRoutineStep2Done() {
  LOG_VERBOSE("步骤 2  【结束】【日K】 市场ID:{}", currentMarketIDToBeUpdate_);
  updateRoutineStep31();
}

void JQTimeTableTradeController::updateRoutineStep31() {
  auto week = table(currentMarketIDToBeUpdate_, JQChartDataTypeKWeek);
  // When nothing has to be fetched no reply will come, so the step's end is called directly to
  // keep the chain going. The month step works the same way.
  if (week->checkAndPrepareTimeTableToUpdate(tableNow())) {
    LOG_VERBOSE("步骤 3.1【开始-周K】 市场ID:{} {}", currentMarketIDToBeUpdate_,
                stringFromChartTime(week->newRequestStartTime()));
    request(week);
  } else {
    updateRoutineStep31Done();
  }
}

void JQTimeTableTradeController::updateRoutineStep31Done() {
  LOG_VERBOSE("步骤 3.1【结束-周K】 市场ID:{}", currentMarketIDToBeUpdate_);
  updateRoutineStep32();
}

void JQTimeTableTradeController::updateRoutineStep32() {
  auto month = table(currentMarketIDToBeUpdate_, JQChartDataTypeKMonth);
  if (month->checkAndPrepareTimeTableToUpdate(tableNow())) {
    LOG_VERBOSE("步骤 3.2【开始-月K】 市场ID:{} {}", currentMarketIDToBeUpdate_,
                stringFromChartTime(month->newRequestStartTime()));
    request(month);
  } else {
    updateRoutineStep32Done();
  }
}

void JQTimeTableTradeController::updateRoutineStep32Done() {
  LOG_VERBOSE("步骤 3.2【结束-月K】 市场ID:{}", currentMarketIDToBeUpdate_);
  updateRoutineStep34();
}

// Comes after the day step because a first minute request takes its start time from the day table.
void JQTimeTableTradeController::updateRoutineStep34() {
  const uint8_t market = currentMarketIDToBeUpdate_;
  auto minute = table(market, JQChartDataTypeMinute);
  const uint32_t now = tableNow();
  if (!minute->needToUpdateTimeTable(now)) {
    updateRoutineStep34Done();
    return;
  }
  // A non-zero requested start means the table has been requested before, so the table itself
  // works out what is still to be fetched. Otherwise the start is about two months before the end
  // of the day table.
  if (minute->requestedStartTime() != 0) {
    minute->checkAndPrepareTimeTableToUpdate(now);
    LOG_VERBOSE("步骤 3.4【开始-分K】市场ID:{}  {}", market, stringFromChartTime(minute->newRequestStartTime()));
  } else {
    const uint32_t start = getStartTimeOfMinuteTimeTableTradeFromKDayTimeTable(table(market, JQChartDataTypeKDay));
    LOG_VERBOSE("步骤 3.4【开始-分K】 【第一次】 市场ID:{}  {}", market, stringFromChartTime(start));
    minute->prepareTimeTableRequestWithStartTime(start, JQTimeTable::kOpenEnd);
  }
  request(minute);
}

void JQTimeTableTradeController::updateRoutineStep34Done() {
  LOG_VERBOSE("步骤 3.4【结束-分K】 市场ID:{}", currentMarketIDToBeUpdate_);
  updateRoutineStep41();
}

void JQTimeTableTradeController::updateRoutineStep41() {
  const uint8_t market = currentMarketIDToBeUpdate_;
  LOG_VERBOSE("步骤 4.1【开始】 更新5分，15分，30分，60分的市场交易时间表");
  auto minute = table(market, JQChartDataTypeMinute);
  mtDicMarketLatestMinuteEndTime_[market] = minute ? lastSectionEnd(minute->aryTimeSection()) : 0;
  bool updated = false;
  const uint32_t now = tableNow();
  for (int type : kDerivedChartTypes) {
    auto derived = table(market, type);
    if (!derived || !minute || !derived->checkAndPrepareTimeTableToUpdate(now)) continue;
    // The minute table's sections, shared; the list itself is copied so a
    // snapshot of one table never sees another change under it.
    derived->setAryTimeSection(minute->aryTimeSection());
    // The sections are already in place, so the request prepared by the check above is marked done
    // here without going to the server, and the groups are then cut for this chart type.
    derived->updateTimeTableWithRequestDone(now);
    derived->updateGroupedTimeSection();
    updated = true;
  }
  LOG_VERBOSE("步骤 4.1【结束】 更新5分，15分，30分，60分的市场交易时间表，更新结果：{}",
              updated ? "已更新" : "不需要更新");
  publishSnapshot();
  // Step 1 may come straight back here for a market that is current. The nesting is bounded by the
  // market list, since each pass moves to the next market or ends the routine.
  updateRoutineStep1();
}

void JQTimeTableTradeController::didFetchTimeTableTrade(const std::shared_ptr<JQTimeTableTrade>& table) {
  if (table && table->chartType() == JQChartDataTypeMinute) {
    auto probe = mtDicMinuteLatestTradeTimeTable_.find(table->marketID());
    // The probe and the real minute table have the same market and type, so only the pointer tells
    // them apart. A probe reply continues step 1; other replies are merged.
    if (probe != mtDicMinuteLatestTradeTimeTable_.end() && probe->second == table) {
      if (currentMarketIDToBeUpdate_ == 0) {
        LOG_WARN("probe of market {} answered after its routine ended", table->marketID());
        return;
      }
      updateRoutineStep1Done();
      return;
    }
  }
  updateTimeTableAfterFetched(table);
}

// Merges a reply into its table, stores and publishes it, and then resumes the routine at the step
// that fits the chart type. An empty reply changes nothing in the table, but the routine still
// moves on, so one market without data does not hold up the rest.
void JQTimeTableTradeController::updateTimeTableAfterFetched(const std::shared_ptr<JQTimeTableTrade>& table) {
  if (!table) {
    LOG_ERROR("updateTimeTableAfterFetched 不合法类型, (null)");
    return;
  }
  if (!table->aryFetchedTimeSection().empty()) {
    const auto& fetched = table->aryFetchedTimeSection();
    LOG_VERBOSE("fetchedTimeTableTrade 市场ID:{} {}\naryFetchedTimeSection count {} \nfirstItem:{}\n lastItem:{}",
                table->marketID(), chartDataTypeName(table->chartType()), fetched.size(),
                fetched.front()->description(), fetched.back()->description());
    // The groups are cut from the merged sections, so the merge comes first. Storing and
    // publishing follow once sections, groups and request state are all up to date.
    table->updateTimeTableWithFetchedTimeSection();
    table->updateGroupedTimeSection();
    table->updateTimeTableWithRequestDone(tableNow());
    if (table->chartType() >= JQChartDataTypeMinute && table->chartType() <= JQChartDataTypeKMonth)
      setTradeTimeTableInDBWithData(table);
    publishSnapshot();
  } else {
    LOG_WARN("fetchedTimeTableTrade.aryFetchedTimeSection.count == 0  市场ID:{} {}", table->marketID(),
             chartDataTypeName(table->chartType()));
  }
  if (currentMarketIDToBeUpdate_ == 0) {
    // A reply of a routine that already ended: merged, nothing more to do.
    return;
  }
  switch (table->chartType()) {
    case JQChartDataTypeMinute: updateRoutineStep34Done(); return;
    case JQChartDataTypeKDay: updateRoutineStep2Done(); return;
    case JQChartDataTypeKWeek: updateRoutineStep31Done(); return;
    case JQChartDataTypeKMonth: updateRoutineStep32Done(); return;
    default:
      LOG_ERROR("updateTimeTableAfterFetched 不合法类型, {}", table->description());
      return;
  }
}

// Finds where the first minute request should start: the earliest day step of the day table within
// two months of its end. With a last end on 15 May the limit is 15 March at the same time of day;
// if the steps reach 16 March and then 14 March, the result is 16 March. A day table lying wholly
// inside the two months gives its first begin time, and a null, empty or other table gives 0.
uint32_t JQTimeTableTradeController::getStartTimeOfMinuteTimeTableTradeFromKDayTimeTable(
    const std::shared_ptr<JQTimeTableTrade>& table) {
  if (!table || table->aryTimeSection().empty() || table->chartType() != JQChartDataTypeKDay) return 0;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(table->marketID());
  const auto& sections = table->aryTimeSection();
  const int64_t cutOff = calendar.dateByAddingMonths(sections.back()->endTime(), -2);
  uint32_t earliest = 0;
  bool found = false;
  // Counts down from the newest section; testing before the decrement keeps the unsigned index
  // from wrapping below 0.
  for (size_t i = sections.size(); i-- > 0;) {
    const JQTimeSection& s = *sections[i];
    // Each section walked from its end back to its begin in day steps.
    uint32_t t = s.endTime();
    for (int guard = 0; guard < 100000; ++guard) {
      // The first time below the limit ends the search, and the one before it is the answer, even
      // when it came from a newer section.
      if (static_cast<int64_t>(t) < cutOff) return found ? earliest : t;
      earliest = t;
      found = true;
      if (t <= s.beginTime()) break;
      const uint32_t previous = nextItemTimeOfChartData(JQChartDataTypeKDay, t, false, s.beginTime(), calendar);
      // A step that does not move back would repeat forever, so the walk leaves this section and
      // goes on with the older one. The guard count above bounds the loop as well.
      if (previous >= t) break;
      t = previous;
    }
  }
  return sections.front()->beginTime();
}
