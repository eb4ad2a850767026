#pragma once

// A chart view's window on its chart data: a run of consecutive items named
// by positions in the flat index and by (section, offset) pairs, with the
// times of its end items (an item with another time at a stored position
// makes the window invalid), the chart data's update stamp, the indicator
// markers the view drew with and the view's item geometry. Main thread.

#include "engine/chart/JQDataUpdateMarker.h"
#include "engine/chart/JQIndicatorItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class JQChartData;

class JQChartDataSectionRangeItem {
 public:
  static constexpr int32_t kNotComputed = 0x7FFFFFFF;

  explicit JQChartDataSectionRangeItem(const std::shared_ptr<JQChartData>& chartData);
  JQChartDataSectionRangeItem() = default;

  std::shared_ptr<JQChartData> chartData() const { return chartData_.lock(); }
  void setChartData(const std::shared_ptr<JQChartData>& v) { chartData_ = v; }
  uint64_t stockID() const { return stockID_; }
  void setStockID(uint64_t v) { stockID_ = v; }
  int32_t chartType() const { return chartType_; }
  void setChartType(int32_t v) { chartType_ = v; }
  int32_t startSectionIndex() const { return startSectionIndex_; }
  void setStartSectionIndex(int32_t v) { startSectionIndex_ = v; }
  int32_t startSectionOffset() const { return startSectionOffset_; }
  void setStartSectionOffset(int32_t v) { startSectionOffset_ = v; }
  int32_t endSectionIndex() const { return endSectionIndex_; }
  void setEndSectionIndex(int32_t v) { endSectionIndex_ = v; }
  int32_t endSectionOffset() const { return endSectionOffset_; }
  void setEndSectionOffset(int32_t v) { endSectionOffset_ = v; }
  int32_t startSectionIndexItemIndex() const { return startSectionIndexItemIndex_; }
  int32_t endSectionIndexItemIndex() const { return endSectionIndexItemIndex_; }
  int32_t sectionRangeItemCount() const { return sectionRangeItemCount_; }
  uint32_t dataItemStartTime() const { return dataItemStartTime_; }
  uint32_t dataItemEndTime() const { return dataItemEndTime_; }
  uint32_t dataSectionUpdatedTime() const { return dataSectionUpdatedTime_; }
  std::map<unsigned, std::shared_ptr<JQDataUpdateMarker>>& dicIndicatorUpdateMarker() { return dicIndicatorUpdateMarker_; }
  double itemWidth() const { return itemWidth_; }
  void setItemWidth(double v) { itemWidth_ = v; }
  double itemDisplayWidth() const { return itemDisplayWidth_; }
  void setItemDisplayWidth(double v) { itemDisplayWidth_ = v; }
  double itemGap() const { return itemGap_; }
  void setItemGap(double v) { itemGap_ = v; }

  // Computes the window; the number of items in it, 0 when nothing was computed.
  int32_t updateRangeWithItemCount(int32_t itemCount, uint32_t startTime, uint32_t endTime, bool baseOnStart);
  // The last index entry at or before `time`, scanning from the end; 0x7FFFFFFF when none.
  int32_t locateDataSectionIndexItemOfTime(uint32_t time) const;
  // The items of the window; nullopt when it is not valid or holds nothing.
  std::optional<JQChartItems> rangeItems() const;
  // 0 first, 1 last, 2 left of the first, 3 right of the last.
  std::shared_ptr<JQSnapshotItem> itemWithType(int32_t type) const;
  std::shared_ptr<JQSnapshotItem> firstItem() const { return itemWithType(0); }
  std::shared_ptr<JQSnapshotItem> lastItem() const { return itemWithType(1); }
  std::shared_ptr<JQSnapshotItem> theLeftItemOfFirstItem() const { return itemWithType(2); }
  std::shared_ptr<JQSnapshotItem> theRightItemOfLastItem() const { return itemWithType(3); }
  bool isSectionIndexValid() const;
  bool isLoadedChartData() const;
  bool isLoadedSnapshot() const;
  bool needToUpdateRange() const;
  bool needToUpdateIndicator() const { return false; }

 private:
  std::shared_ptr<JQSnapshotItem> itemAt(const JQChartData& data, int64_t section, int64_t offset) const;

  std::weak_ptr<JQChartData> chartData_;
  uint64_t stockID_ = 0;
  int32_t chartType_ = 0;
  int32_t startSectionIndex_ = kNotComputed;
  int32_t startSectionOffset_ = kNotComputed;
  int32_t endSectionIndex_ = kNotComputed;
  int32_t endSectionOffset_ = kNotComputed;
  int32_t startSectionIndexItemIndex_ = 0;
  int32_t endSectionIndexItemIndex_ = 0;
  int32_t sectionRangeItemCount_ = 0;
  uint32_t dataItemStartTime_ = 0;
  uint32_t dataItemEndTime_ = 0;
  uint32_t dataSectionUpdatedTime_ = 0;
  std::map<unsigned, std::shared_ptr<JQDataUpdateMarker>> dicIndicatorUpdateMarker_;
  double itemWidth_ = 0;
  double itemDisplayWidth_ = 0;
  double itemGap_ = 0;
};
