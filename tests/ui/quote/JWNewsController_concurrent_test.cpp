// The news list against the development broker's news server: answers come
// from the news service's utility queue, and may come after the list is gone.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/JQStock.h"
#include "engine/quote/JQStockInfoDelegate.h"
#include "tests/ui/quote/NewsTestSupport.h"

using namespace quoteviewtest;

namespace {

// A gate the news route waits at until the test opens it.
class Gate {
 public:
  void arrive() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
  }
  bool waitForArrival() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

using NewsListConcurrentTest = NewsListTest;

TEST_F(NewsListConcurrentTest, ShowsTheBrokersNewsOfTheStockOrOfAWarrantsUnderlying) {
  news_->setNews("00700.hk", newsList("00700.hk", 25));
  auto list = makeList();
  list->setStock(stock("10001"));  // a warrant on 00700
  ASSERT_TRUE(waitFor([&] { return list->allNews().size() == 25; }));
  EXPECT_EQ(list->newsItems().size(), 11u);
  EXPECT_EQ(list->stock(), stock("00700"));
  EXPECT_EQ(titles(list->newsItems()).front(), "00700.hk 新闻第1条：业绩公布");
  EXPECT_EQ(news_->requestCount("00700.hk"), 1u);
  EXPECT_EQ(news_->requestCount("10001.hk"), 0u);

  // The same stock again asks nothing; another list of the stock is answered
  // from the service's cache.
  list->setStock(stock("10001"));
  auto second = std::make_shared<JWNewsController>(utility_);
  second->setStock(stock("00700"));
  ASSERT_TRUE(waitFor([&] { return second->allNews().size() == 25; }));
  EXPECT_EQ(news_->requestCount("00700.hk"), 1u);
}

TEST_F(NewsListConcurrentTest, AFailedFetchKeepsTheRowsShown) {
  news_->setNews("00005.hk", newsList("00005.hk", 3));
  auto list = makeList();
  list->setStock(stock("00005"));
  ASSERT_TRUE(waitFor([&] { return list->newsItems().size() == 3; }));
  const auto shown = titles(list->newsItems());
  // Later asks fail at the server: the service answers with what it had.
  news_->failNextRequests(5);
  list->setStock(nullptr);
  JQAppData::shareInstance()->setServerTime(kNewsDay + 7200.0);  // the cache is stale
  list->setStock(stock("00005"));
  ASSERT_TRUE(fetchesDone());
  EXPECT_EQ(broker_->http().receivedCount(), 2u);
  EXPECT_EQ(titles(list->newsItems()), shown);
}

// The engine holds the list's receiver while it answers; the list may go
// meanwhile on the main thread. The answer then finds nobody.
TEST_F(NewsListConcurrentTest, AnAnswerFromAnotherThreadAfterTheListIsGoneDoesNothing) {
  auto list = makeList();
  auto tencent = stock("00700");
  list->setStock(tencent);
  ASSERT_TRUE(waitFor([&] { return !list->newsItems().empty(); }));
  std::shared_ptr<JQStockInfoDelegate> receiver = list->stockInfoReceiver();
  ASSERT_TRUE(receiver);
  std::weak_ptr<JWNewsController> weakList = list;
  list.reset();
  list_.reset();
  ASSERT_TRUE(weakList.expired());
  EXPECT_EQ(JQStockInfo::observerCount(tencent->ID()), 0u);

  auto info = std::make_shared<JQStockInfo>(tencent->code(), tencent->ID(), JQStockMarketTypeHK);
  std::thread utility([&] {
    receiver->didFetchedStockInfo(info);
    receiver->didFetchedStockInfo(nullptr);
    receiver.reset();  // the last hold goes off the main thread
  });
  utility.join();
  EXPECT_GE(main_->runUntilIdle(), 2u);  // the answers reached the main queue and found no list
}

TEST_F(NewsListConcurrentTest, AFetchUnderWayWhenTheListGoesIsDropped) {
  Gate gate;
  broker_->handleHttp(devbroker::NewsService::kPath, [&](const devbroker::HttpRequest& request) {
    gate.arrive();
    return news_->answer(request);
  });
  auto list = makeList();
  auto hsbc = stock("00005");
  list->setStock(hsbc);
  ASSERT_TRUE(gate.waitForArrival());  // the list's fetch is at the server
  list.reset();
  list_.reset();
  gate.open();
  ASSERT_TRUE(fetchesDone());
  EXPECT_EQ(JQStockInfo::observerCount(hsbc->ID()), 0u);
  // The next list of the stock is served as usual.
  auto next = makeList();
  next->setStock(hsbc);
  ASSERT_TRUE(waitFor([&] { return !next->newsItems().empty(); }));
}

}  // namespace

namespace {

// The one row a list with no headlines shows.
std::string onlyRowText(JWNewsController& list) {
  auto& table = *list.tableView();
  if (list.numberOfRowsInSection(table, 0) != 1 || !list.newsItems().empty()) return "(headlines)";
  return list.cellForRowAtIndexPath(table, {0, 0})->textLabel()->text();
}

}  // namespace

TEST_F(NewsListConcurrentTest, AFailedFirstFetchSaysSoAndAnEmptyListIsNoFailure) {
  news_->failNextRequests(1);
  auto list = makeList();
  list->setStock(stock("00005"));
  ASSERT_TRUE(fetchesDone());
  ASSERT_TRUE(list->stockInfo());
  EXPECT_TRUE(list->stockInfo()->lastFetchFailed());
  EXPECT_EQ(onlyRowText(*list), "加载失败，请稍后重试");
  // The failure marks the copy the list got, not the lists the service holds.
  EXPECT_FALSE(JQStockInfo::activeInfoForStockID(stock("00005")->ID())->lastFetchFailed());

  news_->setNews("00941.hk", {});
  list->setStock(stock("00941"));
  ASSERT_TRUE(fetchesDone());
  ASSERT_TRUE(list->stockInfo());
  EXPECT_FALSE(list->stockInfo()->lastFetchFailed());
  EXPECT_EQ(onlyRowText(*list), "暂无相关数据");
}

TEST_F(NewsListConcurrentTest, ADeeplyNestedListIsRefusedAndHugeHeadlinesAreCut) {
  news_->answerNextWith(R"({"data":)" + std::string(60000, '[') + std::string(60000, ']') + "}");
  auto list = makeList();
  list->setStock(stock("00005"));
  ASSERT_TRUE(fetchesDone());
  ASSERT_TRUE(list->stockInfo());
  EXPECT_TRUE(list->stockInfo()->lastFetchFailed());
  EXPECT_EQ(onlyRowText(*list), "加载失败，请稍后重试");

  // Thousands of items of 400,000 characters each: the first ones kept, cut.
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 600; ++i)
    items.push_back({{"id", i}, {"time", kNewsDay - i}, {"title", std::string(i == 0 ? 400000 : 10, 'x')},
                     {"symbol", "00941.hk"}});
  news_->answerNextWith(nlohmann::json{{"data", items}}.dump());
  list->setStock(stock("00941"));
  ASSERT_TRUE(fetchesDone());
  ASSERT_EQ(list->allNews().size(), JQStockInfo::kMostNewsItems);
  EXPECT_EQ(list->allNews().front()->title().size(), JQStockInfo::kLongestTitle);
}
