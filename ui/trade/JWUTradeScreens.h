#pragma once

// Registers the US order ticket and its preset settings under their class names.
void registerUSTicketScreens();
