#include "engine/chart/JQChartItemTime.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQTimeSection.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/core/JQCalendar.h"
#include "tests/engine/chart/ChartTestTimes.h"

using namespace charttest;

namespace {

const JQCalendar& hkCal() { return JQCalendar::defaultHongKongCalendar(); }
const JQCalendar& nyCal() { return JQCalendar::defaultUSCalendar(); }

// Every item time of a section, by first and next item time.
std::vector<uint32_t> walk(uint32_t begin, uint32_t end, int type, const JQCalendar& cal) {
  std::vector<uint32_t> times;
  for (uint32_t t = firstItemTimeOfChartData(begin, type, end, cal); t <= end && times.size() < 1000;
       t = nextItemTimeOfChartData(type, t, true, end, cal))
    times.push_back(t);
  return times;
}

TEST(ChartDataType, PredicatesAndNames) {
  for (int type = -1; type <= 12; ++type) {
    EXPECT_EQ(isMinuteChartType(type), type == 1 || type == 11) << type;
    EXPECT_EQ(isMinuteKLineChartType(type), type >= 6 && type <= 10) << type;
  }
  EXPECT_EQ(chartDataTypeName(0), "JQChartDataTypeNone       ");
  EXPECT_EQ(chartDataTypeName(11), "JQChartDataTypeMultiDay   ");
  EXPECT_EQ(chartDataTypeName(12), "JQChartDataTypeUnknown    ");
  EXPECT_EQ(chartDataTypeName(-3), "JQChartDataTypeUnknown    ");
  EXPECT_EQ(chartDataTypeName(7).size(), 26u);
}

struct SectionCase {
  const char* name;
  uint8_t market;
  uint32_t begin;
  uint32_t end;
  int minuteCount;
  std::vector<uint32_t> m60Stamps;
};

// The standard sections hold the counts of the standard tables, both by the
// tables and by walking them.
TEST(ChartItemTime, StandardSectionCounts) {
  const std::vector<SectionCase> cases = {
      {"hk morning", kHongKongMarket, hk(2015, 3, 3, 9, 30), hk(2015, 3, 3, 12, 0), 151,
       {hk(2015, 3, 3, 10, 30), hk(2015, 3, 3, 11, 30), hk(2015, 3, 3, 12, 0)}},
      {"hk afternoon", kHongKongMarket, hk(2015, 3, 3, 13, 0), hk(2015, 3, 3, 16, 0), 180,
       {hk(2015, 3, 3, 14, 0), hk(2015, 3, 3, 15, 0), hk(2015, 3, 3, 16, 0)}},
      {"us full day", kUSMarket, ny(2015, 3, 3, 9, 30), ny(2015, 3, 3, 16, 0), 391,
       {ny(2015, 3, 3, 10, 30), ny(2015, 3, 3, 11, 30), ny(2015, 3, 3, 12, 30), ny(2015, 3, 3, 13, 30),
        ny(2015, 3, 3, 14, 30), ny(2015, 3, 3, 15, 30), ny(2015, 3, 3, 16, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JQCalendar& cal = JQCalendar::calendarWithMarketID(c.market);
    const JQTimeSection section(c.begin, c.end);
    for (int type : {1, 10, 11}) {
      EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(section, type, c.market), c.minuteCount);
      EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(section, type, cal), c.minuteCount);
    }
    EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(section, 9, c.market),
              static_cast<int>(c.m60Stamps.size()));
    EXPECT_EQ(walk(c.begin, c.end, 9, cal), c.m60Stamps);
    // Every other intraday type: the table agrees with the counting rule.
    for (int type : {6, 7, 8})
      EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(section, type, c.market),
                JQTimeTableTrade::itemCountInTimeSection(section, type, cal))
          << type;
    for (int type : {0, 2, 3, 4, 5, 12})
      EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(section, type, c.market), -1) << type;
  }
  // The first minute item of the morning is the open, of the afternoon 13:01.
  EXPECT_EQ(walk(hk(2015, 3, 3, 9, 30), hk(2015, 3, 3, 12, 0), 1, hkCal()).front(), hk(2015, 3, 3, 9, 30));
  EXPECT_EQ(walk(hk(2015, 3, 3, 13, 0), hk(2015, 3, 3, 16, 0), 1, hkCal()).front(), hk(2015, 3, 3, 13, 1));
}

