// The broker's chart history: items only in trading sessions, on the item
// grid the client lays out, cut at the server time, the same on every ask.

#include "devbroker/ChartDataService.h"

#include "engine/core/JQCalendar.h"

#include <gtest/gtest.h>

namespace {

uint32_t hk(int y, int mo, int d, int h = 0, int mi = 0) {
  JQDateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  return static_cast<uint32_t>(JQCalendar::defaultHongKongCalendar().dateFromComponents(c));
}

class ChartHistoryTest : public ::testing::Test {
 protected:
  devbroker::DevBrokerServer broker_{[] {
    devbroker::DevBrokerOptions o;
    o.enableHttp = false;
    return o;
  }()};
  devbroker::ChartDataService service_{broker_};
};

TEST_F(ChartHistoryTest, MinutesFollowTheTradingSessions) {
  const auto day = service_.items(700, 1, hk(2021, 1, 4), hk(2021, 1, 4, 23), hk(2021, 1, 5));
  ASSERT_EQ(day.size(), 331u);
  EXPECT_EQ(day.front().time, hk(2021, 1, 4, 9, 30));
  EXPECT_EQ(day[150].time, hk(2021, 1, 4, 12, 0));
  EXPECT_EQ(day[151].time, hk(2021, 1, 4, 13, 1));
  EXPECT_EQ(day.back().time, hk(2021, 1, 4, 16, 0));
  // A weekend has none; the server time cuts the day.
  EXPECT_TRUE(service_.items(700, 1, hk(2021, 1, 9), hk(2021, 1, 10, 23), hk(2021, 1, 11)).empty());
  const auto morning = service_.items(700, 1, hk(2021, 1, 4), hk(2021, 1, 4, 23), hk(2021, 1, 4, 10, 0));
  ASSERT_EQ(morning.size(), 31u);
  // The same history on every ask.
  EXPECT_EQ(morning.back().close, day[30].close);
}

TEST_F(ChartHistoryTest, HourBarsEndAtTheSessionEnd) {
  const auto bars = service_.items(700, 9, hk(2021, 1, 4), hk(2021, 1, 4, 23), hk(2021, 1, 5));
  ASSERT_EQ(bars.size(), 6u);
  EXPECT_EQ(bars[0].time, hk(2021, 1, 4, 10, 30));
  EXPECT_EQ(bars[2].time, hk(2021, 1, 4, 12, 0));
  EXPECT_EQ(bars[5].time, hk(2021, 1, 4, 16, 0));
  for (const auto& b : bars) {
    EXPECT_GE(b.high, std::max(b.open, b.close));
    EXPECT_LE(b.low, std::min(b.open, b.close));
  }
}

}  // namespace
