/*
 * Delays tasks for a queue: a zero delay goes straight to async(), a longer one waits on the queue
 * itself where it can and otherwise on the installed clock.
 */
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
  const auto deadline = clock->monotonicNow() + wait;
  // scheduleAt() gets a copy, because on 0 the same task must still be there to move into the
  // clock's callback.
  if (waitsItself(*clock) && scheduleAt(deadline, task) != 0) return;
  clock->schedule(deadline, [target, task = std::move(task)]() mutable {
    if (auto queue = target.lock()) queue->async(std::move(task));
  });
}

bool TaskQueue::waitsItself(const Clock& clock) { return dynamic_cast<const SystemClock*>(&clock) != nullptr; }

Clock::Ticket TaskQueue::scheduleAt(Clock::MonoTime, Clock::Fire) { return 0; }

void TaskQueue::cancelScheduled(Clock::Ticket) {}

}  // namespace platform
