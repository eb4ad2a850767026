/*
 * Gathers the registration of tickets, orders and positions behind one call, running the four
 * functions in turn.
 */
#include "ui/trade/TradeScreens.h"

#include "ui/trade/JWOrdersScreens.h"
#include "ui/trade/JWTradeScreens.h"
#include "ui/trade/JWUTradeScreens.h"
#include "ui/trade/PositionScreens.h"

void registerTradeScreens() {
  registerTicketScreens();
  registerUSTicketScreens();
  registerOrdersScreens();
  registerPositionScreens();
}
