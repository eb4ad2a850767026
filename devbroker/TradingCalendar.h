#pragma once

// The trading calendars of the synthetic market: Hong Kong (markets 1 to 5
// and every ID below 10) trades 09:30-12:00 and 13:00-16:00 Asia/Hong_Kong,
// the US (markets 10 to 40) 09:30-16:00 America/New_York, daylight saving
// included. Weekends and a short list of holidays are closed; every stock is
// suspended on a few whole trading days, chosen from its ID.
//
// Immutable after construction; safe from any thread.

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace devbroker {

// Unix seconds, both inclusive (the end is the closing instant).
struct TradingSession {
  int64_t begin = 0;
  int64_t end = 0;
  bool operator==(const TradingSession&) const = default;
};

class TradingCalendar {
 public:
  // Every trading day of the calendar lies on or after this day (UTC
  // midnight of 2004-01-02 local day); earlier requests find nothing.
  static constexpr int64_t kHistoryBegin = 1073001600;  // 2004-01-02

  static bool isUSMarket(int marketID) { return marketID >= 10 && marketID <= 40; }

  // Sessions of the market that overlap [fromUnix, toUnix], whole (not
  // clipped), in time order; at most `limit` of them (a reply page needs
  // only its own and the next one's start).
  std::vector<TradingSession> sessions(int marketID, int64_t fromUnix, int64_t toUnix, size_t limit = SIZE_MAX) const;

  // Runs of consecutive trading days overlapping [fromUnix, toUnix]: each
  // from the first day's opening to the last day's close. A weekend or a
  // holiday ends a run, and so does the local day of toUnix (no later day
  // is known yet).
  std::vector<TradingSession> dayRuns(int marketID, int64_t fromUnix, int64_t toUnix) const;

  // One entry per calendar month with trading days overlapping the range:
  // from the month's first opening to its last close on or before the local
  // day of toUnix.
  std::vector<TradingSession> months(int marketID, int64_t fromUnix, int64_t toUnix) const;

  // The whole trading days on which the stock was suspended (first opening
  // to last close of the day), overlapping the range, in time order.
  std::vector<TradingSession> suspensions(uint64_t stockID, int marketID, int64_t fromUnix,
                                          int64_t toUnix) const;

  // One instant per period (kind 2 day, 3 week, 4 month, 5 year): the first
  // opening of the period's first trading day, as a section that begins and
  // ends there, for periods whose first trading day overlaps the range and
  // lies on or before the local day of toUnix. The client lays one bar on
  // each: a period's bar is stamped with its first opening. At most `limit`.
  std::vector<TradingSession> openings(int marketID, int kind, int64_t fromUnix, int64_t toUnix,
                                       size_t limit = SIZE_MAX) const;

  // Days as numbers: days since 1970-01-01 in the market's local calendar.
  static constexpr int32_t kNoDay = INT32_MIN;
  int32_t localDay(int marketID, int64_t unix) const;
  bool isTradingDay(int marketID, int32_t day) const;
  // The sessions of a day; none when it does not trade.
  std::vector<TradingSession> daySessions(int marketID, int32_t day) const;
  // The nearest trading day before (after) the day, kNoDay when the
  // calendar's history has none.
  int32_t previousTradingDay(int marketID, int32_t day) const;
  int32_t nextTradingDay(int marketID, int32_t day) const;
  // The minute items of a trading day as the client lays them: each session
  // from its opening (an afternoon from a minute after it) to its close, a
  // minute apart; each stamp closes the minute before it.
  std::vector<uint32_t> minuteSlots(int marketID, int32_t day) const;
  // A number that names the period (kind 2 day, 3 week from Monday, 4 month,
  // 5 year) a day lies in; days of one period share it.
  static int64_t periodOf(int kind, int32_t day);
  // The first trading day of the period the day lies in, kNoDay when none.
  int32_t firstTradingDayOfPeriod(int marketID, int kind, int32_t day) const;
  // Local minutes since midnight.
  int minuteOfDay(int marketID, int64_t unix) const;
  // The session containing the instant (both ends included), if any.
  std::optional<TradingSession> sessionAt(int marketID, int64_t unix) const;
  // The close of the latest trading day on or before the local day of the
  // instant (today's once today trades, before or after the bell); 0 when
  // the history has none. The trading-time tables reach that day, and the
  // quote server announces it as the market's time.
  int64_t latestTradingDayClose(int marketID, int64_t unix) const;

  // Local calendar date in the market's zone.
  bool isTradingDay(int marketID, int year, unsigned month, unsigned day) const;
  bool isSuspended(uint64_t stockID, int marketID, int year, unsigned month, unsigned day) const;
};

}  // namespace devbroker