TEST(ChartItemTime, NonStandardSectionsAreWalked) {
  const JQTimeSection late(hk(2015, 3, 3, 9, 45), hk(2015, 3, 3, 12, 0));
  EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(late, 1, kHongKongMarket), -1);
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(late, 1, hkCal()), 136);  // 09:45 to 12:00
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(late, 9, hkCal()), 3);    // 10:45, 11:45, 12:00

  // The other standard shapes: 10:30-13:00 and 14:00-17:00.
  EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(
                JQTimeSection(hk(2015, 3, 3, 10, 30), hk(2015, 3, 3, 13, 0)), 1, kHongKongMarket),
            151);
  EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(
                JQTimeSection(hk(2015, 3, 3, 14, 0), hk(2015, 3, 3, 17, 0)), 6, kHongKongMarket),
            36);
  // The same wall clock read in the wrong market's zone is not standard.
  EXPECT_EQ(JQTimeTableTrade::minuteItemCountInOneDaySection(
                JQTimeSection(hk(2015, 3, 3, 9, 30), hk(2015, 3, 3, 12, 0)), 1, kUSMarket),
            -1);
}

TEST(ChartItemTime, DayCountsAndDegenerateSections) {
  // 28 February to 2 March: 28th, 1st, 2nd at 09:30, then the section's end.
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(
                JQTimeSection(hk(2015, 2, 28, 9, 30), hk(2015, 3, 2, 16, 0)), 2, hkCal()),
            4);
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(
                JQTimeSection(hk(2015, 2, 28), hk(2015, 3, 2)), 2, hkCal()),
            3);
  // A section of one instant holds one item; one that ends before it begins, none.
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(1000, 1000), 1, hkCal()), 1);
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(1000, 999), 1, hkCal()), 0);
  // An unknown type and a section ending at the clock's last second end the walk.
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(1000, 5000), 42, hkCal()), 1);
  // (14:24 in Hong Kong, so the first minute is skipped; 01:24 in New York.)
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(0xFFFFFF00u, 0xFFFFFFFFu), 1, hkCal()), 5);
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(0xFFFFFF00u, 0xFFFFFFFFu), 1, nyCal()), 6);
}

struct StepCase {
  const char* name;
  int type;
  bool forward;
  uint32_t from;
  uint32_t expected;
  bool us;
};

