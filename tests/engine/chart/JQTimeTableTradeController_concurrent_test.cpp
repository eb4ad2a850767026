/*
 * Runs the time table controller against a broker service inside the test, with a clock the test
 * moves by hand and a SQLite store in a fresh folder. A quote login starts a routine that goes
 * through the markets, fetches what their tables lack, stores it and calls the updated handler.
 * The cases look at the requests the service recorded, the cached tables, and the count of
 * completed routines. Work runs on the controller's serial queue and on the main queue, so a case
 * has to drain the one and pump the other before it checks anything.
 */
#include "engine/chart/JQTimeTableTradeController.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/chart/JQChartDataType.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "tests/engine/chart/TimeTableBrokerFixture.h"
#include "tests/support/TestHome.h"

using timetabletest::hk;
using timetabletest::ny;

namespace {

// Holds the controller under test together with its queue and store folder; the broker, clock,
// fetcher and main queue come from the base fixture. Calling stop() and then startController()
// with folder_ unchanged plays a restart of the process, while a new folder_ gives an empty store.
class ControllerTest : public timetabletest::TimeTableBrokerFixture {
 protected:
  void SetUp() override {
    TimeTableBrokerFixture::SetUp();
    folder_ = testsupport::freshFolder("timetable").string();
    queue_ = platform::SerialQueue::create("cn.quelmo.utility");
  }
  void TearDown() override {
    // The controller goes first, because it still uses the clock and stores that the base fixture
    // provides.
    stop();
    TimeTableBrokerFixture::TearDown();
  }

  void startController(bool online = true) {
    controller_ = JQTimeTableTradeController::create(queue_, folder_, parts_->sharedStores());
    // Offline, no fetcher is set; the cases use this to write or read the store without a routine.
    if (online) controller_->setFetcher(fetcher_);
    // The clock is captured by value, so this source does not depend on the fixture object, unlike
    // the handler below, which captures this.
    controller_->setServerTimeSource([clock = clock_] { return std::optional<double>(clock->secondsSince1970()); });
    controller_->setTimeTableUpdatedHandler([this] { ++updatedCalls_; });
  }

  // As the process does at exit; the restart then reads the same file.
  void stop() {
    // Lets TearDown call stop() again after a case has already stopped the controller itself.
    if (!controller_) return;
    // Queued tasks may still use the database, so they have to finish before it is closed.
    drain(queue_);
    controller_->closeDatabase();
    controller_.reset();
  }

  void login(uint32_t loginTime, std::optional<JQTimeTableTradeController::MarketTimeInfo> info = std::nullopt) {
    // Read before the call: a count taken afterwards might already include the routine, and the
    // wait would then never end in success.
    const uint64_t before = controller_->completedRoutineCount();
    controller_->updateTimeTableTradeFromServerWithQuoteLoginTime(loginTime, info);
    // The main queue has to be pumped while waiting. A failed ASSERT leaves this helper but not
    // the calling test.
    ASSERT_TRUE(main_->runUntil([&] { return controller_->completedRoutineCount() > before; }, kWait));
    // The re-check timer is armed after the routine, in the same task.
    drain(queue_);
    // Lets pending main queue work run, so that updatedCalls_ is up to date when the caller checks
    // it.
    main_->runUntilIdle();
  }

  size_t requestsOf(uint8_t market, uint8_t kline) const {
    size_t n = 0;
    // The comparison yields 0 or 1, which is added to the count.
    for (const auto& r : service_->requests(6150)) n += r.marketID == market && r.klineType == kline;
    return n;
  }

  std::string folder_;
  std::shared_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<JQTimeTableTradeController> controller_;
  int updatedCalls_ = 0;  // main queue
};

}  // namespace

