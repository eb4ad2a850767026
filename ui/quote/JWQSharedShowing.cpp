#include "ui/quote/JWQSharedShowing.h"

#include "ui/uikit/ScreenRegistry.h"

std::shared_ptr<uikit::ViewController> JWQSharedShowing::makeSharedController() {
  if (!uikit::ScreenRegistry::contains(kIdentifier)) return nullptr;
  return uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
}

namespace {
JWQOpenPlatformsSharing::Provider& openPlatformsProvider() {
  static JWQOpenPlatformsSharing::Provider provider;
  return provider;
}
}  // namespace

void JWQOpenPlatformsSharing::setProvider(Provider provider) { openPlatformsProvider() = std::move(provider); }

std::shared_ptr<JWQOpenPlatformsSharing> JWQOpenPlatformsSharing::sharedInstance() {
  const auto& provider = openPlatformsProvider();
  return provider ? provider() : nullptr;
}
