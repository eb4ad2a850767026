#include "platform/Timer.h"

#include <mutex>

#include "platform/Log.h"

namespace platform {

struct Timer::State {
  std::mutex mutex;
  std::weak_ptr<TaskQueue> queue;
  std::weak_ptr<Clock> clock;           // the clock armed with; it keeps the timer's deadlines
  std::shared_ptr<const Task> block;    // null once cancelled or once a one-shot has started
  Clock::Duration interval{0};          // zero for a one-shot
  Clock::MonoTime deadline{};           // of the firing scheduled last
  Clock::Ticket ticket = 0;
  bool scheduled = false;               // `ticket` is pending on `clock`
  // The queue waits for the deadlines itself: `ticket` is pending on it instead.
  bool onQueue = false;

  static void fire(const std::weak_ptr<State>& weak);
  static void run(const std::shared_ptr<State>& state);
  void scheduleLocked(Clock& clock, TaskQueue& target, const std::weak_ptr<State>& self);
  void queueRunLocked(TaskQueue& on, const std::shared_ptr<State>& self);
};

void Timer::State::scheduleLocked(Clock& clock, TaskQueue& target, const std::weak_ptr<State>& self) {
  if (onQueue) {
    ticket = target.scheduleAt(deadline, [self] { fire(self); });
    if (ticket != 0) {
      scheduled = true;
      return;
    }
    onQueue = false;
  }
  ticket = clock.schedule(deadline, [self] { fire(self); });
  scheduled = true;
}

void Timer::State::queueRunLocked(TaskQueue& on, const std::shared_ptr<State>& self) {
  on.async([self] { run(self); });
}

// On the clock's thread (or the queue's, when it waits itself): hands a
// firing to the queue and books the next one.
void Timer::State::fire(const std::weak_ptr<State>& weak) {
  auto state = weak.lock();
  if (!state) return;
  // Declared before the lock so that what they may free goes away after it.
  std::shared_ptr<TaskQueue> queue;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<const Task> dropped;
  std::lock_guard lock(state->mutex);
  state->scheduled = false;
  if (!state->block) return;
  queue = state->queue.lock();
  clock = state->clock.lock();
  if (!queue || !clock) {
    dropped = std::move(state->block);  // nowhere left to run
    return;
  }
  if (state->interval > Clock::Duration::zero()) {
    const auto now = clock->monotonicNow();
    auto next = state->deadline + state->interval;
    if (next <= now) next += state->interval * ((now - next) / state->interval + 1);
    state->deadline = next;
    state->scheduleLocked(*clock, *queue, weak);
  }
  state->queueRunLocked(*queue, state);
}

// On the target queue: the last word on whether the block runs.
void Timer::State::run(const std::shared_ptr<State>& state) {
  std::shared_ptr<const Task> block;
  {
    std::lock_guard lock(state->mutex);
    if (!state->block) return;
    block = state->block;
    if (state->interval == Clock::Duration::zero()) state->block.reset();
  }
  (*block)();
}

Timer Timer::oneShot(const std::shared_ptr<TaskQueue>& queue, Seconds delay, Task block, Seconds leeway) {
  return repeating(queue, delay, Seconds(0), std::move(block), leeway);
}

Timer Timer::repeating(const std::shared_ptr<TaskQueue>& queue, Seconds firstDelay, Seconds interval, Task block,
                       Seconds /*leeway*/) {
  if (!queue || !block) {
    LOG_ERROR("timer needs a queue and a block; not armed");
    return Timer();
  }
  auto clock = platform::clock();
  auto state = std::make_shared<State>();
  const bool repeats = interval.count() > 0;
  std::lock_guard lock(state->mutex);
  state->queue = queue;
  state->clock = clock;
  state->block = std::make_shared<const Task>(std::move(block));
  if (repeats) {
    state->interval = Clock::toDuration(interval < kShortestInterval ? kShortestInterval : interval);
  }
  state->onQueue = TaskQueue::waitsItself(*clock);
  const auto first = Clock::toDuration(firstDelay);
  state->deadline = clock->monotonicNow() + first;
  if (first == Clock::Duration::zero()) {
    // Due now: straight to the queue, no clock involved.
    state->queueRunLocked(*queue, state);
    if (repeats) {
      state->deadline += state->interval;
      state->scheduleLocked(*clock, *queue, state);
    }
  } else {
    state->scheduleLocked(*clock, *queue, state);
  }
  return Timer(state);
}

Timer::~Timer() { cancel(); }

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Timer::cancel() {
  if (!state_) return;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<TaskQueue> queue;
  std::shared_ptr<const Task> dropped;
  std::lock_guard lock(state_->mutex);
  dropped = std::move(state_->block);
  if (state_->scheduled) {
    state_->scheduled = false;
    if (state_->onQueue) {
      queue = state_->queue.lock();
      if (queue) queue->cancelScheduled(state_->ticket);
    } else {
      clock = state_->clock.lock();
      if (clock) clock->cancel(state_->ticket);
    }
  }
}

bool Timer::isActive() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->block != nullptr;
}

}  // namespace platform
