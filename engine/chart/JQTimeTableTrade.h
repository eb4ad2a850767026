#pragma once

#include <cstdint>
#include <optional>

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQTimeSection.h"
#include "engine/chart/JQTimeTable.h"

class JQCalendar;

// The trading periods of one market for one chart type (quote command 6150),
// and the groups chart data lays itself out by. The groups share their
// section objects with aryTimeSection; neither a section nor a group is
// changed once it is in a table, so a copy of the table (copied lists,
// shared elements) is an immutable snapshot for readers on other queues.
class JQTimeTableTrade : public JQTimeTable {
 public:
  JQTimeTableTrade() = default;
  JQTimeTableTrade(uint8_t marketID, int chartType) : marketID_(marketID), chartType_(chartType) {}

  const JQGroupedTimeSectionList& aryGroupedTimeSection() const { return aryGroupedTimeSection_; }
  void setAryGroupedTimeSection(JQGroupedTimeSectionList v) { aryGroupedTimeSection_ = std::move(v); }
  uint8_t marketID() const { return marketID_; }
  void setMarketID(uint8_t v) { marketID_ = v; }
  int chartType() const { return chartType_; }
  void setChartType(int v) { chartType_ = v; }

  // The trade-table rule, in the market's calendar: also out of date without
  // groups, or when the last group does not end today.
  using JQTimeTable::needToUpdateTimeTable;
  bool needToUpdateTimeTable(uint32_t now) const override;
  // Builds the groups (intraday types: about the last two months, whole
  // days only), or rebuilds the last group and appends the new ones.
  void updateGroupedTimeSection();

  std::string description() const override;

  // Keyed archive: the base keys, "marketID", "klineType" and
  // "aryGroupedTimeSection". Decoded groups share the table's sections.
  void encodeWithCoder(nlohmann::json& coder) const override;
  static std::shared_ptr<JQTimeTableTrade> initWithCoder(const nlohmann::json& coder);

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

 private:
  JQGroupedTimeSectionList aryGroupedTimeSection_;
  uint8_t marketID_ = 0;
  int chartType_ = 0;
};
