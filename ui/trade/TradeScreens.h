#pragma once

// Registers the trade screens (order tickets, orders, positions, accounts)
// under their class names, the quote screen's position panel among them.
void registerTradeScreens();