TEST(ChartItemTime, CalendarSteps) {
  const std::vector<StepCase> cases = {
      // Week: the same wall clock a week away, across both New York clock changes.
      {"hk week fwd", 3, true, hk(2015, 3, 3, 9, 30), hk(2015, 3, 10, 9, 30), false},
      {"hk week back", 3, false, hk(2015, 3, 3, 9, 30), hk(2015, 2, 24, 9, 30), false},
      {"ny week into dst", 3, true, ny(2026, 3, 3, 9, 30), ny(2026, 3, 10, 9, 30), true},
      {"ny week back out of dst", 3, false, ny(2026, 3, 10, 9, 30), ny(2026, 3, 3, 9, 30), true},
      {"ny week out of dst", 3, true, ny(2026, 10, 27, 9, 30), ny(2026, 11, 3, 9, 30), true},
      {"ny week back into dst", 3, false, ny(2026, 11, 3, 9, 30), ny(2026, 10, 27, 9, 30), true},
      // Month: forward to the 1st of the next month, back to the 1st of the previous.
      {"hk month fwd", 4, true, hk(2015, 3, 15, 9, 30), hk(2015, 4, 1), false},
      {"hk month fwd from 1st", 4, true, hk(2015, 3, 1), hk(2015, 4, 1), false},
      {"hk month fwd year end", 4, true, hk(2015, 12, 31, 16, 0), hk(2016, 1, 1), false},
      {"hk month back", 4, false, hk(2015, 3, 15, 9, 30), hk(2015, 2, 1), false},
      {"hk month back from 1st", 4, false, hk(2015, 3, 1), hk(2015, 2, 1), false},
      {"hk month back year start", 4, false, hk(2015, 1, 20), hk(2014, 12, 1), false},
      {"ny month into dst", 4, true, ny(2026, 2, 20, 9, 30), ny(2026, 3, 1), true},
      {"ny month across spring", 4, true, ny(2026, 3, 2, 9, 30), ny(2026, 4, 1), true},
      {"ny month across autumn", 4, true, ny(2026, 10, 15, 9, 30), ny(2026, 11, 1), true},
      {"ny month after autumn", 4, true, ny(2026, 11, 2, 9, 30), ny(2026, 12, 1), true},
      {"ny month back across spring", 4, false, ny(2026, 4, 10, 9, 30), ny(2026, 3, 1), true},
      {"ny month back across autumn", 4, false, ny(2026, 11, 10, 9, 30), ny(2026, 10, 1), true},
      // Year: 1 January of the next or previous year.
      {"hk year fwd", 5, true, hk(2015, 7, 4, 9, 30), hk(2016, 1, 1), false},
      {"hk year back", 5, false, hk(2015, 7, 4, 9, 30), hk(2014, 1, 1), false},
      {"ny year fwd", 5, true, ny(2026, 7, 4, 9, 30), ny(2027, 1, 1), true},
      {"ny year back", 5, false, ny(2026, 3, 15, 9, 30), ny(2025, 1, 1), true},
  };
  for (const auto& c : cases) {
    const JQCalendar& cal = c.us ? nyCal() : hkCal();
    const uint32_t limit = c.forward ? 0xFFFFFFFFu : 0u;
    EXPECT_EQ(nextItemTimeOfChartData(c.type, c.from, c.forward, limit, cal), c.expected) << c.name;
  }
  // The New York week steps really are an hour short or long.
  EXPECT_EQ(ny(2026, 3, 10, 9, 30) - ny(2026, 3, 3, 9, 30), 7u * 86400 - 3600);
  EXPECT_EQ(ny(2026, 11, 3, 9, 30) - ny(2026, 10, 27, 9, 30), 7u * 86400 + 3600);
}

TEST(ChartItemTime, FixedStepsAndLimits) {
  const uint32_t t = hk(2015, 3, 3, 11, 0);
  const std::vector<std::pair<int, uint32_t>> steps = {{1, 60}, {10, 60}, {11, 60}, {2, 86400}, {6, 300},
                                                       {7, 900}, {8, 1800}, {9, 3600}};
  for (auto [type, step] : steps) {
    EXPECT_EQ(nextItemTimeOfChartData(type, t, true, 0xFFFFFFFFu, hkCal()), t + step) << type;
    EXPECT_EQ(nextItemTimeOfChartData(type, t, false, 0, hkCal()), t - step) << type;
  }
  // A step that would cross the limit lands on it; from the limit on, it does not.
  EXPECT_EQ(nextItemTimeOfChartData(9, t, true, t + 100, hkCal()), t + 100);
  EXPECT_EQ(nextItemTimeOfChartData(9, t, true, t, hkCal()), t + 3600);
  EXPECT_EQ(nextItemTimeOfChartData(9, t, false, t - 100, hkCal()), t - 100);
  EXPECT_EQ(nextItemTimeOfChartData(9, t, false, t, hkCal()), t - 3600);
  // An unknown chart type steps by nothing.
  EXPECT_EQ(nextItemTimeOfChartData(0, t, true, 0xFFFFFFFFu, hkCal()), t);
  EXPECT_EQ(nextItemTimeOfChartData(12, t, false, 0, hkCal()), t);
  // The clock's ends are not wrapped past.
  EXPECT_EQ(nextItemTimeOfChartData(2, 100, false, 0, hkCal()), 0u);
  EXPECT_EQ(nextItemTimeOfChartData(2, 0xFFFFFF00u, true, 0xFFFFFF00u, hkCal()), 0xFFFFFFFFu);
}

