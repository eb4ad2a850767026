#include "ui/trade/JWOrdersScreens.h"

#include <memory>
#include <string>

#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWSubAccountViewController.h"
#include "ui/trade/JWHistoryController.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWOrderDetailsController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

namespace {

template <class Screen>
void registerOrdersScreen(const std::string& name, bool withNav) {
  ScreenRegistry::registerScreen(name, [] { return std::make_shared<Screen>(JWSubAccountViewController::FromStoryboard{}); });
  if (withNav)
    ScreenRegistry::registerScreen(name + "_nav", [name] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
    });
}

// Today's orders inside the orders screens: no title band of their own.
template <class Screen>
void registerOrdersInRecords(const std::string& name) {
  ScreenRegistry::registerScreen(name, [] {
    auto screen = std::make_shared<Screen>(JWSubAccountViewController::FromStoryboard{});
    screen->setShowsTitleBand(false);
    return screen;
  });
}

}  // namespace

void registerOrdersScreens() {
  registerOrdersScreen<JWOrderController>("JWOrderController", false);
  registerOrdersScreen<JWUOrderController>("JWUOrderController", false);
  registerOrdersInRecords<JWOrderController>("JWOrderControllerInRecords");
  registerOrdersInRecords<JWUOrderController>("JWUOrderControllerInRecords");
  registerOrdersScreen<JWHistoryController>("JWHistoryController", true);
  registerOrdersScreen<JWUHistoryController>("JWUHistoryController", true);
  registerOrdersScreen<JWRecordsController>("JWRecordsController", false);
  registerOrdersScreen<JWTriggersController>("JWTriggersController", true);
  ScreenRegistry::registerScreen("JWOrderDetailsController", [] { return std::make_shared<JWOrderDetailsController>(); });
}
