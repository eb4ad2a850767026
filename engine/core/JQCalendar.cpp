#include "engine/core/JQCalendar.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <exception>

#include "platform/Log.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// date::year holds -32767...32767; anything beyond is no real market date.
int clampYear(int64_t year) { return static_cast<int>(std::clamp<int64_t>(year, -32000, 32000)); }

date::sys_days daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Roll months over into years first, then days over into months.
  const int64_t m0 = month - 1;
  const int64_t y = year + floorDiv(m0, 12);
  const int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
  const date::sys_days first{date::year{clampYear(y)} / date::month{static_cast<unsigned>(m)} / date::day{1}};
  const int64_t offset = std::clamp<int64_t>(day - 1, -20000000, 20000000);
  return first + date::days{static_cast<int>(offset)};
}

// Instants outside years 1 to 9999 are read as the nearest end of that span,
// which keeps the day arithmetic far from integer overflow.
int64_t clampInstant(int64_t unixSeconds) {
  return std::clamp<int64_t>(unixSeconds, -62135596800LL, 253402300799LL);
}

}  // namespace

JQCalendar::JQCalendar(const char* zoneName, int fallbackOffsetSeconds)
    : zoneName_(zoneName), fallbackOffset_(fallbackOffsetSeconds) {
  try {
    zone_ = date::locate_zone(zoneName);
  } catch (const std::exception& e) {
    // Without the system zone data the market times would all be wrong;
    // keep the standard offset so the program still runs, and say so.
    LOG_ERROR("time zone {} not found ({}); using a fixed offset of {} s", zoneName, e.what(), fallbackOffsetSeconds);
    zone_ = nullptr;
  }
}

// Never destroyed: session queues hold these references until the process ends.
const JQCalendar& JQCalendar::defaultHongKongCalendar() {
  static const auto* calendar = new JQCalendar("Asia/Hong_Kong", 8 * 3600);
  return *calendar;
}

const JQCalendar& JQCalendar::defaultUSCalendar() {
  static const auto* calendar = new JQCalendar("America/New_York", -5 * 3600);
  return *calendar;
}

const JQCalendar& JQCalendar::calendarWithMarketID(uint8_t marketID) {
  // Every US market ID (10 to 40, as the stock model counts them) takes New York.
  if (marketID >= 10 && marketID <= 40) return defaultUSCalendar();
  return defaultHongKongCalendar();
}

int64_t JQCalendar::secondsFromGMT(int64_t unixSeconds) const {
  if (zone_ == nullptr) return fallbackOffset_;
  const auto info = zone_->get_info(date::sys_seconds{std::chrono::seconds{unixSeconds}});
  return info.offset.count();
}

std::string JQCalendar::timeZoneAbbreviation(int64_t unixSeconds) const {
  if (zone_ == nullptr) return zoneName_;
  return zone_->get_info(date::sys_seconds{std::chrono::seconds{unixSeconds}}).abbrev;
}

JQDateComponents JQCalendar::components(int64_t unixSeconds) const {
  unixSeconds = clampInstant(unixSeconds);
  const int64_t local = unixSeconds + secondsFromGMT(unixSeconds);
  const int64_t dayNumber = floorDiv(local, kSecondsPerDay);
  const int64_t secondOfDay = local - dayNumber * kSecondsPerDay;
  const date::sys_days days{date::days{static_cast<int>(dayNumber)}};
  const date::year_month_day ymd{days};

  JQDateComponents c;
  c.year = static_cast<int>(ymd.year());
  c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  c.hour = static_cast<int>(secondOfDay / 3600);
  c.minute = static_cast<int>(secondOfDay % 3600 / 60);
  c.second = static_cast<int>(secondOfDay % 60);
  c.weekday = static_cast<int>(date::weekday{days}.c_encoding()) + 1;

  // Weeks run Sunday to Saturday; week 1 is the one holding January 1, so the
  // last days of December may already be week 1 of the next year.
  const auto weekStart = [](date::sys_days d) { return d - date::days{date::weekday{d}.c_encoding()}; };
  const date::sys_days nextJanuary1{(ymd.year() + date::years{1}) / date::January / 1};
  if (weekStart(days) == weekStart(nextJanuary1)) {
    c.weekOfYear = 1;
  } else {
    const date::sys_days january1{ymd.year() / date::January / 1};
    c.weekOfYear = static_cast<int>((days - weekStart(january1)).count() / 7) + 1;
  }
  return c;
}

int64_t JQCalendar::dateFromComponents(const JQDateComponents& c) const {
  const date::sys_days days = daysFromCivil(c.year, c.month, c.day);
  const int64_t local = clampInstant(static_cast<int64_t>(days.time_since_epoch().count()) * kSecondsPerDay +
                                     int64_t{c.hour} * 3600 + int64_t{c.minute} * 60 + int64_t{c.second});
  if (zone_ == nullptr) return local - fallbackOffset_;
  const auto info = zone_->get_info(date::local_seconds{std::chrono::seconds{local}});
  // Unique: the one offset. Skipped: the offset before the change, which puts
  // the instant after the gap. Repeated: the first (earlier) instant.
  return local - info.first.offset.count();
}

int JQCalendar::weekday(int64_t unixSeconds) const {
  unixSeconds = clampInstant(unixSeconds);
  const int64_t local = unixSeconds + secondsFromGMT(unixSeconds);
  const date::sys_days days{date::days{static_cast<int>(floorDiv(local, kSecondsPerDay))}};
  return static_cast<int>(date::weekday{days}.c_encoding()) + 1;
}

int64_t JQCalendar::startOfDay(int64_t unixSeconds) const {
  JQDateComponents c = components(unixSeconds);
  c.hour = c.minute = c.second = 0;
  return dateFromComponents(c);
}

bool JQCalendar::isDateInSameDay(int64_t a, int64_t b) const {
  const JQDateComponents ca = components(a);
  const JQDateComponents cb = components(b);
  return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

int JQCalendar::daysInMonth(int64_t unixSeconds) const {
  const JQDateComponents c = components(unixSeconds);
  const date::year_month_day_last last{date::year{c.year} / date::month{static_cast<unsigned>(c.month)} / date::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

int64_t JQCalendar::dateByAddingDays(int64_t unixSeconds, int days) const {
  JQDateComponents c = components(unixSeconds);
  c.day += days;
  return dateFromComponents(c);
}

int64_t JQCalendar::dateByAddingMonths(int64_t unixSeconds, int months) const {
  JQDateComponents c = components(unixSeconds);
  const int64_t m0 = int64_t{c.month} - 1 + months;
  const int year = clampYear(c.year + floorDiv(m0, 12));
  const unsigned month = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
  const date::year_month_day_last last{date::year{year} / date::month{month} / date::last};
  c.year = year;
  c.month = static_cast<int>(month);
  c.day = std::min(c.day, static_cast<int>(static_cast<unsigned>(last.day())));
  return dateFromComponents(c);
}
