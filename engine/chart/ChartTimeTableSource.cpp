/*
 * Forwards table and latest-minute lookups to the functions it was built with, answering nullptr
 * or 0 where none is set because calling an empty std::function throws, and folds ranges of market
 * IDs into one ID.
 */
#include "engine/chart/ChartTimeTableSource.h"

std::shared_ptr<const ChartTimeTable> ChartTimeTableSource::getCachedTradeTimeTable(uint8_t marketID,
                                                                                    int chartType) const {
  return cachedTradeTimeTable_ ? cachedTradeTimeTable_(marketID, chartType) : nullptr;
}

uint32_t ChartTimeTableSource::latestMinuteTimeForMarket(uint8_t marketID) const {
  return latestMinuteTimeForMarket_ ? latestMinuteTimeForMarket_(marketID) : 0;
}

uint8_t ChartTimeTableSource::mappedMarketIDForMarketID(uint8_t marketID) {
  if (marketID >= 1 && marketID <= 3) return 1;
  if (marketID >= 10 && marketID <= 40) return 10;
  return marketID;
}
