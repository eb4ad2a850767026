#include "platform/TaskQueue.h"

#include "platform/Log.h"

namespace platform {

void TaskQueue::after(Seconds delay, Task task) {
  if (!task) return;
  const auto wait = Clock::toDuration(delay);
  if (wait == Clock::Duration::zero()) {
    async(std::move(task));
    return;
  }
  std::weak_ptr<TaskQueue> target = weak_from_this();
  if (target.expired()) {
    LOG_ERROR("after() on a queue not owned by a shared_ptr; task dropped");
    return;
  }
  auto clock = platform::clock();
  clock->schedule(clock->monotonicNow() + wait, [target, task = std::move(task)]() mutable {
    if (auto queue = target.lock()) queue->async(std::move(task));
  });
}

}  // namespace platform
