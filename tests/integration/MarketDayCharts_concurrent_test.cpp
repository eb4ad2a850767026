// The engine's charts against the development broker's market, trading-time
// tables and chart pages, with the broker's clock apart from the device's:
// the minute chart and the day bars show the day the broker's quote shows,
// with its minutes, when the market trades around the clock after New
// York's close, after the broker's clock moved from a Friday to the Monday
// open (the device still on the Friday), and in a client that keeps running
// while New York's Monday begins.

#include "tests/support/SessionFixture.h"

#include "devbroker/ChartDataService.h"
#include "devbroker/TimeTableService.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/core/JQStock.h"
#include "tests/engine/chart/ChartTestTimes.h"

#include <atomic>

namespace sessiontest {
namespace {

using charttest::hk;
using charttest::ny;

constexpr uint64_t kDayChartsApple = 10000000001;
constexpr uint64_t kDayChartsDow = 13000000066;

// A chart view as the chart widget registers one: its stock and chart type,
// a window on the newest section, and what reached it.
class NewestSectionView : public JQChartDataViewProtocol {
 public:
  NewestSectionView(std::shared_ptr<JQStock> stock, int type) : stock_(std::move(stock)), type_(type) {}
  void showNewest(const std::shared_ptr<JQChartData>& data) {
    range_ = std::make_shared<JQChartDataSectionRangeItem>(data);
    const int newest = static_cast<int>(data->aryDataSections().size()) - 1;
    range_->setStartSectionIndex(newest);
    range_->setEndSectionIndex(newest);
  }
  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const override { return range_; }
  std::shared_ptr<JQStock> stock() const override { return stock_; }
  uint64_t stockID() const override { return stock_->ID(); }
  int chartType() const override { return type_; }
  bool displaySnapshot() const override { return false; }
  bool isHistoryMinute() const override { return false; }
  void didFetchChartData() override { ++fetched; }
  void didReceiveSubscribedChartData() override {}
  void unloadChartData() override { ++unloaded; }
  void clearCachedDataRangeItem() override {}
  void reloadChartDataWithStockID(uint64_t, int) override { ++reloads; }
  std::string description() const override { return "NewestSectionView"; }

  int fetched = 0, unloaded = 0, reloads = 0;

 private:
  std::shared_ptr<JQStock> stock_;
  int type_;
  std::shared_ptr<JQChartDataSectionRangeItem> range_;
};

class MarketDayChartsTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  // A bound only: a trading-time routine reads twenty years of days for
  // each market, which a sanitizer's build on a busy machine takes a while
  // over.
  bool waitLong(const std::function<bool()>& predicate) {
    return main_->runUntil(predicate, std::chrono::seconds(180));
  }

  // The world is made by each case: its device clock and broker clock.
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    previousServers_ = JQServerConfig::current();
  }

  void releaseBrokerServices() override {
    charts_.reset();
    tables_.reset();
  }

  // The device's clock at `device`, the broker's at `broker`, its market the
  // program's (trading around the clock when `alwaysOpen`), the engine.
  void begin(uint32_t device, int64_t broker, bool alwaysOpen) {
    clock_ = std::make_shared<platform::ManualClock>(platform::Clock::WallTime(std::chrono::seconds(device)));
    scopedClock_.emplace(clock_);
    reachability().setStatus(platform::ReachableViaWiFi);
    reachability().setLoopbackUp(false);
    brokerNow_->store(broker);
    startBroker();
    if (HasFatalFailure()) return;
    trade_->setClock([now = brokerNow_] { return now->load(); });
    openQuotes();
    tables_ = std::make_unique<devbroker::TimeTableService>(*broker_);
    tables_->setNow([now = brokerNow_] { return now->load(); });
    tables_->setStockMarkets({{kDayChartsApple, 11}, {kDayChartsDow, 13}});
    tables_->setPageSize(2000);
    charts_ = std::make_unique<devbroker::ChartDataService>(*broker_);
    charts_->setNow([now = brokerNow_] { return static_cast<uint32_t>(now->load()); });
    openProgramMarket(alwaysOpen);
    startEngine();
  }

  // The program's market over its universe at the broker's clock (again: a
  // broker restarted at that time).
  void openProgramMarket(bool alwaysOpen) {
    const std::vector<devbroker::MarketInstrument> universe = {
        {kDayChartsApple, "AAPL", 1, 11, 4, 190000, 1, 15'300'000'000, 6'400},
        {kDayChartsDow, ".DJI", 6, 13, 0, 37000000}};
    charts_->setMarket(nullptr);
    market_.reset();
    market_ = std::make_unique<devbroker::SyntheticMarket>(
        *quote_, universe, 3,
        devbroker::SyntheticMarket::programOptions(alwaysOpen, [now = brokerNow_] { return now->load(); }));
    charts_->setInstruments(universe);
    charts_->setMarket(market_.get());
  }

