#pragma once

// The facade's short data part: at most one short handler at a time, on the
// "cn.quelmo.short" queue, named "Short". The facade wires it as
//   parts.startShortHandler = JQShortHandlerLauncher::startShortHandler;
//   parts.stopShortHandler = JQShortHandlerLauncher::stopShortHandler;
// and hears of the end of each run through
// JQTradeService::shortHandlerDidFinishedAllTask(), which stops the handler.
//
// Threads: every function is safe from any thread.

#include "engine/core/JQShortHandler.h"

#include <functional>
#include <memory>

class JQShortHandlerLauncher {
 public:
  // Creates and starts a handler for the environment unless one exists.
  static void startShortHandler(bool testEnvironment);
  // Stops and drops the running handler, if any.
  static void stopShortHandler();
  static std::shared_ptr<JQShortHandler> currentHandler();

  // Called on the main queue when a run has done its last task. Default:
  // JQTradeService::tradeService().shortHandlerDidFinishedAllTask().
  static void setFinishHandler(std::function<void()> onFinish);
  // Whether an internet connection is available. Default: the facade's
  // connection manager.
  static void setInternetCheck(std::function<bool()> check);
  // Back to the defaults above.
  static void resetHooks();
};
