#pragma once

// The trading calendars of the synthetic market: Hong Kong (markets 1 to 5
// and every ID below 10) trades 09:30-12:00 and 13:00-16:00 Asia/Hong_Kong,
// the US (markets 10 to 40) 09:30-16:00 America/New_York, daylight saving
// included. Weekends and a short list of holidays are closed; every stock is
// suspended on a few whole trading days, chosen from its ID.
//
// Immutable after construction; safe from any thread.

#include <cstdint>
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
  // clipped), in time order.
  std::vector<TradingSession> sessions(int marketID, int64_t fromUnix, int64_t toUnix) const;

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

  // Local calendar date in the market's zone.
  bool isTradingDay(int marketID, int year, unsigned month, unsigned day) const;
  bool isSuspended(uint64_t stockID, int marketID, int year, unsigned month, unsigned day) const;
};

}  // namespace devbroker