TEST_F(ControllerTest, FreshStoreTakesTheFullPathThenTheShortOneTheSameDay) {
  startController();
  // Before any fetch: tomorrow 00:00 in each market's calendar.
  EXPECT_EQ(controller_->latestMinuteTimeForMarket(1), hk(2024, 3, 14));
  // At this instant it is 13 March in Hong Kong but still 12 March in New York, so the two
  // tomorrows are different dates.
  EXPECT_EQ(controller_->latestMinuteTimeForMarket(10), ny(2024, 3, 13));
  login(1000);
  EXPECT_EQ(updatedCalls_, 1);

  // Every market: the probe, then the day, week, month and minute tables.
  for (uint8_t market : {1, 5, 10, 4}) {
    // Exactly two requests of type 1, the probe and the minute table itself; the other types have
    // just a lower bound.
    EXPECT_EQ(requestsOf(market, 1), 2u) << int(market);
    EXPECT_GE(requestsOf(market, 2), 1u) << int(market);
    EXPECT_GE(requestsOf(market, 3), 1u) << int(market);
    EXPECT_GE(requestsOf(market, 4), 1u) << int(market);
  }
  const auto requests = service_->requests(6150);
  ASSERT_FALSE(requests.empty());
  // Markets are handled in the order 1, 5, 10, 4, so the first and last requests belong to markets
  // 1 and 4.
  EXPECT_EQ(requests.front().marketID, 1);
  EXPECT_EQ(requests.front().startTime, hk(2024, 3, 6)) << "the probe reaches back seven days";
  EXPECT_EQ(requests.back().marketID, 4);
  // The first minute fetch starts at the first day item no earlier than two
  // months before the day table's end (13 January is a Saturday).
  bool sawMinute = false;
  for (const auto& r : requests) {
    // The probe has the same klineType, so its start time is used to leave it out.
    if (r.marketID == 1 && r.klineType == 1 && r.startTime != hk(2024, 3, 6)) {
      EXPECT_EQ(r.startTime, hk(2024, 1, 15, 9, 30));
      sawMinute = true;
    }
  }
  // Without this the loop would also pass if no minute fetch had been sent.
  EXPECT_TRUE(sawMinute);

  // Markets 2 and 3 read market 1's tables, 25 reads market 10's.
  auto minute = controller_->getCachedTradeTimeTableWithMarketID(2, JQChartDataTypeMinute);
  ASSERT_TRUE(minute);
  ASSERT_FALSE(minute->aryTimeSection().empty());
  EXPECT_EQ(minute->aryTimeSection().back()->endTime(), hk(2024, 3, 13, 16, 0));
  ASSERT_FALSE(minute->aryGroupedTimeSection().empty());
  EXPECT_EQ(minute->aryGroupedTimeSection().front()->groupBeginTime(), hk(2024, 1, 15, 9, 30));
  // A full Hong Kong day has 150 minutes from 09:30 to 12:00 and 180 from 13:00 to 16:00; the
  // minute group counts one item more than these 330.
  EXPECT_EQ(minute->aryGroupedTimeSection().back()->itemCount(), 331u);
  // M1 and MultiDay use the minute table.
  EXPECT_EQ(controller_->getCachedTradeTimeTableWithMarketID(1, JQChartDataTypeM1)->aryTimeSection().size(),
            minute->aryTimeSection().size());
  auto m5 = controller_->getCachedTradeTimeTableWithMarketID(3, JQChartDataTypeM5);
  ASSERT_TRUE(m5);
  EXPECT_EQ(m5->aryTimeSection().size(), minute->aryTimeSection().size());
  // 330 trading minutes in steps of five give 66, here without the additional item of the minute
  // table.
  EXPECT_EQ(m5->aryGroupedTimeSection().back()->itemCount(), 66u);
  auto day = controller_->getCachedTradeTimeTableWithMarketID(1, JQChartDataTypeKDay);
  // One instant a day, its opening: the day's bar is laid there.
  EXPECT_EQ(day->aryTimeSection().back()->beginTime(), hk(2024, 3, 13, 9, 30));
  EXPECT_EQ(day->aryTimeSection().back()->endTime(), hk(2024, 3, 13, 9, 30));
  EXPECT_EQ(day->aryTimeSection().front()->beginTime(), hk(2004, 1, 2, 9, 30));

  EXPECT_EQ(controller_->latestMinuteTimeForMarket(3), hk(2024, 3, 13, 16, 0));
  EXPECT_EQ(controller_->latestMinuteTimeForMarket(25), ny(2024, 3, 12, 16, 0));
  // Market 7 answers 0, not the tomorrow that a market with an empty table falls back to.
  EXPECT_EQ(controller_->latestMinuteTimeForMarket(7), 0u);
  EXPECT_EQ(controller_->newestTradeTimeForMarket(1), hk(2024, 3, 13, 16, 0));

  // Another quote login the same day: every market stops at the server-time test.
  const size_t sent = service_->requests(6150).size();
  // A new login time starts the routine again. The handler must be called once more even though
  // nothing is fetched.
  login(2000);
  EXPECT_EQ(service_->requests(6150).size(), sent);
  EXPECT_EQ(updatedCalls_, 2);
}

