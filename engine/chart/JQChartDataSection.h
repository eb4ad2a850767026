#pragma once

// The chart items of one stock and chart type over one group of trading
// sessions: the unit that is fetched, merged with pushes and checked for
// completeness. From its creation it holds one placeholder per item time.
//
// Threads: main thread only. The fetch of a section works on a request
// object of its own on the quote queue; its results are set here on the
// main thread when the reply notification is handled.

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/JQChartCodingProtocol.h"
#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQIndicatorItem.h"
#include "engine/chart/JQSnapshotItem.h"
#include "platform/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t kJQNotFound = 0x7FFFFFFF;

// JQChartDataSetType
enum JQChartDataSetType : int {
  JQChartDataSetTypeMinute = 1,
  JQChartDataSetTypeSnapshot = 2,
  JQChartDataSetTypeKLine = 3,
};

struct JQChartRange {
  uint32_t location = kJQNotFound;
  uint32_t length = 0;
  bool operator==(const JQChartRange&) const = default;
};

// Indicator type -> the indicator's values for the section's items.
using JQSectionIndicatorMap = std::map<unsigned, JQIndicatorItems>;

class JQChartDataSection : public JQChartCodingProtocol, public platform::Object {
 public:
  // dataSectionWithStockID:chartType:groupedTimeSection: with placeholders;
  // the stock and the clocks are read through `environment`.
  static std::shared_ptr<JQChartDataSection> dataSectionWithStockID(uint64_t stockID, int chartType,
                                                                    std::shared_ptr<JQGroupedTimeSection> group,
                                                                    ChartDataEnvironment environment);
  JQChartDataSection() = default;

  // Where the section reads its stock and the clocks; a decoded section has
  // none until its chart data is handed one.
  const ChartDataEnvironment& environment() const { return environment_; }
  void setEnvironment(ChartDataEnvironment environment) { environment_ = std::move(environment); }

  int type() const { return type_; }
  void setType(int v) { type_ = v; }
  uint64_t stockID() const { return stockID_; }
  void setStockID(uint64_t v) { stockID_ = v; }
  uint32_t lastClosePrice() const { return lastClosePrice_; }
  void setLastClosePrice(uint32_t v) {
    lastClosePrice_ = v;
    averageSums_.built = false;
  }
  int retryFetchCount() const { return retryFetchCount_; }
  void setRetryFetchCount(int v) { retryFetchCount_ = v; }
  int dataSetType() const { return dataSetType_; }
  void setDataSetType(int v) { dataSetType_ = v; }
  uint32_t nextBeginTime() const { return nextBeginTime_; }
  void setNextBeginTime(uint32_t v) { nextBeginTime_ = v; }
  bool didUpdateAryItems() const { return didUpdateAryItems_; }
  void setDidUpdateAryItems(bool v) { didUpdateAryItems_ = v; }
  JQChartItems& aryNormalizedItems() { return aryNormalizedItems_; }
  void setAryNormalizedItems(JQChartItems v) { aryNormalizedItems_ = std::move(v); }

  // NO while the items are placeholders, whatever the stored flag says.
  bool hasChartData() const;
  void setHasChartData(bool v) { hasChartData_ = v; }
  // The stored flag, NO without items.
  bool hasSnapshotData() const { return !aryItems_.empty() && hasSnapshotData_; }
  void setHasSnapshotData(bool v) { hasSnapshotData_ = v; }
  bool didUpdatedSuspendStatus() const { return didUpdatedSuspendStatus_; }
  void setDidUpdatedSuspendStatus(bool v) { didUpdatedSuspendStatus_ = v; }
  int dataVersion() const { return dataVersion_; }
  void setDataVersion(int v) { dataVersion_ = v; }
  uint32_t dataUpdatedTime() const { return dataUpdatedTime_; }
  void setDataUpdatedTime(uint32_t v) { dataUpdatedTime_ = v; }
  uint32_t indicatorUpdatedTime() const { return indicatorUpdatedTime_; }
  void setIndicatorUpdatedTime(uint32_t v) { indicatorUpdatedTime_ = v; }
  uint32_t lastCheckCompleteTime() const { return lastCheckCompleteTime_; }
  void setLastCheckCompleteTime(uint32_t v) { lastCheckCompleteTime_ = v; }
  JQChartRange subscribedDataUpdateRange() const { return subscribedDataUpdateRange_; }
  void setSubscribedDataUpdateRange(JQChartRange v) { subscribedDataUpdateRange_ = v; }
  const std::shared_ptr<JQSnapshotItem>& subscribedUpdatedLastOldItem() const { return subscribedUpdatedLastOldItem_; }
  void setSubscribedUpdatedLastOldItem(std::shared_ptr<JQSnapshotItem> v) { subscribedUpdatedLastOldItem_ = std::move(v); }
  JQSectionIndicatorMap& dicIndicatorItems() { return dicIndicatorItems_; }
  JQChartItems& aryItems() { return aryItems_; }
  const JQChartItems& aryItems() const { return aryItems_; }
  void setAryItems(JQChartItems v) {
    aryItems_ = std::move(v);
    averageSums_.built = false;
  }
  const std::shared_ptr<JQGroupedTimeSection>& groupedTimeSection() const { return groupedTimeSection_; }
  void setGroupedTimeSection(std::shared_ptr<JQGroupedTimeSection> v) { groupedTimeSection_ = std::move(v); }