TEST(ChartItemTime, FirstItemTimes) {
  const uint32_t morning = hk(2015, 3, 3, 9, 30);
  const uint32_t noon = hk(2015, 3, 3, 12, 0);
  EXPECT_EQ(firstItemTimeOfChartData(morning, 6, noon, hkCal()), morning + 300);
  EXPECT_EQ(firstItemTimeOfChartData(morning, 9, noon, hkCal()), morning + 3600);
  EXPECT_EQ(firstItemTimeOfChartData(morning, 9, morning + 600, hkCal()), morning + 600);
  EXPECT_EQ(firstItemTimeOfChartData(morning, 1, noon, hkCal()), morning);
  EXPECT_EQ(firstItemTimeOfChartData(hk(2015, 3, 3, 13, 0), 11, hk(2015, 3, 3, 16, 0), hkCal()),
            hk(2015, 3, 3, 13, 1));
  // The hour is read in the market's zone: 13:00 Hong Kong is 00:00 New York.
  EXPECT_EQ(firstItemTimeOfChartData(hk(2015, 3, 3, 13, 0), 1, hk(2015, 3, 3, 16, 0), nyCal()),
            hk(2015, 3, 3, 13, 0));
  EXPECT_EQ(firstItemTimeOfChartData(ny(2026, 3, 9, 13, 30), 1, ny(2026, 3, 9, 13, 30), nyCal()),
            ny(2026, 3, 9, 13, 30));
  for (int type : {2, 3, 4, 5})
    EXPECT_EQ(firstItemTimeOfChartData(morning, type, noon, hkCal()), morning) << type;
}

TEST(ChartItemTime, WeekMonthYearWalksInBothCalendars) {
  // Week bars over New York's spring change keep their wall clock.
  const auto weeks = walk(ny(2026, 2, 24, 16, 0), ny(2026, 3, 24, 16, 0), 3, nyCal());
  EXPECT_EQ(weeks, (std::vector<uint32_t>{ny(2026, 2, 24, 16, 0), ny(2026, 3, 3, 16, 0), ny(2026, 3, 10, 16, 0),
                                          ny(2026, 3, 17, 16, 0), ny(2026, 3, 24, 16, 0)}));
  // Month bars: the section's begin, the 1st of each month, the section's end.
  const auto months = walk(hk(2015, 1, 15, 9, 30), hk(2015, 4, 20, 16, 0), 4, hkCal());
  EXPECT_EQ(months, (std::vector<uint32_t>{hk(2015, 1, 15, 9, 30), hk(2015, 2, 1), hk(2015, 3, 1),
                                           hk(2015, 4, 1), hk(2015, 4, 20, 16, 0)}));
  const auto years = walk(ny(2024, 6, 3, 9, 30), ny(2026, 12, 31, 16, 0), 5, nyCal());
  EXPECT_EQ(years, (std::vector<uint32_t>{ny(2024, 6, 3, 9, 30), ny(2025, 1, 1), ny(2026, 1, 1),
                                          ny(2026, 12, 31, 16, 0)}));
  EXPECT_EQ(JQTimeTableTrade::itemCountInTimeSection(JQTimeSection(ny(2024, 6, 3, 9, 30), ny(2026, 12, 31, 16, 0)),
                                                     5, nyCal()),
            4);
}

TEST(ChartItemTime, StringFromChartTime) {
  // Hong Kong time: 1970-01-01 00:00 UTC is 08:00, a Thursday.
  const std::string text = stringFromChartTime(0);
  EXPECT_NE(text.find("1970"), std::string::npos) << text;
  EXPECT_NE(text.find("THU"), std::string::npos) << text;
  EXPECT_NE(text.find("08:00:00"), std::string::npos) << text;
}

}  // namespace
