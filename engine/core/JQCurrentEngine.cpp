/*
 * Keeps one process-wide atomic pointer for each engine part. The accessors load these pointers,
 * and a Scope swaps a whole set in and later puts the former set back. The pointers own nothing,
 * so whoever opens a Scope must keep its parts alive until that Scope ends.
 */
#include "engine/core/JQCurrentEngine.h"

#include <atomic>

namespace {

std::atomic<JQTradeService*> gTradeService{nullptr};
std::atomic<JQAppData*> gAppData{nullptr};
std::atomic<JQChartDataController*> gChartData{nullptr};
std::atomic<JQTimeTableTradeController*> gTradeTimes{nullptr};
std::atomic<JQIndicatorSettingController*> gIndicatorSettings{nullptr};
std::atomic<DataFolderStores*> gStores{nullptr};
std::atomic<const JQServerSettings*> gServerSettings{nullptr};
std::atomic<JQStockInfoRegistry*> gStockInfo{nullptr};

// The values are positional, so their order must follow the fields of JQCurrentEngineParts. These
// are eight separate loads, not one snapshot: a call that overlaps install can return parts of
// both engines.
JQCurrentEngineParts currentParts() {
  return {gTradeService.load(),      gAppData.load(), gChartData.load(),      gTradeTimes.load(),
          gIndicatorSettings.load(), gStores.load(),  gServerSettings.load(), gStockInfo.load()};
}

}  // namespace

JQCurrentEngineParts JQCurrentEngine::parts() { return currentParts(); }
JQTradeService* JQCurrentEngine::tradeService() { return gTradeService.load(); }
JQAppData* JQCurrentEngine::appData() { return gAppData.load(); }
JQChartDataController* JQCurrentEngine::chartData() { return gChartData.load(); }
JQTimeTableTradeController* JQCurrentEngine::tradeTimes() { return gTradeTimes.load(); }
JQIndicatorSettingController* JQCurrentEngine::indicatorSettings() { return gIndicatorSettings.load(); }
DataFolderStores* JQCurrentEngine::stores() { return gStores.load(); }
const JQServerSettings* JQCurrentEngine::serverSettings() { return gServerSettings.load(); }
JQStockInfoRegistry* JQCurrentEngine::stockInfo() { return gStockInfo.load(); }

void JQCurrentEngine::install(const JQCurrentEngineParts& parts) {
  gTradeService.store(parts.tradeService);
  gAppData.store(parts.appData);
  gChartData.store(parts.chartData);
  gTradeTimes.store(parts.tradeTimes);
  gIndicatorSettings.store(parts.indicatorSettings);
  gStores.store(parts.stores);
  gServerSettings.store(parts.serverSettings);
  gStockInfo.store(parts.stockInfo);
}

// previous_ is initialized before the body runs, so it holds the set being displaced. With B
// opened inside A, B remembers A's parts.
JQCurrentEngine::Scope::Scope(const JQCurrentEngineParts& parts) : previous_(currentParts()) { install(parts); }

// Ending A before B would let B's end bring A's pointers back.
JQCurrentEngine::Scope::~Scope() { install(previous_); }
