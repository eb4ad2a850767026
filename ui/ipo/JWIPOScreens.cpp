#include "ui/ipo/JWIPOScreens.h"

#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

void registerIpoScreens() {
  ScreenRegistry::registerScreen("JWIPOSSubscribeController",
                                 [] { return std::make_shared<JWIPOSSubscribeController>(); });
  ScreenRegistry::registerScreen("JWIPOSSubscribeController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWIPOSSubscribeController>());
  });
  ScreenRegistry::registerScreen("JWIPOSHistoryController", [] { return std::make_shared<JWIPOSHistoryController>(); });
}
