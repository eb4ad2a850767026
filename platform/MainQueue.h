#pragma once

// The main queue: the one FIFO of the main thread. Both the "operation" and
// the "dispatch" main queue of the engine post here, so their tasks keep one
// order. The application installs the Qt-hosted queue at start; a program
// without an event loop installs a PumpedMainQueue and pumps it itself.

#include <memory>

#include "platform/TaskQueue.h"

namespace platform {

class MainQueue : public TaskQueue {
 public:
  // Runs `task` on the main thread and returns when it has run: inline when
  // already there (isCurrent()), else queued behind what is waiting. An
  // exception of the task reaches the caller. Returns false when the queue
  // dropped the task without running it.
  bool performSync(Task task);
};

// The installed main queue. Until one is installed this is a stand-in that
// logs an error and drops every task.
std::shared_ptr<MainQueue> mainQueue();
// Installs `queue` (nullptr uninstalls); returns the previous one.
std::shared_ptr<MainQueue> setMainQueue(std::shared_ptr<MainQueue> queue);

}  // namespace platform
