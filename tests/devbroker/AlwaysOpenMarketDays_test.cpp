// The program's market trading around the clock (--always-open) on its
// calendar's days: whatever the hour, the quote's day is a trading day of
// the calendar, its minutes lie on that day's session slots (the ones the
// client lays out from the trading-time tables), and the chart pages of the
// day add up to the quote. Also the markets' times the broker announces:
// the close of each market's latest trading day.

#include "devbroker/SyntheticMarket.h"
#include "engine/wire/util_byteios_net.h"
#include "tests/devbroker/ClockedMarketFixture.h"
#include "tests/engine/chart/ChartTestTimes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using charttest::hk;
using charttest::ny;
using devbroker::MarketBar;
using devbroker::SyntheticMarket;
using devbroker::TradingCalendar;

constexpr uint64_t kDaysApple = 10000000001;
constexpr uint64_t kDaysDow = 13000000066;
constexpr uint64_t kDaysTencent = 1000000700;

class AlwaysOpenDaysTest : public devbrokertest::ClockedMarketTest {
 protected:
  void start(int64_t at) {
    startMarket(at,
                {{kDaysApple, "AAPL", 1, 11, 4, 190000, 1, 15'300'000'000, 6'400},
                 {kDaysDow, ".DJI", 6, 13, 0, 37000000},
                 {kDaysTencent, "00700", 1, 1, 1, 380000, 100, 9'200'000'000, 22'000}},
                5, SyntheticMarket::programOptions(true, clock()));
  }
  // Steps the market once a second from `from` for `seconds` seconds.
  void run(int64_t from, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_->store(from + i);
      market_->step();
    }
  }
  uint32_t now() const { return static_cast<uint32_t>(clock_->load()); }

  // Every minute page of the quote's day lies on its slots, the pages hold
  // the day's closed minutes, and with the one forming they add up to the
  // quote. Returns the pages.
  std::vector<MarketBar> checkMinutesAreTheQuotesDay(uint64_t id, uint8_t marketID) {
    const auto q = quote(id);
    const auto slots = TradingCalendar().minuteSlots(marketID, q.day);
    EXPECT_FALSE(slots.empty()) << "the quote's day is a trading day";
    if (slots.empty()) return {};
    const auto pages = charts_.items(id, 1, slots.front(), slots.back(), now());
    uint64_t volume = 0, turnover = 0;
    uint32_t high = 0, low = UINT32_MAX;
    for (const auto& m : pages) {
      EXPECT_TRUE(std::binary_search(slots.begin(), slots.end(), m.time)) << m.time;
      volume += m.volume;
      turnover += m.turnover;
      high = std::max(high, m.high);
      low = std::min(low, m.low);
    }
    const auto live = market_->liveMinutes(id, q.day);
    EXPECT_TRUE(live && !live->empty());
    if (!live || live->empty()) return pages;
    // The newest minute is in the pages once its time has come, else it is
    // the forming one.
    const MarketBar& newest = live->back();
    if (pages.empty() || pages.back().time != newest.time) {
      volume += newest.volume;
      turnover += newest.turnover;
      high = std::max(high, newest.high);
      low = std::min(low, newest.low);
    }
    EXPECT_EQ(volume, q.volume);
    EXPECT_EQ(turnover, q.turnover);
    EXPECT_EQ(high, q.high);
    EXPECT_EQ(low, q.low);
    EXPECT_EQ(newest.close, q.price);
    return pages;
  }
};

TEST(TradingCalendarLatestDay, IsTheCloseOfTheLatestTradingDayUpToToday) {
  struct Case {
    const char* name;
    int market;
    int64_t at;
    int64_t close;
  };
  const TradingCalendar calendar;
  const std::vector<Case> cases = {
      {"New York after the close", 10, ny(2026, 12, 17, 21, 0), ny(2026, 12, 17, 16, 0)},
      {"New York before the opening", 13, ny(2026, 12, 18, 5, 0), ny(2026, 12, 18, 16, 0)},
      {"New York at midnight", 11, ny(2026, 12, 21, 0, 0), ny(2026, 12, 21, 16, 0)},
      {"New York on Saturday", 10, ny(2026, 12, 19, 12, 0), ny(2026, 12, 18, 16, 0)},
      {"New York on Christmas", 10, ny(2026, 12, 25, 12, 0), ny(2026, 12, 24, 16, 0)},
      {"Hong Kong's Monday is New York's Sunday", 10, hk(2026, 12, 21, 10, 0), ny(2026, 12, 18, 16, 0)},
      {"Hong Kong before the opening", 1, hk(2026, 12, 21, 8, 0), hk(2026, 12, 21, 16, 0)},
      {"Hong Kong's Boxing Day, a Saturday", 5, hk(2026, 12, 26, 12, 0), hk(2026, 12, 24, 16, 0)},
      {"before the history", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calendar.latestTradingDayClose(c.market, c.at), c.close);
  }
}

