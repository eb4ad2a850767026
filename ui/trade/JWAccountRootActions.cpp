/*
 * Finds the window's root container as a JWAccountRootActions; null without a window, a root or
 * that interface.
 */
#include "ui/trade/JWAccountRootActions.h"

#include <memory>

#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

JWAccountRootActions* JWAccountRootActions::windowRoot() {
  uikit::Window* window = uikit::Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  return dynamic_cast<JWAccountRootActions*>(root.get());
}
