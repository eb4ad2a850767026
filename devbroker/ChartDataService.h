#pragma once

// The broker side of quote command 6151: minute items, K-line bars and
// whole-history snapshot points of a stock, page by page, laid on the
// trading sessions of TradingCalendar. Prices are a fixed walk of the stock
// and time, so every page of a history agrees with every other; the
// current minute takes the live price of the synthetic market when one is
// attached, so pushed items continue the history.
//
// Threads: the handler runs on the broker's I/O thread; the setters are
// safe from any thread.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace devbroker {

struct ChartItemRecord {
  uint32_t time = 0;
  uint32_t open = 0, close = 0, high = 0, low = 0;
  uint64_t volume = 0, turnover = 0;
};

class ChartDataService {
 public:
  static constexpr uint16_t kCommand = 6151;
  // Items per page.
  static constexpr size_t kPageSize = 240;

  explicit ChartDataService(DevBrokerServer& server);
  ~ChartDataService();
  ChartDataService(const ChartDataService&) = delete;
  ChartDataService& operator=(const ChartDataService&) = delete;

  // Stocks the service knows (market and last close); others are Hong Kong
  // stocks closing at 10.000.
  void setInstruments(const std::vector<MarketInstrument>& instruments);
  void setMarket(SyntheticMarket* market);
  // The server time the replies carry and cut the history at (Unix seconds).
  void setNow(std::function<uint32_t()> now);
  // The next `count` replies answer with result 1.
  void failNext(int count);
  size_t requestCount() const;
  // The begin time of every request, in arrival order.
  std::vector<uint32_t> requestBegins() const;

  // The items of a wire chart type (1 minute, 2 day, 6 to 9 minute bars) of
  // a stock in [begin, end], not after `now`.
  std::vector<ChartItemRecord> items(uint64_t stockID, int wireType, uint32_t begin, uint32_t end, uint32_t now) const;

 private:
  void onRequest(FrameConnection& connection, const Frame& frame);
  MarketInstrument instrument(uint64_t stockID) const;
  uint32_t priceAt(const MarketInstrument& instrument, uint32_t time) const;

  DevBrokerServer& server_;
  TradingCalendar calendar_;
  mutable std::mutex mutex_;
  std::map<uint64_t, MarketInstrument> instruments_;
  SyntheticMarket* market_ = nullptr;
  std::function<uint32_t()> now_;
  int failures_ = 0;
  size_t requests_ = 0;
  std::vector<uint32_t> begins_;
};

}  // namespace devbroker
