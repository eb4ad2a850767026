#pragma once

// The positions screen as the position benchmarks show it: a holding of the
// same figures for each stock, the screen made by its identifier.

#include <memory>

#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "ui/trade/JWPositionController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace bench {

// The i-th holding of a bench account, in `stock`.
inline std::shared_ptr<JQHPosition> benchHolding(const std::shared_ptr<JQStock>& stock, int i) {
  auto position = std::make_shared<JQHPosition>();
  position->setSymbol(stock->code());
  position->setQuantity(1'000 + i);
  position->setQuantityTradeable(1'000);
  position->setTotalCost(9'000'00000);
  position->setLastDayValue(9'500'00000);
  position->setStock(stock);
  return position;
}

inline std::shared_ptr<JWPositionController> positionsScreenOf(const std::shared_ptr<JQSubAccount>& account) {
  auto screen = std::dynamic_pointer_cast<JWPositionController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWPositionController::kIdentifier));
  screen->setSubAccount(account);
  return screen;
}

}  // namespace bench
