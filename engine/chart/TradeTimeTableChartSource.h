#pragma once

// Makes the trading-time controller the chart side's source of tables.

#include <memory>

class JQTimeTableTradeController;

// The controller is held weakly: once it is gone there are no tables.
void installTradeTimeTableChartSource(const std::shared_ptr<JQTimeTableTradeController>& controller);
