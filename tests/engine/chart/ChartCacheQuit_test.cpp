// The chart cache at the program's quit: the chart data is written while
// the cache is open (the application saves and closes its stores at
// termination); what comes after (the screens releasing their charts, the
// engine ending) writes nothing into the closed cache and logs no error, and
// the next start finds the chart's data.

#include "engine/chart/JQChartDataController.h"

#include "engine/chart/JQKLineItem.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PumpedMainQueue.h"
#include "tests/engine/chart/ChartDataTestSupport.h"
#include "tests/support/CaseData.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using charttest::hk;

class QuitView : public JQChartDataViewProtocol {
 public:
  QuitView(std::shared_ptr<JQStock> stock, int type) : stock_(std::move(stock)), type_(type) {}
  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const override { return nullptr; }
  std::shared_ptr<JQStock> stock() const override { return stock_; }
  uint64_t stockID() const override { return stock_->ID(); }
  int chartType() const override { return type_; }
  bool displaySnapshot() const override { return false; }
  bool isHistoryMinute() const override { return false; }
  void didFetchChartData() override {}
  void didReceiveSubscribedChartData() override {}
  void unloadChartData() override {}
  void clearCachedDataRangeItem() override {}
  void reloadChartDataWithStockID(uint64_t, int) override {}
  std::string description() const override { return "QuitView"; }
  void didFetchSnapshotData() override {}

 private:
  std::shared_ptr<JQStock> stock_;
  int type_;
};

// The error records logged while alive.
class QuitErrors {
 public:
  QuitErrors() {
    id_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      std::lock_guard lock(mutex_);
      if (r.flag == platform::log::kError) messages_.push_back(r.message);
    });
  }
  ~QuitErrors() { platform::log::removeRecordHook(id_); }
  std::vector<std::string> messages() {
    platform::log::flush();
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  int id_ = 0;
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

TEST(ChartCacheQuit, WrittenBeforeTheCacheClosesAndFoundAfterARestart) {
  auto main = platform::PumpedMainQueue::create();
  auto previousMain = platform::setMainQueue(main);
  auto clock = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped(clock);
  testengine::DataParts parts;
  // A day table of three days, one opening each.
  charttest::TestTables tables;
  tables.set({{2, charttest::hkDayTable({{hk(2021, 1, 4, 9, 30), hk(2021, 1, 4, 9, 30)},
                                         {hk(2021, 1, 5, 9, 30), hk(2021, 1, 5, 9, 30)},
                                         {hk(2021, 1, 6, 9, 30), hk(2021, 1, 6, 9, 30)}})}});

  // The engine's controller, handed the tables as the trade service does.
  auto controller = std::make_unique<JQChartDataController>(ChartTimeTableSource{}, &parts.stores(),
                                                            ChartDataEnvironment(parts.sharedData()));
  controller->setTimeTables(tables.source());
  controller->setNetworkReachable([] { return true; });
  controller->setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
  auto view = std::make_shared<QuitView>(charttest::installStock(701), 2);
  auto data = controller->registerView(view);
  ASSERT_TRUE(data && !data->aryDataSections().empty());
  // The bars as a fetch leaves them.
  auto section = data->aryDataSections().back();
  JQChartItems bars;
  uint32_t price = 380000;
  for (const auto& placeholder : section->aryItems()) {
    auto bar = std::make_shared<JQKLineItem>();
    bar->setTime(placeholder->time());
    bar->setPrice(price += 200);
    bar->setOpenPrice(price - 400);
    bar->setHighestPrice(price + 600);
    bar->setLowestPrice(price - 800);
    bar->setVolume(1'000'000);
    bar->setTurnover(uint64_t{1'000'000} * price);
    bars.push_back(bar);
  }
  ASSERT_EQ(bars.size(), 3u);
  section->setAryItems(bars);
  section->setHasChartData(true);
  data->setDataSectionUpdatedTime(hk(2021, 1, 6, 11, 0));

  {
    QuitErrors errors;
    // The program's quit: the application saves and closes its stores, the
    // screens go with their charts, then the engine ends.
    controller->saveAllChartData();
    controller->closeDatabase();
    clock->advance(std::chrono::seconds(120));  // past the eviction's minute
    controller->unRegisterView(view);
    controller.reset();
    EXPECT_TRUE(errors.messages().empty()) << errors.messages().front();
  }

  // The next start opens the cache anew and finds the chart.
  JQChartDataController next(tables.source(), &parts.stores(), ChartDataEnvironment(parts.sharedData()));
  auto cached = next.store().getChartDataInDBWithStockID(701, 2);
  ASSERT_TRUE(cached);
  ASSERT_FALSE(cached->aryDataSections().empty());
  const auto& items = cached->aryDataSections().back()->aryItems();
  ASSERT_EQ(items.size(), 3u);
  for (size_t i = 0; i < items.size(); ++i) {
    auto bar = std::dynamic_pointer_cast<JQKLineItem>(items[i]);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->time(), bars[i]->time());
    EXPECT_EQ(bar->price(), bars[i]->price());
    EXPECT_EQ(bar->turnover(), std::dynamic_pointer_cast<JQKLineItem>(bars[i])->turnover());
  }
  // A view of the chart is served the cached bars, which read their stock
  // through the new controller's data.
  next.setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
  auto again = std::make_shared<QuitView>(parts.data().stockByID(701), 2);
  auto served = next.registerView(again);
  ASSERT_TRUE(served && !served->aryDataSections().empty());
  const auto& servedBars = served->aryDataSections().back()->aryItems();
  ASSERT_EQ(servedBars.size(), 3u);
  EXPECT_EQ(servedBars.back()->price(), bars.back()->price()) << "served from the cache";
  EXPECT_EQ(served->environment().stockByID(701), parts.data().stockByID(701));
  EXPECT_EQ(served->aryDataSections().back()->environment().stockByID(701), parts.data().stockByID(701));
  next.unRegisterView(again);
  platform::setMainQueue(previousMain);
}

}  // namespace