TEST_F(ControllerTest, StoredTablesAreReloadedAfterARestart) {
  startController();
  login(1000);
  // This pointer keeps the first run's table alive past stop(), for comparison with the reloaded
  // one.
  auto before = controller_->getCachedTradeTimeTableWithMarketID(10, JQChartDataTypeKWeek);
  ASSERT_TRUE(before && !before->aryTimeSection().empty());
  stop();

  startController();
  // Before any routine: straight from the store.
  EXPECT_EQ(controller_->latestMinuteTimeForMarket(10), ny(2024, 3, 12, 16, 0));
  auto after = controller_->getCachedTradeTimeTableWithMarketID(10, JQChartDataTypeKWeek);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->aryTimeSection().size(), before->aryTimeSection().size());
  for (size_t i = 0; i < after->aryTimeSection().size(); ++i) {
    EXPECT_EQ(after->aryTimeSection()[i]->beginTime(), before->aryTimeSection()[i]->beginTime());
    EXPECT_EQ(after->aryTimeSection()[i]->endTime(), before->aryTimeSection()[i]->endTime());
  }
  EXPECT_EQ(after->aryGroupedTimeSection().size(), before->aryGroupedTimeSection().size());
  // The derived tables are rebuilt at step 4.1, not stored.
  EXPECT_TRUE(controller_->getCachedTradeTimeTableWithMarketID(10, JQChartDataTypeM15)->aryTimeSection().empty());

  const size_t sent = service_->requests(6150).size();
  // The login time equals the one before the restart, but the new controller has not seen it, so a
  // routine does run; login() would fail otherwise.
  login(1000);
  EXPECT_EQ(service_->requests(6150).size(), sent) << "nothing to fetch the same day";
  // The M15 table is filled although no request was sent: it is derived from the stored tables.
  EXPECT_FALSE(controller_->getCachedTradeTimeTableWithMarketID(10, JQChartDataTypeM15)->aryTimeSection().empty());
}

