#include "ui/trade/TradeScreens.h"

#include "ui/trade/PositionScreens.h"

void registerTradeScreens() {
  registerPositionScreens();
}
