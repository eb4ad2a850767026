#include "ui/shell/JWShellStandIns.h"

#include <string>

#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

template <class T, class... Args>
void registerStandIn(const std::string& name, Args... args) {
  if (!ScreenRegistry::contains(name))
    ScreenRegistry::registerScreen(name, [args...] { return std::make_shared<T>(args...); });
}

// A screen and its navigation controller "<name>_nav".
template <class T>
void registerWithNav(const std::string& name, const char* title, const char* note) {
  registerStandIn<T>(name, std::string(title), std::string(note));
  const std::string nav = name + "_nav";
  if (!ScreenRegistry::contains(nav))
    ScreenRegistry::registerScreen(nav, [name] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
    });
}

}  // namespace

void registerShellStandIns() {
  registerStandIn<JWTicketStandIn>("JWUTradeController", std::string("美股交易"), std::string("美股下单将在后续版本提供"));
}
