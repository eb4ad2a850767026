#pragma once

// The trade service's short data part: at most one short handler at a time,
// on the "cn.quelmo.short" queue, named "Short". Whoever starts a handler
// hands it the end-of-run call (the trade service stops the handler there)
// and the internet check.
//
// Threads: every function is safe from any thread.

#include "engine/core/JQShortHandler.h"

#include <functional>
#include <memory>

class JQShortHandlerLauncher {
 public:
  struct Hooks {
    // Called on the main queue when a run has done its last task.
    std::function<void()> onFinish;
    // Whether an internet connection is available; none: always.
    std::function<bool()> internetCheck;
  };
  // Creates and starts a handler for the environment unless one exists.
  static void startShortHandler(bool testEnvironment, Hooks hooks);
  // Stops and drops the running handler, if any.
  static void stopShortHandler();
  static std::shared_ptr<JQShortHandler> currentHandler();
};
