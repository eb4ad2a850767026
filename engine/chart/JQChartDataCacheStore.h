#pragma once

// The chart cache: one row per stock and chart type in
// "chart_data_table_03.db" in the engine folder, holding the chart coder
// BLOB of a JQChartData. The chart-data controller owns one store, opened
// when it is created and closed at termination. Stored BLOBs are untrusted:
// one that does not decode is deleted and reads as absent, so the chart is
// fetched again.
//
// Threads: main thread (the controller's).

#include "engine/chart/JQChartData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
class DataFolderStores;

class JQChartDataCacheStore {
 public:
  static constexpr int kVersion = 3;

  JQChartDataCacheStore() = default;
  ~JQChartDataCacheStore();
  JQChartDataCacheStore(const JQChartDataCacheStore&) = delete;
  JQChartDataCacheStore& operator=(const JQChartDataCacheStore&) = delete;

  // "chart_data_table_%02d.db" of a version in the engine folder.
  static std::filesystem::path databasePath(int version);

  // Opens through `stores` (from the seed when there is no file), deletes the files of the
  // versions 2 and 1, and makes sure the table exists.
  void initSqliteDataBase(DataFolderStores& stores);
  // Size clean-up at start: the oldest quarter of the rows from 24,000,000
  // bytes on, the oldest half from 30,000,000. True when a deletion was issued.
  bool cleanupSqliteDB();
  std::shared_ptr<JQChartData> getChartDataInDBWithStockID(uint64_t stockID, int chartType);
  bool setChartDataInDBWithData(const std::shared_ptr<JQChartData>& data, uint64_t stockID, int chartType,
                                const std::optional<std::string>& stockName);
  // All in one transaction; names from the application data.
  bool setChartDataInDBWithArray(const std::vector<std::shared_ptr<JQChartData>>& array);
  bool removeChartDataInDBWithStockID(uint64_t stockID, int chartType);
  void closeDatabase();
  bool isOpen() const { return database_ != nullptr; }

  // Summed size of the files of the versions 3, 2 and 1.
  static uint64_t localDataSize();
  // Deletes those files unless the store is in use (`inUse`).
  static void cleanupLocalData(bool inUse);

 private:
  void logError(const std::string& what) const;

  sqlite3* database_ = nullptr;
};
