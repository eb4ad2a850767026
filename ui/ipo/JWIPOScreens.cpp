/*
 * Registers one factory per screen identifier; a factory builds a new controller when it runs and
 * gives it the weak manager pointer it captured, so registration alone keeps no manager alive.
 */
#include "ui/ipo/JWIPOScreens.h"

#include "ui/ipo/JWIPONetworkClient.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

void registerIpoScreens(std::function<std::optional<std::string>()> webSessionKey,
                        std::weak_ptr<JWIPOManager> manager) {
  // An empty function is skipped, so a repeated call without a key source leaves the one set
  // earlier in place.
  if (webSessionKey) JWIPONetworkClient::setWebSessionKeySource(std::move(webSessionKey));
  ScreenRegistry::registerScreen(JWIPOSSubscribeController::kIdentifier,
                                 [manager] { return std::make_shared<JWIPOSSubscribeController>(manager); });
  ScreenRegistry::registerScreen(JWIPOSSubscribeController::kNavIdentifier, [manager] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWIPOSSubscribeController>(manager));
  });
  ScreenRegistry::registerScreen(JWIPOSHistoryController::kIdentifier,
                                 [manager] { return std::make_shared<JWIPOSHistoryController>(manager); });
}
