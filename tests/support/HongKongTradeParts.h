#pragma once

// The trade service's parts for a session fixture that trades in Hong Kong:
// the engine's own Hong Kong trade manager, and a stock manager of the
// service's own (the recently ordered stocks go through it). A suite's
// engineParts() returns them.

#include "tests/support/CaseEngine.h"

namespace sessiontest {

inline std::shared_ptr<JQEngineParts> hongKongTradeParts() {
  auto parts = testengine::SessionParts::bare();
  parts->hkTradeManagers = true;
  parts->stockMananger = true;
  return parts;
}

}  // namespace sessiontest
