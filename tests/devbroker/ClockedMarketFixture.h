#pragma once

// A synthetic market on a clock the test sets, with the quote session it
// pushes to and the chart service that pages its bars, on a broker that
// serves no HTTP.

#include "devbroker/ChartDataService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace devbrokertest {

class ClockedMarketTest : public ::testing::Test {
 protected:
  // The test's clock, for market options made before the market.
  std::function<int64_t()> clock() const {
    return [c = clock_] { return c->load(); };
  }
  // Makes the market at `at` from `instruments`; its options' clock is the
  // test's.
  void startMarket(int64_t at, std::vector<devbroker::MarketInstrument> instruments, uint64_t seed,
                   devbroker::MarketOptions options) {
    clock_->store(at);
    options.clock = clock();
    market_ = std::make_unique<devbroker::SyntheticMarket>(session_, std::move(instruments), seed, std::move(options));
    charts_.setMarket(market_.get());
    charts_.setNow([c = clock_] { return static_cast<uint32_t>(c->load()); });
  }
  devbroker::SyntheticMarket::DayQuote quote(uint64_t id) { return *market_->dayQuote(id); }

  devbroker::DevBrokerServer broker_{[] {
    devbroker::DevBrokerOptions o;
    o.enableHttp = false;
    return o;
  }()};
  devbroker::QuoteSessionService session_{broker_};
  devbroker::ChartDataService charts_{broker_};
  std::shared_ptr<std::atomic<int64_t>> clock_ = std::make_shared<std::atomic<int64_t>>(0);
  std::unique_ptr<devbroker::SyntheticMarket> market_;
};

}  // namespace devbrokertest
