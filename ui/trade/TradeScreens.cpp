#include "ui/trade/TradeScreens.h"

#include "ui/trade/JWOrdersScreens.h"

void registerTradeScreens() {
  registerOrdersScreens();
}
