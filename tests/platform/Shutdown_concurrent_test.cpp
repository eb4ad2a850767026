// The process's orderly end. Shutdown is for good, so each case runs in a
// child process of its own and reports through its exit status.

#include "platform/Shutdown.h"

#include "platform/GlobalPool.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

namespace {

// Exit statuses of the child: 0 when everything held.
enum Failure { kOrder = 1, kTwice, kLateStep, kRunningTaskNotJoined, kQueueKeptTask, kPoolKeptWork, kFlag };

[[noreturn]] void stepsThenNothing() {
  auto order = std::make_shared<std::string>();
  platform::addShutdownStep("first", [order] { *order += "1"; });
  platform::addShutdownStep("second", [order] {
    *order += "2";
    platform::addShutdownStep("late", [order] { *order += "L"; });
  });

  // A task running when shutdown begins finishes before it returns.
  auto queue = platform::SerialQueue::create("cn.quelmo.order");
  auto gate = std::make_shared<std::promise<void>>();
  auto started = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  queue->async([gate = gate->get_future().share(), started, finished] {
    started->set_value();
    gate.wait();
    std::string work(1 << 20, 'x');  // some work after the release
    finished->store(work.size() == (1u << 20));
  });
  started->get_future().wait();
  platform::addShutdownStep("release", [gate] { gate->set_value(); });

  platform::shutdown();
  if (*order != "21") std::exit(*order == "21L" ? kLateStep : kOrder);
  if (!finished->load()) std::exit(kRunningTaskNotJoined);
  platform::shutdown();
  if (*order != "21") std::exit(kTwice);
  if (!platform::isShuttingDown()) std::exit(kFlag);

  // Handed in afterwards: dropped at once, never kept to run.
  auto sentinel = std::make_shared<int>(0);
  queue->async([sentinel] { ++*sentinel; });
  if (sentinel.use_count() != 1) std::exit(kQueueKeptTask);
  platform::GlobalPool::execute([sentinel] { ++*sentinel; });
  if (sentinel.use_count() != 1) std::exit(kPoolKeptWork);
  std::exit(0);
}

TEST(Shutdown, RunsStepsNewestFirstOnceJoinsRunningWorkAndThenDropsEverything) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stepsThenNothing(), ::testing::ExitedWithCode(0), "");
}

TEST(Shutdown, IsRefusedOnAWorkerThread) {
  auto queue = platform::SerialQueue::create("cn.quelmo.utility");
  std::promise<bool> refused;
  queue->async([&refused] {
    platform::shutdown();
    refused.set_value(!platform::isShuttingDown());
  });
  auto result = refused.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(result.get());
}

}  // namespace
