/*
 * Checks that blocks handed to a QtMainQueue from other threads run on the GUI thread, in order,
 * once the Qt event loop is pumped. Each test creates the queue on its own thread, which then
 * counts as the GUI thread, and pumps by hand with processEvents. The pumping loops give up after
 * ten seconds, so a lost block cannot keep them spinning. The last two tests show where a timer's
 * deadline waits: in the queue under the system clock, on the clock itself under a manual one.
 */
#include "ui/uikit/QtMainQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "tests/ui/support/UiTest.h"

namespace {

TEST(QtMainQueueTest, RunsTasksFromEveryThreadInPostingOrderOnTheGuiThread) {
  uitest::application();
  auto queue = uikit::QtMainQueue::create();
  EXPECT_TRUE(queue->isCurrent());
  constexpr int kThreads = 3, kTasks = 500;
  std::vector<std::vector<int>> seen(kThreads);  // touched on the GUI thread only
  std::atomic<int> offMain{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      EXPECT_FALSE(queue->isCurrent());
      for (int i = 0; i < kTasks; ++i) {
        queue->async([&, t, i] {
          if (!queue->isCurrent()) ++offMain;
          seen[t].push_back(i);
          ++ran;
        });
      }
    });
  }
  // This thread is blocked here, so all 3 * 500 = 1500 tasks are posted before the first one runs;
  // that works only because async returns without waiting.
  for (auto& th : threads) th.join();
  QElapsedTimer timer;
  timer.start();
  while (ran < kThreads * kTasks && timer.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(ran, kThreads * kTasks);
  EXPECT_EQ(offMain, 0);
  // Order is checked per posting thread, 0 to 499 in each list; how the threads interleave is left
  // open.
  for (const auto& list : seen) {
    ASSERT_EQ(list.size(), std::size_t(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(list[std::size_t(i)], i);
  }
}

TEST(QtMainQueueTest, PerformSyncFromAnotherThreadWaitsForTheLoop) {
  uitest::application();
  auto queue = uikit::QtMainQueue::create();
  std::atomic<bool> done{false};
  int value = 0;
  std::thread worker([&] {
    EXPECT_TRUE(queue->performSync([&] { value = 42; }));
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10000) QCoreApplication::processEvents();
  // Joining before pumping would deadlock, since the worker waits for a block that only this
  // thread can run.
  worker.join();
  EXPECT_EQ(value, 42);
}

}  // namespace

// The event loop waits for timers aimed at the main queue itself: their
// deadlines sit in the queue, not on the clock's thread, and they run on
// the GUI thread, from wherever they were armed; cancelled, they are gone.
TEST(QtMainQueueTest, TimersAimedAtItWaitInTheEventLoop) {
  uitest::application();
  platform::ScopedClock system(std::make_shared<platform::SystemClock>());
  auto queue = uikit::QtMainQueue::create();
  std::atomic<int> fired{0}, offMain{0};
  auto ticker = platform::Timer::repeating(queue, std::chrono::milliseconds(20), std::chrono::milliseconds(20), [&] {
    if (!queue->isCurrent()) ++offMain;
    ++fired;
  });
  EXPECT_EQ(queue->scheduledCount(), 1u);
  std::atomic<bool> later{false};
  // Lives outside the worker so that the timer handle survives the thread that armed it.
  platform::Timer fromWorker;
  std::thread worker([&] {
    fromWorker = platform::Timer::oneShot(queue, std::chrono::milliseconds(30), [&] {
      if (!queue->isCurrent()) ++offMain;
      later = true;
    });
    // Due 20 ms before the one-shot, so it should have left the queue by the time `later` is set;
    // the count of 1 further down relies on that.
    queue->after(std::chrono::milliseconds(10), [&] {
      if (!queue->isCurrent()) ++offMain;
    });
  });
  worker.join();
  QElapsedTimer timer;
  timer.start();
  while ((fired < 3 || !later) && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_GE(fired, 3);
  EXPECT_TRUE(later);
  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(queue->scheduledCount(), 1u);  // the repeating timer's next firing, nothing else
  ticker.cancel();
  EXPECT_EQ(queue->scheduledCount(), 0u);
  const int seen = fired;
  // 100 ms is five periods of 20 ms, long enough for a ticker that survived cancel to show itself.
  timer.restart();
  while (timer.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(fired, seen);
}

// Under a manual clock (the tests' clock) timers stay on the clock, which
// moves only when told.
TEST(QtMainQueueTest, TimersOfAManualClockStayOnTheClock) {
  uitest::application();
  auto manual = std::make_shared<platform::ManualClock>();
  platform::ScopedClock installed(manual);
  auto queue = uikit::QtMainQueue::create();
  bool fired = false;
  auto once = platform::Timer::oneShot(queue, platform::Seconds(1.0), [&] { fired = true; });
  EXPECT_EQ(queue->scheduledCount(), 0u);
  EXPECT_EQ(manual->pendingCount(), 1u);
  manual->advance(platform::Seconds(1.0));
  // Advancing makes the timer due, but its block may still need a pass of the event loop.
  // QElapsedTimer measures real time, so the limit works although the manual clock stands still.
  QElapsedTimer timer;
  timer.start();
  while (!fired && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_TRUE(fired);
}
