#pragma once

// The whole chart of one stock in one chart type: its sections (one per
// group of the market's trading-time table), a flat index over their items,
// the snapshot points while they are merged, and one update marker per
// indicator. One object is shared by every view of that stock and type.
//
// Threads: main thread only. The snapshot request works on a request object
// of its own on the quote queue; its points are handed over on the main
// thread before the merge.

#include "engine/chart/JQChartCodingProtocol.h"
#include "engine/chart/JQDataUpdateMarker.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/IndicatorBuffers.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionIndex.h"
#include "platform/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JQIndicatorSetting;

class JQChartData : public JQChartCodingProtocol, public platform::Object {
 public:
  // The stock and the clocks are read through `environment`, which each
  // section made here is handed too.
  static std::shared_ptr<JQChartData> chartDataWithStockID(uint64_t stockID, int type,
                                                           ChartDataEnvironment environment);
  JQChartData(uint64_t stockID, int type, ChartDataEnvironment environment);
  JQChartData();

  const ChartDataEnvironment& environment() const { return environment_; }
  // Hands `environment` to the chart data and each of its sections (decoded
  // chart data has none until then).
  void setEnvironment(const ChartDataEnvironment& environment);

  int type() const { return type_; }
  uint64_t stockID() const { return stockID_; }
  int retryFetchCount() const { return retryFetchCount_; }
  void setRetryFetchCount(int v) { retryFetchCount_ = v; }
  int dataSetType() const { return dataSetType_; }
  void setDataSetType(int v) { dataSetType_ = v; }
  uint32_t nextBeginTime() const { return nextBeginTime_; }
  void setNextBeginTime(uint32_t v) { nextBeginTime_ = v; }
  bool isFirstTimeFetchSnapshot() const { return isFirstTimeFetchSnapshot_; }
  void setIsFirstTimeFetchSnapshot(bool v) { isFirstTimeFetchSnapshot_ = v; }
  // Where a later snapshot request starts: the begin of the trailing run of
  // sections without snapshot data; 0 when the last one has it.
  uint32_t updateSnapshotBeginTime() const;
  JQChartItems& arySnapshotItems() { return arySnapshotItems_; }
  void setArySnapshotItems(JQChartItems v) { arySnapshotItems_ = std::move(v); }
  JQChartDataSectionIndexList& arySectionIndex() { return arySectionIndex_; }
  const JQChartDataSectionIndexList& arySectionIndex() const { return arySectionIndex_; }
  JQChartDataSectionList& aryDataSections() { return aryDataSections_; }
  const JQChartDataSectionList& aryDataSections() const { return aryDataSections_; }
  int dataVersion() const { return dataVersion_; }
  void setDataVersion(int v) { dataVersion_ = v; }
  uint32_t dataSectionUpdatedTime() const { return dataSectionUpdatedTime_; }
  void setDataSectionUpdatedTime(uint32_t v) { dataSectionUpdatedTime_ = v; }
  uint32_t timeTableUpdatedTime() const { return timeTableUpdatedTime_; }
  void setTimeTableUpdatedTime(uint32_t v) { timeTableUpdatedTime_ = v; }
  std::map<unsigned, std::shared_ptr<JQDataUpdateMarker>>& dicIndicatorUpdateMarker() { return dicIndicatorUpdateMarker_; }
  bool isUpdatingDataSection() const { return isUpdatingDataSection_; }
  bool isHistoryMinute() const { return isHistoryMinute_; }
  void setIsHistoryMinute(bool v) { isHistoryMinute_ = v; }

  uint32_t beginTime() const;
  uint32_t endTime() const;
  int dataItemCount() const { return static_cast<int>(arySectionIndex_.size()); }

  // Lays the sections out on a trading-time table from `dataBeginTime` on.
  void updateDataSectionWithTradeTimeTable(const ChartTimeTable& table, uint32_t dataBeginTime);
  // 0 stock or cached table (in `tables`) missing, 1 built from the current
  // table, 2 the table changed since.
  int checkDataSectionUpdateStatus(const ChartTimeTableSource& tables) const;
  // Merges arySnapshotItems into the sections.
  void updateDataSectionWithUpdatedSnapshotData();
  // Recalculates one indicator over the sections with data, by `setting`
  // (the caller's for that type). The memory of each calculation is handed
  // on to the next (IndicatorBuffers).
  void recalculateIndicatorForType(int type, const JQIndicatorSetting* setting, const void* context);
  void updateSectionIndexItem();
  std::shared_ptr<JQSnapshotItem> itemWithSectionIndexItem(const JQChartDataSectionIndex& entry) const;

  std::string description() const;

  // Chart coder: u8 type, u64 stockID, u32 dataSectionUpdatedTime, u32
  // timeTableUpdatedTime, u8 isFirstTimeFetchSnapshot, the index array, the
  // section array.
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override;
  static size_t classSizeForChartCoding() { return 18 + 2 * kChartArrayHeaderSize; }
  // nullptr for a damaged record (also one whose index does not match its
  // sections).
  static std::shared_ptr<JQChartData> initWithChartCoder(ChartCodingReader& coder);

  // Makes codes 100 to 102 known to the chart coder; idempotent.
  static void registerChartCodingClasses();

 private:
  ChartDataEnvironment environment_;
  int type_ = 0;
  uint64_t stockID_ = 0;
  int retryFetchCount_ = 0;
  int dataSetType_ = 0;
  uint32_t nextBeginTime_ = 0;
  bool isFirstTimeFetchSnapshot_ = true;
  JQChartItems arySnapshotItems_;
  JQChartDataSectionIndexList arySectionIndex_;
  JQChartDataSectionList aryDataSections_;
  int dataVersion_ = 0;
  uint32_t dataSectionUpdatedTime_ = 0;
  uint32_t timeTableUpdatedTime_ = 0;
  std::map<unsigned, std::shared_ptr<JQDataUpdateMarker>> dicIndicatorUpdateMarker_;
  bool isUpdatingDataSection_ = false;
  bool isHistoryMinute_ = false;
  std::shared_ptr<IndicatorBuffers> indicatorBuffers_;
  JQChartItems indicatorInput_;  // kept for its room
};

// YES for the indicator types drawn on the main K-line pane (9 to 12).
bool isMainChartIndicatorType(int type);
