/*
 * Sorts a market's trading sections into the groups a chart type needs, and counts the chart items
 * each group holds. The base class fetches and merges the flat section list;
 * updateGroupedTimeSection then brings the groups up to date from it, so it has to run after a
 * merge. Groups share the section objects with the flat list, and decoding an archive restores
 * that sharing. Days, months and years are judged in the calendar of the table's market.
 */
#include "engine/chart/JQTimeTableTrade.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/core/JQCalendar.h"
#include "platform/Log.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/chart/ChartKeyedCoding.h"

// Indexed by chart type minus 1, with -1 where no fixed count applies. The 150 minutes from 9:30
// to 12:00 give 151 one-minute items, 30 of five minutes, and 3 of sixty minutes, the last one
// partial.
const int32_t JQTimeTableTrade::morningSectionItemCounts[11] = {151, -1, -1, -1, -1, 30,
                                                                10,  5,  3,  151, 151};
const int32_t JQTimeTableTrade::afternoonSectionItemCounts[11] = {180, -1, -1, -1, -1, 36,
                                                                  12,  6,  3,  180, 180};
// The 390 minutes from 9:30 to 16:00 give 391 one-minute items, 78 of five minutes and 7 of sixty,
// the last one partial.
const int32_t JQTimeTableTrade::fullDaySectionItemCounts[11] = {391, -1, -1, -1, -1, 78,
                                                                26,  13, 7,  391, 391};

namespace {

bool isIntradayChartType(int chartType) {
  return isMinuteChartType(chartType) || isMinuteKLineChartType(chartType);
}

bool sameClock(const JQDateComponents& c, int hour, int minute) {
  return c.hour == hour && c.minute == minute;
}

}  // namespace

int32_t JQTimeTableTrade::minuteItemCountInOneDaySection(const JQTimeSection& section, int chartType,
                                                         uint8_t marketID) {
  // This test must come before the tables are indexed with chartType - 1. The result -1 means "no
  // fixed count", and the caller then counts the section itself.
  if (!isIntradayChartType(chartType)) return -1;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);
  const JQDateComponents b = calendar.components(section.beginTime());
  const JQDateComponents e = calendar.components(section.endTime());
  const auto index = static_cast<size_t>(chartType - 1);
  // Only hour and minute are compared, in the market's calendar. The half-day sessions also match
  // when both ends lie exactly one hour later.
  if ((sameClock(b, 9, 30) && sameClock(e, 12, 0)) || (sameClock(b, 10, 30) && sameClock(e, 13, 0)))
    return morningSectionItemCounts[index];
  if ((sameClock(b, 13, 0) && sameClock(e, 16, 0)) || (sameClock(b, 14, 0) && sameClock(e, 17, 0)))
    return afternoonSectionItemCounts[index];
  if (sameClock(b, 9, 30) && sameClock(e, 16, 0)) return fullDaySectionItemCounts[index];
  return -1;
}

int32_t JQTimeTableTrade::itemCountInTimeSection(const JQTimeSection& section, int chartType,
                                                 const JQCalendar& calendar) {
  return chartItemCountInSection(section.beginTime(), section.endTime(), chartType, calendar);
}

