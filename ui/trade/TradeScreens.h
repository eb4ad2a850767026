#pragma once

// Registers the trade screens (order tickets, orders, positions, accounts)
// under their class names; the shell's stand-ins hold the names not yet here.
void registerTradeScreens();
