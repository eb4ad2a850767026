#pragma once

// The trade service's parts for a session fixture that trades in Hong Kong:
// the engine's own Hong Kong trade manager, and a stock manager of the
// service's own (the recently ordered stocks go through it). Call from a
// suite's SetUpTestSuite, before the service is first made.

#include "engine/core/JQTradeService.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"

#include <memory>
#include <utility>

namespace sessiontest {

inline void useHongKongTradeParts() {
  JQTradeServiceParts parts;
  parts.makeHTradeManager = [](JQTradeServiceParts::HandlerProvider provider) {
    return makeHTradeMananger(std::move(provider));
  };
  parts.makeStockMananger = [] { return std::make_shared<JQStockMananger>(); };
  JQTradeService::setParts(std::move(parts));
}

}  // namespace sessiontest
