#pragma once

#include <cstdint>
#include <optional>

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQTimeSection.h"

class JQCalendar;

// The trading-time table of one market and chart type. For now it holds the
// counting and grouping rules that turn a table's sections into groups.
class JQTimeTableTrade {
 public:
  // Standard item counts of a Hong Kong morning, afternoon and US full-day
  // section, indexed by chart type minus 1; −1 for the daily and longer types.
  static const int32_t morningSectionItemCounts[11];
  static const int32_t afternoonSectionItemCounts[11];
  static const int32_t fullDaySectionItemCounts[11];

  // The standard count of an intraday section, or −1 when the type is not
  // intraday or the section is not one of the standard sections.
  static int32_t minuteItemCountInOneDaySection(const JQTimeSection& section, int chartType,
                                                uint8_t marketID);

  // The count of a section by the counting rule.
  static int32_t itemCountInTimeSection(const JQTimeSection& section, int chartType,
                                        const JQCalendar& calendar);

  // The sections cut into groups (a trading day, a calendar year, up to
  // eleven calendar years, or all of them, by chart type); nullopt for an
  // empty list or a chart type outside 1 to 11.
  static std::optional<JQGroupedTimeSectionList> groupedTimeSectionForTimeSection(
      const JQTimeSectionList& sections, int chartType, uint8_t marketID);
};
