#pragma once

// The main queue on Qt's event loop: engine main-queue tasks run on the GUI
// thread, in the order they were handed in (from any thread), one per turn
// of the event loop. Make it on the GUI thread once the QApplication exists,
// then install it with platform::setMainQueue.

#include <deque>
#include <memory>
#include <mutex>

#include "platform/MainQueue.h"

namespace uikit {

class QtMainQueue final : public platform::MainQueue {
 public:
  static std::shared_ptr<QtMainQueue> create();
  // Tasks still queued are dropped without running.
  ~QtMainQueue() override;

  void async(Task task) override;
  bool isCurrent() const override;

 private:
  class Receiver;
  QtMainQueue();
  // Runs the oldest waiting task; on the GUI thread.
  void runOne();

  Receiver* receiver_;  // lives on the GUI thread; its pending wake-ups die with it
  std::mutex mutex_;
  std::deque<Task> tasks_;
};

}  // namespace uikit
