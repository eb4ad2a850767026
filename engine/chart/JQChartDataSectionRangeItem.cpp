/*
 * Keeps a window of consecutive chart items, addressed both by positions in the chart data's flat
 * index and by section and offset pairs. updateRangeWithItemCount turns a count and an anchor time
 * into that window and stores it with its end times and the data's update time. The lookups then
 * resolve the stored pairs against the sections as they are now, so they return nothing when a
 * pair no longer fits. needToUpdateRange tells when the window must be computed again.
 */
#include "engine/chart/JQChartDataSectionRangeItem.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartData.h"
#include "platform/Log.h"

JQChartDataSectionRangeItem::JQChartDataSectionRangeItem(const std::shared_ptr<JQChartData>& chartData)
    : chartData_(chartData) {
  if (chartData) {
    stockID_ = chartData->stockID();
    chartType_ = chartData->type();
  }
}

int32_t JQChartDataSectionRangeItem::locateDataSectionIndexItemOfTime(uint32_t time) const {
  const auto data = chartData();
  if (!data) return kNotComputed;
  const auto& index = data->arySectionIndex();
  // Scans from the newest entry back, so with times in ascending order the result is the last
  // entry at or before the time. For entries at 100, 200 and 300, time 250 gives 1 and time 50
  // gives kNotComputed.
  for (size_t i = index.size(); i-- > 0;)
    if (index[i]->time() <= time) return static_cast<int32_t>(i);
  return kNotComputed;
}

int32_t JQChartDataSectionRangeItem::updateRangeWithItemCount(int32_t count, uint32_t startTime, uint32_t endTime,
                                                              bool baseOnStart) {
  const auto data = chartData();
  // Returning 0 here leaves the previously stored range untouched.
  if (count < 1 || !data || data->aryDataSections().empty() || data->arySectionIndex().empty()) return 0;
  const auto& index = data->arySectionIndex();
  const int64_t n = static_cast<int64_t>(index.size());
  int64_t s = 0;
  int64_t e = 0;
  if (baseOnStart) {
    const int32_t located =
        (startTime == 0 || startTime == 0xFFFFFFFF) ? kNotComputed : locateDataSectionIndexItemOfTime(startTime);
    s = located == kNotComputed ? 0 : located;
    // Too few items after the start: the window slides back to end at the newest item. With 10
    // entries, a count of 4 and start 8, it becomes 6 to 9; a count of 20 gives all ten.
    if (s + count > n) {
      s = n > count ? n - count : 0;
      e = n - 1;
    } else {
      e = s + count - 1;
    }
  } else {
    // 0 and 0xFFFFFFFF mean no anchor, so the window ends at the newest entry.
    const int32_t located =
        (endTime == 0 || endTime == 0xFFFFFFFF) ? kNotComputed : locateDataSectionIndexItemOfTime(endTime);
    e = located == kNotComputed ? n - 1 : located;
    s = e - count + 1;
    // Too few items before the end: the window slides forward to begin at the first entry. With a
    // count of 4 and end 2, s would be -1, so it becomes 0 to 3.
    if (s < 0) {
      s = 0;
      e = n > count ? count - 1 : n - 1;
    }
  }
  const auto& first = *index[static_cast<size_t>(s)];
  const auto& last = *index[static_cast<size_t>(e)];
  startSectionIndex_ = first.sectionIndex();
  startSectionOffset_ = first.sectionOffset();
  endSectionIndex_ = last.sectionIndex();
  endSectionOffset_ = last.sectionOffset();
  dataItemStartTime_ = first.time();
  dataItemEndTime_ = last.time();
  startSectionIndexItemIndex_ = static_cast<int32_t>(s);
  endSectionIndexItemIndex_ = static_cast<int32_t>(e);
  dataSectionUpdatedTime_ = data->dataSectionUpdatedTime();
  sectionRangeItemCount_ = static_cast<int32_t>(e - s + 1);
  // Must come after the fields above are stored, because rangeItems reads them. A mismatch between
  // index and sections is only logged; the count from the index is still returned.
  const auto items = rangeItems();
  const size_t got = items ? items->size() : 0;
  if (got != static_cast<size_t>(sectionRangeItemCount_))
    LOG_WARN("updateRangeWithItemCount  itemCount != rangeItemsCount   {} != {}", sectionRangeItemCount_, got);
  return sectionRangeItemCount_;
}

std::shared_ptr<JQSnapshotItem> JQChartDataSectionRangeItem::itemAt(const JQChartData& data, int64_t section,
                                                                    int64_t offset) const {
  const auto& sections = data.aryDataSections();
  // Signed 64-bit arguments let callers pass a neighbour's position, one past either end, without
  // wrapping; anything outside gives null.
  if (section < 0 || section >= static_cast<int64_t>(sections.size())) return nullptr;
  const auto& items = sections[static_cast<size_t>(section)]->aryItems();
  if (offset < 0 || offset >= static_cast<int64_t>(items.size())) return nullptr;
  return items[static_cast<size_t>(offset)];
}

