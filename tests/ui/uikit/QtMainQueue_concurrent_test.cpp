#include "ui/uikit/QtMainQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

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
  for (auto& th : threads) th.join();
  QElapsedTimer timer;
  timer.start();
  while (ran < kThreads * kTasks && timer.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(ran, kThreads * kTasks);
  EXPECT_EQ(offMain, 0);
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
  worker.join();
  EXPECT_EQ(value, 42);
}

}  // namespace
