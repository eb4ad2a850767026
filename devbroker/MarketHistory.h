#pragma once

// The synthetic market's past: for every stock, a path of prices and volumes
// that a real stock could have had, the same on every ask, from which both
// the chart pages and the live market start.
//
// Prices move as a random walk in the logarithm, a minute at a time, with a
// per-minute volatility of 0.1 to 0.2 % for stocks (less for indices, more
// for warrants); a day opens near the previous close and its close is held
// near the universe's price over the years (a slow pull back, so twenty
// years of history stay in a sane range). Volume follows the shape of a
// session: heavy at the opening and towards the close, light at midday.
// Every price lies on the stock's spread table; turnovers are volume times
// price in thousandths of the currency, as the quote push and the chart
// items carry them.
//
// Anchored on one day per market: the close of the anchor day is the
// universe's price (the previous close of the day after it), and the days
// before it walk back from there. Days after the anchor are for the live
// market to make, except that `dayPath` gives a day after it too (the walk
// the live market starts the current day with).
//
// Threads: const methods are safe from any thread (the caches take a lock).

#include "devbroker/TradingCalendar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace devbroker {

struct MarketInstrument {
  uint64_t ID = 0;
  std::string code;
  int stockType = 1;  // 5 warrant, 6 index
  uint8_t marketID = 1;
  uint16_t spreadKey = 1;
  uint32_t lastClose = 0;  // thousandths
  uint32_t unit = 0;       // board lot; 0 reads as 1
  uint64_t shares = 0;     // shares in issue; 0 when unknown
  uint32_t eps = 0;        // yearly earnings a share, thousandths; 0 when unknown
};

// One bar: prices in thousandths, volume in shares, turnover in thousandths
// of the currency. `time` is the stamp the client gives the bar.
struct MarketBar {
  uint32_t time = 0;
  uint32_t open = 0, close = 0, high = 0, low = 0;
  uint64_t volume = 0, turnover = 0;

  bool empty() const { return close == 0; }
  // Folds a later bar into this one (the stamp stays).
  void add(const MarketBar& later);
};

class MarketHistory {
 public:
  // Days are TradingCalendar day numbers in the market's zone; `anchorDays`
  // holds one per calendar (1 Hong Kong, 10 United States).
  MarketHistory(std::vector<MarketInstrument> universe, std::map<int, int32_t> anchorDays);

  // The anchor day of a market: its close is the instrument's universe price.
  int32_t anchorDay(uint8_t marketID) const;
  const TradingCalendar& calendar() const { return calendar_; }

  bool knows(uint64_t ID) const { return instruments_.count(ID) != 0; }
  // The instrument, or a Hong Kong stock closing at 10.000 when unknown.
  MarketInstrument instrument(uint64_t ID) const;
  std::vector<MarketInstrument> instruments() const;

  // The close of a trading day on or before the anchor day; 0 for other days.
  uint32_t dayClose(uint64_t ID, int32_t day) const;
  // The close of the trading day before `day` (the anchor day's close for
  // days after it); 0 before the history.
  uint32_t previousClose(uint64_t ID, int32_t day) const;
  // The target close of a day after the anchor day (the day the live market
  // starts on); for days up to the anchor the same as dayClose.
  uint32_t closeTarget(uint64_t ID, int32_t day) const;

  // The minute bars of a trading day on the client's minute grid
  // (TradingCalendar::minuteSlots), from `open` to `close`; empty for a day
  // that does not trade. For days up to the anchor day use minuteBars.
  std::vector<MarketBar> dayPath(uint64_t ID, int32_t day, uint32_t open, uint32_t close) const;
  // The opening of a day after a close: near it, on the grid.
  uint32_t openingAfter(uint64_t ID, int32_t day, uint32_t previousClose) const;
  // A day's minute bars, for days on or before the anchor day.
  std::vector<MarketBar> minuteBars(uint64_t ID, int32_t day) const;
  // A day's bar (the minute bars folded; stamped with the day's first
  // opening), for days on or before the anchor day; empty otherwise.
  MarketBar dayBar(uint64_t ID, int32_t day) const;

  // The lowest and highest close from a day up to the anchor day (0, 0 when
  // there is none).
  std::pair<uint32_t, uint32_t> closeRange(uint64_t ID, int32_t fromDay) const;

  // Per-minute volatility (of the logarithm) and the usual day's volume.
  static double minuteVolatility(const MarketInstrument& instrument);
  static uint64_t usualDayVolume(const MarketInstrument& instrument);
  // The money `volume` shares trade for at `price` (thousandths of the
  // currency). An index's volume is its members' shares, which trade at
  // their own prices, not at the index's level.
  static uint64_t turnoverOf(const MarketInstrument& instrument, uint64_t volume, uint32_t price);
  // The share of the day's volume that trades in a minute of the session,
  // by its place in the day: `slot` of `slots` minute items.
  static double volumeShape(size_t slot, size_t slots, bool twoSessions);
  // The price step at a price: the served spread table of the stock (the US
  // table for US stocks), a hundredth of a point for indices.
  static uint32_t tickSize(const MarketInstrument& instrument, uint32_t price);
  static uint32_t roundToTick(const MarketInstrument& instrument, double price);
  // A number from 0 to 1 and a standard normal number, each a pure function
  // of its key.
  static double uniform(uint64_t key);
  static double normal(uint64_t key);

 private:
  struct Series {
    int32_t firstDay = 0;          // the first trading day held
    std::vector<int32_t> days;     // trading days up to the anchor, ascending
    std::vector<uint32_t> closes;  // their closes
  };
  const Series& series(const MarketInstrument& instrument) const;

  TradingCalendar calendar_;
  std::map<uint64_t, MarketInstrument> instruments_;
  std::map<int, int32_t> anchors_;

  mutable std::mutex mutex_;
  mutable std::unordered_map<uint64_t, std::unique_ptr<Series>> series_;
  // Day bars already folded, by stock and day; cleared when it grows large.
  mutable std::unordered_map<uint64_t, std::unordered_map<int32_t, MarketBar>> dayBars_;
  mutable size_t dayBarCount_ = 0;
};

}  // namespace devbroker
