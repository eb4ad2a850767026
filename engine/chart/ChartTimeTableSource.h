#pragma once

// Where the chart side reads the trading-time tables and the latest minute
// session end of a market. The root makes one over the trading-time
// controller and hands it to the chart-data controller, which hands it to
// each fetching controller it makes. An empty source has no tables (and the
// latest minute time is 0).
//
// Threads: a value, copied where it is handed; its functions are called on
// the main thread by the chart data and the fetching controllers.

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQTimeSection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// The parts of a trading-time table that chart data lays itself out by.
struct ChartTimeTable {
  int chartType = 0;
  uint8_t marketID = 0;
  JQTimeSectionList aryTimeSection;
  JQGroupedTimeSectionList aryGroupedTimeSection;
};

class ChartTimeTableSource {
 public:
  // (market ID as given, chart type) -> the cached table or nullptr.
  using CachedTable = std::function<std::shared_ptr<const ChartTimeTable>(uint8_t marketID, int chartType)>;
  using LatestMinuteTime = std::function<uint32_t(uint8_t marketID)>;

  ChartTimeTableSource() = default;
  ChartTimeTableSource(CachedTable cachedTradeTimeTable, LatestMinuteTime latestMinuteTimeForMarket)
      : cachedTradeTimeTable_(std::move(cachedTradeTimeTable)),
        latestMinuteTimeForMarket_(std::move(latestMinuteTimeForMarket)) {}

  std::shared_ptr<const ChartTimeTable> getCachedTradeTimeTable(uint8_t marketID, int chartType) const;
  uint32_t latestMinuteTimeForMarket(uint8_t marketID) const;
  // 1 to 3 -> 1, 10 to 40 -> 10, any other ID unchanged.
  static uint8_t mappedMarketIDForMarketID(uint8_t marketID);

 private:
  CachedTable cachedTradeTimeTable_;
  LatestMinuteTime latestMinuteTimeForMarket_;
};
