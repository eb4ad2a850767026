/*
 * Builds, fills and stores the chart of one stock. A trading-time table first lays out the
 * sections with their items, snapshot points are then merged into those items by time, and
 * indicators are calculated over the joined items and handed back to sections and items. The flat
 * section index ties these steps together: it mirrors the sections item by item, so it is rebuilt
 * after the layout and after the merge drops sections, and decoding refuses a record in which the
 * two differ. Version counters and update times record each change.
 */
#include "engine/chart/JQChartData.h"

#include "engine/chart/ChartDataCodingUtilities.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQKlineIndicatorCalculator.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/core/JQStock.h"
#include "platform/Log.h"

#include <algorithm>
#include <mutex>

namespace {

// Gives the decoders of all classes one signature, returning the protocol's base pointer, so that
// a plain function pointer to each fits into ChartCodingClass.
template <class T>
std::shared_ptr<JQChartCodingProtocol> decodeChartItemAs(ChartCodingReader& coder) {
  return T::initWithChartCoder(coder);
}

template <class T>
ChartCodingClass codingClass(uint8_t code, const char* name) {
  return ChartCodingClass{code, std::type_index(typeid(T)), name, &T::classSizeForChartCoding, &decodeChartItemAs<T>};
}

uint8_t marketIDOfStock(const ChartDataEnvironment& environment, uint64_t stockID) {
  const auto stock = environment.stockByID(stockID);
  return stock ? stock->marketID() : 0;
}

}  // namespace

// The codes are written into array records, so changing one makes records that are already cached
// undecodable. Both constructors and the decoder call this, so the classes are known before any
// chart data is encoded or decoded.
void JQChartData::registerChartCodingClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    ChartDataCodingUtilities::registerClass(codingClass<JQChartData>(100, "JQChartData"));
    ChartDataCodingUtilities::registerClass(codingClass<JQChartDataSection>(101, "JQChartDataSection"));
    ChartDataCodingUtilities::registerClass(codingClass<JQChartDataSectionIndex>(102, "JQChartDataSectionIndex"));
  });
}

bool isMainChartIndicatorType(int type) { return type >= 9 && type <= 12; }

std::shared_ptr<JQChartData> JQChartData::chartDataWithStockID(uint64_t stockID, int type,
                                                               ChartDataEnvironment environment) {
  return std::make_shared<JQChartData>(stockID, type, std::move(environment));
}

JQChartData::JQChartData() { registerChartCodingClasses(); }

JQChartData::JQChartData(uint64_t stockID, int type, ChartDataEnvironment environment)
    : environment_(std::move(environment)), type_(type), stockID_(stockID) {
  registerChartCodingClasses();
}

void JQChartData::setEnvironment(const ChartDataEnvironment& environment) {
  environment_ = environment;
  for (const auto& section : aryDataSections_) {
    if (section) section->setEnvironment(environment);
  }
}

uint32_t JQChartData::beginTime() const {
  return aryDataSections_.empty() ? 0 : aryDataSections_.front()->beginTime();
}

uint32_t JQChartData::endTime() const { return aryDataSections_.empty() ? 0 : aryDataSections_.back()->endTime(); }

// Must run after every change to the sections or their item lists, since entries are positions and
// not pointers. Sections with 2 and 1 items give the entries (0,0), (0,1), (1,0), in the order the
// decoder checks.
void JQChartData::updateSectionIndexItem() {
  JQChartDataSectionIndexList index;
  size_t total = 0;
  for (const auto& s : aryDataSections_) total += s->aryItems().size();
  index.reserve(total);
  for (size_t i = 0; i < aryDataSections_.size(); ++i) {
    const auto& items = aryDataSections_[i]->aryItems();
    for (size_t j = 0; j < items.size(); ++j)
      index.push_back(std::make_shared<JQChartDataSectionIndex>(items[j]->time(), static_cast<int32_t>(i),
                                                                static_cast<int32_t>(j)));
  }
  arySectionIndex_ = std::move(index);
}

