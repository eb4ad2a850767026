#include "platform/MainQueue.h"

#include <future>
#include <mutex>

#include "platform/Log.h"
#include "platform/MainThreadCheck.h"

namespace platform {

bool MainQueue::performSync(Task task) {
  if (!task) return true;
  if (isCurrent()) {
    task();
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // Only the queued task holds the promise, so a dropped task breaks it.
  async([task = std::move(task), done = std::move(done)] {
    try {
      task();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  try {
    finished.get();
  } catch (const std::future_error& e) {
    if (e.code() != std::future_errc::broken_promise) throw;
    return false;  // the task was destroyed without running
  }
  return true;
}

namespace {

class UnsetMainQueue final : public MainQueue {
 public:
  void async(Task) override { LOG_ERROR("no main queue installedQueue; task dropped"); }
  bool isCurrent() const override { return false; }
};

struct InstalledQueue {
  std::mutex mutex;
  std::shared_ptr<MainQueue> unset = std::make_shared<UnsetMainQueue>();
  std::shared_ptr<MainQueue> current = unset;
};
InstalledQueue& installedQueue() {
  // Never destroyed: tasks may still be posted while statics go away at exit.
  static InstalledQueue* slot = new InstalledQueue;
  return *slot;
}

}  // namespace

std::shared_ptr<MainQueue> mainQueue() {
  auto& slot = installedQueue();
  std::lock_guard lock(slot.mutex);
  return slot.current;
}

std::shared_ptr<MainQueue> setMainQueue(std::shared_ptr<MainQueue> queue) {
  auto& slot = installedQueue();
  std::lock_guard lock(slot.mutex);
  auto previous = std::move(slot.current);
  // The main thread is known when the queue is installed from its own thread
  // (the application and the tests do so); otherwise nothing is checked.
  mainthread_detail::thread.store(queue && queue->isCurrent() ? std::this_thread::get_id() : std::thread::id(),
                                  std::memory_order_relaxed);
  slot.current = queue ? std::move(queue) : slot.unset;
  return previous;
}

}  // namespace platform
