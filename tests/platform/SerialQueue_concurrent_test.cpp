/*
 * Checks that a serial queue runs its tasks one at a time and in order, knows when it is the
 * current one, outlives a throwing task, keeps delays by the clock and can be dropped while work
 * is pending. Tasks run away from the test's thread, so results come back through promises,
 * atomics or plain data read after the queue has signalled. Draining relies on the order of the
 * queue: a marker task put at the end runs only after all that was queued before it.
 */
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;
using platform::SerialQueue;

// Waits until everything queued so far on `queue` has run.
void drain(const std::shared_ptr<SerialQueue>& queue) {
  // Shared with the task, because after a time-out this function returns while the marker may
  // still be queued.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  queue->async([done] { done->set_value(); });
  // A failed ASSERT leaves only this function; the calling test goes on with the failure recorded.
  ASSERT_EQ(finished.wait_for(30s), std::future_status::ready) << "queue " << queue->label() << " stuck";
}

TEST(SerialQueueTest, ConcurrentProducersKeepTheirOrderAndTasksNeverOverlap) {
  auto queue = SerialQueue::create("cn.quelmo.order");
  constexpr int kProducers = 6;
  constexpr int kTasksEach = 3000;
  // Touched only by tasks of the queue: ThreadSanitizer flags any overlap.
  std::vector<std::vector<int>> seen(kProducers);
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        queue->async([&, p, i] {
          // fetch_add returns the value from before, so anything but 0 means another task was
          // inside at that moment.
          if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
          seen[p].push_back(i);
          running.fetch_sub(1);
        });
      }
    });
  }
  // The producers must be done before the drain: only then does its marker stand behind all 6 *
  // 3000 = 18000 tasks.
  for (auto& t : producers) t.join();
  drain(queue);

  EXPECT_EQ(overlaps.load(), 0);
  for (int p = 0; p < kProducers; ++p) {
    ASSERT_EQ(seen[p].size(), static_cast<size_t>(kTasksEach)) << "producer " << p;
    // Order is checked within each producer. How the producers' tasks mix is left open.
    for (int i = 0; i < kTasksEach; ++i) ASSERT_EQ(seen[p][i], i) << "producer " << p;
  }
}

TEST(SerialQueueTest, IsCurrentOnlyInsideItsOwnTasks) {
  auto quote = SerialQueue::create("cn.quelmo.quote");
  auto utility = SerialQueue::create("cn.quelmo.utility");
  EXPECT_EQ(quote->label(), "cn.quelmo.quote");
  EXPECT_FALSE(quote->isCurrent());

  // Each flag starts as the opposite of what is expected, so a check that did not run shows up as
  // a failure.
  struct Seen {
    bool quoteOnQuote = false, utilityOnQuote = true;
    bool utilityOnUtility = false, quoteOnUtility = true;
  };
  auto seen = std::make_shared<Seen>();
  auto done = std::make_shared<std::promise<void>>();
  quote->async([=] {
    seen->quoteOnQuote = quote->isCurrent();
    seen->utilityOnQuote = utility->isCurrent();
    // A hop to another queue leaves the first one's identity behind.
    utility->async([=] {
      seen->utilityOnUtility = utility->isCurrent();
      seen->quoteOnUtility = quote->isCurrent();
      done->set_value();
    });
  });
  ASSERT_EQ(done->get_future().wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(seen->quoteOnQuote);
  EXPECT_FALSE(seen->utilityOnQuote);
  EXPECT_TRUE(seen->utilityOnUtility);
  EXPECT_FALSE(seen->quoteOnUtility);
  EXPECT_FALSE(utility->isCurrent());
}

// Signals when the last task holding it is gone, run or dropped.
struct ReleaseSignal {
  std::promise<void> released;
  ~ReleaseSignal() { released.set_value(); }
};

TEST(SerialQueueTest, DestroyingDropsPendingTasksAndLetsTheRunningOneFinish) {
  auto queue = SerialQueue::create("cn.quelmo.short");
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  auto started = std::make_shared<std::promise<void>>();
  std::atomic<bool> runningFinished{false};
  std::atomic<int> pendingRan{0};

  // Occupies the queue until the gate opens, so the 50 tasks behind it are still pending when the
  // queue is dropped.
  queue->async([open, started, &runningFinished] {
    started->set_value();
    open.wait();
    runningFinished = true;
  });
  auto signal = std::make_shared<ReleaseSignal>();
  auto released = signal->released.get_future();
  for (int i = 0; i < 50; ++i) queue->async([signal, &pendingRan] { pendingRan.fetch_add(1); });
  // From here only the 50 tasks hold the signal, so released becomes ready when the last of them
  // is destroyed.
  signal.reset();

  // Without this wait the queue could go before its first task began, and that task would count as
  // pending too.
  started->get_future().wait();
  queue.reset();  // from another thread while a task runs: must not block or crash
  gate.set_value();

  ASSERT_EQ(released.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(runningFinished.load());
  EXPECT_EQ(pendingRan.load(), 0);
}

TEST(SerialQueueTest, DestroyedFromItsOwnTask) {
  auto queue = SerialQueue::create("cn.quelmo.short");
  auto done = std::make_shared<std::promise<bool>>();
  auto* raw = queue.get();
  // Takes over as the only owner once queue is reset. The task is handed in through the raw
  // pointer, so the test keeps no second reference that would hold the queue past holder.reset().
  std::shared_ptr<SerialQueue> holder = queue;
  queue.reset();
  raw->async([&holder, done] {
    holder.reset();  // the last owner goes away while its task runs
    done->set_value(true);
  });
  ASSERT_EQ(done->get_future().wait_for(30s), std::future_status::ready);
}

TEST(SerialQueueTest, AThrowingTaskDoesNotStopTheQueue) {
  auto queue = SerialQueue::create("cn.quelmo.utility");
  std::atomic<bool> after{false};
  queue->async([] { throw std::runtime_error("bad task"); });
  queue->async([&after] { after = true; });
  // Also keeps the flag valid: the task refers to a local variable and has run by the time this
  // returns.
  drain(queue);
  EXPECT_TRUE(after.load());
}

TEST(SerialQueueTest, AfterRunsOnTheQueueWhenTheManualClockReachesTheDelay) {
  auto clock = std::make_shared<platform::ManualClock>();
  // Installed before after() is called, so the delay counts on the manual clock: 1.9 s is short of
  // 2 s, and 0.1 s more reaches it.
  platform::ScopedClock installed(clock);
  auto queue = SerialQueue::create("cn.quelmo.quote");
  std::atomic<int> ran{0};
  std::atomic<bool> onQueue{false};
  queue->after(2s, [&] {
    onQueue = queue->isCurrent();
    ran.fetch_add(1);
  });
  clock->advance(1.9s);
  // Gives a task that fired too early the chance to run and be counted; a check made straight away
  // could miss it.
  drain(queue);
  EXPECT_EQ(ran.load(), 0);
  clock->advance(0.1s);
  drain(queue);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(onQueue.load());

  // Aimed at a queue that is gone: dropped, nothing runs.
  std::atomic<bool> orphanRan{false};
  auto gone = SerialQueue::create("cn.quelmo.short");
  gone->after(1s, [&orphanRan] { orphanRan = true; });
  gone.reset();
  clock->advance(1s);
  drain(queue);
  EXPECT_FALSE(orphanRan.load());
}

}  // namespace
