/*
 * Works out market opening hours from rules: a weekday test, short holiday lists and fixed local
 * session times, turned into Unix seconds through the time zone database. Range queries share one
 * path: dayRange turns the instants into local days, the loop walks them one by one, tradingDay
 * drops closed days, appendDaySessions builds the rest, and an overlap or instant test trims the
 * extra days walked at the edges. The other queries take or return day numbers counted from 1970
 * in the market's own zone. Nothing is stored between calls except the two zone pointers.
 */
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

// Both zones are looked up once, on the first call, and kept for the process; locate_zone throws
// when the database lacks a name. IDs outside 10 to 40, so 41 and up as well, get Hong Kong.
const date::time_zone* zoneFor(int marketID) {
  static const date::time_zone* hk = date::locate_zone("Asia/Hong_Kong");
  static const date::time_zone* ny = date::locate_zone("America/New_York");
  return TradingCalendar::isUSMarket(marketID) ? ny : hk;
}

// The same local time gives different instants over the year: 09:30 in New York is 14:30 UTC in
// winter and 13:30 in summer. Passing a choose value matters, since to_sys without one throws on
// an ambiguous or missing local time.
int64_t toUnix(const date::time_zone* zone, local_days day, std::chrono::minutes at) {
  const auto local = date::local_seconds(day) + at;
  // Opening and closing times never fall in a daylight-saving gap.
  const auto sys = zone->to_sys(local, date::choose::earliest);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// The local day can differ from the UTC one: kHistoryBegin is 08:00 on 2004-01-02 in Hong Kong but
// still 19:00 on 2004-01-01 in New York. floor, unlike a truncating cast, also rounds down before
// 1970.
local_days zoneDay(const date::time_zone* zone, int64_t unix) {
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

// Holidays are matched by exact date and are not moved when they fall on a weekend. A year without
// rows in the lunar table closes on the fixed dates alone. Weekend dates need no row, because
// tradingDay rejects weekends first.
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

// Tests weekends and holidays but not the history bounds; dayRange and daySessions apply those.
bool tradingDay(int marketID, local_days day) {
  if (isWeekend(day)) return false;
  const YMD d = split(day);
  return TradingCalendar::isUSMarket(marketID) ? !usHoliday(day, d) : !hongKongHoliday(d);
}

// Appends without clearing and without asking whether the day trades, so callers check tradingDay
// first and clear a reused vector. It adds at least one session, which is why callers may then use
// front() and back().
void appendDaySessions(int marketID, local_days day, std::vector<TradingSession>& out) {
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
  // Also catches a range lying wholly outside the history, since clamping then puts from after to.
  // The outputs stay unset in that case, so callers must return at once.
  if (from > to) return false;
  const date::time_zone* zone = zoneFor(marketID);
  first = std::max(zoneDay(zone, from) - days(margin), zoneDay(zone, TradingCalendar::kHistoryBegin));
  last = zoneDay(zone, to) + days(margin);
  return true;
}

// Touching counts as overlap, as both ends are inclusive: a range starting at 12:00:00 still
// includes the Hong Kong morning session.
bool overlaps(const TradingSession& s, int64_t from, int64_t to) { return s.end >= from && s.begin <= to; }

bool suspendedDay(uint64_t stockID, local_days day) {
  // One candidate day in every 60: a few suspensions per stock per year.
  const int64_t n = day.time_since_epoch().count();
  // Rounds down for negative days too, so the offset n - block * 60 stays within 0 to 59.
  const int64_t block = n >= 0 ? n / 60 : (n - 59) / 60;
  // The stock and the block pick one offset. For stock 1 and day 20000, block is 333 and mix is
  // 34882676, giving offset 56 and day 20036. That is a Saturday, so callers, which also require a
  // trading day, find no suspension in that block.
  const uint64_t mix = stockID * 7919u + static_cast<uint64_t>(block) * 104729u;
  return n - block * 60 == static_cast<int64_t>(mix % 60);
}

}  // namespace

std::vector<TradingSession> TradingCalendar::sessions(int marketID, int64_t fromUnix, int64_t toUnix,
                                                      size_t limit) const {
  std::vector<TradingSession> out;
  local_days first, last;
  if (!dayRange(marketID, fromUnix, toUnix, 1, first, last)) return out;
  std::vector<TradingSession> day;
  for (local_days d = first; d <= last && out.size() < limit; d += days(1)) {
    if (!tradingDay(marketID, d)) continue;
    day.clear();
    appendDaySessions(marketID, d, day);
    // The limit is tested again here because one Hong Kong day yields two sessions and may pass it
    // halfway.
    for (const auto& s : day)
      if (out.size() < limit && overlaps(s, fromUnix, toUnix)) out.push_back(s);
  }
  return out;
}

std::vector<TradingSession> TradingCalendar::dayRuns(int marketID, int64_t fromUnix, int64_t toUnix) const {
  std::vector<TradingSession> out;
  local_days first, last;
  // Weekends cap a run at five days, Monday to Friday, so eight days of margin reach back past the
  // start of a run already under way. With less, a range starting on Friday would report a run
  // that begins too late.
  if (!dayRange(marketID, fromUnix, toUnix, 8, first, last)) return out;
  // Nothing after the range's last day: a run is cut there.
  last = std::min(last, zoneDay(zoneFor(marketID), std::min(toUnix, kHistoryEnd)));
  std::vector<TradingSession> day;
  bool open = false;
  TradingSession run;
  for (local_days d = first; d <= last; d += days(1)) {
    if (!tradingDay(marketID, d)) {
      // Runs are tested for overlap only once complete; those lying entirely in the margin before
      // the range are dropped here.
      if (open && overlaps(run, fromUnix, toUnix)) out.push_back(run);
      open = false;
      continue;
    }
    day.clear();
    appendDaySessions(marketID, d, day);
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
  first = std::max(local_days(a.year() / a.month() / 1), zoneDay(zoneFor(marketID), TradingCalendar::kHistoryBegin));
  std::vector<TradingSession> day;
  TradingSession month;
  bool open = false;
  date::month current{0};
  for (local_days d = first; d <= last; d += days(1)) {
    // Days are walked in order, so comparing the month without its year is enough. The zero in
    // current is never compared, because open is still false then.
    const date::month m = year_month_day{d}.month();
    if (open && m != current) {
      if (overlaps(month, fromUnix, toUnix)) out.push_back(month);
      open = false;
    }
    if (!tradingDay(marketID, d)) continue;
    day.clear();
    appendDaySessions(marketID, d, day);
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
    appendDaySessions(marketID, d, day);
    // Spans the whole day, so a Hong Kong suspension includes the lunch break.
    const TradingSession whole{day.front().begin, day.back().end};
    if (overlaps(whole, fromUnix, toUnix)) out.push_back(whole);
  }
  return out;
}

std::vector<TradingSession> TradingCalendar::openings(int marketID, int kind, int64_t fromUnix, int64_t toUnix,
                                                      size_t limit) const {
  std::vector<TradingSession> out;
  if (kind < 2 || kind > 5) return out;
  local_days first, last;
  // A week, month or year begins before the range: look back far enough to
  // find the first trading day of the period the range starts in.
  if (!dayRange(marketID, fromUnix, toUnix, 0, first, last)) return out;
  const date::time_zone* zone = zoneFor(marketID);
  last = std::min(last, zoneDay(zone, std::min(toUnix, kHistoryEnd)));
  const local_days historyFirst = zoneDay(zone, TradingCalendar::kHistoryBegin);
  // Looking back at least one full period ensures that the first trading day seen in the starting
  // period is its real first. For a weekly range starting on Wednesday, Monday sets current, its
  // opening is dropped as earlier than fromUnix, and Wednesday is skipped as the same week.
  // Without this, Wednesday would pass for the week's opening.
  const int back = kind == 2 ? 0 : kind == 3 ? 7 : kind == 4 ? 31 : 366;
  first = std::max(first - days(back), historyFirst);
  auto period = [kind](local_days d) { return periodOf(kind, static_cast<int32_t>(d.time_since_epoch().count())); };
  bool seen = false;
  int64_t current = 0;
  std::vector<TradingSession> day;
  for (local_days d = first; d <= last && out.size() < limit; d += days(1)) {
    if (!tradingDay(marketID, d)) continue;
    const int64_t p = period(d);
    if (seen && p == current) continue;
    seen = true;
    current = p;
    day.clear();
    appendDaySessions(marketID, d, day);
    const int64_t at = day.front().begin;
    if (at >= fromUnix && at <= toUnix) out.push_back({at, at});
  }
  return out;
}

int64_t TradingCalendar::periodOf(int kind, int32_t day) {
  const local_days d{days(day)};
  const year_month_day ymd{d};
  switch (kind) {
    case 3: {
      // Weeks run Monday to Sunday; 1970-01-01 was a Thursday.
      const int64_t n = int64_t{day} + 3;
      return n >= 0 ? n / 7 : (n - 6) / 7;
    }
    // Numbers stay consecutive across a new year: December 2024 is 24300 and January 2025 is
    // 24301.
    case 4: return int64_t{static_cast<int>(ymd.year())} * 12 + static_cast<unsigned>(ymd.month());
    case 5: return static_cast<int>(ymd.year());
    default: return day;
  }
}

// Walks back from the day, overwriting first with each earlier trading day until the period
// changes; 369 steps are enough for a leap year. Later days are not examined, so a closed day with
// no trading day before it in its period gives kNoDay.
int32_t TradingCalendar::firstTradingDayOfPeriod(int marketID, int kind, int32_t day) const {
  const int64_t period = periodOf(kind, day);
  int32_t first = isTradingDay(marketID, day) ? day : kNoDay;
  for (int32_t d = day - 1; d > day - 370 && periodOf(kind, d) == period; --d)
    if (isTradingDay(marketID, d)) first = d;
  return first;
}

int32_t TradingCalendar::localDay(int marketID, int64_t unix) const {
  return static_cast<int32_t>(zoneDay(zoneFor(marketID), unix).time_since_epoch().count());
}

bool TradingCalendar::isTradingDay(int marketID, int32_t day) const {
  return tradingDay(marketID, local_days(days(day)));
}

std::vector<TradingSession> TradingCalendar::daySessions(int marketID, int32_t day) const {
  std::vector<TradingSession> out;
  const local_days d{days(day)};
  if (d < zoneDay(zoneFor(marketID), kHistoryBegin) || d > zoneDay(zoneFor(marketID), kHistoryEnd)) return out;
  if (tradingDay(marketID, d)) appendDaySessions(marketID, d, out);
  return out;
}

int32_t TradingCalendar::previousTradingDay(int marketID, int32_t day) const {
  const int32_t floor = localDay(marketID, kHistoryBegin);
  // Holidays and weekends never close a market for more than a fortnight.
  for (int32_t d = day - 1; d >= floor && d > day - 16; --d)
    if (isTradingDay(marketID, d)) return d;
  return kNoDay;
}

int32_t TradingCalendar::nextTradingDay(int marketID, int32_t day) const {
  const int32_t ceiling = localDay(marketID, kHistoryEnd);
  for (int32_t d = day + 1; d <= ceiling && d < day + 16; ++d)
    if (isTradingDay(marketID, d)) return d;
  return kNoDay;
}

// A Hong Kong day has 151 morning slots, 09:30 to 12:00 inclusive, and 180 from 13:01 to 16:00. A
// US day has 391, as its single session opens before 13:00 and is not shifted. The casts to 32
// bits rely on kHistoryEnd.
std::vector<uint32_t> TradingCalendar::minuteSlots(int marketID, int32_t day) const {
  std::vector<uint32_t> out;
  const date::time_zone* zone = zoneFor(marketID);
  for (const auto& s : daySessions(marketID, day)) {
    int64_t t = s.begin;
    // An afternoon's first minute item closes its first minute.
    const auto local = zone->to_local(date::sys_seconds(std::chrono::seconds(s.begin)));
    const auto hour = date::floor<std::chrono::hours>(local - date::floor<days>(local)).count();
    if (hour >= 13) t = std::min<int64_t>(t + 60, s.end);
    for (; t <= s.end; t += 60) out.push_back(static_cast<uint32_t>(t));
    if (out.empty() || out.back() != static_cast<uint32_t>(s.end)) out.push_back(static_cast<uint32_t>(s.end));
  }
  return out;
}

// Seconds are dropped, so 09:19:59 gives 559 and 09:20:00 gives 560.
int TradingCalendar::minuteOfDay(int marketID, int64_t unix) const {
  const auto local = zoneFor(marketID)->to_local(date::sys_seconds(std::chrono::seconds(unix)));
  return static_cast<int>(date::floor<std::chrono::minutes>(local - date::floor<days>(local)).count());
}

// Looking at one local day is enough because sessions do not cross midnight. The lunch break
// matches nothing.
std::optional<TradingSession> TradingCalendar::sessionAt(int marketID, int64_t unix) const {
  for (const auto& s : daySessions(marketID, localDay(marketID, unix)))
    if (s.begin <= unix && unix <= s.end) return s;
  return std::nullopt;
}

int64_t TradingCalendar::latestTradingDayClose(int marketID, int64_t unix) const {
  int32_t day = localDay(marketID, unix);
  if (!isTradingDay(marketID, day)) day = previousTradingDay(marketID, day);
  if (day == kNoDay) return 0;
  const auto sessions = daySessions(marketID, day);
  // The day may trade by the rules yet lie outside the history, which leaves sessions empty.
  return sessions.empty() ? 0 : sessions.back().end;
}

bool TradingCalendar::isTradingDay(int marketID, int year, unsigned month, unsigned day) const {
  const year_month_day ymd{date::year(year), date::month(month), date::day(day)};
  // Impossible dates such as 30 February are refused before being converted to a day count.
  if (!ymd.ok()) return false;
  return tradingDay(marketID, local_days(ymd));
}

bool TradingCalendar::isSuspended(uint64_t stockID, int marketID, int year, unsigned month, unsigned day) const {
  const year_month_day ymd{date::year(year), date::month(month), date::day(day)};
  if (!ymd.ok()) return false;
  return tradingDay(marketID, local_days(ymd)) && suspendedDay(stockID, local_days(ymd));
}

}  // namespace devbroker
