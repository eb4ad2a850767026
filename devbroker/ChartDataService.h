#pragma once

// The broker side of quote command 6151: minute items, K-line bars of every
// period the client asks for (1 to 60 minutes, day, week, month, year) and
// whole-history snapshot points of a stock, page by page, stamped on the
// item grid the client lays out from the trading-time tables
// (TimeTableService): a minute item closes its minute; a 5- to 60-minute bar
// closes its stretch, the last at the session's end; a day, week, month or
// year bar is stamped with the first opening of its period.
//
// Every bar folds the minute bars of the same market the quotes come from:
// the days the synthetic market traded from its own record, the days before
// it from its history; so today's day bar, its minute chart and the quote
// agree. Volumes are shares, turnovers thousandths of the currency.
//
// Threads: the handler runs on the broker's I/O thread; the setters are
// safe from any thread.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace devbroker {

using ChartItemRecord = MarketBar;

class ChartDataService {
 public:
  static constexpr uint16_t kCommand = 6151;
  // Items per page.
  static constexpr size_t kPageSize = 240;

  explicit ChartDataService(DevBrokerServer& server);
  ~ChartDataService();
  ChartDataService(const ChartDataService&) = delete;
  ChartDataService& operator=(const ChartDataService&) = delete;

  // Stocks the service knows (market and last close) when no market is
  // attached; others are Hong Kong stocks closing at 10.000.
  void setInstruments(const std::vector<MarketInstrument>& instruments);
  // The market whose bars the pages carry (its history and its own days).
  void setMarket(SyntheticMarket* market);
  // The server time the replies carry and cut the history at (Unix seconds).
  void setNow(std::function<uint32_t()> now);
  // The next `count` replies answer with result 1.
  void failNext(int count);
  size_t requestCount() const;
  // The begin time of every request, in arrival order.
  std::vector<uint32_t> requestBegins() const;

  // The items of a wire chart type (1 minute, 2 day, 3 week, 4 month, 5
  // year, 6 to 9 minute bars) of a stock in [begin, end], not after `now`.
  std::vector<ChartItemRecord> items(uint64_t stockID, int wireType, uint32_t begin, uint32_t end, uint32_t now) const;
  // The close of the trading day before the one `time` lies in.
  uint32_t closeBefore(uint64_t stockID, uint32_t time) const;

 private:
  void onRequest(FrameConnection& connection, const Frame& frame);
  std::shared_ptr<const MarketHistory> history() const;
  std::vector<MarketBar> minutesOf(const MarketHistory& history, uint64_t stockID, int32_t day) const;
  MarketBar dayBarOf(const MarketHistory& history, uint64_t stockID, int32_t day) const;

  DevBrokerServer& server_;
  mutable std::mutex mutex_;
  std::vector<MarketInstrument> instruments_;
  SyntheticMarket* market_ = nullptr;
  // The history when no market is attached: anchored on the day before the
  // server time of the first request.
  mutable std::shared_ptr<const MarketHistory> ownHistory_;
  std::function<uint32_t()> now_;
  int failures_ = 0;
  size_t requests_ = 0;
  std::vector<uint32_t> begins_;
};

}  // namespace devbroker
