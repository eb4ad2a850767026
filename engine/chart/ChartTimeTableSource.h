#pragma once

// Where the chart side reads the trading-time tables and the latest minute
// session end of a market. The trading-time controller installs itself as
// the provider; tests install tables of their own. Without a provider there
// are no tables (and the latest minute time is 0).
//
// Threads: the provider is swapped under a lock; it is called on the main
// thread by the chart data and the fetching controllers.

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQTimeSection.h"

#include <cstdint>
#include <functional>
#include <memory>

// The parts of a trading-time table that chart data lays itself out by.
struct ChartTimeTable {
  int chartType = 0;
  uint8_t marketID = 0;
  JQTimeSectionList aryTimeSection;
  JQGroupedTimeSectionList aryGroupedTimeSection;
};

class ChartTimeTableSource {
 public:
  struct Provider {
    // (market ID as given, chart type) -> the cached table or nullptr.
    std::function<std::shared_ptr<const ChartTimeTable>(uint8_t marketID, int chartType)> cachedTradeTimeTable;
    std::function<uint32_t(uint8_t marketID)> latestMinuteTimeForMarket;
  };

  static void setProvider(Provider provider);
  static std::shared_ptr<const ChartTimeTable> getCachedTradeTimeTable(uint8_t marketID, int chartType);
  static uint32_t latestMinuteTimeForMarket(uint8_t marketID);
  // 1 to 3 -> 1, 10 to 40 -> 10, any other ID unchanged.
  static uint8_t mappedMarketIDForMarketID(uint8_t marketID);
};
