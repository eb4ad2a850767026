// The fetching controller against the development broker on loopback: the
// sections of the views' ranges newest first and one at a time, the
// snapshot shared by its requesters, pushed minutes through the stock's
// subscription, the completion check and the release date.

#include "engine/chart/JQChartDataFetchingController.h"

#include "devbroker/ChartDataService.h"
#include "devbroker/QuotePushBuilder.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "tests/engine/chart/ChartDataTestSupport.h"
#include "tests/engine/chart/FetchingTestSupport.h"
#include "tests/support/LoopbackQuoteSession.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using charttest::hk;

constexpr uint64_t kStock = 702;
constexpr auto kWait = std::chrono::seconds(10);

// A view over sections start..end of the test stock's chart.
std::shared_ptr<charttest::CountingChartView> makeView(std::shared_ptr<JQChartData> data, int start, int end,
                                                       int type) {
  return std::make_shared<charttest::CountingChartView>(std::move(data), kStock, start, end, type);
}

class FetchingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    data_ = &parts_->data();
    auto user = std::make_shared<JQUserData>();
    user->setUserID(880001);
    user->setSessionID(1);
    user->setQuoteServerState(JQQuoteServerStateRealTime);
    data_->setUser(user);
    now_ = hk(2021, 1, 6, 10, 0);
    data_->setServerTime(now_);
    stock_ = charttest::installStock(kStock);
    stock_->setLastClosePrice(0);

    charts_ = &quote_.add<devbroker::ChartDataService>();
    const uint32_t now = now_;
    charts_->setNow([now] { return now; });
    ASSERT_TRUE(quote_.start());
    ASSERT_TRUE(charttest::connectChartHandler(quote_, [&](const std::function<bool()>& p) { return waitFor(p); }));

    timeTables_.set({{1, charttest::hkMinuteTable({{2021, 1, 4}, {2021, 1, 5}, {2021, 1, 6}})},
                     {2, charttest::hkDayTable({{hk(2021, 1, 4, 9, 30), hk(2021, 1, 6, 9, 30)}})}},
                    hk(2021, 1, 6, 16, 0));
  }

  void TearDown() override {
    controller_.reset();
    quote_.stop([&] { main_->runUntilIdle(); });
    platform::setMainQueue(previousMain_);
  }

  std::shared_ptr<JQChartData> makeController(int type) {
    auto table = timeTables_.table(type);
    auto data = JQChartData::chartDataWithStockID(kStock, type, ChartDataEnvironment(parts_->sharedData()));
    data->updateDataSectionWithTradeTimeTable(*table, 0);
    controller_ =
        JQChartDataFetchingController::initWithChartData(data, charttest::quoteSessionOf(quote_), timeTables_.source());
    controller_->setDelegate(&forwarder_);
    return data;
  }

  bool waitFor(const std::function<bool()>& p) { return main_->runUntil(p, kWait); }

  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  JQAppData* data_ = nullptr;
  uint32_t now_ = 0;
  std::shared_ptr<JQSubscribeStock> stock_;
  sessiontest::LoopbackQuoteSession quote_;
  devbroker::ChartDataService* charts_ = nullptr;
  std::shared_ptr<JQQuoteHandler>& handler_ = quote_.handler;
  charttest::TestTables timeTables_;
  std::shared_ptr<JQChartDataFetchingController> controller_;
  charttest::ForwardingDelegate forwarder_;
};

TEST_F(FetchingTest, NewestSectionFirstOneAtATimeAndOverlappingViewsToldOnce) {
  auto data = makeController(1);
  ASSERT_EQ(data->aryDataSections().size(), 3u);
  auto a = makeView(data, 1, 2, 1);
  auto b = makeView(data, 0, 1, 11);
  controller_->addTarget(a);
  controller_->addTarget(b);
  ASSERT_TRUE(controller_->fetchChartDataForView(a));
  ASSERT_TRUE(controller_->fetchChartDataForView(b));
  EXPECT_EQ(controller_->queueIndexToBeFetch(), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(controller_->currentFetchingIndex(), 2);

  const auto& sections = data->aryDataSections();
  ASSERT_TRUE(waitFor([&] { return sections[2]->hasChartData(); }));
  EXPECT_FALSE(sections[1]->hasChartData());
  EXPECT_EQ(controller_->currentFetchingIndex(), 1);  // the next one only after the reply
  ASSERT_TRUE(waitFor([&] { return a->chartData == 1; }));
  EXPECT_EQ(b->chartData, 0);
  ASSERT_TRUE(waitFor([&] { return b->chartData == 1; }));
  main_->runUntilIdle();
  EXPECT_EQ(a->chartData, 1);
  EXPECT_EQ(b->chartData, 1);
  EXPECT_TRUE(controller_->queueIndexToBeFetch().empty());
  EXPECT_TRUE(controller_->aryTargetRequestChartData().empty());
  // A whole day (331 minutes) takes two pages of 240; today one.
  const std::vector<uint32_t> begins = charts_->requestBegins();
  ASSERT_EQ(begins.size(), 5u);
  EXPECT_EQ(begins[0], sections[2]->beginTime());
  EXPECT_EQ(begins[1], sections[1]->beginTime());
  EXPECT_EQ(begins[3], sections[0]->beginTime());

  // Items of the broker's history, laid on the placeholders; after the
  // server time they are still to come.
  const auto& today = sections[2]->aryItems();
  ASSERT_EQ(today.size(), 331u);
  EXPECT_TRUE(isExactlyMinuteItem(today[0].get()));
  EXPECT_EQ(today[0]->itemType(), JQChartDataItemTypeNormal);
  EXPECT_NE(today[0]->price(), 0u);
  EXPECT_EQ(today[30]->time(), now_);
  EXPECT_EQ(today[31]->itemType(), JQChartDataItemTypeFuture);
  // A range whose sections are all current asks for nothing more.
  EXPECT_FALSE(controller_->fetchChartDataForView(b));
}

TEST_F(FetchingTest, SecondSnapshotRequesterJoinsTheFirst) {
  // Without a server time the outstanding request's expiry is on the device
  // clock that set it, and the second view still joins.
  for (const bool serverTime : {true, false}) {
    SCOPED_TRACE(serverTime ? "server time" : "no server time yet");
    if (serverTime) {
      data_->setServerTime(now_);
    } else {
      data_->setServerTime(std::nullopt);
    }
    const auto before = charts_->requestBegins();
    auto data = makeController(2);
    ASSERT_EQ(data->aryDataSections().size(), 1u);
    auto a = makeView(data, 0, 0, 2);
    auto b = makeView(data, 0, 0, 2);
    ASSERT_TRUE(controller_->fetchSnapshotDataForView(a));
    ASSERT_TRUE(controller_->fetchSnapshotDataForView(b));
    EXPECT_EQ(controller_->aryTargetRequestSnapshot().size(), 2u);
    ASSERT_TRUE(waitFor([&] { return a->snapshot == 1 && b->snapshot == 1; }));
    main_->runUntilIdle();
    EXPECT_EQ(a->snapshot, 1);
    EXPECT_EQ(b->snapshot, 1);
    // One snapshot fetch (from the beginning of history), however many pages.
    const auto all = charts_->requestBegins();
    const std::vector<uint32_t> begins(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end());
    EXPECT_EQ(std::count(begins.begin(), begins.end(), 0u), 1);
    EXPECT_EQ(controller_->isFetchingSnapshot(), 0);
    const auto& items = data->aryDataSections()[0]->aryItems();
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) EXPECT_NE(item->price(), 0u);
    EXPECT_TRUE(data->aryDataSections()[0]->hasSnapshotData());
    // Both ends have snapshot data now: nothing more to ask.
    EXPECT_FALSE(controller_->fetchSnapshotDataForView(a));
  }
}

