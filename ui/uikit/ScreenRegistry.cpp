/*
 * Maps identifiers to maker functions in one process-wide table; asking for a screen runs its
 * maker, and the whole table can be copied out and put back.
 */
#include "ui/uikit/ScreenRegistry.h"

#include <map>

#include "platform/Log.h"

namespace uikit {

namespace {
ScreenRegistry::Makers& makers() {
  static auto* m = new ScreenRegistry::Makers;
  return *m;
}
}  // namespace

void ScreenRegistry::registerScreen(const std::string& identifier, Maker maker) {
  // An empty maker is ignored; a repeated identifier replaces the earlier maker.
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

ScreenRegistry::Makers ScreenRegistry::registered() { return makers(); }

void ScreenRegistry::restore(Makers saved) { makers() = std::move(saved); }

}  // namespace uikit
