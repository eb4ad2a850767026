#pragma once

// Registers the Hong Kong order ticket under its class name.
void registerTicketScreens();
