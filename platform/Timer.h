#pragma once

// A cancellable timer whose block runs on a queue, against the installed
// clock. Dropping or reassigning the Timer cancels it, so an owner that holds
// its timers as members can never be called back after it is gone.
//
//   retry_ = platform::Timer::oneShot(queue, 4.0, [this] { retry(); }, 1.0);
//   heartbeat_ = platform::Timer::repeating(queue, d, d, [this] { check(); }, 1.0);
//   heartbeat_.cancel();
//
// A cancelled timer never runs its block again, even when a firing was
// already queued: the queued task checks the timer on the queue before it
// calls the block. The block may cancel or reassign its own timer.
//
// Repeating firings are due at first + k * interval. A firing found late (the
// clock jumped past several deadlines) runs once, and the next one is the
// first deadline still ahead; under a ManualClock every deadline passed by
// advance() fires, so counts are exact. Each firing queues its own task.
//
// A timer aimed at a queue that waits for deadlines itself (the main queue on
// Qt's event loop; TaskQueue::scheduleAt) is not handed over by the system
// clock's thread: the queue's thread wakes at the deadline on its own.
//
// Leeway is accepted for the callers' sake and ignored: timers fire at their
// deadline. A Timer object is not itself thread-safe (like any value), but
// cancel() may race freely with the timer firing on its queue.

#include <memory>

#include "platform/Clock.h"
#include "platform/TaskQueue.h"

namespace platform {

class Timer {
 public:
  using Task = TaskQueue::Task;

  // The shortest repeating interval; shorter ones are raised to it.
  static constexpr Seconds kShortestInterval = std::chrono::milliseconds(1);

  Timer() noexcept = default;  // not armed
  ~Timer();
  Timer(Timer&& other) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;  // cancels the timer it replaces
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs `block` once on `queue` after `delay`.
  [[nodiscard]] static Timer oneShot(const std::shared_ptr<TaskQueue>& queue, Seconds delay, Task block,
                                     Seconds leeway = Seconds(0));
  // Runs `block` on `queue` after `firstDelay`, then every `interval`; an
  // interval of 0 or less makes it a one-shot.
  [[nodiscard]] static Timer repeating(const std::shared_ptr<TaskQueue>& queue, Seconds firstDelay,
                                       Seconds interval, Task block, Seconds leeway = Seconds(0));

  // Stops the timer; its block is released. Safe to call repeatedly.
  void cancel();
  // True until cancelled, and for a one-shot until its block starts.
  bool isActive() const;

 private:
  struct State;
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace platform
