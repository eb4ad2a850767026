// The recently ordered stocks: most recent first, at most eight, stored in
// the per-user settings and uploaded with the trade session's settings.

#include "engine/quote/JQStockMananger.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

namespace {

// Prefixes each stored settings key, so slot 40001 is read back as "880077.40001".
constexpr uint64_t kUserID = 880077;

class RecentStocksTest : public ::testing::Test {
 protected:
  // The pumped queue is installed before the user is set, so main-queue work started by the setup
  // lands on a queue the test can drain. Draining it before the manager exists keeps that work
  // apart from what the tests measure.
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previous_ = platform::setMainQueue(main_);
    parts_.emplace();
    user_ = std::make_shared<JQUserData>();
    user_->setUserID(kUserID);
    JQAppData::shareInstance()->setUser(user_);
    main_->runUntilIdle();
    manager_ = std::make_shared<JQStockMananger>(parts_->sharedData());
    manager_->setSettingsUploader([this](std::map<uint16_t, platform::Value> s) { uploads_.push_back(std::move(s)); });
  }
  // Pending work runs while the pumped queue is still installed; only then does the previous queue
  // return for later tests.
  void TearDown() override {
    main_->runUntilIdle();
    platform::setMainQueue(previous_);
  }

  // Optional so that construction waits for SetUp, after the queue has been replaced.
  std::optional<testengine::DataParts> parts_;

  // Returns what the cache hands back rather than the local object, because the tests compare
  // stocks by pointer. For id 1 the stock ID is 7800000001 and the code "R1".
  std::shared_ptr<JQStock> stock(uint64_t id) {
    auto s = std::make_shared<JQStock>();
    s->setID(7'800'000'000ull + id);
    s->setCode("R" + std::to_string(id));
    return JQAppData::shareInstance()->cacheStock(s, false);
  }

  static std::string stored(uint16_t key) {
    auto v = platform::UserDefaults::standardUserDefaults().stringForKey(std::to_string(kUserID) + "." + std::to_string(key));
    return v ? *v : std::string("<none>");
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previous_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JQStockMananger> manager_;
  // One settings map per upload, in call order, so the size counts uploads and back() is the
  // latest.
  std::vector<std::map<uint16_t, platform::Value>> uploads_;
};

TEST_F(RecentStocksTest, ReorderedStockMovesFirstWithoutDuplicates) {
  auto a = stock(1), b = stock(2);
  manager_->insertHKHistoryStock(a);
  manager_->insertHKHistoryStock(b);
  manager_->insertHKHistoryStock(a);
  ASSERT_TRUE(user_->hkHistoryStocks().has_value());
  EXPECT_EQ(*user_->hkHistoryStocks(), (JQStockMananger::Stocks{a, b}));
  EXPECT_EQ(stored(40001), "R1");
  EXPECT_EQ(stored(40002), "R2");
  ASSERT_EQ(uploads_.size(), 3u);
  EXPECT_EQ(uploads_.back(), (std::map<uint16_t, platform::Value>{{40001, "R1"}, {40002, "R2"}}));

  // The same object again: nothing written, nothing uploaded.
  manager_->insertHKHistoryStock(a);
  EXPECT_EQ(uploads_.size(), 3u);
  EXPECT_FALSE(user_->usHistoryStocks().has_value());
}

// Codes R11 to R19 go in as stocks[0] to stocks[8]. The ninth insert pushes out R11, leaving R19
// in slot 40011 and R12 in slot 40018.
TEST_F(RecentStocksTest, NinthStockDropsTheOldest) {
  std::vector<std::shared_ptr<JQStock>> stocks;
  for (uint64_t i = 11; i <= 19; ++i) {
    stocks.push_back(stock(i));
    manager_->insertUSHistoryStock(stocks.back());
  }
  const auto& list = *user_->usHistoryStocks();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), stocks[8]);
  EXPECT_EQ(list.back(), stocks[1]);
  EXPECT_EQ(stored(40011), "R19");
  EXPECT_EQ(stored(40018), "R12");
  EXPECT_EQ(uploads_.back().size(), 8u);
  // The map is ordered by key, so its first and last entries give the lowest and highest slot
  // uploaded.
  EXPECT_EQ(uploads_.back().begin()->first, 40011);
  EXPECT_EQ(uploads_.back().rbegin()->first, 40018);
}

TEST_F(RecentStocksTest, NothingWithoutAStock) {
  manager_->insertHKHistoryStock(nullptr);
  manager_->watchListToggle(nullptr);
  EXPECT_TRUE(uploads_.empty());
  EXPECT_FALSE(user_->hkHistoryStocks().has_value());
}

}  // namespace
