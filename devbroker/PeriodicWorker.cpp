/*
 * Runs a task on its own thread, waiting one interval before each run, the first included;
 * clearing running_ under the mutex ends the loop.
 */
#include "devbroker/PeriodicWorker.h"

namespace devbroker {

void PeriodicWorker::start(std::chrono::milliseconds interval, std::function<void()> task) {
  stop();
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  thread_ = std::thread([this, interval, task = std::move(task)] {
    std::unique_lock lock(mutex_);
    while (running_) {
      if (wake_.wait_for(lock, interval, [this] { return !running_; })) break;
      // Unlocked during the task, so stop() can clear running_ meanwhile; the loop sees it after
      // relocking.
      lock.unlock();
      task();
      lock.lock();
    }
  });
}

void PeriodicWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace devbroker
