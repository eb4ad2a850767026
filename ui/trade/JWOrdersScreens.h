#pragma once

// Registers today's orders, the orders screens, the records, the order
// details and the conditional-order list under their class names.
void registerOrdersScreens();
