/*
 * Looks the position panel up in the screen registry, checking first that it is registered.
 */
#include "ui/quote/JWQMiniPositionShowing.h"

#include "ui/uikit/ScreenRegistry.h"

std::shared_ptr<uikit::ViewController> JWQMiniPositionShowing::makePositionController() {
  if (!uikit::ScreenRegistry::contains(kIdentifier)) return nullptr;
  return uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
}