  // Logs in (again) and waits until the trading-time routine the quote
  // login starts has done every market.
  void logIn() {
    auto& s = service();
    const size_t before = delegate_->logins.size();
    const uint64_t routines = s.timeTableTradeController()->completedRoutineCount();
    s.sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitLong([&] {
      for (size_t i = before; i < delegate_->logins.size(); ++i)
        if (delegate_->logins[i].status == 0) return true;
      return false;
    }));
    ASSERT_TRUE(waitLong([&] { return s.quoteHandler()->isLoginSuccess(); }));
    ASSERT_TRUE(waitLong([&] { return s.timeTableTradeController()->completedRoutineCount() > routines; }));
    // The chart-data controller hears of the tables on the main queue.
    main_->runUntilIdle();
  }

  // The newest section of a chart of `type` of the stock, fetched.
  std::shared_ptr<JQChartDataSection> fetchNewest(uint64_t id, int type) {
    auto stock = JQAppData::shareInstance()->stockByID(id);
    EXPECT_TRUE(stock) << id;
    if (!stock) return nullptr;
    auto view = std::make_shared<NewestSectionView>(stock, type);
    views_.push_back(view);
    auto& charts = service().chartDataController();
    auto data = charts.registerView(view);
    EXPECT_TRUE(data && !data->aryDataSections().empty());
    if (!data || data->aryDataSections().empty()) return nullptr;
    view->showNewest(data);
    EXPECT_TRUE(charts.fetchChartDataForView(view));
    EXPECT_TRUE(waitLong([&] { return view->fetched > 0; }));
    return data->aryDataSections().back();
  }

  devbroker::SyntheticMarket::DayQuote quote(uint64_t id) const { return *market_->dayQuote(id); }
  uint32_t brokerNow() const { return static_cast<uint32_t>(brokerNow_->load()); }

  // The minute section is the broker's quote day: its slots are that day's,
  // every slot up to the broker's time holds a minute with the broker's
  // figures (together the quote's volume, the newest its price), the rest
  // are still to come.
  void expectMinutesOfTheQuotesDay(uint64_t id) {
    SCOPED_TRACE(id);
    const auto q = quote(id);
    const auto slots = devbroker::TradingCalendar().minuteSlots(10, q.day);
    const auto section = fetchNewest(id, 1);
    ASSERT_TRUE(section);
    const auto& items = section->aryItems();
    ASSERT_EQ(items.size(), slots.size());
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(section->beginTime(), slots.front());
    uint64_t volume = 0;
    std::shared_ptr<JQMinuteItem> newest;
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(items[k]->time(), slots[k]);
      auto minute = std::dynamic_pointer_cast<JQMinuteItem>(items[k]);
      ASSERT_TRUE(minute);
      if (slots[k] > brokerNow()) {
        EXPECT_EQ(minute->itemType(), JQChartDataItemTypeFuture) << minute->description();
        continue;
      }
      EXPECT_EQ(minute->itemType(), JQChartDataItemTypeNormal) << minute->description();
      EXPECT_GT(minute->volume(), 0u) << minute->description();
      volume += minute->volume();
      newest = minute;
    }
    ASSERT_TRUE(newest);
    EXPECT_EQ(volume, q.volume);
    EXPECT_EQ(newest->price(), q.price);
  }

  // The day bars up to the broker's time, oldest first.
  std::vector<std::shared_ptr<JQKLineItem>> dayBars(uint64_t id) {
    std::vector<std::shared_ptr<JQKLineItem>> out;
    const auto section = fetchNewest(id, 2);
    if (!section) return out;
    for (const auto& item : section->aryItems()) {
      if (item->time() > brokerNow()) continue;
      auto bar = std::dynamic_pointer_cast<JQKLineItem>(item);
      EXPECT_TRUE(bar) << item->description();
      if (bar) out.push_back(bar);
    }
    return out;
  }

  static void expectBarIsTheQuotesDay(const JQKLineItem& bar, const devbroker::SyntheticMarket::DayQuote& q) {
    EXPECT_EQ(bar.itemType(), JQChartDataItemTypeNormal);
    EXPECT_EQ(bar.openPrice(), q.open);
    EXPECT_EQ(bar.price(), q.price);
    EXPECT_EQ(bar.highestPrice(), q.high);
    EXPECT_EQ(bar.lowestPrice(), q.low);
    EXPECT_EQ(bar.volume(), q.volume);
  }

  std::shared_ptr<std::atomic<int64_t>> brokerNow_ = std::make_shared<std::atomic<int64_t>>(0);
  std::unique_ptr<devbroker::TimeTableService> tables_;
  std::unique_ptr<devbroker::ChartDataService> charts_;
  std::vector<std::shared_ptr<NewestSectionView>> views_;
};

