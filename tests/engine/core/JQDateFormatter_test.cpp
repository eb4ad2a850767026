/*
 * Checks the text that formatters produce for fixed instants. A formatter takes its zone from its
 * calendar, and Hong Kong is the default; the pattern set on it decides which fields are printed.
 * The same instants are formatted in both zones, including around the New York clock changes.
 */
#include "engine/core/JQDateFormatter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(JQDateFormatterTest, TimeStringIsHongKongTime) {
  EXPECT_EQ(timeString(0), "08:00");
  EXPECT_EQ(timeString(16 * 3600 - 60), "23:59");
  EXPECT_EQ(timeString(16 * 3600), "00:00");
  // One second before 08:00 falls in the previous minute, so negative instants round down and
  // seconds are cut off.
  EXPECT_EQ(timeString(-1), "07:59");
}

TEST(JQDateFormatterTest, FormattersUseTheirMarketZone) {
  JQDateFormatter plain;
  JQHKTDateFormatter hkt;
  JQUSTDateFormatter ust;
  // The casts give the braced list a single pointer type, without which it could not be deduced.
  for (JQDateFormatter* f : {&plain, static_cast<JQDateFormatter*>(&hkt), static_cast<JQDateFormatter*>(&ust)})
    f->setDateFormat("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(&plain.calendar(), &JQCalendar::defaultHongKongCalendar());
  EXPECT_EQ(&ust.calendar(), &JQCalendar::defaultUSCalendar());

  EXPECT_EQ(plain.stringFromDate(0), "1970-01-01 08:00:00");
  EXPECT_EQ(hkt.stringFromDate(0), "1970-01-01 08:00:00");
  EXPECT_EQ(ust.stringFromDate(0), "1969-12-31 19:00:00");

  // Both daylight-saving changes of 2026 in New York.
  EXPECT_EQ(ust.stringFromDate(1772953199), "2026-03-08 01:59:59");
  EXPECT_EQ(ust.stringFromDate(1772953200), "2026-03-08 03:00:00");
  EXPECT_EQ(ust.stringFromDate(1793512799), "2026-11-01 01:59:59");
  EXPECT_EQ(ust.stringFromDate(1793512800), "2026-11-01 01:00:00");
  EXPECT_EQ(hkt.stringFromDate(1793512800), "2026-11-01 14:00:00");
}

TEST(JQDateFormatterTest, PatternLetters) {
  struct Case {
    const char* pattern;
    const char* hongKong;  // of 2026-07-04 09:05:07 EDT = 21:05:07 HKT, a Saturday
  };
  const int64_t t = 1783170307;
  // Quoted text is copied literally, a doubled quote prints one quote, and an unclosed quote runs
  // to the end. For 21:05, kk gives 21 on a 1 to 24 clock and KK gives 09 on a 0 to 11 clock.
  const std::vector<Case> cases = {
      {"HH:mm", "21:05"},
      {"yyyy/MM/dd", "2026/07/04"},
      {"yy.M.d", "26.7.4"},
      {"MM/dd", "07/04"},
      {"yyyy-MM-dd hh:mm a", "2026-07-04 09:05 PM"},
      {"h:m:s", "9:5:7"},
      {"EEE, d MMM yyyy", "Sat, 4 Jul 2026"},
      {"EEEE MMMM", "Saturday July"},
      {"HH'h'mm 'o''clock'", "21h05 o'clock"},
      {"''yyyy''", "'2026'"},
      {"z Z", "HKT +0800"},
      {"kk KK SSS", "21 09 000"},
      {"'unclosed", "unclosed"},
      {"", ""},
      {"qqq-HH", "-21"},  // unsupported letters print nothing
  };
  JQHKTDateFormatter f;
  for (const auto& c : cases) {
    // One formatter serves all cases, so a new pattern must fully replace the last one.
    f.setDateFormat(c.pattern);
    EXPECT_EQ(f.dateFormat(), c.pattern);
    EXPECT_EQ(f.stringFromDate(t), c.hongKong) << c.pattern;
  }

  JQUSTDateFormatter us;
  us.setDateFormat("yyyy/MM/dd v HH:mm Z");
  EXPECT_EQ(us.stringFromDate(t), "2026/07/04 EDT 09:05 -0400");
  EXPECT_EQ(us.stringFromDate(1772953199), "2026/03/08 EST 01:59 -0500");
  us.setDateFormat("k a h");
  // Midnight is hour 24 for k and 12 for h, never 0.
  EXPECT_EQ(us.stringFromDate(1793505600), "24 AM 12");  // midnight
}

}  // namespace
