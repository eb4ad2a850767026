#pragma once

// The trade service's parts for a session fixture that trades in Hong Kong:
// the engine's own Hong Kong trade manager, and a stock manager of the
// service's own (the recently ordered stocks go through it). Call from a
// suite's SetUpTestSuite, before the service is first made.

#include "engine/root/JQTradeService.h"
#include "tests/support/SessionFixture.h"

namespace sessiontest {

inline void useHongKongTradeParts() {
  auto composition = JQEngineComposition::bare();
  composition.hkTradeManagers = true;
  composition.stockMananger = true;
  SessionFixture::engineComposition() = composition;
}

}  // namespace sessiontest
