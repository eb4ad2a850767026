#pragma once

// What every queue offers: serial queues and the main queue. Tasks run one at
// a time, in the order they were handed in. Queues are always owned through
// std::shared_ptr (they are made by their create() functions), so timers and
// delayed tasks can hold them weakly: a task aimed at a queue that is gone is
// dropped.

#include <functional>
#include <memory>

#include "platform/Clock.h"

namespace platform {

class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
 public:
  using Task = std::function<void()>;

  virtual ~TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Queues `task` to run later; returns at once. Callable from any thread.
  virtual void async(Task task) = 0;
  // True when called from a task running on this queue (for the main queue:
  // from the main thread).
  virtual bool isCurrent() const = 0;

  // Queues `task` once `delay` has passed on the installed clock. Not
  // cancellable; use Timer when it must be. A delay of 0 is async().
  void after(Seconds delay, Task task);

  // A queue whose thread can wait for deadlines of the system clock itself
  // (the main queue on Qt's event loop) spares the clock's thread a wake-up
  // and a hand-over for each timer aimed at it: `fire` runs on the queue's
  // thread once steady time reaches `deadline`. Callable from any thread;
  // scheduleAt() returns 0 when the queue cannot, and the clock is used.
  virtual Clock::Ticket scheduleAt(Clock::MonoTime deadline, Clock::Fire fire);
  // Forgets a call scheduleAt() took; nothing happens when it already ran.
  virtual void cancelScheduled(Clock::Ticket ticket);

  // Deadlines of `clock` are those scheduleAt() waits for (steady time): it is the system clock.
  static bool waitsItself(const Clock& clock);

 protected:
  TaskQueue() = default;
};

}  // namespace platform
