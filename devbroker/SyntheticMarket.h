#pragma once

// A small market that moves: each step walks the price of every stock a
// logged-in quote connection subscribes by a few ticks of its spread table,
// and pushes that connection one 6202 frame with the kinds it asked for
// (prices, snapshots, 10-level books, broker queues, ticks, index figures,
// minute and K-line items, extremes, broker orders). The stocks are those of
// the seed universe ("resources/universe.json").
//
// Threads: step() may be called from any thread; start() runs it on a thread
// of its own until stop().

#include "devbroker/PeriodicWorker.h"
#include "devbroker/QuoteSessionService.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace devbroker {

struct MarketInstrument {
  uint64_t ID = 0;
  std::string code;
  int stockType = 1;  // 6 index
  uint8_t marketID = 1;
  uint16_t spreadKey = 1;
  uint32_t lastClose = 0;
};

class SyntheticMarket {
 public:
  SyntheticMarket(QuoteSessionService& service, std::vector<MarketInstrument> universe, uint64_t seed = 1);
  ~SyntheticMarket();
  SyntheticMarket(const SyntheticMarket&) = delete;
  SyntheticMarket& operator=(const SyntheticMarket&) = delete;

  // The stocks of the universe file; empty when it cannot be read.
  static std::vector<MarketInstrument> loadUniverse(const std::filesystem::path& file, std::string* error = nullptr);
  // The price step at a price: the Hong Kong spread table for spread key 1,
  // a cent (10 thousandths) for US stocks, one index point for indices.
  static uint32_t tickSize(const MarketInstrument& instrument, uint32_t price);

  // One move of every subscribed stock and one push per connection.
  void step();
  void start(std::chrono::milliseconds interval);
  void stop();

  uint32_t priceOf(uint64_t ID) const;
  uint64_t steps() const;

 private:
  struct Quote {
    MarketInstrument instrument;
    uint32_t price = 0;
    uint32_t open = 0, high = 0, low = 0;
    uint64_t volume = 0, turnover = 0;
    uint64_t tickKey = 0;
  };

  void move(Quote& q);
  std::vector<uint8_t> frameFor(const std::map<uint64_t, uint64_t>& subscriptions, uint32_t now);

  QuoteSessionService& service_;
  mutable std::mutex mutex_;
  std::map<uint64_t, Quote> quotes_;
  std::mt19937_64 random_;
  uint64_t steps_ = 0;

  PeriodicWorker worker_;
};

}  // namespace devbroker