// An entry that no longer fits the sections gives nullptr, so an index entry kept from before a
// merge cannot read out of range. It may still name a different item than it once did.
std::shared_ptr<JQSnapshotItem> JQChartData::itemWithSectionIndexItem(const JQChartDataSectionIndex& entry) const {
  if (entry.sectionIndex() < 0 || entry.sectionOffset() < 0) return nullptr;
  const auto si = static_cast<size_t>(entry.sectionIndex());
  if (si >= aryDataSections_.size()) return nullptr;
  const auto& items = aryDataSections_[si]->aryItems();
  const auto so = static_cast<size_t>(entry.sectionOffset());
  return so < items.size() ? items[so] : nullptr;
}

// Appends sections for the group that dataBeginTime falls into and for each non-null group after
// it; sections already present stay in front. A table for another chart type or market is refused
// before anything changes.
void JQChartData::updateDataSectionWithTradeTimeTable(const ChartTimeTable& table, uint32_t dataBeginTime) {
  const uint8_t marketID = ChartTimeTableSource::mappedMarketIDForMarketID(marketIDOfStock(environment_, stockID_));
  if (table.chartType != protocolTypeWithChartDataType(type_) || table.marketID != marketID) {
    LOG_ERROR("JQTimeTableTrade's chart type or market id not match!");
    return;
  }
  const auto& groups = table.aryGroupedTimeSection;
  if (groups.empty()) return;
  // groups.size() stands for "not found". With groups 100-200 and 300-400, a begin of 150 picks
  // the first, 250 lies in the gap and picks the second, and 450 lies after both and falls back to
  // the first with an error logged.
  size_t start = groups.size();
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i] && groups[i]->groupBeginTime() <= dataBeginTime && dataBeginTime <= groups[i]->groupEndTime()) {
      start = i;
      break;
    }
  }
  if (start == groups.size()) {
    for (size_t i = 0; i < groups.size(); ++i) {
      if (groups[i] && groups[i]->groupBeginTime() > dataBeginTime) {
        start = i;
        break;
      }
    }
  }
  if (start == groups.size()) {
    LOG_ERROR("updateDataSectionWithTradeTimeTable  NSNotFound != gtsIndex");
    start = 0;
  }
  if (!groups[start]) return;
  // The group is cut at dataBeginTime so that the first section does not start before it. The cut
  // group has fewer items than the whole one, so its count is worked out again before the section
  // is made from it.
  auto first = groups[start]->splitNewGroupedTimeSectionWithBeginTime(dataBeginTime, type_, table.marketID);
  if (first)
    first->updateItemCountWithChartType(type_, table.marketID);
  else
    first = groups[start];  // a begin after every group: the first group whole
  if (first)
    aryDataSections_.push_back(JQChartDataSection::dataSectionWithStockID(stockID_, type_, first, environment_));
  for (size_t i = start + 1; i < groups.size(); ++i)
    if (groups[i])
      aryDataSections_.push_back(JQChartDataSection::dataSectionWithStockID(stockID_, type_, groups[i], environment_));
  updateSectionIndexItem();
  dataSectionUpdatedTime_ = ChartDataEnvironment::deviceTime();
  // Remembers the end of the table's last time section, the value checkDataSectionUpdateStatus
  // later compares with the cached table.
  if (!table.aryTimeSection.empty() && table.aryTimeSection.back())
    timeTableUpdatedTime_ = table.aryTimeSection.back()->endTime();
  if (!aryDataSections_.empty() && !aryDataSections_.back()->aryItems().empty()) {
    const auto& last = aryDataSections_.back()->aryItems().back();
    const uint32_t groupEnd = groups.back() ? groups.back()->groupEndTime() : 0;
    if (last->time() != groupEnd)
      LOG_WARN("JQChartData updateDataSectionWithTradeTimeTable {}  not to latest time lastSnapshotItem {}  {}  "
               "groupEndTime {}",
               stockID_, last->description(), last->time(), groupEnd);
  }
}

