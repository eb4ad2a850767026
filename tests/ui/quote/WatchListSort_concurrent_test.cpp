// The watch list sorts on the global pool while the main thread goes on
// changing what the sort is about: prices pushed, the list replaced, the
// value column switched. The sort reads only its snapshot, and only the
// latest sort's result is applied.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/ui/quote/WatchListTestSupport.h"

using watchlisttest::Stocks;
using watchlisttest::WatchListTest;

namespace {

class WatchListSortConcurrentTest : public WatchListTest {
 protected:
  void SetUp() override {
    WatchListTest::SetUp();
    runner_ = {};  // the real pool
    for (uint64_t i = 0; i < 40; ++i) {
      pool_.push_back(stock(100 + i, "2" + std::to_string(1000 + i), 10'000 + uint32_t(i * 37 % 500), 10'000));
    }
    user_->setWatchStocks(pool_);
  }
  Stocks pool_;
};

}  // namespace

TEST_F(WatchListSortConcurrentTest, SortsRunOnSnapshotsWhilePushesArriveAndTheLatestWins) {
  openScreen();
  const int sortTypes[] = {11, 12, 21, 22, 1, 2};
  for (int round = 0; round < 300; ++round) {
    screen_->symbolHeaderChangeSortType(sortTypes[round % 6]);
    // Pushes and list changes while the sort is on its way.
    for (std::size_t i = 0; i < pool_.size(); i += 3) {
      pool_[i]->setLastClosePrice(10'000);
      pool_[i]->setPrice(9'000 + uint32_t((round * 53 + int(i) * 11) % 2'000));
    }
    if (round % 7 == 0) {
      Stocks list = pool_;
      std::rotate(list.begin(), list.begin() + round % int(list.size()), list.end());
      list.resize(20 + round % 20);
      user_->setWatchStocks(list);
    }
    if (round % 50 == 0) cellAt(0)->transformView()->handleTapGes();
    pump();
  }
  // The last sort: price descending, over a list that no longer moves.
  screen_->symbolHeaderChangeSortType(11);
  const Stocks finalList = user_->watchStocks();
  ASSERT_TRUE(main_->runUntil(
      [&] {
        const Stocks& shown = screen_->symbols();
        if (shown.size() != finalList.size()) return false;
        return std::is_sorted(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a->price() > b->price(); });
      },
      platform::Seconds(20)));
  Stocks expected = finalList;
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a->price() > b->price(); });
  EXPECT_EQ(screen_->symbols(), expected);
  // Keep the process-wide value type as the other tests expect it.
  if (JWSymbolTransformView::valueType() != 1) cellAt(0)->transformView()->handleTapGes();
  pump();
}
