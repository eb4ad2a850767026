/*
 * Pins down the Hong Kong and New York calendars using fixed instants in seconds since 1970 UTC.
 * The tests go from instants to local fields and back, then build on both directions for day and
 * month arithmetic, weekdays and week numbers. Many cases sit on the two New York clock changes of
 * 2026, where local time skips or repeats an hour. The last test feeds in the extremes of the
 * integer range.
 */
#include "engine/core/JQCalendar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const JQCalendar& hk() { return JQCalendar::defaultHongKongCalendar(); }
const JQCalendar& ny() { return JQCalendar::defaultUSCalendar(); }

// Weekday and week of year are not set here, which is why expectFields leaves them out.
JQDateComponents fields(int y, int mo, int d, int h, int mi, int s) {
  JQDateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return c;
}

// Compares the date and time fields only.
void expectFields(const JQDateComponents& actual, const JQDateComponents& expected, int64_t t) {
  // The instant is only streamed into the failure message to identify the case.
  EXPECT_EQ(actual.year, expected.year) << t;
  EXPECT_EQ(actual.month, expected.month) << t;
  EXPECT_EQ(actual.day, expected.day) << t;
  EXPECT_EQ(actual.hour, expected.hour) << t;
  EXPECT_EQ(actual.minute, expected.minute) << t;
  EXPECT_EQ(actual.second, expected.second) << t;
}

TEST(JQCalendarTest, MarketIDsChooseTheirCalendar) {
  // Comparing addresses shows that the lookup returns the shared calendar, not an equal one. Ids 9
  // and 41, just outside the tested New York ids 10 to 40, give Hong Kong, as do 0 and 255.
  for (int id : {10, 11, 20, 39, 40}) EXPECT_EQ(&JQCalendar::calendarWithMarketID(static_cast<uint8_t>(id)), &ny()) << id;
  for (int id : {0, 1, 4, 5, 9, 41, 100, 255})
    EXPECT_EQ(&JQCalendar::calendarWithMarketID(static_cast<uint8_t>(id)), &hk()) << id;
  EXPECT_EQ(hk().timeZoneName(), "Asia/Hong_Kong");
  EXPECT_EQ(ny().timeZoneName(), "America/New_York");
}

TEST(JQCalendarTest, HongKongIsUtcPlusEight) {
  const JQDateComponents c = hk().components(0);
  expectFields(c, fields(1970, 1, 1, 8, 0, 0), 0);
  // Weekdays count from Sunday as 1, so Thursday is 5.
  EXPECT_EQ(c.weekday, 5);  // Thursday
  EXPECT_EQ(hk().secondsFromGMT(1783171800), 8 * 3600);
  EXPECT_EQ(hk().timeZoneAbbreviation(0), "HKT");
  // The last second of 2025 in Hong Kong is still 2025 there, already 2025-12-31 15:59:59 UTC.
  expectFields(hk().components(1767196799), fields(2025, 12, 31, 23, 59, 59), 1767196799);
  expectFields(hk().components(1767196800), fields(2026, 1, 1, 0, 0, 0), 1767196800);
}

TEST(JQCalendarTest, NewYorkLocalTimeAcrossDaylightSavingChanges) {
  struct Case {
    int64_t t;
    JQDateComponents local;
    int64_t offset;
    const char* abbreviation;
  };
  // Each change is tested one second before and exactly at the switch. In November the offset goes
  // from -4 to -5 hours, so the local clock runs from 01:59:59 back to 01:00:00.
  const std::vector<Case> cases = {
      {1772953199, fields(2026, 3, 8, 1, 59, 59), -5 * 3600, "EST"},  // last second before spring forward
      {1772953200, fields(2026, 3, 8, 3, 0, 0), -4 * 3600, "EDT"},
      {1793512799, fields(2026, 11, 1, 1, 59, 59), -4 * 3600, "EDT"},  // last second before fall back
      {1793512800, fields(2026, 11, 1, 1, 0, 0), -5 * 3600, "EST"},
      {1783171800, fields(2026, 7, 4, 9, 30, 0), -4 * 3600, "EDT"},
  };
  for (const auto& c : cases) {
    expectFields(ny().components(c.t), c.local, c.t);
    EXPECT_EQ(ny().secondsFromGMT(c.t), c.offset) << c.t;
    EXPECT_EQ(ny().timeZoneAbbreviation(c.t), c.abbreviation) << c.t;
  }
  EXPECT_EQ(ny().components(1772953200).weekday, 1);  // Sunday
}

