#include "ui/ipo/JWIPOScreens.h"

#include "ui/ipo/JWIPONetworkClient.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

void registerIpoScreens(std::function<std::optional<std::string>()> webSessionKey) {
  if (webSessionKey) JWIPONetworkClient::setWebSessionKeySource(std::move(webSessionKey));
  ScreenRegistry::registerScreen(JWIPOSSubscribeController::kIdentifier,
                                 [] { return std::make_shared<JWIPOSSubscribeController>(); });
  ScreenRegistry::registerScreen(JWIPOSSubscribeController::kNavIdentifier, [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWIPOSSubscribeController>());
  });
  ScreenRegistry::registerScreen(JWIPOSHistoryController::kIdentifier,
                                 [] { return std::make_shared<JWIPOSHistoryController>(); });
}
