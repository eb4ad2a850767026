#include "ui/trade/TradeScreens.h"

void registerTradeScreens() {}
