// The trading-time controller judges its tables by the server's clock, the
// one its probe and its first step read: when the server's day is ahead of
// the device's (a broker whose clock was moved on), a later quote login
// brings every table up to the server's day, whatever the device's clock
// says of the tables fetched before.

#include "engine/chart/JQTimeTableTradeController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/chart/JQChartDataType.h"
#include "tests/engine/chart/TimeTableBrokerFixture.h"
#include "tests/support/TestHome.h"

using timetabletest::hk;
using timetabletest::ny;

namespace {

class ServerClockTablesTest : public timetabletest::TimeTableBrokerFixture {
 protected:
  // The device: Friday 18 December 2026, 11:00 in Hong Kong, Thursday 22:00
  // in New York. It does not move.
  uint32_t clockStart() const override { return hk(2026, 12, 18, 11, 0); }

  void SetUp() override {
    TimeTableBrokerFixture::SetUp();
    service_->setNow([now = serverNow_] { return now->load(); });
    // Twenty years of days in a few pages, not forty.
    service_->setPageSize(2000);
    queue_ = platform::SerialQueue::create("cn.quelmo.utility");
  }
  void TearDown() override {
    stop();
    TimeTableBrokerFixture::TearDown();
  }

  void startController(const std::string& folder) {
    controller_ = JQTimeTableTradeController::create(queue_, folder, parts_->sharedStores());
    controller_->setFetcher(fetcher_);
    controller_->setServerTimeSource([now = serverNow_] { return std::optional<double>(double(now->load())); });
  }
  void stop() {
    if (!controller_) return;
    drain(queue_);
    controller_->closeDatabase();
    controller_.reset();
  }
  // A quote login at the server's time, and the routine it starts.
  void login() {
    const uint64_t before = controller_->completedRoutineCount();
    controller_->updateTimeTableTradeFromServerWithQuoteLoginTime(static_cast<uint32_t>(serverNow_->load()),
                                                                  std::nullopt);
    // A bound only: a sanitizer's build on a busy machine takes a while.
    ASSERT_TRUE(
        main_->runUntil([&] { return controller_->completedRoutineCount() > before; }, std::chrono::seconds(180)));
    drain(queue_);
  }
  uint32_t lastEnd(uint8_t market, int type) const {
    auto table = controller_->getCachedTradeTimeTableWithMarketID(market, type);
    return table && !table->aryTimeSection().empty() ? table->aryTimeSection().back()->endTime() : 0;
  }
  uint32_t lastGroupEnd(uint8_t market, int type) const {
    auto table = controller_->getCachedTradeTimeTableWithMarketID(market, type);
    return table && !table->aryGroupedTimeSection().empty() ? table->aryGroupedTimeSection().back()->groupEndTime() : 0;
  }

  std::shared_ptr<std::atomic<int64_t>> serverNow_ = std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<JQTimeTableTradeController> controller_;
};

}  // namespace

TEST_F(ServerClockTablesTest, ALaterLoginReachesTheServersDayWhateverTheDevicesClockSays) {
  struct Case {
    const char* name;
    int64_t first, second;            // the server's time at the two logins
    uint32_t usClose, hongKongClose;  // the newest session's close at the second
    uint32_t usDayBefore;             // the New York day bar before the newest
  };
  const std::vector<Case> cases = {
      // New York's Thursday and Hong Kong's Friday as on the device, then
      // New York's Friday evening (Hong Kong's Saturday).
      {"a day on", hk(2026, 12, 18, 10, 0), hk(2026, 12, 19, 10, 0), ny(2026, 12, 18, 16, 0), hk(2026, 12, 18, 16, 0),
       ny(2026, 12, 17, 9, 30)},
      // Over the weekend to New York's Monday morning.
      {"a weekend on", hk(2026, 12, 18, 10, 0), hk(2026, 12, 21, 23, 0), ny(2026, 12, 21, 16, 0),
       hk(2026, 12, 21, 16, 0), ny(2026, 12, 18, 9, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startController(testsupport::freshFolder("serverclock").string());
    serverNow_->store(c.first);
    login();
    ASSERT_EQ(lastEnd(10, JQChartDataTypeMinute), ny(2026, 12, 17, 16, 0));
    ASSERT_EQ(lastEnd(1, JQChartDataTypeMinute), hk(2026, 12, 18, 16, 0));

    serverNow_->store(c.second);
    login();
    for (uint8_t us : {10, 11, 13, 40}) {
      SCOPED_TRACE(int(us));
      EXPECT_EQ(lastEnd(us, JQChartDataTypeMinute), c.usClose);
      EXPECT_EQ(controller_->latestMinuteTimeForMarket(us), c.usClose);
      // The derived tables follow the minute table.
      EXPECT_EQ(lastGroupEnd(us, JQChartDataTypeM5), c.usClose);
      EXPECT_EQ(lastGroupEnd(us, JQChartDataTypeM60), c.usClose);
    }
    const uint32_t usOpening = c.usClose - (6 * 3600 + 30 * 60);
    auto day = controller_->getCachedTradeTimeTableWithMarketID(10, JQChartDataTypeKDay);
    ASSERT_TRUE(day);
    ASSERT_GE(day->aryTimeSection().size(), 2u);
    EXPECT_EQ(day->aryTimeSection().back()->beginTime(), usOpening);
    EXPECT_EQ(day->aryTimeSection()[day->aryTimeSection().size() - 2]->beginTime(), c.usDayBefore);
    EXPECT_EQ(lastEnd(1, JQChartDataTypeMinute), c.hongKongClose);
    EXPECT_EQ(lastGroupEnd(1, JQChartDataTypeKDay), c.hongKongClose - (6 * 3600 + 30 * 60));
    stop();
  }
}
