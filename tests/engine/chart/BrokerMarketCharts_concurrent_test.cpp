// The client's chart pages and quote pushes from the development broker's
// market, read with the client's own decoders: every period's bars land on
// the slots the client lays out from the broker's trading-time tables (no
// slot left without data before the server time), turnovers are thousandths
// of the currency (turnover over volume is a price within the bar), and
// today's day bar and minute chart are the quote's day.

#include "engine/chart/JQChartDataFetchingController.h"

#include "devbroker/ChartDataService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TimeTableService.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/core/JQStockSimple.h"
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

#include <atomic>
#include <chrono>

namespace {

using charttest::hk;

// The client's stock and the broker's instrument share this ID, which is how requests,
// subscriptions and pushes of the two sides meet.
constexpr uint64_t kChartsTencent = 1000000700;
// An upper bound only: a wait ends as soon as its condition holds, and a condition that never does
// fails the test instead of hanging it.
constexpr auto kChartsWait = std::chrono::seconds(30);

// Joins the client's chart code to a broker market over a loopback session. Two clocks are at
// work: clock_ is the broker's time in seconds, set by hand, and manual_ is the platform clock.
// Neither moves by itself, so a quote stays the same until a test stores a new time and steps the
// market. Client work queued for the main queue runs only while a test pumps it through waitFor.
class BrokerMarketChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pumped queue is installed before the client's data is made, and the one it replaces is
    // kept for TearDown to put back.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    data_ = &parts_->data();
    auto user = std::make_shared<JQUserData>();
    user->setUserID(880001);
    user->setSessionID(1);
    user->setQuoteServerState(JQQuoteServerStateRealTime);
    data_->setUser(user);
    // Wednesday 16 December 2026, 11:00:20 in Hong Kong.
    now_ = hk(2026, 12, 16, 11, 0, 20);
    data_->setServerTime(now_);
    stock_ = charttest::installStock(kChartsTencent, 1, "00700");

    devbroker::MarketOptions marketOptions;
    marketOptions.followsCalendar = true;
    // The closures hold their own shared pointer to the clock, so it stays alive for as long as
    // the broker may call them.
    marketOptions.clock = [c = clock_] { return c->load(); };
    // Stored before the market opens, so that no part of the broker reads the initial 0 as its
    // time.
    clock_->store(now_);
    // The tests meet some of these figures again: 380000 as the last close, 9'200'000'000 as the
    // capital and 22'000 as the divisor of the P/E ratio.
    market_ =
        &quote_.openMarket({{kChartsTencent, "00700", 1, 1, 1, 380000, 100, 9'200'000'000, 22'000}}, 3, marketOptions);
    charts_ = &quote_.add<devbroker::ChartDataService>();
    charts_->setMarket(market_);
    charts_->setNow([c = clock_] { return static_cast<uint32_t>(c->load()); });
    tables_ = &quote_.add<devbroker::TimeTableService>();
    ASSERT_TRUE(quote_.start());

    ASSERT_TRUE(charttest::connectChartHandler(quote_, [&](const std::function<bool()>& p) { return waitFor(p); }));

