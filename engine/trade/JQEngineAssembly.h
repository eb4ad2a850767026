#pragma once

// Puts the engine together: gives the trade service facade the parts that
// live above the engine core (the quote session and what speaks through it,
// the trade managers, the quote stores and the short data connection).

// Call once, before the first JQTradeService::tradeService().
void installEngineParts();
