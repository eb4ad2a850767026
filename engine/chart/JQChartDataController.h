#pragma once

// The engine's owner of the chart data that chart views show. A view
// registers and receives the JQChartData of its stock and chart type, shared
// with every other view of that stock and type (the one-day minute chart and
// the multi-day chart share one), served from memory, from the chart cache
// or created on the market's trading-time table; one fetching controller per
// chart data fetches and merges, and calls back through this controller.
// It keeps one suspension table per stock, rebuilds chart data when the
// trading-time tables change and evicts chart data no view uses, saving it
// to the cache first.
//
// Threads: main thread only.

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQChartDataCacheStore.h"
#include "engine/chart/JQChartDataFetchingController.h"
#include "engine/chart/JQChartDataViewProtocol.h"
#include "platform/ObserverToken.h"
#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DataFolderStores;
class JQTimeTableSuspend;

class JQChartDataController final : public JQChartDataFetchingControllerDelegate {
 public:
  // A suspension request without an answer is forgotten after this long.
  static constexpr double kSuspendFetchTimeoutSeconds = 60.0;

  // The chart-data controller of the current engine (JQCurrentEngine.h).
  static JQChartDataController& shareInstance();
  // Opens the chart cache through `stores` (none: no cache), lays the chart
  // data out on `tables`, which the engine may hand over later, and hands
  // `environment` (the engine's stocks and clocks) to each chart data it
  // makes or loads.
  JQChartDataController(ChartTimeTableSource tables, DataFolderStores* stores, ChartDataEnvironment environment);
  // Saves the chart data into the cache and closes it, unless the
  // application closed it already.
  ~JQChartDataController();
  JQChartDataController(const JQChartDataController&) = delete;
  JQChartDataController& operator=(const JQChartDataController&) = delete;

  // How suspension tables are asked for (the quote connection's 6152) and
  // whether the network is reachable (unset: it is); handed over by the
  // trade service when it builds the engine.
  void setSuspendTableRequester(std::function<void(const std::shared_ptr<JQTimeTableSuspend>&)> requester);
  void setNetworkReachable(std::function<bool()> reachable);
  // The quote session each fetching controller made from now on sends to.
  void setQuoteSession(JQChartDataFetchingController::QuoteSession quoteSession);
  // The trading-time tables the chart data from now on is laid out on, and
  // that each fetching controller made from now on is given.
  void setTimeTables(ChartTimeTableSource tables);
  const ChartTimeTableSource& timeTables() const { return tables_; }
  const ChartDataEnvironment& environment() const { return environment_; }

  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  std::shared_ptr<JQChartDataFetchingController> fetchControllerForView(
      const std::shared_ptr<JQChartDataViewProtocol>& view) const;
  void cleanUnusedCachedChartData();
  void saveAllChartData();
  void checkToUpdateDataWithTimeTableUpdated();
  uint32_t generalChartDataStartTimeWithChartType(int chartType, uint64_t stockID) const;

  std::shared_ptr<JQTimeTableSuspend> getSuspendTimeTableForStockID(uint64_t stockID);
  bool isFetchingSuspendTimeTableForStockID(uint64_t stockID) const;
  void didFetchSuspendTimeTable(const platform::Dictionary& userInfo);
  void updateChartDataWithSuspendTimeTable(const JQTimeTableSuspend& table);
  // The quote connection dropped or logged in again: requests in flight
  // will not be answered, so their stocks get fresh tables.
  void quoteSessionDidReset();

  void didFetchChartDataForTargets(const JQChartDataViews& targets) override;
  void didFetchSnapshotDataForTargets(const JQChartDataViews& targets) override;
  void didFetchSubscribedDataForTargets(const JQChartDataViews& targets) override;

  JQChartDataCacheStore& store() { return store_; }
  void closeDatabase() { store_.closeDatabase(); }
  static uint64_t localDataSize() { return JQChartDataCacheStore::localDataSize(); }
  // Deletes the cache files; the engine calls it before it makes its
  // controller, which would hold them open.
  static void cleanupLocalData() { JQChartDataCacheStore::cleanupLocalData(false); }

  const JQChartDataViews& aryViewCtrl() const { return aryViewCtrl_; }
  const std::vector<std::shared_ptr<JQChartDataFetchingController>>& aryFetchingCtrl() const { return aryFetchingCtrl_; }
  double lastTimeCleanUpFetchingCtrl() const { return lastTimeCleanUpFetchingCtrl_; }

 private:
  std::shared_ptr<JQChartDataFetchingController> servingController(uint64_t stockID, int chartType) const;
  std::shared_ptr<JQChartDataFetchingController> addController(const std::shared_ptr<JQChartData>& data);
  std::shared_ptr<JQChartData> newChartData(uint64_t stockID, uint8_t marketID, int chartType, int startType) const;
  void saveChartData(const std::vector<std::shared_ptr<JQChartDataFetchingController>>& controllers, bool skipHistory);
  void removeController(const std::shared_ptr<JQChartDataFetchingController>& controller);
  void clearSuspendFetch(uint64_t stockID, bool replaceTable);
  bool isNetworkReachable() const;

  const ChartDataEnvironment environment_;
  JQChartDataCacheStore store_;
  JQChartDataViews aryViewCtrl_;
  std::vector<std::shared_ptr<JQChartDataFetchingController>> aryFetchingCtrl_;
  std::map<uint64_t, std::shared_ptr<JQTimeTableSuspend>> dicStockSuspendTimeTable_;
  std::vector<uint64_t> aryStockIDChangingSuspendTimeTable_;
  std::map<uint64_t, uint64_t> suspendFetchGeneration_;
  uint64_t nextSuspendGeneration_ = 0;
  double lastTimeCleanUpFetchingCtrl_ = 0;
  std::function<void(const std::shared_ptr<JQTimeTableSuspend>&)> suspendRequester_;
  std::function<bool()> networkReachable_;
  JQChartDataFetchingController::QuoteSession quoteSession_;
  ChartTimeTableSource tables_;
  platform::ObserverToken suspendToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
