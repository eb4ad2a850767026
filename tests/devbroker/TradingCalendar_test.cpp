#include "devbroker/TradingCalendar.h"

#include <gtest/gtest.h>

#include <date/tz.h>

using devbroker::TradingCalendar;
using devbroker::TradingSession;

namespace {

// UTC instants written out by hand, so expectations do not come from the
// zone code under test.
int64_t utc(int y, unsigned mo, unsigned d, unsigned h, unsigned mi) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             (date::sys_days{date::year{y} / mo / d} + std::chrono::hours{h} + std::chrono::minutes{mi}).time_since_epoch())
      .count();
}

}  // namespace

TEST(TradingCalendar, HongKongDayHasTwoSessions) {
  TradingCalendar cal;
  // Wednesday 13 March 2024, Hong Kong is UTC+8.
  const auto s = cal.sessions(1, utc(2024, 3, 13, 0, 0), utc(2024, 3, 13, 12, 0));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], (TradingSession{utc(2024, 3, 13, 1, 30), utc(2024, 3, 13, 4, 0)}));
  EXPECT_EQ(s[1], (TradingSession{utc(2024, 3, 13, 5, 0), utc(2024, 3, 13, 8, 0)}));
  // Market 5 and 4 trade on the Hong Kong calendar too.
  EXPECT_EQ(cal.sessions(5, utc(2024, 3, 13, 0, 0), utc(2024, 3, 13, 12, 0)), s);
}

TEST(TradingCalendar, NewYorkAcrossDaylightSaving) {
  TradingCalendar cal;
  struct Case {
    int y;
    unsigned m, d;
    unsigned openHourUtc;
  };
  // EST (UTC-5) before 10 March 2024 and after 3 November 2024; EDT (UTC-4) between.
  const std::vector<Case> cases = {{2024, 3, 8, 14}, {2024, 3, 11, 13}, {2024, 11, 1, 13}, {2024, 11, 4, 14}};
  for (const auto& c : cases) {
    const auto s = cal.sessions(10, utc(c.y, c.m, c.d, 0, 0), utc(c.y, c.m, c.d, 23, 59));
    ASSERT_EQ(s.size(), 1u) << c.m << "/" << c.d;
    EXPECT_EQ(s[0].begin, utc(c.y, c.m, c.d, c.openHourUtc, 30));
    EXPECT_EQ(s[0].end - s[0].begin, 6 * 3600 + 1800);
  }
}

TEST(TradingCalendar, WeekendsAndHolidaysAreClosed) {
  TradingCalendar cal;
  EXPECT_FALSE(cal.isTradingDay(1, 2024, 3, 16));  // Saturday
  EXPECT_FALSE(cal.isTradingDay(10, 2024, 3, 17));  // Sunday
  EXPECT_FALSE(cal.isTradingDay(1, 2024, 12, 25));
  EXPECT_FALSE(cal.isTradingDay(1, 2024, 2, 12));   // lunar new year
  EXPECT_TRUE(cal.isTradingDay(10, 2024, 2, 12));
  EXPECT_FALSE(cal.isTradingDay(10, 2024, 7, 4));
  EXPECT_FALSE(cal.isTradingDay(10, 2024, 11, 28));  // Thanksgiving
  EXPECT_TRUE(cal.isTradingDay(1, 2024, 11, 28));
  EXPECT_TRUE(cal.sessions(1, utc(2024, 12, 24, 20, 0), utc(2024, 12, 26, 12, 0)).empty());
}

TEST(TradingCalendar, DayRunsEndAtWeekendsAndHolidays) {
  TradingCalendar cal;
  // 1 to 14 July 2024 in Hong Kong: Monday 1 July is a holiday.
  const auto runs = cal.dayRuns(1, utc(2024, 7, 1, 0, 0), utc(2024, 7, 14, 0, 0));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TradingSession{utc(2024, 7, 2, 1, 30), utc(2024, 7, 5, 8, 0)}));
  EXPECT_EQ(runs[1], (TradingSession{utc(2024, 7, 8, 1, 30), utc(2024, 7, 12, 8, 0)}));
  // A range that ends on Wednesday cuts the week's run there.
  const auto cut = cal.dayRuns(1, utc(2024, 7, 9, 0, 0), utc(2024, 7, 10, 12, 0));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], (TradingSession{utc(2024, 7, 8, 1, 30), utc(2024, 7, 10, 8, 0)}));
  // Nothing before the calendar's history.
  EXPECT_EQ(cal.dayRuns(1, 0, utc(2004, 1, 20, 0, 0)).front().begin, utc(2004, 1, 2, 1, 30));
}

TEST(TradingCalendar, MonthsSpanFirstOpeningToLastClose) {
  TradingCalendar cal;
  const auto months = cal.months(10, utc(2024, 5, 15, 0, 0), utc(2024, 6, 30, 23, 0));
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0], (TradingSession{utc(2024, 5, 1, 13, 30), utc(2024, 5, 31, 20, 0)}));
  EXPECT_EQ(months[1], (TradingSession{utc(2024, 6, 3, 13, 30), utc(2024, 6, 28, 20, 0)}));
  // Days after the range's end are not known yet.
  const auto cut = cal.months(10, utc(2024, 5, 15, 0, 0), utc(2024, 6, 15, 0, 0));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].end, utc(2024, 6, 14, 20, 0));
}