    // The client's tables, laid out from what the broker's 6150 serves.
    std::map<int, std::shared_ptr<ChartTimeTable>> byType;
    // Each chart type gets its own table, asked for up to the last second of the day. The
    // afternoon is therefore laid out as well, and slots after 11:00:20 exist as future ones.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      auto t = std::make_shared<ChartTimeTable>();
      t->chartType = type;
      t->marketID = 1;
      const int wire = type;
      for (const auto& s : tables_->tradeTable(1, wire, 0, hk(2026, 12, 16, 23, 59, 59)))
        t->aryTimeSection.push_back(
            std::make_shared<JQTimeSection>(static_cast<uint32_t>(s.begin), static_cast<uint32_t>(s.end)));
      t->aryGroupedTimeSection = *JQTimeTableTrade::groupedTimeSectionForTimeSection(t->aryTimeSection, type, 1);
      byType[type] = t;
    }
    timeTables_.set(byType, hk(2026, 12, 16, 16, 0));
  }

  void TearDown() override {
    // The controller goes while the session is still there. Stopping the session pumps main_ once
    // more, so the previous main queue may return only after that.
    controller_.reset();
    quote_.stop([&] { main_->runUntilIdle(); });
    platform::setMainQueue(previousMain_);
  }

  // Runs the queued main-queue work on the calling thread until p holds; false means the time ran
  // out.
  bool waitFor(const std::function<bool()>& p) { return main_->runUntil(p, kChartsWait); }

  // The newest section of a chart of `type` starting at `begin`, fetched.
  std::shared_ptr<JQChartDataSection> fetchNewest(int type, uint32_t begin) {
    // Lays out the sections from the type's table, shows only the last one in a counting view and
    // pumps until that view has received chart data. A missing table, an empty layout, a refused
    // fetch or a timeout gives nullptr, so callers assert the result before using it.
    auto table = timeTables_.table(type);
    if (!table) return nullptr;
    auto data = JQChartData::chartDataWithStockID(kChartsTencent, type, ChartDataEnvironment(parts_->sharedData()));
    data->updateDataSectionWithTradeTimeTable(*table, begin);
    if (data->aryDataSections().empty()) return nullptr;
    // Kept in a member, so the controller lives on after this call; the next fetch replaces it.
    controller_ =
        JQChartDataFetchingController::initWithChartData(data, charttest::quoteSessionOf(quote_), timeTables_.source());
    controller_->setDelegate(&delegate_);
    // The view's range starts and ends at this index, so it covers a single section.
    const int newest = static_cast<int>(data->aryDataSections().size()) - 1;
    auto view = std::make_shared<charttest::CountingChartView>(data, kChartsTencent, newest, newest, type);
    controller_->addTarget(view);
    if (!controller_->fetchChartDataForView(view)) return nullptr;
    if (!waitFor([&] { return view->chartData > 0; })) return nullptr;
    controller_->removeTarget(view);
    return data->aryDataSections().back();
  }

  std::shared_ptr<std::atomic<int64_t>> clock_ = std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<platform::ManualClock> manual_ = std::make_shared<platform::ManualClock>();
  // Declared ahead of quote_ and the controller, so the manual clock is in place before they are
  // made and stays until they are gone.
  platform::ScopedClock scoped_{manual_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  // Optional so that SetUp can build it after the pumped main queue is installed; a plain member
  // would be built too early.
  std::optional<testengine::DataParts> parts_;
  JQAppData* data_ = nullptr;
  // Stays at 11:00:20 for the whole test. Tests that move time on write now_ plus some seconds to
  // clock_ and leave this alone.
  uint32_t now_ = 0;
  std::shared_ptr<JQSubscribeStock> stock_;
  sessiontest::LoopbackQuoteSession quote_;
  // This and the next two point at objects reached through quote_; the fixture does not delete
  // them.
  devbroker::SyntheticMarket* market_ = nullptr;
  devbroker::ChartDataService* charts_ = nullptr;
  devbroker::TimeTableService* tables_ = nullptr;
  std::shared_ptr<JQQuoteHandler>& handler_ = quote_.handler;
  charttest::TestTables timeTables_;
  std::shared_ptr<JQChartDataFetchingController> controller_;
  charttest::ForwardingDelegate delegate_;
};

