/*
 * Ends the process through one replaceable hook, or through std::exit while none is set.
 */
#include "ui/uikit/ApplicationExit.h"

#include <cstdlib>

namespace uikit {

namespace {
ApplicationExit::Hook& installed() {
  static ApplicationExit::Hook hook;
  return hook;
}
}  // namespace

void ApplicationExit::exit(int code) {
  if (const auto& hook = installed()) {
    // If the hook returns, so does this call, and the process lives on.
    hook(code);
    return;
  }
  std::exit(code);
}

ApplicationExit::Hook ApplicationExit::setHook(Hook hook) {
  auto previous = std::move(installed());
  installed() = std::move(hook);
  return previous;
}

}  // namespace uikit
