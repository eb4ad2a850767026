#include "ui/trade/TradeScreens.h"

#include "ui/trade/JWTradeScreens.h"

void registerTradeScreens() {
  registerTicketScreens();
}
