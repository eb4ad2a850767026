#include "devbroker/TradingCalendar.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <chrono>

namespace devbroker {

namespace {

using date::days;
using date::local_days;
using date::sys_days;
using date::year_month_day;

// Up to 2105: every time stays within u32 seconds.
constexpr int64_t kHistoryEnd = 4291747200;  // 2106-01-01

const date::time_zone* zoneFor(int marketID) {
  static const date::time_zone* hk = date::locate_zone("Asia/Hong_Kong");
  static const date::time_zone* ny = date::locate_zone("America/New_York");
  return TradingCalendar::isUSMarket(marketID) ? ny : hk;
}

int64_t toUnix(const date::time_zone* zone, local_days day, std::chrono::minutes at) {
  const auto local = date::local_seconds(day) + at;
  // Opening and closing times never fall in a daylight-saving gap.
  const auto sys = zone->to_sys(local, date::choose::earliest);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

local_days localDay(const date::time_zone* zone, int64_t unix) {
  const auto local = zone->to_local(date::sys_seconds(std::chrono::seconds(unix)));
  return date::floor<days>(local);
}

struct YMD {
  int y;
  unsigned m, d;
};

YMD split(local_days day) {
  const year_month_day ymd{day};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

bool isWeekend(local_days day) {
  const date::weekday wd{day};
  return wd == date::Saturday || wd == date::Sunday;
}

bool hongKongHoliday(const YMD& d) {
  static constexpr struct {
    unsigned m, d;
  } fixed[] = {{1, 1}, {5, 1}, {7, 1}, {10, 1}, {12, 25}, {12, 26}};
  for (const auto& f : fixed)
    if (d.m == f.m && d.d == f.d) return true;
  // Lunar new year of recent years.
  static constexpr struct {
    int y;
    unsigned m, d;
  } lunar[] = {{2023, 1, 23}, {2023, 1, 24}, {2023, 1, 25}, {2024, 2, 12}, {2024, 2, 13},
               {2025, 1, 29}, {2025, 1, 30}, {2025, 1, 31}, {2026, 2, 17}, {2026, 2, 18}, {2026, 2, 19}};
  for (const auto& l : lunar)
    if (d.y == l.y && d.m == l.m && d.d == l.d) return true;
  return false;
}

bool usHoliday(local_days day, const YMD& d) {
  if ((d.m == 1 && d.d == 1) || (d.m == 7 && d.d == 4) || (d.m == 12 && d.d == 25)) return true;
  // Thanksgiving: the fourth Thursday of November.
  if (d.m == 11 && date::weekday{day} == date::Thursday && d.d >= 22 && d.d <= 28) return true;
  return false;
}

bool tradingDay(int marketID, local_days day) {
  if (isWeekend(day)) return false;
  const YMD d = split(day);
  return TradingCalendar::isUSMarket(marketID) ? !usHoliday(day, d) : !hongKongHoliday(d);
}

void daySessions(int marketID, local_days day, std::vector<TradingSession>& out) {
  using std::chrono::hours;
  using std::chrono::minutes;
  const date::time_zone* zone = zoneFor(marketID);
  if (TradingCalendar::isUSMarket(marketID)) {
    out.push_back({toUnix(zone, day, hours(9) + minutes(30)), toUnix(zone, day, hours(16))});
  } else {
    out.push_back({toUnix(zone, day, hours(9) + minutes(30)), toUnix(zone, day, hours(12))});
    out.push_back({toUnix(zone, day, hours(13)), toUnix(zone, day, hours(16))});
  }
}

// Local days covering [from, to] plus `margin` days each side, clamped to
// the calendar's history.
bool dayRange(int marketID, int64_t from, int64_t to, int margin, local_days& first, local_days& last) {
  from = std::max(from, TradingCalendar::kHistoryBegin);
  to = std::min(to, kHistoryEnd);
  if (from > to) return false;
  const date::time_zone* zone = zoneFor(marketID);
  first = std::max(localDay(zone, from) - days(margin), localDay(zone, TradingCalendar::kHistoryBegin));
  last = localDay(zone, to) + days(margin);
  return true;
}

bool overlaps(const TradingSession& s, int64_t from, int64_t to) { return s.end >= from && s.begin <= to; }

bool suspendedDay(uint64_t stockID, local_days day) {
  // One candidate day in every 60: a few suspensions per stock per year.
  const int64_t n = day.time_since_epoch().count();
  const int64_t block = n >= 0 ? n / 60 : (n - 59) / 60;
  const uint64_t mix = stockID * 7919u + static_cast<uint64_t>(block) * 104729u;
  return n - block * 60 == static_cast<int64_t>(mix % 60);
}

}  // namespace

std::vector<TradingSession> TradingCalendar::sessions(int marketID, int64_t fromUnix, int64_t toUnix) const {
  std::vector<TradingSession> out;
  local_days first, last;
  if (!dayRange(marketID, fromUnix, toUnix, 1, first, last)) return out;
  std::vector<TradingSession> day;
  for (local_days d = first; d <= last; d += days(1)) {
    if (!tradingDay(marketID, d)) continue;
    day.clear();
    daySessions(marketID, d, day);
    for (const auto& s : day)
      if (overlaps(s, fromUnix, toUnix)) out.push_back(s);
  }
  return out;
}

std::vector<TradingSession> TradingCalendar::dayRuns(int marketID, int64_t fromUnix, int64_t toUnix) const {
  std::vector<TradingSession> out;
  local_days first, last;
  if (!dayRange(marketID, fromUnix, toUnix, 8, first, last)) return out;
  // Nothing after the range's last day: a run is cut there.
  last = std::min(last, localDay(zoneFor(marketID), std::min(toUnix, kHistoryEnd)));
  std::vector<TradingSession> day;
  bool open = false;
  TradingSession run;
  for (local_days d = first; d <= last; d += days(1)) {
    if (!tradingDay(marketID, d)) {
      if (open && overlaps(run, fromUnix, toUnix)) out.push_back(run);
      open = false;
      continue;
    }
    day.clear();
    daySessions(marketID, d, day);
    if (!open) {
      run.begin = day.front().begin;
      open = true;
    }
    run.end = day.back().end;
  }
  // A run still open at the range's far margin ends there.
  if (open && overlaps(run, fromUnix, toUnix)) out.push_back(run);
  return out;
}

std::vector<TradingSession> TradingCalendar::months(int marketID, int64_t fromUnix, int64_t toUnix) const {
  std::vector<TradingSession> out;
  local_days first, last;
  if (!dayRange(marketID, fromUnix, toUnix, 0, first, last)) return out;
  const year_month_day a{first};
  // Whole months back to the first, but nothing after the range's last day.
  first = std::max(local_days(a.year() / a.month() / 1), localDay(zoneFor(marketID), TradingCalendar::kHistoryBegin));
  std::vector<TradingSession> day;
  TradingSession month;
  bool open = false;
  date::month current{0};
  for (local_days d = first; d <= last; d += days(1)) {
    const date::month m = year_month_day{d}.month();
    if (open && m != current) {
      if (overlaps(month, fromUnix, toUnix)) out.push_back(month);
      open = false;
    }
    if (!tradingDay(marketID, d)) continue;
    day.clear();
    daySessions(marketID, d, day);
    if (!open) {
      month.begin = day.front().begin;
      current = m;
      open = true;
    }
    month.end = day.back().end;
  }
  if (open && overlaps(month, fromUnix, toUnix)) out.push_back(month);
  return out;
}

std::vector<TradingSession> TradingCalendar::suspensions(uint64_t stockID, int marketID, int64_t fromUnix,
                                                         int64_t toUnix) const {
  std::vector<TradingSession> out;
  local_days first, last;
  if (!dayRange(marketID, fromUnix, toUnix, 1, first, last)) return out;
  std::vector<TradingSession> day;
  for (local_days d = first; d <= last; d += days(1)) {
    if (!tradingDay(marketID, d) || !suspendedDay(stockID, d)) continue;
    day.clear();
    daySessions(marketID, d, day);
    const TradingSession whole{day.front().begin, day.back().end};
    if (overlaps(whole, fromUnix, toUnix)) out.push_back(whole);
  }
  return out;
}

bool TradingCalendar::isTradingDay(int marketID, int year, unsigned month, unsigned day) const {
  const year_month_day ymd{date::year(year), date::month(month), date::day(day)};
  if (!ymd.ok()) return false;
  return tradingDay(marketID, local_days(ymd));
}

bool TradingCalendar::isSuspended(uint64_t stockID, int marketID, int year, unsigned month, unsigned day) const {
  const year_month_day ymd{date::year(year), date::month(month), date::day(day)};
  if (!ymd.ok()) return false;
  return tradingDay(marketID, local_days(ymd)) && suspendedDay(stockID, local_days(ymd));
}

}  // namespace devbroker
