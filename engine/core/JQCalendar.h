#pragma once

// Gregorian calendars of the two markets: Hong Kong ("Asia/Hong_Kong") and
// New York ("America/New_York"). Times are Unix seconds; calendar fields are
// local to the calendar's zone. The calendars are immutable, created once on
// first use and safe to use from any thread.

#include <cstdint>
#include <string>

namespace date {
class time_zone;
}

// Local calendar fields. `weekday` (1 Sunday ... 7 Saturday) and
// `weekOfYear` (weeks start on Sunday; week 1 holds January 1) are filled by
// JQCalendar::components and ignored by dateFromComponents.
struct JQDateComponents {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;
  int weekOfYear = 0;

  bool operator==(const JQDateComponents&) const = default;
};

class JQCalendar {
 public:
  static const JQCalendar& defaultHongKongCalendar();
  static const JQCalendar& defaultUSCalendar();
  // New York for the US markets 10 to 40, Hong Kong for every other ID.
  static const JQCalendar& calendarWithMarketID(uint8_t marketID);

  JQCalendar(const JQCalendar&) = delete;
  JQCalendar& operator=(const JQCalendar&) = delete;

  const std::string& timeZoneName() const { return zoneName_; }

  // Offset of local time from UTC at that instant, in seconds.
  int64_t secondsFromGMT(int64_t unixSeconds) const;
  // Short zone name in force at that instant ("HKT", "EST", "EDT").
  std::string timeZoneAbbreviation(int64_t unixSeconds) const;

  JQDateComponents components(int64_t unixSeconds) const;
  // Out-of-range fields roll over (month 13, day 0, hour 25...). A local time
  // skipped by a daylight-saving change moves forward by the gap; a repeated
  // one takes its first occurrence.
  int64_t dateFromComponents(const JQDateComponents& components) const;

  int weekday(int64_t unixSeconds) const;
  int64_t startOfDay(int64_t unixSeconds) const;
  bool isDateInSameDay(int64_t a, int64_t b) const;
  int daysInMonth(int64_t unixSeconds) const;
  // The same local time of day, days later (or earlier when negative).
  int64_t dateByAddingDays(int64_t unixSeconds, int days) const;
  // The same local day and time, months later; the day is clamped to the
  // length of the target month (January 31 + 1 month = February 28/29).
  int64_t dateByAddingMonths(int64_t unixSeconds, int months) const;

 private:
  JQCalendar(const char* zoneName, int fallbackOffsetSeconds);

  std::string zoneName_;
  const date::time_zone* zone_ = nullptr;
  int fallbackOffset_ = 0;  // used only when the zone database lacks the zone
};