int JQChartData::checkDataSectionUpdateStatus(const ChartTimeTableSource& tables) const {
  const auto stock = environment_.stockByID(stockID_);
  if (!stock) return 0;
  const auto table = tables.getCachedTradeTimeTable(stock->marketID(), type_);
  if (!table) return 0;
  const uint32_t end =
      table->aryTimeSection.empty() || !table->aryTimeSection.back() ? 0 : table->aryTimeSection.back()->endTime();
  // Only the end of the last time section is compared, so a table that differs elsewhere but ends
  // at the same time still counts as current.
  return timeTableUpdatedTime_ == end ? 1 : 2;
}

// Merges in stages: find the first usable point, find its section, cut that section and drop the
// ones before it, rebuild the index, then walk items and points side by side. Points and items
// must both be in ascending time order, because the walk never goes back.
void JQChartData::updateDataSectionWithUpdatedSnapshotData() {
  if (arySnapshotItems_.empty() || arySectionIndex_.empty()) return;
  isFirstTimeFetchSnapshot_ = false;
  dataSectionUpdatedTime_ = ChartDataEnvironment::deviceTime();
  ++dataVersion_;

  // The points are taken out at once, so they are used up even when none reaches the index's first
  // time and the merge ends early.
  const JQChartItems points = std::move(arySnapshotItems_);
  arySnapshotItems_.clear();
  const uint32_t firstIndexTime = arySectionIndex_.front()->time();
  size_t firstPoint = points.size();
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i] && points[i]->time() >= firstIndexTime) {
      firstPoint = i;
      break;
    }
  }
  if (firstPoint == points.size()) return;
  const uint32_t pointTime = points[firstPoint]->time();

  size_t k = 0;
  bool located = false;
  for (const auto& entry : arySectionIndex_) {
    if (entry->time() == pointTime) {
      k = static_cast<size_t>(std::max(0, entry->sectionIndex()));
      located = true;
      break;
    }
  }
  if (!located) LOG_WARN("updateDataSectionWithUpdatedSnapshotData  NSNotFound != firstIndexItemIndex");
  // The index can name a section that is no longer there; the merge then starts at the first
  // section, as it does when no entry has the point's time.
  if (k >= aryDataSections_.size()) k = 0;

  auto& S = aryDataSections_[k];
  auto& items = S->aryItems();
  // The first point lies strictly inside this section, so its group is cut to begin there and the
  // surplus items are removed from the front. With 240 items and a new group of 100, the first 140
  // go and the last 100 stay.
  if (!items.empty() && pointTime > items.front()->time() && pointTime < items.back()->time() &&
      S->groupedTimeSection()) {
    const uint8_t marketID = marketIDOfStock(environment_, stockID_);
    auto group = S->groupedTimeSection()->splitNewGroupedTimeSectionWithBeginTime(pointTime, type_, marketID);
    if (group) {
      group->updateItemCountWithChartType(type_, marketID);
      S->setGroupedTimeSection(group);
      if (items.size() > group->itemCount()) {
        items.erase(items.begin(), items.end() - group->itemCount());
        if (!items.empty()) S->setLastClosePrice(items.front()->price());
      }
    }
  }
  // Section k itself is kept, so front() below has a section to read. Erasing shifts the section
  // numbers, hence the index is rebuilt straight away.
  aryDataSections_.erase(aryDataSections_.begin(), aryDataSections_.begin() + static_cast<std::ptrdiff_t>(k));
  updateSectionIndexItem();

  // Items before the first matching point have no earlier price to repeat, so they start from the
  // first section's last close.
  uint32_t carried = aryDataSections_.front()->lastClosePrice();
  size_t cursor = firstPoint;
  bool pastLastPoint = false;
  const bool futureAfterPoints = isMinuteKLineChartType(type_);
  for (auto& section : aryDataSections_) {
    // Sections that already have data keep their prices. Points that belong to them are passed
    // over later, as being earlier than the next section's items.
    if (section->hasChartData()) continue;
    section->setHasSnapshotData(true);
    section->setDataUpdatedTime(dataSectionUpdatedTime_);
    section->setDataVersion(section->dataVersion() + 1);
    for (auto& item : section->aryItems()) {
      // Points older than the item are skipped, an equal time sets the price, and a later point
      // leaves the item with the carried price while the cursor waits. With points 931 = 10 and
      // 933 = 12, the items 931, 932 and 933 get 10, 10 and 12.
      while (!pastLastPoint && cursor < points.size()) {
        const auto& point = points[cursor];
        if (!point || point->time() < item->time()) {
          ++cursor;
          continue;
        }
        if (point->time() == item->time()) {
          item->setPrice(point->price());
          carried = point->price();
          ++cursor;
          if (cursor >= points.size()) pastLastPoint = true;
        } else {
          item->setPrice(carried);
        }
        break;
      }
      if (pastLastPoint && futureAfterPoints) item->setItemType(JQChartDataItemTypeFuture);
    }
    // Fills what is still 0, such as items after the last point, with the nearest price before it
    // in the section. With a last close of 8, the prices 0, 9, 0 become 8, 9, 9.
    uint32_t lastNonZero = section->lastClosePrice();
    for (auto& item : section->aryItems()) {
      if (item->price() == 0)
        item->setPrice(lastNonZero);
      else
        lastNonZero = item->price();
    }
  }
}

