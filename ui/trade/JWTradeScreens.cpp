/*
 * Ties two screen names to factories, so a caller can open either screen by name without knowing
 * its class; must run before either is asked for.
 */
#include "ui/trade/JWTradeScreens.h"

#include "ui/trade/JWCommonQuantController.h"
#include "ui/trade/JWTradeController.h"
#include "ui/uikit/ScreenRegistry.h"

void registerTicketScreens() {
  uikit::ScreenRegistry::registerScreen(kTradeControllerIdentifier,
                                        [] { return JWTicketController::make<JWTradeController>(); });
  uikit::ScreenRegistry::registerScreen("JWCommonQuantController", [] { return std::make_shared<JWCommonQuantController>(); });
}