TEST(JQCalendarTest, LocalFieldsBackToInstants) {
  // Plain round trips.
  for (int64_t t : {int64_t{0}, int64_t{1772953199}, int64_t{1772953200}, int64_t{1793512799}, int64_t{1783171800}}) {
    // The instant 1793512800 would not survive this trip in New York: its local 01:00:00 occurs
    // twice and the earlier one, 3600 seconds before, is taken.
    EXPECT_EQ(ny().dateFromComponents(ny().components(t)), t) << t;
    EXPECT_EQ(hk().dateFromComponents(hk().components(t)), t) << t;
  }
  // 02:30 does not exist on 2026-03-08 in New York: it moves forward to 03:30 EDT.
  EXPECT_EQ(ny().dateFromComponents(fields(2026, 3, 8, 2, 30, 0)), 1772955000);
  // 01:30 happens twice on 2026-11-01: the first one (EDT) is taken.
  EXPECT_EQ(ny().dateFromComponents(fields(2026, 11, 1, 1, 30, 0)), 1793511000);
  // Out-of-range fields roll over.
  EXPECT_EQ(hk().dateFromComponents(fields(2025, 13, 1, 0, 0, 0)), hk().dateFromComponents(fields(2026, 1, 1, 0, 0, 0)));
  // Day 0 is the day before the 1st, here 28 February. In the same way hour 24 is the next
  // midnight and month 0 is the previous December.
  EXPECT_EQ(hk().dateFromComponents(fields(2026, 3, 0, 0, 0, 0)), hk().dateFromComponents(fields(2026, 2, 28, 0, 0, 0)));
  EXPECT_EQ(hk().dateFromComponents(fields(2026, 1, 1, 24, 0, 0)), hk().dateFromComponents(fields(2026, 1, 2, 0, 0, 0)));
  EXPECT_EQ(hk().dateFromComponents(fields(2026, 0, 1, 0, 0, 0)), hk().dateFromComponents(fields(2025, 12, 1, 0, 0, 0)));
}

TEST(JQCalendarTest, DayArithmeticFollowsTheWallClock) {
  // Start of the spring-forward day and of the fall-back day.
  EXPECT_EQ(ny().startOfDay(1772953200), 1772946000);
  // The clock reads 01:00 for the second time, so midnight is two elapsed hours back (7200
  // seconds), not one. Subtracting the local hour from the instant would give the wrong start.
  EXPECT_EQ(ny().startOfDay(1793512800), 1793505600);
  // The epoch is 08:00 in Hong Kong, so that day starts at a negative instant.
  EXPECT_EQ(hk().startOfDay(0), -8 * 3600);

  // 2026-03-07 10:00 EST plus one day is 10:00 EDT, 23 hours later.
  const int64_t saturday = 1772895600;
  const int64_t sunday = ny().dateByAddingDays(saturday, 1);
  EXPECT_EQ(sunday - saturday, 23 * 3600);
  expectFields(ny().components(sunday), fields(2026, 3, 8, 10, 0, 0), sunday);
  // Going back over the change must restore the original instant, so the step is a calendar day
  // and not 24 hours.
  EXPECT_EQ(ny().dateByAddingDays(sunday, -1), saturday);

  EXPECT_TRUE(ny().isDateInSameDay(1772946000, 1772953200));
  EXPECT_FALSE(ny().isDateInSameDay(1772946000, 1772946000 - 1));
  // New York's midnight is 13:00 in Hong Kong; Hong Kong's is 16:00 UTC.
  EXPECT_TRUE(hk().isDateInSameDay(1772946000 - 1, 1772946000));
  // 1772985600 is midnight of 9 March in Hong Kong; one second earlier is still 8 March.
  EXPECT_FALSE(hk().isDateInSameDay(1772985600 - 1, 1772985600));
}

