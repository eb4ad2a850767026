// The chart-data controller: one chart data per stock and chart type, the
// start time of each chart type, eviction, the history-minute replacement,
// the trading-time change sequence and the suspension tables' in-flight marks.

#include "engine/chart/JQChartDataController.h"

#include "engine/chart/JQTimeTable.h"
#include "engine/chart/JQTimeTableSuspend.h"
#include "engine/chart/JQChartDataNotifications.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "tests/engine/chart/ChartDataTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

namespace {

using charttest::hk;

class Events {
 public:
  std::vector<std::string> list;
};

class View : public JQChartDataViewProtocol {
 public:
  View(std::shared_ptr<JQStock> stock, int type, Events* events, std::string name, bool history = false)
      : stock_(std::move(stock)), type_(type), events_(events), name_(std::move(name)), history_(history) {}
  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const override { return nullptr; }
  std::shared_ptr<JQStock> stock() const override { return stock_; }
  uint64_t stockID() const override { return stock_ ? stock_->ID() : 0; }
  int chartType() const override { return type_; }
  bool displaySnapshot() const override { return false; }
  bool isHistoryMinute() const override { return history_; }
  void didFetchChartData() override {}
  void didReceiveSubscribedChartData() override {}
  void unloadChartData() override { record("unload"); }
  void clearCachedDataRangeItem() override { record("clear"); }
  void reloadChartDataWithStockID(uint64_t, int) override { record("reload"); }
  std::string description() const override { return name_; }
  std::function<std::string()> probe;

 private:
  void record(const std::string& what) {
    if (events_) events_->list.push_back(name_ + ":" + what + (probe ? probe() : ""));
  }
  std::shared_ptr<JQStock> stock_;
  int type_;
  Events* events_;
  std::string name_;
  bool history_;
};

std::vector<std::tuple<int, int, int>> tradingDays(int count) {
  std::vector<std::tuple<int, int, int>> days;
  for (int d = 4; static_cast<int>(days.size()) < count; ++d) {
    const uint32_t t = hk(2021, 1, d, 12);
    const int wd = JQCalendar::defaultHongKongCalendar().weekday(t);
    if (wd != 1 && wd != 7) days.emplace_back(2021, 1, d);
  }
  return days;
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    JQChartDataCacheStore::cleanupLocalData(false);
    tables_.set({{1, charttest::hkMinuteTable(tradingDays(10))}});
    controller_ = std::make_unique<JQChartDataController>(tables_.source(), &parts_->stores(),
                                                          ChartDataEnvironment(parts_->sharedData()));
    controller_->setNetworkReachable([] { return true; });
    controller_->setSuspendTableRequester([this](const std::shared_ptr<JQTimeTableSuspend>& t) { asked_.push_back(t); });
  }
  void TearDown() override {
    controller_.reset();
    main_->runUntilIdle();
    JQChartDataCacheStore::cleanupLocalData(false);
    platform::setMainQueue(previousMain_);
  }
  std::shared_ptr<View> view(uint64_t id, int type, const std::string& name, bool history = false) {
    return std::make_shared<View>(charttest::installStock(id), type, &events_, name, history);
  }

  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  charttest::TestTables tables_;
  std::unique_ptr<JQChartDataController> controller_;
  std::vector<std::shared_ptr<JQTimeTableSuspend>> asked_;
  Events events_;
};

TEST_F(ControllerTest, MinuteAndMultiDayShareOneChartData) {
  auto a = view(801, 1, "a");
  auto b = view(801, 11, "b");
  auto da = controller_->registerView(a);
  auto db = controller_->registerView(b);
  ASSERT_TRUE(da);
  EXPECT_EQ(da, db);
  EXPECT_EQ(controller_->aryFetchingCtrl().size(), 1u);
  EXPECT_EQ(controller_->registerView(a), nullptr);  // already registered
  EXPECT_EQ(controller_->aryViewCtrl().size(), 2u);
  EXPECT_EQ(controller_->registerView(std::make_shared<View>(nullptr, 1, nullptr, "none")), nullptr);
  // Eight of the ten days: the earliest session of the 8th most recent day.
  const auto days = tradingDays(10);
  const auto& [y, m, d] = days[2];
  EXPECT_EQ(da->beginTime(), hk(y, m, d, 9, 30));
  EXPECT_EQ(da->aryDataSections().size(), 8u);
  ASSERT_EQ(asked_.size(), 1u);  // one suspension request for the stock
}

