/*
 * Registers factories for the positions, capital account, position panel and account summary
 * screens. The first two also get an entry that wraps the plain screen in a navigation controller;
 * it looks that screen up by name only when it runs, so the plain name must be registered by then.
 */
#include "ui/trade/PositionScreens.h"

#include <memory>
#include <string>

#include "ui/kit/JWBaseNavController.h"
#include "ui/quote/JWQMiniPositionShowing.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/trade/JWMiniAccountController.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/JWQMiniPositionController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

namespace {

void registerPositionScreenWithNav(const std::string& name) {
  // The name is captured by value because the factory outlives the parameter.
  ScreenRegistry::registerScreen(name + "_nav", [name] {
    return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
  });
}

}  // namespace

void registerPositionScreens() {
  // One class serves both markets; the opener sets the account. The screens
  // made here count their appearances together.
  auto appearances = std::make_shared<JWPositionController::AppearanceCounter>();
  // The captured pointer keeps the counter alive after this function returns. Calling the function
  // again would start a separate counter.
  ScreenRegistry::registerScreen(JWPositionController::kIdentifier, [appearances] {
    auto screen = JWSubAccountViewController::initWithCoder<JWPositionController>();
    screen->setAppearanceCounter(appearances);
    return screen;
  });
  registerPositionScreenWithNav(JWPositionController::kIdentifier);
  ScreenRegistry::registerScreen(JWCapitalAccountController::kIdentifier,
                                 [] { return JWSubAccountViewController::initWithCoder<JWCapitalAccountController>(); });
  registerPositionScreenWithNav(JWCapitalAccountController::kIdentifier);
  // The name comes from the quote side's header, so code there can open the panel without
  // including its controller.
  ScreenRegistry::registerScreen(JWQMiniPositionShowing::kIdentifier,
                                 [] { return JWSubAccountViewController::initWithCoder<JWQMiniPositionController>(); });
  ScreenRegistry::registerScreen(JWMiniAccountController::kIdentifier,
                                 [] { return std::make_shared<JWMiniAccountController>(); });
}
