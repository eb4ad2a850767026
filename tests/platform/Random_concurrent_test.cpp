/*
 * Checks the random source: repeatable after seeding, within its bounds, and usable from several
 * threads. Two cases go through platform::random(), which setRandomSeed() restarts; the bounds
 * case makes a generator with its own seed, so draws made elsewhere do not affect it.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  auto draw = [] {
    std::vector<std::int64_t> values;
    for (int i = 0; i < 32; ++i) values.push_back(platform::random().uniform(0, 1'000'000));
    return values;
  };
  platform::setRandomSeed(1234);
  const auto first = draw();
  platform::setRandomSeed(1234);
  EXPECT_EQ(draw(), first);
  platform::setRandomSeed(1235);
  EXPECT_NE(draw(), first);
}

TEST(RandomTest, StaysWithinInclusiveBoundsAndReachesBothEnds) {
  struct Case {
    std::int64_t low, high;
  };
  const Case cases[] = {{0, 3}, {0, 4}, {-2, 2}, {3, 0} /* reversed */, {7, 7}};
  platform::Random random(99);
  for (const auto& c : cases) {
    const auto lo = std::min(c.low, c.high), hi = std::max(c.low, c.high);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const auto v = random.uniform(c.low, c.high);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seen.insert(v);
    }
    // Both ends count, so -2..2 must give 2 - (-2) + 1 = 5 distinct values and 7..7 just one. With
    // 2000 draws a missing value is no matter of luck.
    EXPECT_EQ(seen.size(), static_cast<size_t>(hi - lo + 1)) << c.low << ".." << c.high;
  }
}

TEST(RandomTest, SharedSourceIsSafeFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::uint64_t> sums(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &sums] {
      // Each thread adds to its own element, and the sums are read only after the joins, so the
      // vector needs no lock.
      for (int i = 0; i < 5000; ++i) sums[t] += platform::random().uniform(0, 9) + (platform::random().next32() & 1);
    });
  }
  platform::setRandomSeed(7);  // reseeding while others draw
  for (auto& t : threads) t.join();
  for (auto s : sums) EXPECT_GT(s, 0u);
}

}  // namespace
