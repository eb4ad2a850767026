#include "engine/chart/JQTimeTableTrade.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/core/JQCalendar.h"

const int32_t JQTimeTableTrade::morningSectionItemCounts[11] = {151, -1, -1, -1, -1, 30,
                                                                10,  5,  3,  151, 151};
const int32_t JQTimeTableTrade::afternoonSectionItemCounts[11] = {180, -1, -1, -1, -1, 36,
                                                                  12,  6,  3,  180, 180};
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
  if (!isIntradayChartType(chartType)) return -1;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);
  const JQDateComponents b = calendar.components(section.beginTime());
  const JQDateComponents e = calendar.components(section.endTime());
  const auto index = static_cast<size_t>(chartType - 1);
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
      if (open) groups.push_back(std::move(open));
      open = std::make_shared<JQGroupedTimeSection>();
      first = begin;
    }

    int32_t count = 0;
    switch (chartType) {
      case JQChartDataTypeKDay: {
        const JQDateComponents end = calendar.components(section->endTime());
        count = (begin.year == end.year && begin.month == end.month)
                    ? end.day - begin.day + 1
                    : itemCountInTimeSection(*section, JQChartDataTypeKDay, calendar);
        break;
      }
      case JQChartDataTypeKWeek:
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
    open->setItemCount(open->itemCount() + static_cast<uint32_t>(count));
    open->aryTimeSection().push_back(section);
  }
  if (open) groups.push_back(std::move(open));
  return groups;
}
