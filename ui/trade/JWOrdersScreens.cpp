/*
 * Fills the ScreenRegistry with factories, so that a screen is built when its name is asked for
 * and not while registering. The two templates wrap a screen class in a lambda; a navigation name
 * gets a second lambda that goes back through the registry for its content.
 */
#include "ui/trade/JWOrdersScreens.h"

#include <memory>
#include <string>

#include "ui/kit/JWBaseNavController.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/trade/JWHistoryController.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWOrderDetailsController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

namespace {

// With navName left null, the screen gets no name for a version inside a navigation controller.
template <class Screen>
void registerOrdersScreen(const std::string& name, const char* navName = nullptr) {
  ScreenRegistry::registerScreen(name, [] { return std::make_shared<Screen>(JWSubAccountViewController::FromStoryboard{}); });
  // The name is captured by value because the lambda runs long after the parameter is gone.
  // Looking it up again gives the wrapped screen the same construction as the plain one.
  if (navName)
    ScreenRegistry::registerScreen(navName, [name] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
    });
}

// Today's orders inside the orders screens: no title band of their own.
template <class Screen>
void registerOrdersInRecords(const std::string& name) {
  // The same class can thus stand under two names that differ in the title band.
  ScreenRegistry::registerScreen(name, [] {
    auto screen = std::make_shared<Screen>(JWSubAccountViewController::FromStoryboard{});
    screen->setShowsTitleBand(false);
    return screen;
  });
}

}  // namespace

void registerOrdersScreens() {
  registerOrdersScreen<JWOrderController>(JWOrderController::kIdentifier);
  registerOrdersScreen<JWUOrderController>(JWUOrderController::kIdentifier);
  registerOrdersInRecords<JWOrderController>(JWOrderController::kInRecordsIdentifier);
  registerOrdersInRecords<JWUOrderController>(JWUOrderController::kInRecordsIdentifier);
  registerOrdersScreen<JWHistoryController>(JWHistoryController::kIdentifier, JWHistoryController::kNavIdentifier);
  registerOrdersScreen<JWUHistoryController>(JWUHistoryController::kIdentifier, JWUHistoryController::kNavIdentifier);
  registerOrdersScreen<JWRecordsController>("JWRecordsController");
  registerOrdersScreen<JWTriggersController>(JWTriggersController::kIdentifier, JWTriggersController::kNavIdentifier);
  ScreenRegistry::registerScreen("JWOrderDetailsController", [] { return std::make_shared<JWOrderDetailsController>(); });
}
