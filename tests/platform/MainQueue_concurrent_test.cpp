/*
 * Checks the main queue with a pumped version that runs tasks when the test asks for it. The
 * fixture installs a fresh queue as the process's main queue and puts the former one back, so the
 * thread running the test plays the main thread. Work arrives from that thread, from a serial
 * queue, from plain threads or from timers on a manual clock, and runs inside runUntilIdle or
 * runUntil. State touched by tasks on the main thread alone is left unsynchronised; what crosses
 * threads is atomic.
 */
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

namespace {

using namespace std::chrono_literals;
using platform::PumpedMainQueue;

class MainQueueTest : public ::testing::Test {
 protected:
  // setMainQueue returns the queue it replaces, which TearDown needs to restore it.
  void SetUp() override { previous_ = platform::setMainQueue(main_); }
  void TearDown() override { platform::setMainQueue(previous_); }

  // Created with the fixture, on the thread that runs the test body, and that makes this thread
  // the current one for the queue.
  std::shared_ptr<PumpedMainQueue> main_ = PumpedMainQueue::create();
  std::shared_ptr<platform::MainQueue> previous_;
};

TEST_F(MainQueueTest, RunUntilIdleRunsInOrderIncludingTasksQueuedWhileRunning) {
  std::vector<int> order;
  main_->async([&] {
    order.push_back(1);
    main_->async([&] {
      order.push_back(3);
      main_->async([&] { order.push_back(4); });
    });
  });
  main_->async([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());  // nothing runs until pumped
  // Task 1 queues 3 behind the waiting 2, and 3 queues 4. All four run in this one call, which
  // goes on until nothing is left and returns how many it ran.
  EXPECT_EQ(main_->runUntilIdle(), 4u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(main_->runUntilIdle(), 0u);
}

TEST_F(MainQueueTest, RunUntilWaitsForWorkFromOtherThreads) {
  auto worker = platform::SerialQueue::create("cn.quelmo.order");
  bool delivered = false;  // main thread only
  // The worker posts back to main, so the flag is written and read on the main thread and needs no
  // atomic.
  worker->async([main = platform::mainQueue(), &delivered] { main->async([&delivered] { delivered = true; }); });
  EXPECT_TRUE(main_->runUntil([&] { return delivered; }, 30s));
}

TEST_F(MainQueueTest, RunUntilGivesUpAtTheTimeoutWithThePredicateFalse) {
  int ran = 0;
  main_->async([&] { ++ran; });
  EXPECT_FALSE(main_->runUntil([] { return false; }, 20ms));
  EXPECT_EQ(ran, 1);  // what was queued still ran
  // The predicate is looked at even with no time to wait, so one that already holds succeeds.
  EXPECT_TRUE(main_->runUntil([] { return true; }, 0s));
}

TEST_F(MainQueueTest, IsCurrentOnTheCreatingThreadOnly) {
  EXPECT_TRUE(main_->isCurrent());
  // Both flags start as true, so a false at the end can only have been stored by the other thread.
  std::atomic<bool> elsewhere{true};
  std::atomic<bool> pumpElsewhere{true};
  std::thread other([&] {
    elsewhere = main_->isCurrent();
    pumpElsewhere = main_->runUntil([] { return true; }, 0s);  // refused off main
    EXPECT_EQ(main_->runUntilIdle(), 0u);
  });
  other.join();
  EXPECT_FALSE(elsewhere.load());
  EXPECT_FALSE(pumpElsewhere.load());
}

TEST_F(MainQueueTest, PerformSyncRunsInlineOnMain) {
  bool ran = false;
  main_->async([] {});  // queued work is not run first
  EXPECT_TRUE(main_->performSync([&] { ran = true; }));
  EXPECT_TRUE(ran);
  // The empty task is still waiting here, which shows that performSync ran its own task directly
  // and did not pump the queue.
  EXPECT_EQ(main_->runUntilIdle(), 1u);
  // Run inline, the task's exception passes straight through to the caller.
  EXPECT_THROW(main_->performSync([] { throw std::runtime_error("inline"); }), std::runtime_error);
}

TEST_F(MainQueueTest, PerformSyncFromAnotherThreadWaitsForMainToRunIt) {
  std::vector<int> order;  // main thread only
  std::atomic<bool> returned{false};
  std::atomic<bool> result{false};
  std::atomic<bool> threw{false};
  std::thread caller([&] {
    result = main_->performSync([&] { order.push_back(2); });
    returned = true;
    try {
      // The exception is thrown on the main thread but has to surface here, in the thread that
      // waits for the task.
      main_->performSync([] { throw std::runtime_error("on main"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
  });
  main_->async([&] { order.push_back(1); });
  // The caller stays blocked until main runs its task.
  ASSERT_TRUE(main_->runUntil([&] { return order.size() == 2; }, 30s));
  // Main has to keep pumping until the second task has run. Joining earlier would deadlock, with
  // the caller waiting for main and main for the caller.
  ASSERT_TRUE(main_->runUntil([&] { return threw.load(); }, 30s));
  caller.join();
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(result.load());
  // Only the number is checked: either task may have been queued first.
  EXPECT_EQ(order.size(), 2u);
}

// performSync on a queue that drops the task returns false instead of hanging.
TEST(MainQueueUnsetTest, DropsTasksUntilOneIsInstalled) {
  auto previous = platform::setMainQueue(nullptr);
  // With no queue installed callers still get an object, so they can post without a null check.
  auto unset = platform::mainQueue();
  ASSERT_NE(unset, nullptr);
  EXPECT_FALSE(unset->isCurrent());
  bool ran = false;
  unset->async([&] { ran = true; });
  EXPECT_FALSE(unset->performSync([&] { ran = true; }));
  EXPECT_FALSE(ran);
  platform::setMainQueue(previous);
}

TEST_F(MainQueueTest, AfterFiresWithTheManualClock) {
  auto clock = std::make_shared<platform::ManualClock>();
  // Installed before the timers are set, so their delays are counted on the manual clock.
  platform::ScopedClock installed(clock);
  std::vector<int> fired;
  main_->after(3s, [&] { fired.push_back(3); });
  main_->after(1s, [&] { fired.push_back(1); });
  main_->after(0s, [&] { fired.push_back(0); });  // plain async
  // The zero delay is due at once; the other two wait for the clock.
  EXPECT_EQ(main_->runUntilIdle(), 1u);
  // The clock is at 2 s, past the 1 s timer but short of the 3 s one. The next step of 1 s reaches
  // 3 s exactly, and that is enough to fire.
  clock->advance(2s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, (std::vector<int>{0, 1}));
  clock->advance(1s);
  main_->runUntilIdle();
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 3}));
}

}  // namespace
