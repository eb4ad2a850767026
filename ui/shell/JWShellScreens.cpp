/*
 * Fills the screen registry with a factory for each of the shell's screens, so that other code can
 * open one by name without including its class. Registering builds no screen; a factory does that
 * when it is run. It has to be called before any of these names is requested.
 */
#include "ui/shell/JWShellScreens.h"

#include "ui/kit/JWBaseNavController.h"
#include "ui/shell/JWFeedbackController.h"
#include "ui/shell/JWLoginBindController.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMailBoxController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWRegisterController.h"
#include "ui/shell/JWSetPswController.h"
#include "ui/shell/JWSettingController.h"
#include "ui/shell/JWSharedBindController.h"
#include "ui/shell/JWSharedController.h"
#include "ui/shell/JWSharedEditController.h"
#include "ui/shell/JWTodaySharedController.h"
#include "ui/shell/JWWebPages.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

// The names are the keys openers use, so renaming one here breaks them without a compile error.
// The factories capture nothing, and those using make_shared give each opening its own controller
// with no state carried over.
void registerShellScreens() {
  ScreenRegistry::registerScreen("JWLoginViewController", [] { return std::make_shared<JWLoginViewController>(); });
  // A "_nav" name gives the same screen as the plain name, but as the root of a new navigation
  // controller.
  ScreenRegistry::registerScreen("JWLoginViewController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWLoginViewController>());
  });
  ScreenRegistry::registerScreen("JWMenuController", [] { return std::make_shared<JWMenuController>(); });
  ScreenRegistry::registerScreen("JWRegisterController", [] { return std::make_shared<JWRegisterController>(); });
  ScreenRegistry::registerScreen("JWLoginBindController", [] { return std::make_shared<JWLoginBindController>(); });
  ScreenRegistry::registerScreen("JWSetPswController", [] { return std::make_shared<JWSetPswController>(); });
  ScreenRegistry::registerScreen("JWMailBoxController", [] { return std::make_shared<JWMailBoxController>(); });
  ScreenRegistry::registerScreen("JWMailBoxController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWMailBoxController>());
  });
  ScreenRegistry::registerScreen("JWFeedbackController", [] { return std::make_shared<JWFeedbackController>(); });
  ScreenRegistry::registerScreen("JWFeedbackController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWFeedbackController>());
  });
  ScreenRegistry::registerScreen("JWMailDetailsController", [] { return std::make_shared<JWMailDetailsController>(); });
  ScreenRegistry::registerScreen("JWSharedBindController", [] { return std::make_shared<JWSharedBindController>(); });
  // The page is fixed here, as a factory takes no arguments: opening by this name leads to page
  // 18006.
  ScreenRegistry::registerScreen("JWADNavController", [] { return JWADNavController::initWithPageID(18006, {}); });
  ScreenRegistry::registerScreen(JWTodaySharedController::kIdentifier,
                                 [] { return std::make_shared<JWTodaySharedController>(); });
  ScreenRegistry::registerScreen("JWSharedEditController", [] { return std::make_shared<JWSharedEditController>(); });
  // Registered under the identifier of the interface, so the quote screen can open the panel as a
  // JWQSharedShowing and need not know the concrete class.
  ScreenRegistry::registerScreen(JWQSharedShowing::kIdentifier, [] {
    auto panel = std::make_shared<JWSharedController>();
    // The quote screen shares through the same manager.
    panel->setOpenPlatforms(JWOpenPlatformsManager::sharedInstance());
    return panel;
  });
  // The key again belongs to the interface, and the web view controller is the class that stands
  // behind it.
  ScreenRegistry::registerScreen(JWURLScreen::kIdentifier, [] { return std::make_shared<JWWebViewController>(); });
  registerSettingScreens();
}
