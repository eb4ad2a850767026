#pragma once

// Registers the Hong Kong order ticket and its preset settings under their class names.
void registerTicketScreens();
