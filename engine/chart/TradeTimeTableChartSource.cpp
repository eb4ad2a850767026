#include "engine/chart/TradeTimeTableChartSource.h"

#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQTimeTableTradeController.h"

void installTradeTimeTableChartSource(const std::shared_ptr<JQTimeTableTradeController>& controller) {
  std::weak_ptr<JQTimeTableTradeController> weak = controller;
  ChartTimeTableSource::Provider p;
  p.cachedTradeTimeTable = [weak](uint8_t marketID, int chartType) -> std::shared_ptr<const ChartTimeTable> {
    const auto c = weak.lock();
    if (!c) return nullptr;
    const auto table = c->getCachedTradeTimeTableWithMarketID(marketID, chartType);
    if (!table) return nullptr;
    auto view = std::make_shared<ChartTimeTable>();
    view->chartType = table->chartType();
    view->marketID = table->marketID();
    view->aryTimeSection = table->aryTimeSection();
    view->aryGroupedTimeSection = table->aryGroupedTimeSection();
    return view;
  };
  p.latestMinuteTimeForMarket = [weak](uint8_t marketID) -> uint32_t {
    const auto c = weak.lock();
    return c ? c->latestMinuteTimeForMarket(marketID) : 0;
  };
  ChartTimeTableSource::setProvider(std::move(p));
}
