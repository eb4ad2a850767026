/*
 * Arms timers, mostly on a hand-advanced clock, and checks when their blocks run and that
 * cancelling, destroying or reassigning a timer also stops firings already queued. Two steps are
 * kept apart: advancing the clock puts due firings on the timer's queue, and a block runs when
 * that queue gets to it, so a test can act in between. Tests on the main queue pump it by hand and
 * count in plain ints; tests on a serial queue count in atomics, because the blocks run on another
 * thread.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

namespace {

using namespace std::chrono_literals;
using platform::ManualClock;
using platform::Seconds;
using platform::SerialQueue;
using platform::Timer;

// The queue is serial, so the marker runs after the blocks queued before it. A timeout ends just
// this helper, not the calling test; the promise is shared so that a late marker still has
// something to set.
void drainTimerQueue(const std::shared_ptr<SerialQueue>& queue) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  queue->async([done] { done->set_value(); });
  ASSERT_EQ(finished.wait_for(30s), std::future_status::ready);
}

// Holds a serial queue busy until release(), so firings pile up behind it.
class QueueBlocker {
 public:
  // Returns once the blocking task is running, so whatever is queued next waits behind it.
  // beforeRelease runs on the queue itself, after release() and before those waiting firings.
  explicit QueueBlocker(const std::shared_ptr<SerialQueue>& queue, std::function<void()> beforeRelease = {}) {
    // Shared with the task, because the wait below can return while set_value() is still finishing
    // on the queue's thread.
    auto started = std::make_shared<std::promise<void>>();
    auto open = gate_.get_future().share();
    queue->async([started, open, beforeRelease = std::move(beforeRelease)] {
      started->set_value();
      open.wait();
      if (beforeRelease) beforeRelease();
    });
    started->get_future().wait();
  }
  // Call it once at most: a second set_value() on the same promise throws.
  void release() { gate_.set_value(); }

 private:
  std::promise<void> gate_;
};

class TimerTest : public ::testing::Test {
 protected:
  // Declared before installed_, which takes it. Timers armed in a test then use this clock.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  platform::ScopedClock installed_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_ = platform::PumpedMainQueue::create();
};

TEST_F(TimerTest, OneShotRunsOnceAtItsDeadline) {
  int fired = 0;
  Timer timer = Timer::oneShot(main_, 5s, [&] { ++fired; }, 1s);
  EXPECT_TRUE(timer.isActive());
  // One millisecond short of the deadline; the trailing 1s argument must not move the firing away
  // from exactly 5s.
  clock_->advance(4.999s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 0);
  clock_->advance(1ms);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.isActive());
  clock_->advance(60s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock_->pendingCount(), 0u);
}

TEST_F(TimerTest, ADueFiringIsSuppressedByCancelDestroyOrReassign) {
  // Each timer adds its own power of ten, so a wrong total names the culprit: 1010 would mean the
  // destroyed timer ran once and the repeating one once.
  int fired = 0;
  Timer cancelled = Timer::oneShot(main_, 1s, [&] { fired += 1; });
  std::optional<Timer> destroyed = Timer::oneShot(main_, 1s, [&] { fired += 10; });
  Timer reassigned = Timer::oneShot(main_, 1s, [&] { fired += 100; });
  Timer repeating = Timer::repeating(main_, 1s, 1s, [&] { fired += 1000; });

  clock_->advance(3s);  // every firing is now queued on main
  cancelled.cancel();
  destroyed.reset();
  reassigned = Timer();
  repeating.cancel();
  main_->runUntilIdle();
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(cancelled.isActive());
  EXPECT_FALSE(repeating.isActive());
}

TEST_F(TimerTest, CancelFromTheQueueItselfAfterTheDeadlineSuppressesTheFiring) {
  auto queue = SerialQueue::create("cn.quelmo.order");
  std::atomic<int> fired{0};
  Timer timer = Timer::oneShot(queue, 2s, [&] { fired.fetch_add(1); });
  // The running task cancels only after the clock has queued the firing behind it.
  QueueBlocker busy(queue, [&timer] { timer.cancel(); });
  clock_->advance(2s);
  busy.release();
  drainTimerQueue(queue);
  EXPECT_EQ(fired.load(), 0);
}

TEST_F(TimerTest, CancelFromAnotherThreadSuppressesFiringsQueuedBehindABusyQueue) {
  auto queue = SerialQueue::create("cn.quelmo.quote");
  std::atomic<int> fired{0};
  Timer timer = Timer::repeating(queue, 1s, 1s, [&] { fired.fetch_add(1); });
  QueueBlocker busy(queue);
  clock_->advance(100s);  // a hundred firings wait on the queue
  // Must return without waiting for the queue, which stays blocked until release() on the next
  // line.
  timer.cancel();
  busy.release();
  drainTimerQueue(queue);
  EXPECT_EQ(fired.load(), 0);
}

TEST_F(TimerTest, RepeatingFiresOncePerIntervalAsTheClockAdvances) {
  int fired = 0;
  Timer timer = Timer::repeating(main_, 2s, 1s, [&] { ++fired; });
  struct Step {
    double advance;
    int total;
  };
  // Totals are cumulative. The clock reads 1.5, 2.0, 2.999, 3.0, 6.0, 16.0 and 16.0: the first
  // firing comes at 2s, then one per second, so the jump from 3s to 6s adds three rather than one
  // merged firing.
  const Step steps[] = {{1.5, 0}, {0.5, 1}, {0.999, 1}, {0.001, 2}, {3.0, 5}, {10.0, 15}, {0.0, 15}};
  for (const auto& step : steps) {
    clock_->advance(Seconds(step.advance));
    main_->runUntilIdle();
    EXPECT_EQ(fired, step.total) << "after advancing " << step.advance;
  }
  timer.cancel();
  clock_->advance(5s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 15);
  EXPECT_EQ(clock_->pendingCount(), 0u);
}

TEST_F(TimerTest, ZeroDelayIsDueWithoutAdvancing) {
  int once = 0;
  int repeats = 0;
  Timer a = Timer::oneShot(main_, 0s, [&] { ++once; });
  Timer b = Timer::repeating(main_, 0s, 1s, [&] { ++repeats; });
  main_->runUntilIdle();
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeats, 1);
  // The repeating timer fired at 0s and is due again at 1s and 2s, which makes three.
  clock_->advance(2s);
  main_->runUntilIdle();
  EXPECT_EQ(repeats, 3);
}

TEST_F(TimerTest, TheBlockMayCancelOrReplaceItsOwnTimer) {
  int ticks = 0;
  Timer heartbeat;
  heartbeat = Timer::repeating(main_, 1s, 1s, [&] {
    if (++ticks == 3) heartbeat.cancel();
  });
  clock_->advance(10s);  // ten firings queued; the third cancels the rest
  main_->runUntilIdle();
  EXPECT_EQ(ticks, 3);

  // A one-shot that clears itself and arms its successor, as a retry loop does.
  int attempts = 0;
  Timer retry;
  // Captures itself by reference to re-arm, so it must outlive the timers that call it.
  std::function<void()> attempt = [&] {
    ++attempts;
    retry = Timer();
    if (attempts < 3) retry = Timer::oneShot(main_, 2s, attempt);
  };
  retry = Timer::oneShot(main_, 2s, attempt);
  // Pumps after each step because a successor is armed when the block runs, counting from the
  // clock's time then. Attempts come at 2s, 4s and 6s; the last two passes find nothing armed.
  for (int i = 0; i < 5; ++i) {
    clock_->advance(2s);
    main_->runUntilIdle();
  }
  EXPECT_EQ(attempts, 3);
  EXPECT_FALSE(retry.isActive());
}

TEST_F(TimerTest, KeepsTheClockItWasArmedWith) {
  int fired = 0;
  Timer timer = Timer::oneShot(main_, 1s, [&] { ++fired; });
  auto other = std::make_shared<ManualClock>();
  // Installed after arming: a timer that followed the current clock would fire at the 5s advance
  // below.
  platform::ScopedClock swapped(other);
  other->advance(5s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 0);
  clock_->advance(1s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, ATimerWhoseQueueIsGoneStopsQuietly) {
  auto queue = SerialQueue::create("cn.quelmo.short");
  std::atomic<int> fired{0};
  Timer timer = Timer::repeating(queue, 1s, 1s, [&] { fired.fetch_add(1); });
  // Drops the test's own reference; the armed timer must not keep the queue alive.
  queue.reset();
  clock_->advance(3s);
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(fired.load(), 0);
  EXPECT_EQ(clock_->pendingCount(), 0u);
}

TEST(SystemClockTimerTest, FiresOnTheRealClock) {
  auto main = platform::PumpedMainQueue::create();
  int once = 0;
  int repeats = 0;
  Timer a = Timer::oneShot(main, 10ms, [&] { ++once; });
  Timer b = Timer::repeating(main, 1ms, 2ms, [&] { ++repeats; });
  EXPECT_TRUE(main->runUntil([&] { return once == 1 && repeats >= 3; }, 30s));
  b.cancel();
  // Firings run inside the pumping calls on this thread, so the count cannot move between these
  // lines.
  const int seen = repeats;
  main->runUntilIdle();
  EXPECT_EQ(repeats, seen);
}

TEST(SystemClockTimerTest, CancelRacingFiringsOnASerialQueue) {
  auto queue = SerialQueue::create("cn.quelmo.utility");
  std::atomic<int> fired{0};
  for (int round = 0; round < 20; ++round) {
    // With no delay the first firing is due at once and races the cancel.
    Timer timer = Timer::repeating(queue, 0s, 1ms, [&] { fired.fetch_add(1); });
    std::this_thread::yield();
    timer.cancel();
    // Lets a block already under way finish before the count is taken; the second drain would
    // expose a late one. The counter runs on across rounds, hence a comparison instead of zero.
    drainTimerQueue(queue);
    const int seen = fired.load();
    drainTimerQueue(queue);
    EXPECT_EQ(fired.load(), seen);  // nothing after cancel() returned and the queue drained
  }
}

}  // namespace
