#pragma once

// A labelled serial queue ("cn.quelmo.order", "cn.quelmo.quote", ...): tasks
// run one at a time, first in first out, on the shared worker threads.
//
//   auto queue = platform::SerialQueue::create("cn.quelmo.quote");
//   queue->async([] { ... });
//
// Destroying the queue (dropping the last shared_ptr) never blocks: a task
// that is running finishes, and tasks that have not started are dropped
// without running (their captures are released on a worker thread).
// A task that throws is logged as an error; the queue goes on.
// After closeAll() (the process's shutdown) no task of any queue starts.

#include <memory>
#include <string>

#include "platform/TaskQueue.h"

namespace platform {

class SerialQueue final : public TaskQueue {
 public:
  static std::shared_ptr<SerialQueue> create(std::string label);
  ~SerialQueue() override;

  void async(Task task) override;
  bool isCurrent() const override;
  const std::string& label() const;

  // Closes every serial queue for good: a task that is running finishes,
  // queued and later tasks are dropped without running. For shutdown().
  static void closeAll();
  // True on a thread that is running a task of some serial queue.
  static bool isAnyCurrent();

 private:
  struct Impl;
  explicit SerialQueue(std::string label);
  std::shared_ptr<Impl> impl_;  // shared with queued tasks, so it outlives them
};

}  // namespace platform