TEST_F(ControllerTest, StartTimes) {
  charttest::installStock(802);
  tables_.set({{1, charttest::hkMinuteTable(tradingDays(3))}});
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(1, 802), hk(2021, 1, 4, 9, 30));
  tables_.set({{1, charttest::hkMinuteTable(tradingDays(1))}});
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(11, 802), hk(1991, 1, 1));
  tables_.set({});
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(2, 802), hk(1991, 1, 1));

  // A week chart of a stock listed on Thursday 2020-10-15 (the 3rd Thursday):
  // the 3rd Monday, 19 October, lies after it, so one week earlier.
  auto listed = charttest::installStock(803);
  listed->setListingTime(hk(2020, 10, 15, 10));
  tables_.set({{3, charttest::hkDayTable({{hk(2020, 10, 12), hk(2021, 1, 4)}})}});
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(3, 803), hk(2020, 10, 12));
  // Month and year keep the time of day of the listing.
  tables_.set({{4, charttest::hkDayTable({{hk(2020, 10, 1), hk(2021, 1, 4)}})},
               {5, charttest::hkDayTable({{hk(2020, 10, 1), hk(2021, 1, 4)}})}});
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(4, 803), hk(2020, 10, 1, 10));
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(5, 803), hk(2020, 1, 1, 10));

  // Minute bars: two months back from the end, at the next trading day.
  auto table = std::make_shared<ChartTimeTable>();
  table->chartType = 6;
  table->marketID = 1;
  for (int month = 1; month <= 4; ++month)
    for (int day : {5, 6}) {
      table->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(2021, month, day, 9, 30), hk(2021, month, day, 12)));
    }
  tables_.set({{6, table}});
  // The last end is 6 April 12:00; two months back is 6 February 12:00; the
  // first item time from then on, on another day, is 5 March 09:30.
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(6, 802), hk(2021, 3, 5, 9, 30));
}

TEST_F(ControllerTest, StartTimeOfAUSWeekChartAcrossDaylightSaving) {
  auto us = charttest::installStock(804, 10, "AAPL");
  JQDateComponents c;
  c.year = 2021;
  c.month = 3;
  c.day = 18;  // Thursday, after the March change; its Monday 15 March is before it
  c.hour = 9;
  c.minute = 30;
  const auto& ny = JQCalendar::defaultUSCalendar();
  us->setListingTime(static_cast<uint32_t>(ny.dateFromComponents(c)));
  auto table = std::make_shared<ChartTimeTable>();
  table->chartType = 3;
  table->marketID = 10;
  table->aryTimeSection.push_back(std::make_shared<JQTimeSection>(1615000000, 1620000000));
  tables_.set({{3, table}});
  JQDateComponents monday;
  monday.year = 2021;
  monday.month = 3;
  monday.day = 15;
  EXPECT_EQ(controller_->generalChartDataStartTimeWithChartType(3, 804), static_cast<uint32_t>(ny.dateFromComponents(monday)));
}

TEST_F(ControllerTest, EvictionKeepsHalfTheShortfall) {
  std::vector<std::shared_ptr<View>> views;
  for (uint64_t id = 1; id <= 8; ++id) {
    views.push_back(view(900 + id, 1, "v" + std::to_string(id)));
    ASSERT_TRUE(controller_->registerView(views.back()));
  }
  auto extra = view(901, 1, "extra");
  ASSERT_TRUE(controller_->registerView(extra));
  for (size_t i = 2; i < 8; ++i) {
    clock_->advance(std::chrono::seconds(1));
    controller_->fetchControllerForView(views[i])->removeTarget(views[i]);
  }
  ASSERT_EQ(controller_->aryFetchingCtrl().size(), 8u);
  controller_->unRegisterView(extra);
  ASSERT_EQ(controller_->aryFetchingCtrl().size(), 3u);
  EXPECT_TRUE(controller_->fetchControllerForView(views[0]));
  EXPECT_TRUE(controller_->fetchControllerForView(views[1]));
  EXPECT_TRUE(controller_->fetchControllerForView(views[7]));  // released last: stays
  // The evicted ones went to the cache.
  EXPECT_TRUE(controller_->store().getChartDataInDBWithStockID(903, 1));
  EXPECT_FALSE(controller_->store().getChartDataInDBWithStockID(908, 1));

  // With 5 or fewer, a pass within 60 s of the last one evicts nothing.
  const double last = controller_->lastTimeCleanUpFetchingCtrl();
  controller_->unRegisterView(views[0]);
  EXPECT_EQ(controller_->aryFetchingCtrl().size(), 3u);
  EXPECT_EQ(controller_->lastTimeCleanUpFetchingCtrl(), last);
  // Later, only those whose release date passed: 60 s per use after the
  // last view left (stock 901 had two uses, 902 has just been left).
  clock_->advance(std::chrono::seconds(61));
  controller_->unRegisterView(views[1]);
  EXPECT_EQ(controller_->aryFetchingCtrl().size(), 2u);
  EXPECT_FALSE(controller_->fetchControllerForView(views[7]));
  EXPECT_TRUE(controller_->fetchControllerForView(views[0]));
  clock_->advance(std::chrono::seconds(61));
  controller_->unRegisterView(views[1]);  // no longer registered: only the pass runs
  EXPECT_TRUE(controller_->aryFetchingCtrl().empty());
}

