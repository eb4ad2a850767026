/*
 * Holds one process-wide switch and its handler, which runs only when the switch's value flips.
 */
#include "ui/uikit/IdleTimer.h"

namespace uikit {

namespace {
struct State {
  bool disabled = false;
  std::function<void(bool)> handler;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

bool IdleTimer::isDisabled() { return state().disabled; }

void IdleTimer::setDisabled(bool disabled) {
  auto& s = state();
  const bool changed = s.disabled != disabled;
  s.disabled = disabled;
  // The new value is already stored, so a handler that reads isDisabled() sees it.
  if (changed && s.handler) s.handler(disabled);
}

std::function<void(bool)> IdleTimer::setHandler(std::function<void(bool)> handler) {
  auto previous = std::move(state().handler);
  state().handler = std::move(handler);
  return previous;
}

}  // namespace uikit