std::optional<JQGroupedTimeSectionList> JQTimeTableTrade::groupedTimeSectionForTimeSection(
    const JQTimeSectionList& sections, int chartType, uint8_t marketID) {
  // No value means the input could not be grouped at all. A list holding only null entries passes
  // this test and yields an empty group list, so callers must allow for both.
  if (sections.empty() || chartType < JQChartDataTypeMinute || chartType > JQChartDataTypeMultiDay)
    return std::nullopt;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);

  JQGroupedTimeSectionList groups;
  std::shared_ptr<JQGroupedTimeSection> open;
  JQDateComponents first;  // of the open group's first section's begin
  for (const auto& section : sections) {
    if (!section) continue;
    const JQDateComponents begin = calendar.components(section->beginTime());
    bool belongs = false;
    // A section is compared with the first section of the open group, not with its neighbour.
    // Weekly groups thus span up to 11 calendar years: one opened in 2010 takes sections through
    // 2020, and 2021 starts the next. Daily charts group by year, monthly and yearly ones use a
    // single group, and the rest group by day number.
    if (open) {
      switch (chartType) {
        case JQChartDataTypeKDay:
          belongs = begin.year == first.year;
          break;
        case JQChartDataTypeKWeek:
          belongs = begin.year - first.year <= 10;
          break;
        case JQChartDataTypeKMonth:
        case JQChartDataTypeKYear:
          belongs = true;
          break;
        default:
          belongs = begin.day == first.day;
          break;
      }
    }
    if (!belongs) {
      // The move leaves open null, and the next line gives it a fresh group at once.
      if (open) groups.push_back(std::move(open));
      open = std::make_shared<JQGroupedTimeSection>();
      first = begin;
    }

    int32_t count = 0;
    switch (chartType) {
      case JQChartDataTypeKDay: {
        const JQDateComponents end = calendar.components(section->endTime());
        // Within one month the count is plain date arithmetic, with both ends included: the 3rd to
        // the 7th gives 5. A section that crosses into another month has to be counted by
        // itemCountInTimeSection.
        count = (begin.year == end.year && begin.month == end.month)
                    ? end.day - begin.day + 1
                    : itemCountInTimeSection(*section, JQChartDataTypeKDay, calendar);
        break;
      }
      case JQChartDataTypeKWeek:
        // Weekly groups count their items in days, not weeks.
        count = itemCountInTimeSection(*section, JQChartDataTypeKDay, calendar);
        break;
      case JQChartDataTypeKMonth:
      case JQChartDataTypeKYear:
        count = itemCountInTimeSection(*section, chartType, calendar);
        break;
      default: {
        // Standard sections take their count from the tables: walking a
        // minute section is up to 391 steps.
        count = minuteItemCountInOneDaySection(*section, chartType, marketID);
        if (count < 0) count = itemCountInTimeSection(*section, chartType, calendar);
        break;
      }
    }
    // A section that ends before it begins holds nothing.
    if (count < 0) count = 0;
    // The clamp above matters here, since a negative count cast to unsigned would add billions of
    // items.
    open->setItemCount(open->itemCount() + static_cast<uint32_t>(count));
    open->aryTimeSection().push_back(section);
  }
  // The loop closes a group only when the next one starts, so the last is still open here.
  if (open) groups.push_back(std::move(open));
  return groups;
}

// Stricter than the base rule: the groups must reach today as well. A table whose sections were
// merged but not yet grouped therefore still counts as out of date.
bool JQTimeTableTrade::needToUpdateTimeTable(uint32_t now) const {
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID_);
  if (fetchedBeforeTodayOrNever(now, calendar)) return true;
  const JQTimeSectionList& sections = aryTimeSection();
  if (updatedTime() == kOpenEnd || sections.empty() || aryGroupedTimeSection_.empty()) return true;
  const auto& lastGroup = aryGroupedTimeSection_.back();
  if (!lastGroup || lastGroup->aryTimeSection().empty()) return true;
  return !calendar.isDateInSameDay(sections.back()->endTime(), now) ||
         !calendar.isDateInSameDay(lastGroup->groupEndTime(), now);
}

