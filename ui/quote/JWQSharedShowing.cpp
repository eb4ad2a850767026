/*
 * Checks the registry for the share panel before asking it to make a new one.
 */
#include "ui/quote/JWQSharedShowing.h"

#include "ui/uikit/ScreenRegistry.h"

std::shared_ptr<uikit::ViewController> JWQSharedShowing::makeSharedController() {
  if (!uikit::ScreenRegistry::contains(kIdentifier)) return nullptr;
  return uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
}
