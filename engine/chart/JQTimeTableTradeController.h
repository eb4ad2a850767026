#pragma once

// The engine's owner of the trading-time tables: one JQTimeTableTrade
// per market (1, 5, 10, 4) and chart type (1 to 4 fetched, 6 to 9 derived
// from the minute table), kept in memory and in the SQLite store
// "market_time_table_03.db", and brought up to date from the quote server
// after each quote login and whenever the per-market time values of the
// global information change, one market after the other.
//
// Threads: every step of the update routine, the tables and the store's
// writes run on the controller's serial queue (the utility queue). Readers
// on any other queue (chart data on the main queue) get immutable snapshot
// copies of the tables, republished after every change.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/JQTimeTableTrade.h"
#include "platform/ObserverToken.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"

struct sqlite3;
class DataFolderStores;
class TimeTableFetcher;

class JQTimeTableTradeController : public std::enable_shared_from_this<JQTimeTableTradeController> {
 public:
  static constexpr int kStoreVersion = 3;
  static constexpr double kRecheckDelaySeconds = 30.0;
  using MarketTimeInfo = std::map<std::string, uint64_t>;

  // The trading-time tables of the current engine (JQCurrentEngine.h).
  static std::shared_ptr<JQTimeTableTradeController> shareInstance();

  // A controller on `queue` (the engine's utility queue; it makes no queue
  // of its own) with its store in `storeFolder`, opened through `stores`
  // (none: no store), and the tables loaded from it.
  static std::shared_ptr<JQTimeTableTradeController> create(std::shared_ptr<platform::SerialQueue> queue,
                                                            std::string storeFolder,
                                                            std::shared_ptr<DataFolderStores> stores);
  ~JQTimeTableTradeController();
  const std::shared_ptr<platform::SerialQueue>& queue() const { return queue_; }

  // --- store files (JQQuoteDataManager) ---
  static std::string storeFileName(int version);
  // Summed sizes of the store files of versions 3, 2 and 1 in docPath().
  static uint64_t localDataSize();
  // Deletes them; the engine calls it before it makes its controller, which
  // would hold them open.
  static void cleanupLocalData();
  static uint8_t mappedMarketIDForMarketID(uint8_t marketID);

  // --- wiring ---
  // The fetcher of the quote connection; completions come back to this
  // controller's queue.
  void setFetcher(std::shared_ptr<TimeTableFetcher> fetcher);
  // The chart-data controller's checkToUpdateDataWithTimeTableUpdated,
  // called on the main queue when a routine has done every market.
  void setTimeTableUpdatedHandler(std::function<void()> handler);
  // Whether the quote session is logged in, for the becoming-active check.
  void setQuoteLoginCheck(std::function<bool()> isLoggedIn);
  // The server clock (Unix seconds, nullopt when there is none; unset:
  // none).
  void setServerTimeSource(std::function<std::optional<double>()> source);

  // --- the update routine (any queue; the work runs on the controller's) ---
  // JQQuoteHandlerServices::updateTimeTableTrade.
  void updateTimeTableTradeFromServerWithQuoteLoginTime(uint32_t loginTime,
                                                        const std::optional<MarketTimeInfo>& marketTimeInfo);
  void checkAndStartFetchTradeTimeTableAgainIfNeeded();
  // UIApplicationDidBecomeActiveNotification (the desktop host posts it when
  // the window becomes active): a re-check when the quote session is logged in.
  void iosApplicationDidBecomeActive();
  // Controller's queue: a table's fetch ended.
  void didFetchTimeTableTrade(const std::shared_ptr<JQTimeTableTrade>& table);

