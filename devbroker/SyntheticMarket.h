#pragma once

// A small market that moves: each step walks the price of every stock by a
// random move with a real stock's per-minute volatility (MarketHistory),
// trades a volume shaped over the session, records the minute bars it makes
// and pushes each logged-in quote connection one 6202 frame with the kinds
// it asked for (prices, snapshots, 10-level books, broker queues, ticks,
// index figures, minute and K-line items, extremes, broker orders). The
// stocks are those of the seed universe ("resources/universe.json").
//
// The chart pages (ChartDataService) read the same bars: the days before the
// market started from its MarketHistory, the days it traded from its own
// record, so a day's bar, its minute chart and the quote agree.
//
// Two ways to keep time:
// - following the calendar (the program): a stock trades only in its
//   market's sessions; its day opens near the previous close at the first
//   opening; the day it starts on is already walked up to the start (from
//   the history); the market states follow the time of day and a change is
//   pushed (6301);
// - trading at every step (the default, for tests): the day is the one the
//   market started on, opening at the universe's price, and every step moves
//   it, whatever the hour;
// - trading at every step on the calendar's days (the program's
//   --always-open): every step moves the price, whatever the hour, but the
//   day is the calendar's (a trading day from its local midnight; weekends
//   and holidays go on with the day before, already walked from the history
//   up to the start) and its minute bars lie on the day's sessions, as the
//   chart pages and the trading-time tables lay them out: a trade outside
//   the sessions joins the day's latest minute (before the opening, its
//   first), thinly.
//
// Either way it can announce each market's time (global information type
// 5, the close of the latest trading day) to every connection that logs in
// and whenever it moves on, so a client brings its trading-time tables up
// to date when a market's day changes.
//
// Threads: step() may be called from any thread; start() runs it on a thread
// of its own until stop().

#include "devbroker/MarketHistory.h"
#include "devbroker/PeriodicWorker.h"
#include "devbroker/QuotePushBuilder.h"
#include "devbroker/QuoteSessionService.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace devbroker {

struct MarketOptions {
  bool followsCalendar = false;
  // Unix seconds; the system clock when empty.
  std::function<int64_t()> clock;
  // Without followsCalendar: trade at every step on the calendar's days.
  bool calendarDays = false;
  // Push the markets' times (6301, type 5) at logins and day changes.
  bool announcesMarketTimes = false;
};

class SyntheticMarket {
 public:
  SyntheticMarket(QuoteSessionService& service, std::vector<MarketInstrument> universe, uint64_t seed = 1,
                  MarketOptions options = {});
  ~SyntheticMarket();
  SyntheticMarket(const SyntheticMarket&) = delete;
  SyntheticMarket& operator=(const SyntheticMarket&) = delete;

  // The program's market: trading in its calendar's sessions, or (with
  // --always-open) at every step on its calendar's days; either way
  // announcing the markets' times.
  static MarketOptions programOptions(bool alwaysOpen, std::function<int64_t()> clock);

  // The stocks of the universe file; empty when it cannot be read.
  static std::vector<MarketInstrument> loadUniverse(const std::filesystem::path& file, std::string* error = nullptr);
  // The price step at a price: the served spread table of the stock.
  static uint32_t tickSize(const MarketInstrument& instrument, uint32_t price) {
    return MarketHistory::tickSize(instrument, price);
  }
  // The market states at an instant by the trading calendars: Hong Kong
  // (market 1) and the US (market 10), the state codes the client knows
  // (0 not open yet, 1 auction, 2 waiting to open, 3 morning or trading,
  // 4 lunch break, 5 afternoon, 6 closed, 7 holiday).
  static std::vector<std::pair<uint8_t, uint8_t>> marketStatesAt(int64_t unix);
  // The markets' times at an instant, as the client's trading-time
  // controller keeps its markets (1, 4, 5 on Hong Kong's calendar, 10 on New
  // York's): the close of each one's latest trading day.
  static std::vector<std::pair<uint8_t, uint32_t>> marketTimesAt(int64_t unix);
  // A global-information body with one type 5 item of those times.
  static std::vector<uint8_t> marketTimeBody(const std::vector<std::pair<uint8_t, uint32_t>>& times);

