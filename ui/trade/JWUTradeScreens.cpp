/*
 * Ties the US ticket and its preset quantities screen to registry names through factories, so
 * registering builds neither controller.
 */
#include "ui/trade/JWUTradeScreens.h"

#include "ui/trade/JWUCommonQuantController.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/uikit/ScreenRegistry.h"

void registerUSTicketScreens() {
  uikit::ScreenRegistry::registerScreen(kUTradeControllerIdentifier,
                                        [] { return JWTicketController::make<JWUTradeController>(); });
  uikit::ScreenRegistry::registerScreen("JWUCommonQuantController", [] { return std::make_shared<JWUCommonQuantController>(); });
}