  // --- readers (any queue) ---
  // The table chart data lays itself out by: the in-memory table of the
  // mapped market and wire chart type when it has sections and groups, else
  // the stored one of the requested type, else the in-memory one.
  std::shared_ptr<const JQTimeTableTrade> getCachedTradeTimeTableWithMarketID(uint8_t marketID, int klineType) const;
  uint32_t latestMinuteTimeForMarket(uint8_t marketID) const;
  uint32_t newestTradeTimeForMarket(uint8_t marketID) const;
  // How many routines have finished every market.
  uint64_t completedRoutineCount() const { return completedRoutines_.load(); }
  // True while a routine is under way.
  bool isUpdating() const { return updating_.load(); }

  // --- store ---
  // Tables are written when their fetch is merged; nothing to save.
  void saveAllData() {}
  void closeDatabase();
  // Reads one stored table (mapped market, given chart type); nullptr when
  // there is none or it does not decode.
  std::shared_ptr<JQTimeTableTrade> getTradeTimeTableInDBWithMarketID(uint8_t marketID, int klineType) const;
  bool setTradeTimeTableInDBWithData(const std::shared_ptr<JQTimeTableTrade>& table);

 private:
  struct Snapshot;
  JQTimeTableTradeController(std::shared_ptr<platform::SerialQueue> queue, std::string storeFolder,
                             std::shared_ptr<DataFolderStores> stores);
  void start();

  void initSqliteDataBase();
  void initTradeTimeTableFromLocalDataBase();
  void publishSnapshot();
  std::shared_ptr<JQTimeTableTrade> table(uint8_t marketID, int chartType) const;

  void startOnQueue(uint32_t loginTime, const std::optional<MarketTimeInfo>& marketTimeInfo);
  void armRecheckTimer();
  void recheckOnQueue();
  void updateTimeTableTradeFromServer();
  void updateRoutineStep1();
  void updateRoutineStep1Done();
  void updateRoutineStep2();
  void updateRoutineStep2Done();
  void updateRoutineStep31();
  void updateRoutineStep31Done();
  void updateRoutineStep32();
  void updateRoutineStep32Done();
  void updateRoutineStep34();
  void updateRoutineStep34Done();
  void updateRoutineStep41();
  void updateTimeTableAfterFetched(const std::shared_ptr<JQTimeTableTrade>& table);
  void request(const std::shared_ptr<JQTimeTableTrade>& table);
  static uint32_t getStartTimeOfMinuteTimeTableTradeFromKDayTimeTable(const std::shared_ptr<JQTimeTableTrade>& table);
  uint32_t serverTimeNow() const;
  // The clock the tables' fetches are judged by: the server's, which the
  // probe and step 1.1 read too, so "today" is one day for every step;
  // the platform clock while there is no server time.
  uint32_t tableNow() const;

  std::shared_ptr<platform::SerialQueue> queue_;
  std::string storeFolder_;
  std::shared_ptr<DataFolderStores> stores_;

  mutable std::mutex dbMutex_;
  sqlite3* tttDB_ = nullptr;

  mutable std::mutex wiringMutex_;
  std::shared_ptr<TimeTableFetcher> fetcher_;
  std::function<void()> timeTableUpdated_;
  std::function<bool()> quoteLoggedIn_;
  std::function<std::optional<double>()> serverTimeSource_;
  platform::ObserverToken becomeActiveToken_;

  // Controller's queue only.
  std::map<uint8_t, std::map<int, std::shared_ptr<JQTimeTableTrade>>> mtDicTradeTimeTable_;
  std::vector<uint8_t> aryMarketID_;
  std::map<uint8_t, uint32_t> mtDicMarketLatestMinuteEndTime_;
  uint32_t quoteLoginTime_ = 0;
  std::optional<MarketTimeInfo> dicMarketTimeInfo_;
  std::map<uint8_t, std::shared_ptr<JQTimeTableTrade>> mtDicMinuteLatestTradeTimeTable_;
  uint8_t currentMarketIDToBeUpdate_ = 0;
  platform::Timer checkUpdateTimer_;

  mutable std::mutex snapshotMutex_;
  std::shared_ptr<const Snapshot> snapshot_;
  std::atomic<uint64_t> completedRoutines_{0};
  std::atomic<bool> updating_{false};
};
