#pragma once

// The trading-time controller as the chart side's source of tables.

#include "engine/chart/ChartTimeTableSource.h"

#include <memory>

class JQTimeTableTradeController;

// The controller is held weakly: once it is gone there are no tables.
ChartTimeTableSource tradeTimeTableChartSource(const std::shared_ptr<JQTimeTableTradeController>& controller);