TEST(MarketTimes, AreEachMarketsLatestCloseInOneGlobalInformationItem) {
  // Saturday 19 December 2026, 10:00 in Hong Kong: Friday 21:00 in New York.
  const int64_t at = hk(2026, 12, 19, 10, 0);
  const auto times = SyntheticMarket::marketTimesAt(at);
  const std::vector<std::pair<uint8_t, uint32_t>> expected = {{1, hk(2026, 12, 18, 16, 0)},
                                                              {4, hk(2026, 12, 18, 16, 0)},
                                                              {5, hk(2026, 12, 18, 16, 0)},
                                                              {10, ny(2026, 12, 18, 16, 0)}};
  EXPECT_EQ(times, expected);

  // The body as the client reads it: one item of type 5, n pairs.
  const auto body = SyntheticMarket::marketTimeBody(times);
  util_byteios_net r(body.data(), static_cast<uint32_t>(body.size()));
  uint16_t items = 0, type = 0, length = 0;
  uint8_t count = 0;
  r.read_be(items).read_be(type).read_be(length).read_be(count);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(items, 1);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(length, 1 + 5 * 4);
  ASSERT_EQ(count, 4);
  for (const auto& [market, time] : expected) {
    uint8_t m = 0;
    uint32_t t = 0;
    r.read_be(m).read_be(t);
    EXPECT_EQ(m, market);
    EXPECT_EQ(t, time);
  }
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(body.size(), 2u + 4u + 1u + 5u * 4u);
}

TEST_F(AlwaysOpenDaysTest, AfterNewYorksCloseTheDayIsWalkedAndLateTradesJoinItsLastMinute) {
  // Friday 18 December 2026, 10:00 in Hong Kong: Thursday 21:00 in New York.
  const int64_t startAt = hk(2026, 12, 18, 10, 0);
  start(startAt);
  const int32_t thursday = TradingCalendar().localDay(10, ny(2026, 12, 17, 12, 0));
  for (uint64_t id : {kDaysApple, kDaysDow}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(quote(id).day, thursday);
    const auto pages = checkMinutesAreTheQuotesDay(id, 10);
    // The whole session, every minute traded.
    EXPECT_EQ(pages.size(), 391u);
    for (const auto& m : pages) EXPECT_GT(m.volume, 0u);
  }

  // Trading on after the close moves the quote; every trade joins 16:00.
  const auto before = quote(kDaysDow);
  const MarketBar lastBefore = market_->liveMinutes(kDaysDow, thursday)->back();
  run(startAt + 1, 60);
  const auto after = quote(kDaysDow);
  EXPECT_NE(after.price, before.price);
  EXPECT_GT(after.volume, before.volume);
  EXPECT_EQ(after.day, thursday);
  const auto pages = checkMinutesAreTheQuotesDay(kDaysDow, 10);
  ASSERT_EQ(pages.size(), 391u);
  EXPECT_EQ(pages.back().time, ny(2026, 12, 17, 16, 0));
  EXPECT_EQ(pages.back().close, after.price);
  // Thinly: a minute after the close trades less than the closing minute.
  EXPECT_LT(pages.back().volume - lastBefore.volume, lastBefore.volume);

  // Thursday's day bar is the quote's day.
  const auto days = charts_.items(kDaysDow, 2, ny(2026, 12, 1), now(), now());
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days.back().time, ny(2026, 12, 17, 9, 30));
  EXPECT_EQ(days.back().open, after.open);
  EXPECT_EQ(days.back().close, after.price);
  EXPECT_EQ(days.back().high, after.high);
  EXPECT_EQ(days.back().low, after.low);
  EXPECT_EQ(days.back().volume, after.volume);

  // Hong Kong trades in its morning session meanwhile, on its own minutes.
  checkMinutesAreTheQuotesDay(kDaysTencent, 1);
  EXPECT_EQ(quote(kDaysTencent).day, TradingCalendar().localDay(1, startAt));
}

TEST_F(AlwaysOpenDaysTest, AWeekendGoesOnWithFridayAndMondayStartsAtItsMidnight) {
  // Sunday 20 December 2026, 23:59 in New York (Monday 12:59 in Hong Kong).
  const int64_t sunday = ny(2026, 12, 20, 23, 59);
  start(sunday);
  const TradingCalendar calendar;
  const int32_t friday = calendar.localDay(10, ny(2026, 12, 18, 12, 0));
  EXPECT_EQ(quote(kDaysApple).day, friday);
  run(sunday, 30);
  const auto fridayQuote = quote(kDaysApple);
  EXPECT_EQ(fridayQuote.day, friday);
  EXPECT_EQ(checkMinutesAreTheQuotesDay(kDaysApple, 10).back().time, ny(2026, 12, 18, 16, 0));

  // Monday from its midnight: a new day near Friday's last price, whose
  // trades before the opening wait for its first minute.
  const int64_t monday = ny(2026, 12, 21, 0, 0, 30);
  run(monday, 30);
  const auto early = quote(kDaysApple);
  EXPECT_EQ(early.day, friday + 3);
  EXPECT_EQ(early.previousClose, fridayQuote.price);
  EXPECT_GT(early.volume, 0u);
  const auto slots = calendar.minuteSlots(10, early.day);
  ASSERT_EQ(slots.size(), 391u);
  EXPECT_TRUE(charts_.items(kDaysApple, 1, slots.front(), slots.back(), now()).empty())
      << "nothing on the chart before its first minute";
  const auto live = market_->liveMinutes(kDaysApple, early.day);
  ASSERT_TRUE(live && live->size() == 1u);
  EXPECT_EQ(live->front().time, ny(2026, 12, 21, 9, 30));

  // From the opening on, the minutes follow the clock.
  run(ny(2026, 12, 21, 9, 30, 10), 70);
  const auto pages = checkMinutesAreTheQuotesDay(kDaysApple, 10);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages.front().time, ny(2026, 12, 21, 9, 30));
  EXPECT_EQ(pages[1].time, ny(2026, 12, 21, 9, 31));
}

}  // namespace
