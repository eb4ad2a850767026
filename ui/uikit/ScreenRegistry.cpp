#include "ui/uikit/ScreenRegistry.h"

#include <map>

#include "platform/Log.h"

namespace uikit {

namespace {
std::map<std::string, ScreenRegistry::Maker>& makers() {
  static auto* m = new std::map<std::string, ScreenRegistry::Maker>;
  return *m;
}
}  // namespace

void ScreenRegistry::registerScreen(const std::string& identifier, Maker maker) {
  if (maker) makers()[identifier] = std::move(maker);
}

std::shared_ptr<ViewController> ScreenRegistry::instantiateViewControllerWithIdentifier(const std::string& identifier) {
  auto it = makers().find(identifier);
  if (it == makers().end()) {
    LOG_ERROR("no screen registered as '{}'", identifier);
    return nullptr;
  }
  return it->second();
}

bool ScreenRegistry::contains(const std::string& identifier) { return makers().count(identifier) > 0; }

}  // namespace uikit
