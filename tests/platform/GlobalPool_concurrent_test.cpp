/*
 * Hands work to the shared pool and checks that results, exceptions and side effects come back
 * through futures. Waits on work that could stall are bounded at 30 s, so a pool that runs items
 * one by one fails the test instead of hanging it.
 */
#include "platform/GlobalPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::GlobalPool;

TEST(GlobalPoolTest, FuturesCarryResultsAndExceptions) {
  auto number = GlobalPool::async([] { return 6 * 7; });
  auto text = GlobalPool::async([] { return std::string("done"); });
  // The return type is spelled out because a body that only throws would otherwise deduce void.
  // The exception is kept in the future and rethrown by get().
  auto failing = GlobalPool::async([]() -> int { throw std::runtime_error("bad work"); });
  ASSERT_EQ(number.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(number.get(), 42);
  EXPECT_EQ(text.get(), "done");
  EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(GlobalPoolTest, WorkRunsConcurrentlyOffTheCallingThread) {
  // Two items that each wait for the other only finish when they run at once.
  std::promise<void> firstIn, secondIn;
  auto a = firstIn.get_future().share();
  auto b = secondIn.get_future().share();
  // The shared future is copied into the lambda, while the promise is borrowed and must outlive
  // the work.
  auto one = GlobalPool::async([&firstIn, b] {
    firstIn.set_value();
    return b.wait_for(30s) == std::future_status::ready;
  });
  auto two = GlobalPool::async([&secondIn, a] {
    secondIn.set_value();
    return a.wait_for(30s) == std::future_status::ready;
  });
  EXPECT_TRUE(one.get());
  EXPECT_TRUE(two.get());
}

TEST(GlobalPoolTest, EveryPostedItemRunsOnce) {
  std::atomic<int> sum{0};
  std::vector<std::future<void>> pending;
  // i is captured by value, as the loop moves on before the item runs.
  for (int i = 1; i <= 1000; ++i) pending.push_back(GlobalPool::async([&sum, i] { sum.fetch_add(i); }));
  for (auto& f : pending) f.get();
  EXPECT_EQ(sum.load(), 1000 * 1001 / 2);

  std::promise<void> ran;
  GlobalPool::execute([&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
}

}  // namespace
