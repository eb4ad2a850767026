#pragma once

// Holds off the desktop's screen saver while the idle timer is disabled,
// through the freedesktop ScreenSaver service on the session bus
// (org.freedesktop.ScreenSaver: Inhibit, UnInhibit). Calls never wait on the
// bus while the program runs: replies come through Qt's event loop. Where no
// service answers (no session bus, or nobody owns the name, as under Xvfb)
// one line is logged and the switch is kept as before. Main thread only,
// with a QCoreApplication alive.

#include <memory>
#include <string>

#include "ui/uikit/IdleTimer.h"

namespace uikit {

class ScreenSaverInhibitor {
 public:
  // The service is told Qt's application name and `reason`. `busAddress`
  // empty: the session bus; else a bus of its own at that address.
  explicit ScreenSaverInhibitor(std::string reason = "Keeping the screen lit", std::string busAddress = {});
  // Puts back the idle timer's previous handler if it took it, and releases
  // a held inhibition, waiting for the bus at most a moment: the program is
  // leaving and the message must be out first.
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

  // Becomes the idle timer's handler and follows its present state.
  void attachToIdleTimer();

  // Asks for the inhibition or gives it up. The bus is first reached here.
  void setInhibited(bool inhibited);
  // An inhibition granted and not yet given up.
  bool isHeld() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace uikit