TEST(JQCalendarTest, MonthArithmeticClampsTheDay) {
  const int64_t january31 = ny().dateFromComponents(fields(2026, 1, 31, 15, 0, 0));
  EXPECT_EQ(january31, 1769889600);
  expectFields(ny().components(ny().dateByAddingMonths(january31, 1)), fields(2026, 2, 28, 15, 0, 0), january31);
  // 25 months is two years and one month, which lands in leap February 2028, so day 31 is cut to
  // 29 rather than 28. The 15:00 wall time is kept in all four cases.
  expectFields(ny().components(ny().dateByAddingMonths(january31, 25)), fields(2028, 2, 29, 15, 0, 0), january31);
  expectFields(ny().components(ny().dateByAddingMonths(january31, -2)), fields(2025, 11, 30, 15, 0, 0), january31);
  expectFields(ny().components(ny().dateByAddingMonths(january31, 12)), fields(2027, 1, 31, 15, 0, 0), january31);

  EXPECT_EQ(ny().daysInMonth(january31), 31);
  EXPECT_EQ(hk().daysInMonth(hk().dateFromComponents(fields(2028, 2, 10, 0, 0, 0))), 29);
  // 2100 is divisible by 100 but not by 400, so it is no leap year, while 2000 is.
  EXPECT_EQ(hk().daysInMonth(hk().dateFromComponents(fields(2100, 2, 10, 0, 0, 0))), 28);
  EXPECT_EQ(hk().daysInMonth(hk().dateFromComponents(fields(2000, 2, 10, 0, 0, 0))), 29);
}

TEST(JQCalendarTest, WeekdayAndWeekOfYear) {
  struct Case {
    JQDateComponents date;
    int weekday;
    int weekOfYear;
  };
  // Weeks start on Sunday, and the week holding 1 January is week 1. Late December can therefore
  // report week 1 while the year field is still the old one, so the two must not be combined
  // blindly.
  const std::vector<Case> cases = {
      {fields(2026, 1, 1, 12, 0, 0), 5, 1},    // Thursday
      {fields(2026, 1, 3, 12, 0, 0), 7, 1},    // Saturday, still week 1
      {fields(2026, 1, 4, 12, 0, 0), 1, 2},    // Sunday starts week 2
      {fields(2026, 12, 26, 12, 0, 0), 7, 52},
      {fields(2026, 12, 27, 12, 0, 0), 1, 1},  // the week of 2027-01-01
      {fields(2023, 1, 1, 12, 0, 0), 1, 1},    // a year that starts on Sunday
  };
  for (const auto& c : cases) {
    const int64_t t = hk().dateFromComponents(c.date);
    const JQDateComponents got = hk().components(t);
    EXPECT_EQ(got.weekday, c.weekday) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(hk().weekday(t), c.weekday);
    EXPECT_EQ(got.weekOfYear, c.weekOfYear) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST(JQCalendarTest, ExtremeInputsStayInRange) {
  const JQDateComponents far = hk().components(INT64_MAX);
  EXPECT_EQ(far.year, 10000);  // 9999-12-31 23:59:59 UTC is already 10000 in Hong Kong
  const JQDateComponents early = ny().components(INT64_MIN);
  EXPECT_EQ(early.year, 0);
  // Only the sign is checked: huge fields must not wrap round to the other side of 1970.
  EXPECT_GE(hk().dateFromComponents(fields(2000000000, 99, 99, 99, 99, 99)), 0);
  EXPECT_LT(hk().dateFromComponents(fields(-2000000000, -99, -99, 0, 0, 0)), 0);
}

}  // namespace
