#pragma once

// The engine's short data part: at most one short handler at a time, on the
// queue the engine hands it ("cn.quelmo.short"), named "Short". Whoever
// starts a handler hands it the end-of-run call (the trade service stops the
// handler there) and the internet check. Ending the launcher stops its
// handler.
//
// Threads: every function is safe from any thread.

#include "engine/core/JQShortHandler.h"

#include <functional>
#include <memory>
#include <mutex>

class JQServerSettings;
namespace platform {
class SerialQueue;
}

class JQShortHandlerLauncher {
 public:
  struct Hooks {
    // Called on the main queue when a run has done its last task.
    std::function<void()> onFinish;
    // Whether an internet connection is available; none: always.
    std::function<bool()> internetCheck;
  };

  // Handlers on `queue`, storing what they fetch in `data`, each connecting
  // to the short data servers `servers` name as it starts (the settings
  // file's when null).
  JQShortHandlerLauncher(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
                         std::shared_ptr<const JQServerSettings> servers = nullptr);
  ~JQShortHandlerLauncher();
  JQShortHandlerLauncher(const JQShortHandlerLauncher&) = delete;
  JQShortHandlerLauncher& operator=(const JQShortHandlerLauncher&) = delete;

  // Creates and starts a handler for the environment unless one exists.
  void startShortHandler(bool testEnvironment, Hooks hooks);
  // Stops and drops the running handler, if any.
  void stopShortHandler();
  std::shared_ptr<JQShortHandler> currentHandler() const;
  const std::shared_ptr<platform::SerialQueue>& queue() const { return queue_; }

 private:
  class FinishForwarder;

  const std::shared_ptr<platform::SerialQueue> queue_;
  const std::shared_ptr<JQAppData> data_;
  const std::shared_ptr<const JQServerSettings> servers_;
  mutable std::mutex mutex_;
  std::shared_ptr<JQShortHandler> handler_;
  // Hands the running handler's end of run to the hooks it was started
  // with; outlives the launcher while a handler still reports.
  std::shared_ptr<FinishForwarder> forwarder_;
};