  uint32_t beginTime() const { return groupedTimeSection_ ? groupedTimeSection_->groupBeginTime() : 0; }
  uint32_t endTime() const { return groupedTimeSection_ ? groupedTimeSection_->groupEndTime() : 0; }

  // One item per item time of every session of the group (placeholders with
  // `snapshot`, else items of the chart type's class); nothing when items exist.
  void fillChartDataItemWithSnapshot(bool snapshot);
  std::shared_ptr<JQSnapshotItem> aNewChartDataItemSnapshot(bool snapshot) const;
  // Every minute's average over the day. Whoever changes items other than
  // through this class bumps dataVersion (as the views rely on), which also
  // tells the running sums behind a merge's averages that they are stale.
  void recalculateMinuteAverage();
  // Pushed items (JQSubscribedMinuteItem or JQSubscribedKLineItem) merged
  // into the slots of their times; true when anything changed.
  bool updateWithSubscribedItems(const JQChartItems& pushed);
  // True when the items before the current server time are complete; checks
  // at most once a minute.
  bool checkChartDataCompletion();

  std::string description() const;

  // Chart coder (see the layout: header fields, grouped time section, items).
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override;
  static size_t classSizeForChartCoding() { return 24 + JQGroupedTimeSection::classSizeForChartCoding() + kChartArrayHeaderSize; }
  static std::shared_ptr<JQChartDataSection> initWithChartCoder(ChartCodingReader& coder);

 private:
  // The running sums of the minute averages: the state after each item,
  // trusted for the items before `validUpTo` while the items, previous close
  // and dataVersion are the ones they were summed for.
  struct AverageSums {
    struct After {
      uint64_t volume = 0;
      uint64_t turnover = 0;
      uint32_t average = 0;
    };
    bool built = false;
    const void* itemsData = nullptr;
    size_t count = 0;
    uint32_t lastClose = 0;
    int dataVersion = 0;
    uint64_t stockID = 0;
    bool index = false;            // one of the two indices: the average is the price
    bool timesIncreasing = false;  // item times strictly increase: slots found by halving
    size_t validUpTo = 0;
    std::vector<After> after;
    std::vector<const JQSnapshotItem*> items;
  };
  bool averageSumsMatch() const;
  // Recomputes the averages from item `first` on when the sums before it
  // hold, else all of them.
  void recalculateMinuteAverageFrom(size_t first);
  // The slot of `time` at or after `cursor`, or the item count.
  size_t slotOfTime(size_t cursor, uint32_t time) const;

  ChartDataEnvironment environment_;
  int type_ = 0;
  uint64_t stockID_ = 0;
  uint32_t lastClosePrice_ = 0;
  int retryFetchCount_ = 0;
  int dataSetType_ = 0;
  uint32_t nextBeginTime_ = 0;
  bool didUpdateAryItems_ = false;
  JQChartItems aryNormalizedItems_;
  bool hasSnapshotData_ = false;
  bool hasChartData_ = false;
  bool didUpdatedSuspendStatus_ = false;
  int dataVersion_ = 0;
  uint32_t dataUpdatedTime_ = 0;
  uint32_t indicatorUpdatedTime_ = 0;
  uint32_t lastCheckCompleteTime_ = 0;
  JQChartRange subscribedDataUpdateRange_;
  std::shared_ptr<JQSnapshotItem> subscribedUpdatedLastOldItem_;
  JQSectionIndicatorMap dicIndicatorItems_;
  JQChartItems aryItems_;
  std::shared_ptr<JQGroupedTimeSection> groupedTimeSection_;
  AverageSums averageSums_;
};

using JQChartDataSectionList = std::vector<std::shared_ptr<JQChartDataSection>>;

// Exact class tests (a subclass does not count).
bool isExactlySnapshotItem(const JQSnapshotItem* item);
bool isExactlyMinuteItem(const JQSnapshotItem* item);
bool isExactlyKLineItem(const JQSnapshotItem* item);