void JQTimeTableTrade::updateGroupedTimeSection() {
  const JQTimeSectionList& sections = aryTimeSection();
  if (sections.empty()) return;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID_);

  // First build: without earlier groups, everything is grouped from a chosen start. Intraday types
  // drop old sections first, while the other types use the full list.
  if (aryGroupedTimeSection_.empty()) {
    size_t from = 0;
    if (isIntradayChartType(chartType_)) {
      // About the last two months, and never a partial trading day.
      const int64_t cutOff = calendar.dateByAddingMonths(sections.back()->endTime(), -2);
      size_t found = sections.size();
      // Searches backwards for the latest section that begins before the cut-off. If there is
      // none, the whole list is recent enough and from stays 0.
      for (size_t i = sections.size(); i-- > 0;) {
        if (static_cast<int64_t>(sections[i]->beginTime()) < cutOff) {
          found = i;
          break;
        }
      }
      // Moves on to the first section of a different day. If the cut-off falls between the morning
      // and afternoon sections of the 3rd, found is that morning and grouping starts with the 4th.
      // When no later day exists, it starts at found itself.
      if (found < sections.size()) {
        const int day = calendar.components(sections[found]->beginTime()).day;
        from = found;
        for (size_t i = found + 1; i < sections.size(); ++i) {
          if (calendar.components(sections[i]->beginTime()).day != day) {
            from = i;
            break;
          }
        }
      }
    }
    const JQTimeSectionList source(sections.begin() + static_cast<std::ptrdiff_t>(from), sections.end());
    if (auto groups = groupedTimeSectionForTimeSection(source, chartType_, marketID_))
      aryGroupedTimeSection_.insert(aryGroupedTimeSection_.end(), groups->begin(), groups->end());
    return;
  }

  const auto& lastGroup = aryGroupedTimeSection_.back();
  // The last group already ends where the table does, so there is nothing to regroup.
  if (lastGroup && lastGroup->groupEndTime() == sections.back()->endTime()) return;
  const uint32_t groupBegin = lastGroup ? lastGroup->groupBeginTime() : 0;
  // Regroups from the section that opened the last group, because new sections may belong to it.
  // If that group held only today's morning and the afternoon has arrived, the result is one group
  // with both. Without a section of the same begin, the groups stay as they are.
  for (size_t i = sections.size(); i-- > 0;) {
    if (sections[i]->beginTime() != groupBegin) continue;
    const JQTimeSectionList source(sections.begin() + static_cast<std::ptrdiff_t>(i), sections.end());
    auto groups = groupedTimeSectionForTimeSection(source, chartType_, marketID_);
    if (groups && !groups->empty()) {
      // The old group goes only once its replacement exists. The pop also ends the life of the
      // element lastGroup refers to, so its begin time had to be copied beforehand.
      aryGroupedTimeSection_.pop_back();
      aryGroupedTimeSection_.insert(aryGroupedTimeSection_.end(), groups->begin(), groups->end());
    }
    return;
  }
}

std::string JQTimeTableTrade::description() const {
  return fmt::format("JQTimeTableTrade: \nmarket_id {}  chartType {}   {} aryGroupedTimeSection.count {} \n{}", marketID_,
                     chartDataTypeName(chartType_), chartType_, aryGroupedTimeSection_.size(),
                     JQTimeTable::description());
}

void JQTimeTableTrade::encodeWithCoder(nlohmann::json& coder) const {
  JQTimeTable::encodeWithCoder(coder);
  coder["marketID"] = static_cast<int32_t>(marketID_);
  // The chart type is stored under "klineType", the key initWithCoder reads it from.
  coder["klineType"] = static_cast<int32_t>(chartType_);
  nlohmann::json groups = nlohmann::json::array();
  for (const auto& g : aryGroupedTimeSection_) {
    nlohmann::json one = nlohmann::json::object();
    g->encodeWithCoder(one);
    groups.push_back(std::move(one));
  }
  coder["aryGroupedTimeSection"] = std::move(groups);
}

std::shared_ptr<JQTimeTableTrade> JQTimeTableTrade::initWithCoder(const nlohmann::json& coder) {
  auto table = std::make_shared<JQTimeTableTrade>();
  if (!table->decodeBaseWithCoder(coder)) return nullptr;
  const int64_t market = keyedInt64(coder, "marketID");
  // Checked before narrowing to u8, where 256 would otherwise silently become market 0.
  if (market < 0 || market > 255) return nullptr;
  table->marketID_ = static_cast<uint8_t>(market);
  table->chartType_ = keyedInt32(coder, "klineType");
  if (const nlohmann::json* groups = keyedObject(coder, "aryGroupedTimeSection")) {
    if (!groups->is_array()) return nullptr;
    // Groups point at the table's own sections again, as before archiving.
    std::unordered_map<uint64_t, std::shared_ptr<JQTimeSection>> byTimes;
    // The key packs begin into the high 32 bits and end into the low ones, so begin 1 and end 2
    // give 0x100000002. If two sections have the same times, emplace keeps the first.
    for (const auto& s : table->aryTimeSection())
      byTimes.emplace((uint64_t{s->beginTime()} << 32) | s->endTime(), s);
    for (const auto& one : *groups) {
      auto g = JQGroupedTimeSection::initWithCoder(one);
      // One malformed group rejects the whole archive.
      if (!g) return nullptr;
      for (auto& s : g->aryTimeSection()) {
        auto it = byTimes.find((uint64_t{s->beginTime()} << 32) | s->endTime());
        // A group section with no match in the table keeps its own decoded object.
        if (it != byTimes.end()) s = it->second;
      }
      table->aryGroupedTimeSection_.push_back(std::move(g));
    }
  }
  return table;
}