TEST_F(ControllerTest, StoredTablesThatDisagreeAreReplaced) {
  struct Case {
    const char* name;
    uint32_t dayEnd;
    bool agree;
  };
  const std::vector<Case> cases = {
      {"all end on the same day", hk(2024, 3, 13, 16, 0), true},
      {"the day table ends a day earlier", hk(2024, 3, 12, 16, 0), false},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, or the second would find the tables of the first.
    folder_ = testsupport::freshFolder(c.agree ? "agree" : "disagree").string();
    startController(false);
    // Stores a table of one section for market 1. The ASSERT returns from the lambda alone, so the
    // case would carry on after a failed write.
    auto make = [&](int type, uint32_t begin, uint32_t end) {
      auto t = std::make_shared<JQTimeTableTrade>(1, type);
      t->appendNewTimeSection({std::make_shared<JQTimeSection>(begin, end)});
      t->updateGroupedTimeSection();
      ASSERT_TRUE(controller_->setTradeTimeTableInDBWithData(t));
    };
    // The begin times differ even in the agreeing case: it is the end of the tables that has to
    // match. Just the day table's end varies, 13 March in one case and 12 March in the other.
    make(JQChartDataTypeMinute, hk(2024, 3, 13, 13, 0), hk(2024, 3, 13, 16, 0));
    make(JQChartDataTypeKDay, hk(2024, 3, 11, 9, 30), c.dayEnd);
    make(JQChartDataTypeKWeek, hk(2024, 3, 11, 9, 30), hk(2024, 3, 13, 16, 0));
    make(JQChartDataTypeKMonth, hk(2024, 3, 1, 9, 30), hk(2024, 3, 13, 16, 0));
    stop();

    std::mutex logMutex;
    std::vector<std::string> disagreements;
    // Hooked before the start, because the stored tables are compared while the controller is
    // being created. The mutex covers records delivered on another thread.
    const int hook = platform::log::addRecordHook([&](const platform::log::Record& record) {
      std::lock_guard lock(logMutex);
      if (record.message.find("不对齐") != std::string::npos) disagreements.push_back(record.message);
    });
    startController();
    // Flushing first hands pending records to the hook. It must then be removed before the mutex
    // and vector it captures by reference go out of scope.
    platform::log::flush();
    platform::log::removeRecordHook(hook);
    {
      // Markets with nothing stored count their tables with time 0: they disagree too.
      std::vector<std::string> expected;
      for (int market : {1, 5, 10, 4}) {
        if (market == 1 && c.agree) continue;
        expected.push_back("缓存的所有类型的时间表的最新时间不对齐，创建新的时间表。 market_id " + std::to_string(market));
      }
      std::lock_guard lock(logMutex);
      EXPECT_EQ(disagreements, expected) << c.name;
    }
    // One table that ends early discards the minute table as well, so market 1 falls back to
    // tomorrow although its stored minutes reached 16:00 on the 13th.
    EXPECT_EQ(controller_->latestMinuteTimeForMarket(1), c.agree ? hk(2024, 3, 13, 16, 0) : hk(2024, 3, 14)) << c.name;
    EXPECT_EQ(controller_->latestMinuteTimeForMarket(5), hk(2024, 3, 14)) << "nothing stored: tomorrow";
    login(1000);
    // A replaced day table is fetched again from the beginning.
    size_t fromZero = 0;
    for (const auto& r : service_->requests(6150)) fromZero += r.marketID == 1 && r.klineType == 2 && r.startTime == 0;
    EXPECT_EQ(fromZero, c.agree ? 0u : 1u) << c.name;
    stop();
    // The old service is destroyed before its successor is built on the same broker; a plain
    // assignment would have both alive for a moment. The new one starts with no recorded requests,
    // so the next case does not count these.
    service_ = nullptr;
    service_ = std::make_unique<devbroker::TimeTableService>(*broker_);
    service_->setNow([clock = clock_] { return static_cast<int64_t>(clock->secondsSince1970()); });
  }
}

TEST_F(ControllerTest, StartsOnChangedMarketTimesAndRechecksThirtySecondsLater) {
  startController();
  login(1000);
  ASSERT_EQ(controller_->completedRoutineCount(), 1u);

  // The login's re-check finds no market times yet: nothing starts.
  clock_->advance(std::chrono::seconds(30));
  drain(queue_);
  EXPECT_EQ(controller_->completedRoutineCount(), 1u);

  // Keys are market ids as text, values are times in seconds. 22:00 on 12 March in New York is the
  // same instant as 10:00 on 13 March in Hong Kong.
  JQTimeTableTradeController::MarketTimeInfo info = {
      {"1", hk(2024, 3, 13, 10, 0)}, {"5", hk(2024, 3, 13, 10, 0)}, {"10", ny(2024, 3, 12, 22, 0)}, {"4", hk(2024, 3, 13, 10, 0)}};
  // Same login, first map: stored, no start.
  controller_->updateTimeTableTradeFromServerWithQuoteLoginTime(1000, info);
  drain(queue_);
  EXPECT_EQ(controller_->completedRoutineCount(), 1u);
  // The same values again: no start.
  controller_->updateTimeTableTradeFromServerWithQuoteLoginTime(1000, info);
  drain(queue_);
  EXPECT_EQ(controller_->completedRoutineCount(), 1u);

  // Market 4's time moves to the next day: the routine runs and a re-check is armed.
  info["4"] = hk(2024, 3, 14, 9, 0);
  login(1000, info);
  EXPECT_EQ(controller_->completedRoutineCount(), 2u);
  // Stopping one second short pins the delay: nothing may run at 29 seconds, and the re-check is
  // due at 30.
  clock_->advance(std::chrono::seconds(29));
  drain(queue_);
  EXPECT_EQ(controller_->completedRoutineCount(), 2u);
  clock_->advance(std::chrono::seconds(1));
  drain(queue_);
  // Market 4's minute table does not reach the 14th: the re-check updates again.
  EXPECT_TRUE(main_->runUntil([&] { return controller_->completedRoutineCount() == 3u; }, kWait));

  // Becoming active while logged in re-checks too.
  controller_->setQuoteLoginCheck([] { return true; });
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(main_->runUntil([&] { return controller_->completedRoutineCount() == 4u; }, kWait));
  controller_->setQuoteLoginCheck([] { return false; });
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidBecomeActiveNotification);
  drain(queue_);
  EXPECT_EQ(controller_->completedRoutineCount(), 4u);
}