TEST_F(FetchingTest, PushedMinutesReachTheViewsAndGapsRefetchTheNewestSection) {
  auto data = makeController(1);
  auto view = makeView(data, 2, 2, 11);
  controller_->addTarget(view);
  ASSERT_TRUE(controller_->fetchChartDataForView(view));
  ASSERT_TRUE(waitFor([&] { return view->chartData == 1; }));
  ASSERT_TRUE(controller_->didSubscribeStockInfo());

  // The 1.0 s subscription timer sends mask 0x100 for the stock.
  clock_->advance(std::chrono::seconds(1));
  uint64_t connection = 0;
  ASSERT_TRUE(waitFor([&] {
    const auto ids = quote_.session->loggedInConnections();
    if (ids.empty()) return false;
    connection = ids.back();
    const auto subs = quote_.session->subscriptions(connection);
    auto it = subs.find(kStock);
    return it != subs.end() && (it->second & 0x100);
  }));

  auto& items = data->aryDataSections()[2]->aryItems();
  devbroker::QuotePushBuilder push;
  push.stock(kStock).cell(0x100, devbroker::QuotePushBuilder::minutes({{2, now_, 123450, 10, 1234500, 10, 1234500}}));
  ASSERT_TRUE(quote_.session->push(connection, push.build()));
  ASSERT_TRUE(waitFor([&] { return view->subscribed == 1; }));
  EXPECT_EQ(items[30]->price(), 123450u);
  const size_t fetched = charts_->requestCount();

  // A gap before the server time: the completion check (once a minute)
  // brings the newest section back.
  items[5]->setItemType(JQChartDataItemTypeFuture);
  // A minute past the server clock as it stands: it ticks on this test's
  // clock when the data singleton was made in this process's first test.
  now_ = static_cast<uint32_t>(data_->serverTime().value_or(now_)) + 61;
  data_->setServerTime(now_);
  devbroker::QuotePushBuilder again;
  again.stock(kStock).cell(0x100, devbroker::QuotePushBuilder::minutes({{2, items[30]->time(), 123460, 11, 1234600, 11, 1234600}}));
  ASSERT_TRUE(quote_.session->push(connection, again.build()));
  ASSERT_TRUE(waitFor([&] { return charts_->requestCount() > fetched && view->chartData == 2; }));
  EXPECT_EQ(data->aryDataSections()[2]->aryItems()[5]->itemType(), JQChartDataItemTypeNormal);

  controller_->removeTarget(view);
  EXPECT_FALSE(controller_->didSubscribeStockInfo());
}

TEST_F(FetchingTest, ReleaseDateIsSixtySecondsPerUseAfterTheLastView) {
  auto data = makeController(1);
  auto a = makeView(data, 2, 2, 1);
  auto b = makeView(data, 2, 2, 1);
  const double never = platform::clock()->secondsSince1970();
  EXPECT_GE(controller_->dateToBeRelease(), never + 32140800.0 - 1);  // never used
  controller_->addTarget(a);
  controller_->addTarget(b);
  controller_->addTarget(a);  // once only
  EXPECT_EQ(controller_->usedCount(), 2);
  controller_->removeTarget(a);
  EXPECT_GE(controller_->dateToBeRelease(), never + 32140800.0 - 1);  // still in use
  clock_->advance(std::chrono::seconds(30));
  controller_->removeTarget(b);
  const double left = platform::clock()->secondsSince1970();
  EXPECT_DOUBLE_EQ(controller_->dateToBeRelease(), std::floor(left) + 120.0);
  clock_->advance(std::chrono::seconds(500));
  EXPECT_DOUBLE_EQ(controller_->dateToBeRelease(), std::floor(left) + 120.0);
}

}  // namespace