uint32_t JQChartData::updateSnapshotBeginTime() const {
  if (aryDataSections_.empty() || aryDataSections_.back()->hasSnapshotData()) return 0;
  // The last section lacks snapshot data here, so the loop steps back at least once and i is a
  // valid position. If only the first of three sections has data, i stops at 1.
  size_t i = aryDataSections_.size();
  while (i > 0 && !aryDataSections_[i - 1]->hasSnapshotData()) --i;
  return aryDataSections_[i]->beginTime();
}

// Joins the items of all sections from the first one with chart data to the end, so an indicator
// can look back across section borders, then deals the results out again in the same order.
void JQChartData::recalculateIndicatorForType(int type, const JQIndicatorSetting* setting, const void* context) {
  // Without any section that has data this stays at the end, no items are collected, and the
  // method returns with versions and markers unchanged.
  size_t firstSection = aryDataSections_.size();
  for (size_t i = 0; i < aryDataSections_.size(); ++i) {
    if (aryDataSections_[i]->hasChartData()) {
      firstSection = i;
      break;
    }
  }
  JQChartItems& items = indicatorInput_;
  items.clear();
  for (size_t i = firstSection; i < aryDataSections_.size(); ++i) {
    const auto& sectionItems = aryDataSections_[i]->aryItems();
    items.insert(items.end(), sectionItems.begin(), sectionItems.end());
  }
  const size_t inputCount = items.size();
  if (items.empty()) return;
  if (!indicatorBuffers_) indicatorBuffers_ = IndicatorBuffers::create();
  std::optional<JQIndicatorItems> result;
  {
    IndicatorBuffers::Scope scope(indicatorBuffers_);
    result = JQKlineIndicatorCalculator::calculateWithItems(items, type, setting, context);
  }
  // The input holds the items only for the calculation.
  items.clear();
  if (!result || result->empty()) return;
  // Results are matched to items by position alone, so one missing or extra result would shift the
  // values of all that follow. The memory still goes back to the buffers.
  if (result->size() != inputCount) {
    LOG_ERROR("aryIndicator.count != mtAryItems.count");
    indicatorBuffers_->giveBack(std::move(*result));
    return;
  }
  const uint32_t now = ChartDataEnvironment::deviceTime();
  // offset is the position of the section's first item in the joined list: sections of 3 and 2
  // items take results 0 to 2 and 3 to 4. Testing n > 0 first keeps offset + n - 1 from wrapping
  // for an empty section.
  size_t offset = 0;
  for (size_t i = firstSection; i < aryDataSections_.size(); ++i) {
    auto& section = *aryDataSections_[i];
    const size_t n = section.aryItems().size();
    if (n > 0 && offset + n - 1 < result->size()) {
      // Assigned into the section's list, which keeps its room.
      section.dicIndicatorItems()[static_cast<unsigned>(type)].assign(
          result->begin() + static_cast<std::ptrdiff_t>(offset), result->begin() + static_cast<std::ptrdiff_t>(offset + n));
      section.setIndicatorUpdatedTime(now);
      for (size_t j = 0; j < n; ++j)
        section.aryItems()[j]->dicIndicatorItems()[static_cast<unsigned>(type)] = (*result)[offset + j];
    }
    offset += n;
  }
  // Must come after the loop, since the results are moved away here.
  indicatorBuffers_->giveBack(std::move(*result));
  auto& marker = dicIndicatorUpdateMarker_[static_cast<unsigned>(type)];
  if (!marker) marker = std::make_shared<JQDataUpdateMarker>();
  marker->setDataVersion(marker->dataVersion() + 1);
  marker->setDataUpdatedTime(now);
  ++dataVersion_;
}

