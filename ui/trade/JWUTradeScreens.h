#pragma once

// Registers the US order ticket and its preset settings under their class names.
void registerUSTicketScreens();

// The US ticket's registered name: the root container (ui/shell) opens it by
// name in the trade container.
inline constexpr const char* kUTradeControllerIdentifier = "JWUTradeController";
