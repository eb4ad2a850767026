// Positions are built on the trade queue; their price observation and the
// account's revaluation must still happen on the main queue.

#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"

#include <thread>

namespace {

struct JQHPositionConcurrentEnvironment : ::testing::Environment {
  void SetUp() override {
    // Posted work waits in this queue until a test calls runUntilIdle, which lets the tests look
    // at the state before and after the hand-over.
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
};
auto* const gJQHPositionConcurrentEnv = testsupport::addFileEnvironment(__FILE__, new JQHPositionConcurrentEnvironment);

constexpr int64_t kOne = 100000;

TEST(JQHPositionConcurrentTest, LinkingOffTheMainQueueMovesThere) {
  auto stock = std::make_shared<JQStock>();
  stock->setPrice(2000);
  auto position = std::make_shared<JQHPosition>();
  position->setQuantity(5);
  // Joining before the first check means that setStock has returned and whatever it posted is
  // waiting, so the empty link below is no matter of timing.
  std::thread([&] { position->setStock(stock); }).join();
  // Nothing was observed on the other thread.
  EXPECT_EQ(stock->observationCount("price"), 0u);
  EXPECT_EQ(position->stock(), nullptr);
  gJQHPositionConcurrentEnv->main->runUntilIdle();
  EXPECT_EQ(position->stock(), stock);
  EXPECT_EQ(stock->observationCount("price"), 1u);
  // The stock's price 2000 is in thousandths, which is 2.000 or 200000 in five-zero units; times 5
  // shares that is 1000000, or 10 * kOne.
  EXPECT_EQ(position->value(), 10 * kOne);
}

TEST(JQHPositionConcurrentTest, ProfitChangePostedElsewhereRevaluesOnMain) {
  auto account = std::make_shared<JQHSubAccount>();
  auto mine = std::make_shared<JQHPosition>();
  mine->setSymbol("00005.HK");
  mine->setQuantity(100);
  mine->setPrice(JQFiveZero(4 * kOne));
  account->setPositions({mine});
  std::thread([&] { mine->recaculateValue(); }).join();
  EXPECT_EQ(account->positionValue(), 0);
  gJQHPositionConcurrentEnv->main->runUntilIdle();
  EXPECT_EQ(account->positionValue(), 400 * kOne);

  // An account gone before the main queue runs is left alone.
  std::thread([&] { mine->recaculateValue(); }).join();
  // The worker's change has not been handled yet, so the main queue gets to it after the account
  // is gone.
  account.reset();
  gJQHPositionConcurrentEnv->main->runUntilIdle();
}

TEST(JQHPositionConcurrentTest, AnAccountLetGoOnAnotherThreadClearsItsMarksOnMain) {
  auto stock = std::make_shared<JQStock>();
  stock->setHasPosition(true);
  std::vector<std::thread::id> heardOn;
  auto token = stock->observe("hasPosition", {}, [&](const auto&) { heardOn.push_back(std::this_thread::get_id()); });
  auto account = std::make_shared<JQHSubAccount>();
  auto held = std::make_shared<JQHPosition>();
  held->setQuantity(100);
  held->setStock(stock);
  account->setPositions({held});
  // The test gives up its own reference, so the position does not outlive the account through it.
  held.reset();
  // Moving the pointer into the lambda makes the worker the last owner, so the account's
  // destructor runs there and not on the main thread.
  std::thread([account = std::move(account)]() mutable { account.reset(); }).join();
  EXPECT_TRUE(heardOn.empty()) << "the stock is the main queue's";
  gJQHPositionConcurrentEnv->main->runUntilIdle();
  EXPECT_FALSE(stock->hasPosition());
  ASSERT_EQ(heardOn.size(), 1u);
  EXPECT_EQ(heardOn[0], std::this_thread::get_id());
}

}  // namespace
