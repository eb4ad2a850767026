/*
 * Queues tasks from any thread under a mutex and runs them on the creating thread when it pumps.
 * Both pumping functions take one task at a time from the front and run it with the mutex
 * released, so a task may queue more work.
 */
#include "platform/PumpedMainQueue.h"

#include <algorithm>

#include "platform/Log.h"

namespace platform {

namespace {
constexpr std::size_t kMostTasksPerIdleRun = 1'000'000;
// A predicate may also turn true through other threads, without a task.
constexpr auto kPredicatePollInterval = std::chrono::milliseconds(5);
}

std::shared_ptr<PumpedMainQueue> PumpedMainQueue::create() {
  return std::shared_ptr<PumpedMainQueue>(new PumpedMainQueue);
}

PumpedMainQueue::PumpedMainQueue() : thread_(std::this_thread::get_id()) {}

PumpedMainQueue::~PumpedMainQueue() {
  // Declared before the lock, so it is destroyed after the unlock: destructors of captured objects
  // run without the mutex held.
  std::deque<Task> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(tasks_);
}

void PumpedMainQueue::async(Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
}

bool PumpedMainQueue::isCurrent() const { return std::this_thread::get_id() == thread_; }

bool PumpedMainQueue::checkPumpingThread(const char* what) const {
  if (isCurrent()) return true;
  LOG_ERROR("{} called off the main thread; nothing run", what);
  return false;
}

bool PumpedMainQueue::runUntil(const std::function<bool()>& predicate, Seconds timeout) {
  if (!checkPumpingThread("runUntil")) return false;
  const auto deadline = std::chrono::steady_clock::now() + Clock::toDuration(timeout);
  std::size_t queuedBefore = 0;  // these run even when the time-out is already over
  {
    std::lock_guard lock(mutex_);
    queuedBefore = tasks_.size();
  }
  for (;;) {
    if (predicate()) return true;
    Task task;
    {
      std::unique_lock lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      // With three tasks queued and a zero time-out, all three run unless the predicate holds
      // sooner; the deadline counts only afterwards. The empty check matters when a task pumps the
      // queue itself and uses up part of the count.
      if (queuedBefore > 0 && !tasks_.empty()) {
        --queuedBefore;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        continue;
      }
      if (now >= deadline) break;
      const auto wake = std::min(deadline, now + kPredicatePollInterval);
      // An empty wait loops back to test the predicate, at most about 5 ms later.
      if (!queued_.wait_until(lock, wake, [this] { return !tasks_.empty(); })) continue;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  // The predicate may have turned true since its last test.
  return predicate();
}

std::size_t PumpedMainQueue::runUntilIdle() {
  if (!checkPumpingThread("runUntilIdle")) return 0;
  std::size_t ran = 0;
  while (ran < kMostTasksPerIdleRun) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
  LOG_WARN("runUntilIdle stopped after {} tasks; the queue is still busy", ran);
  return ran;
}

}  // namespace platform
