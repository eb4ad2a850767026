/*
 * Adapts the trading-time controller to the two lookups of a chart source: a table copied into a
 * plain view, and a market's latest minute time. Both lock the controller on each call.
 */
#include "engine/chart/TradeTimeTableChartSource.h"

#include "engine/chart/JQTimeTableTradeController.h"

ChartTimeTableSource tradeTimeTableChartSource(const std::shared_ptr<JQTimeTableTradeController>& controller) {
  std::weak_ptr<JQTimeTableTradeController> weak = controller;
  auto cached = [weak](uint8_t marketID, int chartType) -> std::shared_ptr<const ChartTimeTable> {
    const auto c = weak.lock();
    if (!c) return nullptr;
    const auto table = c->getCachedTradeTimeTableWithMarketID(marketID, chartType);
    if (!table) return nullptr;
    auto view = std::make_shared<ChartTimeTable>();
    // Taken from the table found, whose type can differ from the one requested.
    view->chartType = table->chartType();
    view->marketID = table->marketID();
    view->aryTimeSection = table->aryTimeSection();
    view->aryGroupedTimeSection = table->aryGroupedTimeSection();
    return view;
  };
  auto latest = [weak](uint8_t marketID) -> uint32_t {
    const auto c = weak.lock();
    // 0 stands for no controller.
    return c ? c->latestMinuteTimeForMarket(marketID) : 0;
  };
  return {std::move(cached), std::move(latest)};
}