// Types 0 and 1 are the first and last items of the range, 2 and 3 the neighbours just outside it.
std::shared_ptr<JQSnapshotItem> JQChartDataSectionRangeItem::itemWithType(int32_t type) const {
  const auto data = chartData();
  if (!data) return nullptr;
  const auto& sections = data->aryDataSections();
  switch (type) {
    case 0: {
      auto item = itemAt(*data, startSectionIndex_, startSectionOffset_);
      // The stored time must still match; otherwise the sections have shifted under the stored
      // pair and another item sits there.
      return item && item->time() == dataItemStartTime_ ? item : nullptr;
    }
    case 1: {
      auto item = itemAt(*data, endSectionIndex_, endSectionOffset_);
      return item && item->time() == dataItemEndTime_ ? item : nullptr;
    }
    case 2: {
      if (startSectionOffset_ > 0) return itemAt(*data, startSectionIndex_, int64_t{startSectionOffset_} - 1);
      // An index equal to the section count passes, since only the section before it is read.
      if (startSectionIndex_ <= 0 || startSectionIndex_ > static_cast<int64_t>(sections.size())) return nullptr;
      const auto& prev = sections[static_cast<size_t>(startSectionIndex_ - 1)]->aryItems();
      return prev.empty() ? nullptr : prev.back();
    }
    case 3: {
      if (endSectionIndex_ < 0 || endSectionIndex_ >= static_cast<int64_t>(sections.size())) return nullptr;
      const auto& items = sections[static_cast<size_t>(endSectionIndex_)]->aryItems();
      if (int64_t{endSectionOffset_} + 1 < static_cast<int64_t>(items.size()))
        return itemAt(*data, endSectionIndex_, int64_t{endSectionOffset_} + 1);
      // The end was the last item of its section, so the neighbour is the next section's first
      // item, or null if that section is absent or empty.
      return itemAt(*data, int64_t{endSectionIndex_} + 1, 0);
    }
    default:
      return nullptr;
  }
}

bool JQChartDataSectionRangeItem::isSectionIndexValid() const {
  const auto data = chartData();
  if (!data || !firstItem() || !lastItem()) return false;
  const auto n = static_cast<int64_t>(data->arySectionIndex().size());
  return startSectionIndexItemIndex_ >= 0 && startSectionIndexItemIndex_ < n && endSectionIndexItemIndex_ >= 0 &&
         endSectionIndexItemIndex_ < n;
}

std::optional<JQChartItems> JQChartDataSectionRangeItem::rangeItems() const {
  // Stale positions give nullopt, so callers never get an empty list: a range without items ends
  // as nullopt too.
  if (!isSectionIndexValid()) return std::nullopt;
  const auto data = chartData();
  const auto& sections = data->aryDataSections();
  JQChartItems out;
  if (startSectionIndex_ > endSectionIndex_) return std::nullopt;
  for (int64_t s = startSectionIndex_; s <= endSectionIndex_; ++s) {
    if (s < 0 || s >= static_cast<int64_t>(sections.size())) break;
    const auto& items = sections[static_cast<size_t>(s)]->aryItems();
    if (items.empty()) continue;
    // Only the outer sections are cut; those between are taken whole. From section 1 offset 3 to
    // section 2 offset 1, with five items in section 1, this yields 3 and 4, then 0 and 1.
    int64_t from = s == startSectionIndex_ ? startSectionOffset_ : 0;
    int64_t to = s == endSectionIndex_ ? endSectionOffset_ : static_cast<int64_t>(items.size()) - 1;
    to = std::min<int64_t>(to, static_cast<int64_t>(items.size()) - 1);
    for (int64_t i = std::max<int64_t>(from, 0); i <= to; ++i) out.push_back(items[static_cast<size_t>(i)]);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool JQChartDataSectionRangeItem::isLoadedChartData() const {
  const auto data = chartData();
  if (!data) return false;
  const auto& sections = data->aryDataSections();
  auto inRange = [&](int32_t i) { return i >= 0 && i < static_cast<int64_t>(sections.size()); };
  if (!inRange(startSectionIndex_) || !inRange(endSectionIndex_)) return false;
  // Tests the sections and items at the two ends, not those in between.
  if (!sections[static_cast<size_t>(startSectionIndex_)]->hasChartData() ||
      !sections[static_cast<size_t>(endSectionIndex_)]->hasChartData())
    return false;
  const auto first = firstItem();
  const auto last = lastItem();
  if (!first || !last) return false;
  // Placeholders are plain snapshot items, so the exact class shows whether real data has replaced
  // them.
  if (isMinuteChartType(chartType_)) return isExactlyMinuteItem(first.get()) && isExactlyMinuteItem(last.get());
  return isExactlyKLineItem(first.get()) && isExactlyKLineItem(last.get());
}

bool JQChartDataSectionRangeItem::isLoadedSnapshot() const {
  const auto data = chartData();
  if (!data) return false;
  const auto& sections = data->aryDataSections();
  auto inRange = [&](int32_t i) { return i >= 0 && i < static_cast<int64_t>(sections.size()); };
  if (!inRange(startSectionIndex_) || !inRange(endSectionIndex_)) return false;
  // Relies on the sections' snapshot flags alone; item classes play no part, unlike in
  // isLoadedChartData.
  return sections[static_cast<size_t>(startSectionIndex_)]->hasSnapshotData() &&
         sections[static_cast<size_t>(endSectionIndex_)]->hasSnapshotData();
}

bool JQChartDataSectionRangeItem::needToUpdateRange() const {
  const auto data = chartData();
  // Compares for inequality, not order, so any change of the update time since the range was
  // stored counts. Without chart data there is nothing to recompute from, hence false.
  return data && data->dataSectionUpdatedTime() != dataSectionUpdatedTime_;
}
