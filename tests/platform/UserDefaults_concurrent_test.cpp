/*
 * Stresses one defaults object from several threads, then reopens its file to see what reached the
 * disk.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "platform/UserDefaults.h"
#include "tests/support/TestHome.h"

// Writers, readers and synchronisers at once: no race, and the last
// synchronize leaves every writer's final value on disk.
TEST(UserDefaultsConcurrent, ParallelSetsReadsAndSynchronisesKeepEveryValue) {
  const auto file = testsupport::freshFolder("defaults") / "UserDefaults.cbor";
  platform::UserDefaults defaults(file);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string key = "thread" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        // Each thread writes its own key, so it must read back exactly i whatever the others do.
        defaults.setInteger(i, key);
        EXPECT_EQ(defaults.integerForKey(key), i);
        (void)defaults.dictionaryRepresentation();
        // True at rounds 0, 50, 100 and 150, so the final value 199 is set after a thread's last
        // synchronize and relies on the one after the joins.
        if (i % 50 == 0) {
          EXPECT_TRUE(defaults.synchronize());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(defaults.synchronize());
  platform::UserDefaults reread(file);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(reread.integerForKey("thread" + std::to_string(t)), kRounds - 1);
}