  // One move of every stock that trades now and one push per connection.
  void step();
  // Steps every interval; each step moves prices by the interval's share of
  // a minute's volatility (a step outside start() counts as a minute).
  void start(std::chrono::milliseconds interval);
  void stop();

  uint32_t priceOf(uint64_t ID) const;
  uint64_t steps() const;
  // For tests: the next step that trades the stock trades it at `price`
  // (thousandths) in place of its walk, which goes on from there.
  void setNextPrice(uint64_t ID, uint32_t price);
  // The market's clock (Unix seconds) and whether it keeps its calendar's
  // sessions; the paper accounts trade by both.
  int64_t now() const;
  bool followsCalendar() const { return options_.followsCalendar; }

  std::shared_ptr<const MarketHistory> history() const { return history_; }
  // The minute bars the market made on a day (the current one up to now),
  // or nothing when that day is not one it traded.
  std::optional<std::vector<MarketBar>> liveMinutes(uint64_t ID, int32_t day) const;

  // A stock's day as the quote shows it.
  struct DayQuote {
    int32_t day = 0;
    uint32_t previousClose = 0, price = 0, open = 0, high = 0, low = 0;
    uint64_t volume = 0, turnover = 0;
  };
  std::optional<DayQuote> dayQuote(uint64_t ID) const;

  // The snapshot of a warrant (its instrument carries warrant terms) with
  // its figures against the underlying's price: maturity on the day of
  // `now`, break-even premium, and outstanding, delta and implied
  // volatility of the warrant's own (fixed by its ID).
  static QuotePushBuilder::Warrant warrantRecord(const MarketInstrument& warrant, const DayQuote& quote,
                                                 uint32_t underlyingPrice, int64_t now);

 private:
  struct Quote {
    MarketInstrument instrument;
    int32_t day = 0;  // the market day being traded
    uint32_t previousClose = 0;
    double level = 0;  // the walk, unrounded (logarithm of the price)
    uint32_t price = 0, open = 0, high = 0, low = 0;
    uint64_t volume = 0, turnover = 0;
    std::vector<MarketBar> minutes;  // the day's bars, the last one forming
    std::deque<std::pair<int32_t, std::vector<MarketBar>>> pastDays;
    uint64_t tickKey = 0;
    uint32_t traded = 0;    // shares of this step's trade; 0 when none
    uint8_t direction = 3;  // 1 up, 2 down, 3 level
  };

  void startDay(Quote& q, int32_t day, uint32_t previousClose, uint32_t open);
  void advance(Quote& q, int64_t now);
  void trade(Quote& q, int64_t now);
  uint32_t minuteSlotAt(const Quote& q, int64_t now) const;
  MarketBar periodBar(const Quote& q, int kind) const;
  std::vector<uint8_t> frameFor(const std::map<uint64_t, uint64_t>& subscriptions, uint32_t now);

  QuoteSessionService& service_;
  MarketOptions options_;
  std::shared_ptr<const MarketHistory> history_;
  mutable std::mutex mutex_;
  std::map<uint64_t, Quote> quotes_;
  std::mt19937_64 random_;
  uint64_t steps_ = 0;
  double stepMinutes_ = 1.0;  // market time one step stands for
  std::vector<std::pair<uint8_t, uint8_t>> states_;
  std::map<uint64_t, uint32_t> nextPrices_;
  // The times last announced, and the connections they reached.
  std::vector<std::pair<uint8_t, uint32_t>> marketTimes_;
  std::vector<uint64_t> announcedConnections_;

  PeriodicWorker worker_;
};

}  // namespace devbroker
