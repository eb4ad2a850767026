/*
 * Computes where chart items fall between two times and how many fit. A signed 64-bit step is
 * derived from the chart type, turned into the next or previous item time, and repeated from the
 * first item time to count a section. Steps are fixed for minute and day types, while week, month
 * and year steps are measured through the calendar passed in. Results are held within the u32
 * range.
 */
#include "engine/chart/JQChartItemTime.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/chart/JQChartDataType.h"
#include "engine/core/JQCalendar.h"
#include "platform/Log.h"

namespace {

constexpr int64_t kU32Max = UINT32_MAX;

// Sums are made in 64 bits and pinned here, so a step past either end sticks instead of wrapping:
// 100 - 300 gives 0.
int64_t clampToU32(int64_t t) { return t < 0 ? 0 : (t > kU32Max ? kU32Max : t); }

// The distance of one step from `time` in the given direction; 0 for an
// unknown chart type.
int64_t stepOfChartType(int chartType, uint32_t time, bool forward, const JQCalendar& calendar) {
  switch (chartType) {
    case JQChartDataTypeMinute:
    case JQChartDataTypeM1:
    case JQChartDataTypeMultiDay:
      return 60;
    case JQChartDataTypeKDay:
      return 86400;
    case JQChartDataTypeKWeek: {
      const int64_t other = calendar.dateByAddingDays(time, forward ? 7 : -7);
      // Both directions yield a positive distance; the caller adds or subtracts it.
      int64_t step = forward ? other - time : time - other;
      if (step == 0) {
        LOG_ERROR("stepTime is zero in changing Week begin {}  {}  direction {}", time,
                  stringFromChartTime(time), forward ? 1 : 0);
        // Seven days in seconds. A step of 0 would end the counting walk after its first item.
        step = 604800;
      }
      return step;
    }
    case JQChartDataTypeKMonth: {
      const JQDateComponents c = calendar.components(time);
      // The target is midnight on the first of the neighbouring month, so the step depends on the
      // day: from 15 March it reaches 1 April or 1 February. December forward passes month 13 and
      // January backward month 0, which dateFromComponents has to carry into the next or previous
      // year.
      const int64_t other =
          calendar.dateFromComponents(JQDateComponents{c.year, c.month + (forward ? 1 : -1), 1, 0, 0, 0});
      return forward ? other - time : time - other;
    }
    case JQChartDataTypeKYear: {
      const JQDateComponents c = calendar.components(time);
      // Same rule with 1 January: from mid-2023 forward reaches 1 January 2024, backward 1 January
      // 2022.
      const int64_t other =
          calendar.dateFromComponents(JQDateComponents{c.year + (forward ? 1 : -1), 1, 1, 0, 0, 0});
      return forward ? other - time : time - other;
    }
    case JQChartDataTypeM5:
      return 300;
    case JQChartDataTypeM15:
      return 900;
    case JQChartDataTypeM30:
      return 1800;
    case JQChartDataTypeM60:
      return 3600;
    default:
      LOG_ERROR("nextItemTimeOfChartData unknow chartType {}", chartType);
      return 0;
  }
}

}  // namespace

uint32_t nextItemTimeOfChartData(int chartType, uint32_t time, bool forward, uint32_t limit,
                                 const JQCalendar& calendar) {
  const int64_t step = stepOfChartType(chartType, time, forward, calendar);
  if (forward) {
    const int64_t next = static_cast<int64_t>(time) + step;
    // Only a step that crosses the limit is clamped. For M5 with limit 1200, 1000 gives 1200, but
    // 1200 gives 1500, and that lets a counting loop move past its end.
    if (time < limit && next > limit) return limit;
    return static_cast<uint32_t>(clampToU32(next));
  }
  const int64_t previous = static_cast<int64_t>(time) - step;
  if (time > limit && previous < limit) return limit;
  return static_cast<uint32_t>(clampToU32(previous));
}

uint32_t firstItemTimeOfChartData(uint32_t beginTime, int chartType, uint32_t endTime,
                                  const JQCalendar& calendar) {
  switch (chartType) {
    // The min below matters when beginTime equals endTime: that step starts on the limit and is
    // not clamped, so it is pulled back to endTime.
    case JQChartDataTypeM5:
    case JQChartDataTypeM15:
    case JQChartDataTypeM30:
    case JQChartDataTypeM60:
      // A bar is stamped with its close: the first one a step after the open.
      return std::min(nextItemTimeOfChartData(chartType, beginTime, true, endTime, calendar), endTime);
    case JQChartDataTypeMinute:
    case JQChartDataTypeM1:
    case JQChartDataTypeMultiDay:
      // The afternoon's opening minute belongs to the lunch-break item.
      if (calendar.components(beginTime).hour >= 13)
        return static_cast<uint32_t>(std::min<int64_t>(int64_t{beginTime} + 60, endTime));
      return beginTime;
    default:
      return beginTime;
  }
}

int32_t chartItemCountInSection(uint32_t beginTime, uint32_t endTime, int chartType,
                                const JQCalendar& calendar) {
  int32_t count = 0;
  // M5 from 0 to 900 counts 300, 600 and 900, three items. Up to 1000 it counts four, because the
  // last partial step is clamped to 1000 and counted as an item.
  uint32_t t = firstItemTimeOfChartData(beginTime, chartType, endTime, calendar);
  while (t <= endTime) {
    ++count;
    const uint32_t next = nextItemTimeOfChartData(chartType, t, true, endTime, calendar);
    // An unknown type, or a section ending at the last second of the clock,
    // makes no progress: the walk ends there.
    if (next <= t) break;
    t = next;
  }
  return count;
}

std::string stringFromChartTime(uint32_t time) {
  static constexpr std::array<const char*, 7> kWeekdays = {"SUN", "MON", "TUE", "WED",
                                                           "THU", "FRI", "SAT"};
  static constexpr std::array<const char*, 12> kMonths = {" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ",
                                                          " 7 ", " 8 ", " 9 ", "10 ", "11 ", "12 "};
  const JQCalendar& calendar = JQCalendar::defaultHongKongCalendar();
  const JQDateComponents c = calendar.components(time);
  // Calendar weekdays run from 1 for Sunday; a field out of range prints as empty text instead of
  // indexing outside the table.
  const char* weekday = (c.weekday >= 1 && c.weekday <= 7) ? kWeekdays[c.weekday - 1] : "";
  const char* month = (c.month >= 1 && c.month <= 12) ? kMonths[c.month - 1] : "";
  return fmt::format("{} {}{}, {} {:02}:{:02}:{:02} {}", c.year, month, c.day, weekday, c.hour, c.minute,
                     c.second, calendar.timeZoneAbbreviation(time));
}