TEST(TradingCalendar, AFewWholeDaySuspensionsPerStock) {
  TradingCalendar cal;
  const auto a = cal.suspensions(1001, 1, utc(2023, 1, 1, 0, 0), utc(2023, 12, 31, 0, 0));
  const auto b = cal.suspensions(1002, 1, utc(2023, 1, 1, 0, 0), utc(2023, 12, 31, 0, 0));
  EXPECT_GE(a.size(), 2u);
  EXPECT_LE(a.size(), 7u);
  EXPECT_NE(a, b);
  for (const auto& s : a) {
    const auto day = cal.sessions(1, s.begin, s.begin);
    ASSERT_FALSE(day.empty());
    EXPECT_EQ(s.begin, day.front().begin);
    EXPECT_EQ(s.end - s.begin, 6 * 3600 + 1800) << "a whole Hong Kong trading day";
  }
  EXPECT_TRUE(cal.sessions(1, 0, TradingCalendar::kHistoryBegin - 86400).empty());
}

TEST(TradingCalendar, OneOpeningPerDayWeekMonthAndYear) {
  TradingCalendar cal;
  // Hong Kong, 24 June to 10 July 2024: Monday 1 July is a holiday, so that
  // week opens on Tuesday and July's first opening is on the 2nd.
  const int64_t from = utc(2024, 6, 24, 0, 0), to = utc(2024, 7, 10, 12, 0);
  const auto days = cal.openings(1, 2, from, to);
  ASSERT_EQ(days.size(), 12u);
  EXPECT_EQ(days.front(), (TradingSession{utc(2024, 6, 24, 1, 30), utc(2024, 6, 24, 1, 30)}));
  EXPECT_EQ(days[5].begin, utc(2024, 7, 2, 1, 30));
  const auto weeks = cal.openings(1, 3, from, to);
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(weeks[0].begin, utc(2024, 6, 24, 1, 30));
  EXPECT_EQ(weeks[1].begin, utc(2024, 7, 2, 1, 30));
  EXPECT_EQ(weeks[2].begin, utc(2024, 7, 8, 1, 30));
  const auto months = cal.openings(1, 4, utc(2024, 5, 15, 0, 0), to);
  ASSERT_EQ(months.size(), 2u) << "May began before the range";
  EXPECT_EQ(months[0].begin, utc(2024, 6, 3, 1, 30));
  EXPECT_EQ(months[1].begin, utc(2024, 7, 2, 1, 30));
  // New York years open on the first trading day after New Year's Day.
  const auto years = cal.openings(10, 5, utc(2022, 1, 1, 0, 0), utc(2024, 12, 31, 0, 0));
  ASSERT_EQ(years.size(), 3u);
  EXPECT_EQ(years[0].begin, utc(2022, 1, 3, 14, 30));
  EXPECT_EQ(years[2].begin, utc(2024, 1, 2, 14, 30));
  // Nothing after the last day asked for; no other kinds.
  EXPECT_TRUE(cal.openings(1, 2, utc(2024, 7, 13, 0, 0), utc(2024, 7, 14, 12, 0)).empty());
  EXPECT_TRUE(cal.openings(1, 1, from, to).empty());
}

TEST(TradingCalendar, MinuteSlotsAsTheClientLaysThem) {
  TradingCalendar cal;
  const int32_t day = cal.localDay(1, utc(2024, 3, 13, 4, 0));
  const auto slots = cal.minuteSlots(1, day);
  ASSERT_EQ(slots.size(), 331u);
  EXPECT_EQ(slots[0], utc(2024, 3, 13, 1, 30));     // 09:30
  EXPECT_EQ(slots[150], utc(2024, 3, 13, 4, 0));    // 12:00
  EXPECT_EQ(slots[151], utc(2024, 3, 13, 5, 1));    // 13:01
  EXPECT_EQ(slots.back(), utc(2024, 3, 13, 8, 0));  // 16:00
  EXPECT_EQ(cal.minuteSlots(10, cal.localDay(10, utc(2024, 3, 13, 15, 0))).size(), 391u);
  EXPECT_TRUE(cal.minuteSlots(1, cal.localDay(1, utc(2024, 3, 16, 4, 0))).empty());
  // The first trading day of a period, and the trading days around a day.
  EXPECT_EQ(cal.firstTradingDayOfPeriod(1, 3, cal.localDay(1, utc(2024, 7, 4, 4, 0))),
            cal.localDay(1, utc(2024, 7, 2, 4, 0)));
  EXPECT_EQ(cal.previousTradingDay(1, cal.localDay(1, utc(2024, 7, 2, 4, 0))), cal.localDay(1, utc(2024, 6, 28, 4, 0)));
  EXPECT_EQ(cal.nextTradingDay(1, cal.localDay(1, utc(2024, 6, 28, 4, 0))), cal.localDay(1, utc(2024, 7, 2, 4, 0)));
}