TEST_F(ControllerTest, ARoutineWithoutAServerClockProbesFromTheDeviceDate) {
  startController();
  // Replaces the source set by startController(), and must do so before the login starts the
  // routine.
  controller_->setServerTimeSource([] { return std::nullopt; });
  login(1000);
  const auto requests = service_->requests(6150);
  ASSERT_FALSE(requests.empty());
  // An empty minute table is never current, even with no clock to compare.
  EXPECT_EQ(requests.front().klineType, 1);
  // 13 March less seven days, the same start as with a server clock.
  EXPECT_EQ(requests.front().startTime, hk(2024, 3, 6));
  EXPECT_FALSE(controller_->getCachedTradeTimeTableWithMarketID(1, JQChartDataTypeMinute)->aryTimeSection().empty());
}

TEST_F(ControllerTest, FailedFetchesLetTheRoutineGoOn) {
  startController();
  // Every reply of market 1 fails or is cut short: the routine still ends.
  service_->scriptFaults(6150, {devbroker::TimeTableFault::failure(4), devbroker::TimeTableFault::cutShort(6),
                                devbroker::TimeTableFault::repeatNext(), devbroker::TimeTableFault::failure(1),
                                devbroker::TimeTableFault::failure(1)});
  login(1000);
  // The handler is called even though market 1 got no usable day table.
  EXPECT_EQ(updatedCalls_, 1);
  EXPECT_TRUE(controller_->getCachedTradeTimeTableWithMarketID(1, JQChartDataTypeKDay)->aryTimeSection().empty());
  // Market 1 comes first and uses up the scripted faults, so market 5 is served normally.
  EXPECT_FALSE(controller_->getCachedTradeTimeTableWithMarketID(5, JQChartDataTypeKDay)->aryTimeSection().empty());
}

TEST_F(ControllerTest, DamagedStoredTableCountsAsAbsent) {
  startController(false);
  auto good = std::make_shared<JQTimeTableTrade>(5, JQChartDataTypeKMonth);
  good->appendNewTimeSection({std::make_shared<JQTimeSection>(hk(2024, 3, 1, 9, 30), hk(2024, 3, 13, 16, 0))});
  ASSERT_TRUE(controller_->setTradeTimeTableInDBWithData(good));
  // Proves the table was readable before the damage, so its absence later is due to the changed
  // bytes.
  EXPECT_TRUE(controller_->getTradeTimeTableInDBWithMarketID(5, JQChartDataTypeKMonth));
  stop();
  {
    sqlite3* db = nullptr;
    // sqlite3_open creates a file that does not exist, so it is the UPDATE succeeding that proves
    // this is the controller's database.
    ASSERT_EQ(sqlite3_open((folder_ + "/market_time_table_03.db").c_str(), &db), SQLITE_OK);
    // The row stays in place and just its content changes, which tests decoding rather than a
    // missing entry.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE tradeTimeTable SET tradeTimeTable = x'a1ff00'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  startController(false);
  // The store lookup returns nothing, while the cached lookup below still hands out a table, an
  // empty one.
  EXPECT_FALSE(controller_->getTradeTimeTableInDBWithMarketID(5, JQChartDataTypeKMonth));
  auto table = controller_->getCachedTradeTimeTableWithMarketID(5, JQChartDataTypeKMonth);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->aryTimeSection().empty());
}