std::string JQChartData::description() const {
  return "JQChartData " + chartDataTypeName(type_) + " stockID " + std::to_string(stockID_) + " sections " +
         std::to_string(aryDataSections_.size()) + " items " + std::to_string(arySectionIndex_.size());
}

size_t JQChartData::sizeForChartCoding() const {
  // 18 is the fixed part: type 1, stockID 8, two times of 4 each, and the flag 1. A new field must
  // be added here, in classSizeForChartCoding, in the encoder and in the decoder, or
  // encodeChartBlob rejects the record.
  return 18 + sizeForChartCodingOfArray(arySectionIndex_) + sizeForChartCodingOfArray(aryDataSections_);
}

bool JQChartData::encodeWithChartCoder(ChartCodingWriter& coder) const {
  // The type takes one byte, so only values from 0 to 255 come back unchanged.
  coder.putU8(static_cast<uint8_t>(type_));
  coder.putU64(stockID_);
  coder.putU32(dataSectionUpdatedTime_);
  coder.putU32(timeTableUpdatedTime_);
  coder.putU8(isFirstTimeFetchSnapshot_ ? 1 : 0);
  if (!coder.ok()) return false;
  if (!encodeArrayWithChartCoder(arySectionIndex_, coder)) return false;
  return encodeArrayWithChartCoder(aryDataSections_, coder) && coder.ok();
}

// Reads the fields in exactly the order encodeWithChartCoder writes them. Versions, indicators and
// markers of the chart data are not part of the record, so they start afresh.
std::shared_ptr<JQChartData> JQChartData::initWithChartCoder(ChartCodingReader& coder) {
  registerChartCodingClasses();
  auto data = std::make_shared<JQChartData>();
  data->type_ = coder.getU8();
  data->stockID_ = coder.getU64();
  data->dataSectionUpdatedTime_ = coder.getU32();
  data->timeTableUpdatedTime_ = coder.getU32();
  data->isFirstTimeFetchSnapshot_ = coder.getU8() != 0;
  if (!coder.ok()) return nullptr;
  auto index = decodeArrayWithChartCoder<JQChartDataSectionIndex>(coder);
  if (!index) return nullptr;
  auto sections = decodeArrayWithChartCoder<JQChartDataSection>(coder);
  if (!sections) return nullptr;
  data->arySectionIndex_ = std::move(*index);
  data->aryDataSections_ = std::move(*sections);
  // The cache is untrusted: sections of another stock or type, or an index
  // that does not point at every item in order, make the record damaged.
  size_t total = 0;
  for (const auto& s : data->aryDataSections_) {
    if (s->stockID() != data->stockID_ || s->type() != data->type_) {
      coder.fail();
      return nullptr;
    }
    total += s->aryItems().size();
  }
  // Equal totals are checked first, because the loops below step through the index once per item
  // and would otherwise run past its end.
  if (total != data->arySectionIndex_.size()) {
    coder.fail();
    return nullptr;
  }
  size_t position = 0;
  for (size_t i = 0; i < data->aryDataSections_.size(); ++i) {
    const auto& items = data->aryDataSections_[i]->aryItems();
    for (size_t j = 0; j < items.size(); ++j, ++position) {
      const auto& entry = *data->arySectionIndex_[position];
      if (entry.sectionIndex() != static_cast<int32_t>(i) || entry.sectionOffset() != static_cast<int32_t>(j) ||
          entry.time() != items[j]->time()) {
        coder.fail();
        return nullptr;
      }
    }
  }
  data->dataVersion_ = 1;
  return data;
}
