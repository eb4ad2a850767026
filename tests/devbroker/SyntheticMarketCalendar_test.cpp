// The synthetic market that follows its trading calendars: the market
// states by the time of day, prices that move only in the sessions, a day
// that opens near the previous close, the day so far already walked when it
// starts, chart pages of every period made of the same bars, and a price a
// test sets for a stock's next trade.

#include "devbroker/SyntheticMarket.h"
#include "tests/devbroker/ClockedMarketFixture.h"

#include <gtest/gtest.h>

#include <date/tz.h>

namespace {

using devbroker::MarketBar;
using devbroker::MarketOptions;
using devbroker::SyntheticMarket;
using devbroker::TradingCalendar;

constexpr uint64_t kCalendarTencent = 1000000700;
constexpr uint64_t kCalendarApple = 10000000001;

int64_t zoneTime(const char* zone, int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0) {
  const auto local = date::local_days{date::year{y} / mo / d} + std::chrono::hours{h} + std::chrono::minutes{mi} +
                     std::chrono::seconds{s};
  return date::locate_zone(zone)->to_sys(local, date::choose::earliest).time_since_epoch().count();
}
int64_t hkAt(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0) {
  return zoneTime("Asia/Hong_Kong", y, mo, d, h, mi, s);
}
int64_t nyAt(int y, unsigned mo, unsigned d, unsigned h, unsigned mi) {
  return zoneTime("America/New_York", y, mo, d, h, mi);
}

class CalendarMarketTest : public devbrokertest::ClockedMarketTest {
 protected:
  void start(int64_t at) {
    MarketOptions options;
    options.followsCalendar = true;
    startMarket(at,
                {{kCalendarTencent, "00700", 1, 1, 1, 380000, 100, 9'200'000'000, 22'000},
                 {kCalendarApple, "AAPL", 1, 11, 4, 190000, 1, 15'300'000'000, 6'400}},
                7, options);
  }
  void at(int64_t t) { clock_->store(t); }
};

TEST(SyntheticMarketStates, FollowTheTimeOfDayOfEachCalendar) {
  struct Case {
    int64_t at;
    uint8_t hongKong, us;
  };
  // Tuesday 15 December 2026; Hong Kong is UTC+8, New York UTC-5 (13 hours
  // behind).
  const std::vector<Case> cases = {
      {hkAt(2026, 12, 15, 8, 0), 0, 6},    // before the auction; New York closed at 19:00 on Monday
      {hkAt(2026, 12, 15, 9, 10), 1, 6},   // the opening auction
      {hkAt(2026, 12, 15, 9, 25), 2, 6},   // waiting for the opening
      {hkAt(2026, 12, 15, 10, 0), 3, 6},   // morning
      {hkAt(2026, 12, 15, 12, 30), 4, 6},  // lunch
      {hkAt(2026, 12, 15, 14, 0), 5, 0},   // afternoon; New York 01:00 on Tuesday
      {hkAt(2026, 12, 15, 19, 0), 6, 0},   // closed
      {nyAt(2026, 12, 15, 11, 0), 0, 3},   // New York trading; Hong Kong midnight
      {nyAt(2026, 12, 15, 17, 0), 0, 6},   // Hong Kong 06:00 on Wednesday
      {hkAt(2026, 12, 20, 11, 0), 7, 7},   // Sunday there, Saturday here
      {hkAt(2026, 12, 25, 23, 0), 7, 7},   // Christmas in both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const auto states = SyntheticMarket::marketStatesAt(c.at);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], (std::pair<uint8_t, uint8_t>{1, c.hongKong}));
    EXPECT_EQ(states[1], (std::pair<uint8_t, uint8_t>{10, c.us}));
  }
}

TEST_F(CalendarMarketTest, PricesMoveOnlyInTheSessionsAndTheStatesAreAnnounced) {
  start(hkAt(2026, 12, 15, 10, 0));
  EXPECT_EQ(session_.marketStates(), (std::vector<std::pair<uint8_t, uint8_t>>{{1, 3}, {10, 6}}));
  const uint32_t apple = quote(kCalendarApple).price;
  // Trading: the price moves within a few steps, the volume grows.
  const auto before = quote(kCalendarTencent);
  bool moved = false;
  for (int i = 0; i < 60 && !moved; ++i) {
    at(hkAt(2026, 12, 15, 10, 0, 10 + i));
    market_->step();
    moved = quote(kCalendarTencent).price != before.price;
  }
  EXPECT_TRUE(moved);
  EXPECT_GT(quote(kCalendarTencent).volume, before.volume);
  // The lunch break: nothing trades, and the state says so.
  at(hkAt(2026, 12, 15, 12, 30));
  market_->step();
  const auto lunch = quote(kCalendarTencent);
  for (int i = 1; i <= 5; ++i) {
    at(hkAt(2026, 12, 15, 12, 30, i));
    market_->step();
  }
  EXPECT_EQ(quote(kCalendarTencent).price, lunch.price);
  EXPECT_EQ(quote(kCalendarTencent).volume, lunch.volume);
  EXPECT_EQ(session_.marketStates(), (std::vector<std::pair<uint8_t, uint8_t>>{{1, 4}, {10, 6}}));
  // New York is closed all along: AAPL stands still.
  EXPECT_EQ(quote(kCalendarApple).price, apple);
}

TEST_F(CalendarMarketTest, APriceSetForTheNextTradeIsTradedThereAndTheWalkGoesOnFromIt) {
  start(hkAt(2026, 12, 15, 11, 0));
  const uint32_t walked = quote(kCalendarTencent).price;
  const uint32_t set = walked + 20000;
  // Set over the lunch break, it waits for the stock's next trade.
  market_->setNextPrice(kCalendarTencent, set);
  at(hkAt(2026, 12, 15, 12, 30));
  market_->step();
  EXPECT_EQ(quote(kCalendarTencent).price, walked);
  at(hkAt(2026, 12, 15, 13, 0, 30));
  market_->step();
  EXPECT_EQ(quote(kCalendarTencent).price, set);
  EXPECT_GE(quote(kCalendarTencent).high, set);
  // The steps after walk on from it, not from where the walk stood (5 % lower).
  for (int i = 1; i <= 3; ++i) {
    at(hkAt(2026, 12, 15, 13, 1, i));
    market_->step();
    EXPECT_LT(std::fabs(double(quote(kCalendarTencent).price) / set - 1.0), 0.01);
  }
}

TEST_F(CalendarMarketTest, ADayStartsAtItsOpeningNearThePreviousClose) {
  // Before Wednesday's opening the newest day is Tuesday, already walked.
  start(hkAt(2026, 12, 16, 9, 0));
  const auto tuesday = quote(kCalendarTencent);
  EXPECT_EQ(tuesday.previousClose, 380000u);
  EXPECT_GT(tuesday.volume, 0u);
  EXPECT_EQ(tuesday.day, TradingCalendar().localDay(1, hkAt(2026, 12, 15, 12, 0)));
  at(hkAt(2026, 12, 16, 9, 20));
  market_->step();
  EXPECT_EQ(quote(kCalendarTencent).price, tuesday.price) << "the auction trades nothing here";
  at(hkAt(2026, 12, 16, 9, 30));
  market_->step();
  const auto wednesday = quote(kCalendarTencent);
  EXPECT_EQ(wednesday.previousClose, tuesday.price);
  EXPECT_LT(std::fabs(double(wednesday.open) / tuesday.price - 1.0), 0.015);
  EXPECT_EQ(wednesday.price, wednesday.open);
  EXPECT_LT(wednesday.volume, tuesday.volume / 10) << "a new day's volume starts from its opening trade";
}

TEST_F(CalendarMarketTest, TheDaySoFarIsWalkedAtTheStartAndTheChartPagesAgreeWithTheQuote) {
  const int64_t now = hkAt(2026, 12, 16, 11, 0, 20);
  start(now);
  // A few live steps after the walked part.
  for (int i = 1; i <= 20; ++i) {
    at(now + i);
    market_->step();
  }
  const auto q = quote(kCalendarTencent);
  EXPECT_EQ(q.previousClose, 380000u);
  const uint32_t t = static_cast<uint32_t>(now + 20);
  const auto slots = TradingCalendar().minuteSlots(1, q.day);

  // The minute chart: on the grid, closed minutes only, adding up to the
  // quote (the forming minute is in the push, not the page).
  const auto minutes = charts_.items(kCalendarTencent, 1, static_cast<uint32_t>(slots.front()), slots.back(), t);
  ASSERT_FALSE(minutes.empty());
  uint64_t volume = 0, turnover = 0;
  for (const auto& m : minutes) {
    EXPECT_TRUE(std::binary_search(slots.begin(), slots.end(), m.time));
    EXPECT_LE(m.time, t);
    volume += m.volume;
    turnover += m.turnover;
  }
  const auto live = market_->liveMinutes(kCalendarTencent, q.day);
  ASSERT_TRUE(live && !live->empty());
  const MarketBar forming = live->back();
  EXPECT_GT(forming.time, t);
  EXPECT_EQ(volume + forming.volume, q.volume);
  EXPECT_EQ(turnover + forming.turnover, q.turnover);

  // Today's day bar is the quote's day, stamped at the opening.
  const auto days = charts_.items(kCalendarTencent, 2, static_cast<uint32_t>(hkAt(2026, 12, 1, 0, 0)), t, t);
  ASSERT_FALSE(days.empty());
  const MarketBar& today = days.back();
  EXPECT_EQ(today.time, static_cast<uint32_t>(hkAt(2026, 12, 16, 9, 30)));
  EXPECT_EQ(today.open, q.open);
  EXPECT_EQ(today.close, q.price);
  EXPECT_EQ(today.high, q.high);
  EXPECT_EQ(today.low, q.low);
  EXPECT_EQ(today.volume, q.volume);
  EXPECT_EQ(today.turnover, q.turnover);
  // Yesterday's bar closes at today's previous close.
  ASSERT_GE(days.size(), 2u);
  EXPECT_EQ(days[days.size() - 2].close, q.previousClose);

  // The week and the month hold today too; every period has bars.
  const auto weeks = charts_.items(kCalendarTencent, 3, static_cast<uint32_t>(hkAt(2026, 1, 1, 0, 0)), t, t);
  ASSERT_FALSE(weeks.empty());
  EXPECT_EQ(weeks.back().time, static_cast<uint32_t>(hkAt(2026, 12, 14, 9, 30))) << "Monday's opening";
  EXPECT_EQ(weeks.back().close, q.price);
  uint64_t weekVolume = 0;
  for (size_t k = days.size(); k-- > 0 && days[k].time >= weeks.back().time;) weekVolume += days[k].volume;
  EXPECT_EQ(weeks.back().volume, weekVolume);
  const auto months = charts_.items(kCalendarTencent, 4, static_cast<uint32_t>(hkAt(2025, 1, 1, 0, 0)), t, t);
  ASSERT_GE(months.size(), 20u);
  EXPECT_EQ(months.back().time, static_cast<uint32_t>(hkAt(2026, 12, 1, 9, 30)));
  EXPECT_EQ(months.back().close, q.price);
  const auto years = charts_.items(kCalendarTencent, 5, 0, t, t);
  ASSERT_GE(years.size(), 20u);
  EXPECT_EQ(years.front().time, static_cast<uint32_t>(hkAt(2004, 1, 2, 9, 30)));
  EXPECT_EQ(years.back().close, q.price);
  for (int type : {6, 7, 8, 9}) {
    SCOPED_TRACE(type);
    const auto bars = charts_.items(kCalendarTencent, type, static_cast<uint32_t>(hkAt(2026, 12, 16, 0, 0)), t, t);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().time, static_cast<uint32_t>(hkAt(2026, 12, 16, 9, 30) + (type == 6   ? 300
                                                                                    : type == 7 ? 900
                                                                                    : type == 8 ? 1800
                                                                                                : 3600)));
    for (const auto& b : bars) EXPECT_GE(double(b.turnover) / double(b.volume), b.low);
  }
}

}  // namespace
