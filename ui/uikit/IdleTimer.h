#pragma once

// The application's idle timer: while it is disabled the screen is kept
// lit. The desktop has no idle timer of the application's own: the switch is
// kept here and handed to a handler the host may install (none by default;
// the program installs ScreenSaverInhibitor).
// Main thread only.

#include <functional>

namespace uikit {

class IdleTimer {
 public:
  static bool isDisabled();
  static void setDisabled(bool disabled);
  // Told every change; returns the previous handler.
  static std::function<void(bool)> setHandler(std::function<void(bool disabled)> handler);
};

}  // namespace uikit