TEST_F(BrokerMarketChartsTest, EveryPeriodFillsItsSlotsAndTodayIsTheQuotesDay) {
  // Read before the fetches, yet still right after them, as the broker's clock does not move in
  // this test.
  const auto quote = *market_->dayQuote(kChartsTencent);
  struct Case {
    int type;
    uint32_t begin;
    uint32_t today;  // the slot of the bar that holds today
  };
  // A period's slot is its first opening: for 16 December 2026 that is the same morning for the
  // day, Monday the 14th for the week, the 1st for the month, and 2 January for the year, since
  // New Year's Day is a holiday.
  const std::vector<Case> cases = {
      {2, hk(2026, 1, 1), hk(2026, 12, 16, 9, 30)},
      {3, hk(2016, 1, 4), hk(2026, 12, 14, 9, 30)},
      {4, hk(2004, 1, 1), hk(2026, 12, 1, 9, 30)},
      {5, hk(1990, 1, 1), hk(2026, 1, 2, 9, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto section = fetchNewest(c.type, c.begin);
    ASSERT_TRUE(section);
    ASSERT_FALSE(section->aryItems().empty());
    size_t real = 0;
    std::shared_ptr<JQKLineItem> last;
    for (const auto& item : section->aryItems()) {
      // Skipping the slots still to come leaves last at the bar that holds today.
      if (item->time() > now_) continue;
      // Every slot before the server time holds a bar the broker sent.
      EXPECT_EQ(item->itemType(), JQChartDataItemTypeNormal) << item->description();
      auto bar = std::dynamic_pointer_cast<JQKLineItem>(item);
      ASSERT_TRUE(bar);
      ASSERT_GT(bar->volume(), 0u);
      // Prices are in thousandths too, so the quotient compares with them directly. Turnover in
      // whole currency units would give about 380 against a price near 380000 and fail the lower
      // bound.
      const double average = double(bar->turnover()) / double(bar->volume());
      EXPECT_GE(average, bar->lowestPrice()) << "turnover in thousandths of the currency";
      EXPECT_LE(average, bar->highestPrice());
      last = bar;
      ++real;
    }
    // Keeps a section with hardly any past slots from passing just because the loop had little to
    // check.
    EXPECT_GT(real, 10u);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->time(), c.today);
    EXPECT_EQ(last->price(), quote.price);
    // Only the day bar covers the same span as the quote. The longer bars include earlier days, so
    // they share just the latest price with it.
    if (c.type == 2) {
      EXPECT_EQ(last->openPrice(), quote.open);
      EXPECT_EQ(last->highestPrice(), quote.high);
      EXPECT_EQ(last->lowestPrice(), quote.low);
      EXPECT_EQ(last->volume(), quote.volume);
      EXPECT_EQ(last->turnover(), quote.turnover);
    }
  }
}

// 5- to 60-minute bars: today's slots before the server time all hold bars,
// each a price range with its turnover in thousandths, together no more
// than the quote's day and all of it but the forming bar.
TEST_F(BrokerMarketChartsTest, IntradayBarsOfEveryLengthAreTheQuotesDay) {
  const auto quote = *market_->dayQuote(kChartsTencent);
  // Chart type and bar length in seconds.
  for (const auto& [type, seconds] : std::vector<std::pair<int, uint32_t>>{{6, 300}, {7, 900}, {8, 1800}, {9, 3600}}) {
    SCOPED_TRACE(type);
    const auto section = fetchNewest(type, hk(2026, 12, 16));
    ASSERT_TRUE(section);
    uint64_t volume = 0, turnover = 0;
    // For 5, 15, 30 and 60 minutes the count must reach at least 18, 6, 3 and 1. The hour gives 90
    // / 60 = 1 by integer division, as only 9:30 to 10:30 has closed; a forming bar may come on
    // top.
    size_t real = 0;
    for (const auto& item : section->aryItems()) {
      // Slots to come are told by their item type here, not by comparing their time with now_.
      if (item->itemType() == JQChartDataItemTypeFuture) continue;
      EXPECT_EQ(item->itemType(), JQChartDataItemTypeNormal) << item->description();
      auto bar = std::dynamic_pointer_cast<JQKLineItem>(item);
      ASSERT_TRUE(bar);
      ASSERT_GT(bar->volume(), 0u);
      const double average = double(bar->turnover()) / double(bar->volume());
      EXPECT_GE(average, bar->lowestPrice());
      EXPECT_LE(average, bar->highestPrice());
      EXPECT_GE(bar->highestPrice(), std::max(bar->openPrice(), bar->price()));
      EXPECT_LE(bar->lowestPrice(), std::min(bar->openPrice(), bar->price()));
      EXPECT_LE(bar->highestPrice(), quote.high);
      EXPECT_GE(bar->lowestPrice(), quote.low);
      volume += bar->volume();
      turnover += bar->turnover();
      ++real;
    }
    // 9:30 to 11:00:20: 90 minutes of bars.
    EXPECT_GE(real, 90 / (seconds / 60)) << "every closed bar of the morning";
    EXPECT_LE(volume, quote.volume);
    EXPECT_LE(turnover, quote.turnover);
    // The bound is loose because the forming bar may be absent: with hourly bars that can be the
    // last 30 of the 90 minutes.
    EXPECT_GT(volume, quote.volume / 2);
  }
}

// Today's day bar as the quote pushes it: the chart's day bar and the quote
// agree at every push.
TEST_F(BrokerMarketChartsTest, TheDayBarPushIsTheQuotesDay) {
  // The callback does nothing. Observing this key is what leads the client to subscribe to the
  // stock's day bar, which the wait below confirms on the broker's side.
  stock_->addObserver(this, "subscribedChartDataDic.2", platform::ObservingOptions::None,
                      [](const platform::ObservedChange&) {});
  manual_->advance(std::chrono::seconds(1));
  // The market must not step before the broker holds the subscription, or the first push would
  // have no receiver.
  ASSERT_TRUE(waitFor([&] {
    const auto ids = quote_.session->loggedInConnections();
    if (ids.empty()) return false;
    const auto subscribed = quote_.session->subscriptions(ids.back());
    const auto it = subscribed.find(kChartsTencent);
    return it != subscribed.end() && (it->second & 0x400);
  }));
  for (int push = 1; push <= 3; ++push) {
    SCOPED_TRACE(push);
    // The broker's time goes to 11:00:25, 11:00:30 and 11:00:35, all within the same forming
    // minute.
    clock_->store(now_ + 5 * push);
    market_->step();
    const auto quote = *market_->dayQuote(kChartsTencent);
    // From the second push on, the dictionary still holds the bar of the push before, so its
    // presence proves nothing. Waiting for the price and volume of the new quote tells the new bar
    // from the old.
    ASSERT_TRUE(waitFor([&] {
      const auto& dic = stock_->subscribedChartDataDic();
      const auto it = dic.find("2");
      if (it == dic.end() || it->second.empty()) return false;
      const auto last = std::dynamic_pointer_cast<JQKLineItem>(it->second.back());
      return last && last->price() == quote.price && last->volume() == quote.volume;
    }));
    auto bar = std::dynamic_pointer_cast<JQKLineItem>(stock_->subscribedChartDataDic().at("2").back());
    ASSERT_TRUE(bar);
    // The bar keeps the time of the day's opening however late the push comes.
    EXPECT_EQ(bar->time(), static_cast<uint32_t>(hk(2026, 12, 16, 9, 30)));
    EXPECT_EQ(bar->openPrice(), quote.open);
    EXPECT_EQ(bar->highestPrice(), quote.high);
    EXPECT_EQ(bar->lowestPrice(), quote.low);
    EXPECT_EQ(bar->turnover(), quote.turnover);
  }
  // The observer is registered under this fixture's address, so it must go before the fixture
  // does.
  stock_->removeObserver(this, "subscribedChartDataDic.2");
}

TEST_F(BrokerMarketChartsTest, TheMinuteChartAndItsPushesAreTheQuotesDay) {
  // The pushes: the snapshot and the forming minute.
  std::shared_ptr<JQStockSimple> simple;
  // Observed only to have the snapshot pushed; the test reads the result from the stock itself.
  stock_->addObserver(this, "simple", platform::ObservingOptions::None, [&](const platform::ObservedChange&) {});
  stock_->addObserver(this, "subscribedChartDataDic.1", platform::ObservingOptions::None,
                      [](const platform::ObservedChange&) {});
  manual_->advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitFor([&] {
    const auto ids = quote_.session->loggedInConnections();
    return !ids.empty() && quote_.session->subscriptions(ids.back()).count(kChartsTencent) == 1;
  }));
  clock_->store(now_ + 5);
  market_->step();
  // Presence is enough here, unlike in the day bar test, because the market steps just once and no
  // older push can be mistaken for this one.
  ASSERT_TRUE(waitFor([&] { return stock_->simple() && stock_->subscribedChartDataDic().count("1") == 1; }));
  // Taken after the step. The broker's clock stays put from here on, so the page fetched below
  // belongs to the same quote.
  const auto quote = *market_->dayQuote(kChartsTencent);
  simple = stock_->simple();
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->volume(), quote.volume);
  EXPECT_EQ(uint64_t(simple->turnover()), quote.turnover);
  EXPECT_GE(simple->averagePrice(), simple->lowestPrice()) << "average price = turnover / volume, a price";
  EXPECT_LE(simple->averagePrice(), simple->highestPrice());
  EXPECT_EQ(simple->capital(), 9'200'000'000ull);
  // Integer division, rounded down: a price of 380000 would give 380000 * 1000 / 22000 = 17272.
  EXPECT_EQ(simple->peRatio(), quote.price * 1000ull / 22'000);
  EXPECT_EQ(simple->lastClosePrice(), 380000u);

  // The page: today's minutes before the server time, on every slot.
  const auto section = fetchNewest(1, hk(2026, 12, 16));
  ASSERT_TRUE(section);
  // 151 slots from 9:30 to 12:00 with both ends, and 180 from 13:01 to 16:00.
  ASSERT_EQ(section->aryItems().size(), 331u);
  uint64_t volume = 0, turnover = 0;
  for (const auto& item : section->aryItems()) {
    auto minute = std::dynamic_pointer_cast<JQMinuteItem>(item);
    ASSERT_TRUE(minute);
    // now_ is still 11:00:20, so 11:00 is the last slot summed and 11:01 counts as future,
    // although the broker has moved on five seconds.
    if (item->time() > now_) {
      EXPECT_EQ(item->itemType(), JQChartDataItemTypeFuture);
      continue;
    }
    EXPECT_EQ(item->itemType(), JQChartDataItemTypeNormal) << item->description();
    volume += minute->volume();
    turnover += minute->turnover();
    ASSERT_GT(minute->volume(), 0u);
    const double average = double(minute->turnover()) / double(minute->volume());
    EXPECT_NEAR(average / minute->price(), 1.0, 0.02) << "a minute's average price is near its close";
  }
  EXPECT_EQ(section->lastClosePrice(), 380000u);
  // What the page lacks is the forming minute the push carries.
  const auto& pushed = stock_->subscribedChartDataDic().at("1");
  ASSERT_FALSE(pushed.empty());
  auto forming = std::dynamic_pointer_cast<JQMinuteItem>(pushed.back());
  ASSERT_TRUE(forming);
  // A minute carries the time of its end, so trades at 11:00:25 belong to 11:01.
  EXPECT_EQ(forming->time(), static_cast<uint32_t>(hk(2026, 12, 16, 11, 1)));
  // Exact equality: a minute lost, or one counted both in the page and in the push, would break
  // the sum.
  EXPECT_EQ(volume + forming->volume(), quote.volume);
  EXPECT_EQ(turnover + forming->turnover(), quote.turnover);
  EXPECT_EQ(forming->price(), quote.price);
  stock_->removeObserver(this, "simple");
  stock_->removeObserver(this, "subscribedChartDataDic.1");
}

}  // namespace
