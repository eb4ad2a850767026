#include "ui/trade/TradeScreens.h"

#include "ui/trade/JWTradeScreens.h"
#include "ui/trade/JWUTradeScreens.h"

void registerTradeScreens() {
  registerTicketScreens();
  registerUSTicketScreens();
}
