#include "engine/chart/ChartTimeTableSource.h"

#include <mutex>

namespace {
std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}
ChartTimeTableSource::Provider& provider() {
  static ChartTimeTableSource::Provider p;
  return p;
}
ChartTimeTableSource::Provider currentProvider() {
  std::lock_guard lock(providerMutex());
  return provider();
}
}  // namespace

void ChartTimeTableSource::setProvider(Provider p) {
  std::lock_guard lock(providerMutex());
  provider() = std::move(p);
}

std::shared_ptr<const ChartTimeTable> ChartTimeTableSource::getCachedTradeTimeTable(uint8_t marketID, int chartType) {
  const auto p = currentProvider();
  return p.cachedTradeTimeTable ? p.cachedTradeTimeTable(marketID, chartType) : nullptr;
}

uint32_t ChartTimeTableSource::latestMinuteTimeForMarket(uint8_t marketID) {
  const auto p = currentProvider();
  return p.latestMinuteTimeForMarket ? p.latestMinuteTimeForMarket(marketID) : 0;
}

uint8_t ChartTimeTableSource::mappedMarketIDForMarketID(uint8_t marketID) {
  if (marketID >= 1 && marketID <= 3) return 1;
  if (marketID >= 10 && marketID <= 40) return 10;
  return marketID;
}