TEST_F(MarketDayChartsTest, AroundTheClockAfterNewYorksCloseTheChartsShowTheQuotesDay) {
  // Friday 18 December 2026, 10:00 in Hong Kong: Thursday 21:00 in New
  // York, hours after its close. The device says the same.
  const int64_t at = hk(2026, 12, 18, 10, 0);
  begin(hk(2026, 12, 18, 10, 0), at, true);
  ASSERT_FALSE(HasFatalFailure());
  // The market trades on after the close.
  for (int i = 1; i <= 30; ++i) {
    brokerNow_->store(at + i);
    market_->step();
  }
  ASSERT_NE(quote(kDayChartsDow).price, 37000000u);
  logIn();
  ASSERT_FALSE(HasFatalFailure());

  for (uint64_t id : {kDayChartsDow, kDayChartsApple}) {
    SCOPED_TRACE(id);
    const auto q = quote(id);
    EXPECT_EQ(q.day, devbroker::TradingCalendar().localDay(10, ny(2026, 12, 17, 12, 0)));
    expectMinutesOfTheQuotesDay(id);
    const auto bars = dayBars(id);
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(bars.back()->time(), ny(2026, 12, 17, 9, 30));
    expectBarIsTheQuotesDay(*bars.back(), q);
    EXPECT_EQ(bars[bars.size() - 2]->price(), q.previousClose);
  }
}

TEST_F(MarketDayChartsTest, AfterTheBrokersClockMovedFromFridaysCloseToMondaysOpenTheChartsShowMonday) {
  // The device: Friday 18 December 2026, 14:00 in Hong Kong (01:00 that
  // Friday in New York). The broker starts at New York's Friday close.
  const uint32_t device = hk(2026, 12, 18, 14, 0);
  begin(device, ny(2026, 12, 18, 16, 0), false);
  ASSERT_FALSE(HasFatalFailure());
  logIn();
  ASSERT_FALSE(HasFatalFailure());
  expectMinutesOfTheQuotesDay(kDayChartsApple);
  EXPECT_EQ(service().timeTableTradeController()->latestMinuteTimeForMarket(11), ny(2026, 12, 18, 16, 0));

  // The broker restarts at Monday's open and the program logs in again; the
  // device's clock has hardly moved.
  service().logout();
  settleConnection();
  main_->runUntilIdle();
  brokerNow_->store(ny(2026, 12, 21, 9, 35));
  openProgramMarket(false);
  logIn();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(service().timeTableTradeController()->latestMinuteTimeForMarket(11), ny(2026, 12, 21, 16, 0));

  const auto monday = quote(kDayChartsApple);
  EXPECT_EQ(monday.day, devbroker::TradingCalendar().localDay(10, ny(2026, 12, 21, 12, 0)));
  expectMinutesOfTheQuotesDay(kDayChartsApple);
  // Friday's bar is there, and Monday's is the quote's day.
  const auto bars = dayBars(kDayChartsApple);
  ASSERT_GE(bars.size(), 2u);
  EXPECT_EQ(bars.back()->time(), ny(2026, 12, 21, 9, 30));
  expectBarIsTheQuotesDay(*bars.back(), monday);
  const auto& friday = *bars[bars.size() - 2];
  EXPECT_EQ(friday.time(), ny(2026, 12, 18, 9, 30));
  EXPECT_EQ(friday.itemType(), JQChartDataItemTypeNormal);
  EXPECT_EQ(friday.price(), monday.previousClose);
}

TEST_F(MarketDayChartsTest, ARunningClientTurnsToMondayWhenNewYorksMondayBegins) {
  // Sunday 20 December 2026, 23:58 in New York.
  begin(hk(2026, 12, 21, 12, 58), ny(2026, 12, 20, 23, 58), false);
  ASSERT_FALSE(HasFatalFailure());
  logIn();
  ASSERT_FALSE(HasFatalFailure());
  // The broker announces the markets' times to the new session.
  ASSERT_TRUE(waitLong([&] { return !quote_->loggedInConnections().empty(); }));
  market_->step();
  const auto before = fetchNewest(kDayChartsApple, 1);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->beginTime(), ny(2026, 12, 18, 9, 30));
  const auto& view = views_.back();

  // New York's Monday begins: the broker's next step announces it, the
  // client (its server clock kept by the keep-alives) updates its tables
  // and has its charts laid out again.
  const uint64_t routines = service().timeTableTradeController()->completedRoutineCount();
  brokerNow_->store(ny(2026, 12, 21, 0, 0, 30));
  JQAppData::shareInstance()->setServerTime(static_cast<double>(brokerNow()));
  market_->step();
  ASSERT_TRUE(waitLong([&] { return service().timeTableTradeController()->completedRoutineCount() > routines; }));
  main_->runUntilIdle();
  EXPECT_EQ(service().timeTableTradeController()->latestMinuteTimeForMarket(11), ny(2026, 12, 21, 16, 0));
  EXPECT_GE(view->reloads, 1);

  const auto after = fetchNewest(kDayChartsApple, 1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->beginTime(), ny(2026, 12, 21, 9, 30));
  EXPECT_EQ(after->endTime(), ny(2026, 12, 21, 16, 0));
}

}  // namespace
}  // namespace sessiontest
