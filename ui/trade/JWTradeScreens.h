#pragma once

// Registers the Hong Kong order ticket and its preset settings under their class names.
void registerTicketScreens();

// The Hong Kong ticket's registered name: the root container (ui/shell)
// opens it by name in the trade container.
inline constexpr const char* kTradeControllerIdentifier = "JWTradeController";