TEST_F(ControllerTest, HistoryMinuteReplacesTheMinuteChartInOrder) {
  auto minute = view(811, 1, "minute");
  auto data = controller_->registerView(minute);
  ASSERT_TRUE(data);
  auto& store = controller_->store();
  minute->probe = [&] { return store.getChartDataInDBWithStockID(811, 1) ? "+row" : "-row"; };
  auto history = view(811, 1, "history", true);
  auto historyData = controller_->registerView(history);
  ASSERT_TRUE(historyData);
  EXPECT_TRUE(historyData->isHistoryMinute());
  EXPECT_NE(historyData, data);
  EXPECT_EQ(events_.list, (std::vector<std::string>{"minute:unload-row", "minute:clear-row", "minute:reload+row"}));
  EXPECT_EQ(controller_->aryFetchingCtrl().size(), 1u);
}

TEST_F(ControllerTest, TimeTableChangeUnloadsDeletesTheRowThenReloads) {
  auto v = view(821, 1, "v");
  auto data = controller_->registerView(v);
  ASSERT_TRUE(data);
  auto& store = controller_->store();
  data->setDataSectionUpdatedTime(5);
  ASSERT_TRUE(store.setChartDataInDBWithData(data, 821, 1, std::nullopt));
  v->probe = [&] { return store.getChartDataInDBWithStockID(821, 1) ? "+row" : "-row"; };
  controller_->checkToUpdateDataWithTimeTableUpdated();
  EXPECT_TRUE(events_.list.empty());  // tables unchanged
  tables_.set({{1, charttest::hkMinuteTable(tradingDays(11))}});
  controller_->checkToUpdateDataWithTimeTableUpdated();
  EXPECT_EQ(events_.list, (std::vector<std::string>{"v:unload+row", "v:clear+row", "v:reload-row"}));
  EXPECT_TRUE(controller_->aryFetchingCtrl().empty());
}

TEST_F(ControllerTest, SuspensionInFlightMarkIsClearedByFailureAndTimeOut) {
  auto v = view(831, 1, "v");
  ASSERT_TRUE(controller_->registerView(v));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(controller_->isFetchingSuspendTimeTableForStockID(831));
  // A failed fetch ends the wait and marks nothing.
  platform::Dictionary failed;
  failed.set(kJQResponseData, platform::Value(std::static_pointer_cast<JQTimeTable>(asked_[0])));
  failed.set(kJQKeyTimeTableFetchFailed, platform::Value(true));
  controller_->didFetchSuspendTimeTable(failed);
  EXPECT_FALSE(controller_->isFetchingSuspendTimeTableForStockID(831));

  // No answer at all: after the time-out the stock gets a fresh table, and a
  // late reply to the old one is ignored.
  auto w = view(832, 1, "w");
  ASSERT_TRUE(controller_->registerView(w));
  ASSERT_EQ(asked_.size(), 2u);
  const auto old = asked_[1];
  clock_->advance(std::chrono::seconds(61));
  main_->runUntilIdle();
  EXPECT_FALSE(controller_->isFetchingSuspendTimeTableForStockID(832));
  const auto fresh = controller_->getSuspendTimeTableForStockID(832);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(asked_.size(), 3u);  // asked again with the new table
  old->setAryTimeSection({std::make_shared<JQTimeSection>(0, 0xFFFFFFF0)});
  platform::Dictionary late;
  late.set(kJQResponseData, platform::Value(std::static_pointer_cast<JQTimeTable>(old)));
  controller_->didFetchSuspendTimeTable(late);
  for (const auto& s : controller_->fetchControllerForView(w)->chartData()->aryDataSections())
    for (const auto& item : s->aryItems()) ASSERT_NE(item->itemType(), JQChartDataItemTypeSuspended);

  // A disconnect forgets requests in flight.
  EXPECT_TRUE(controller_->isFetchingSuspendTimeTableForStockID(832));
  controller_->quoteSessionDidReset();
  EXPECT_FALSE(controller_->isFetchingSuspendTimeTableForStockID(832));
}

}  // namespace
