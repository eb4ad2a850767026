// The synthetic market's history looks like a market: minute moves of a
// real stock's size, days that open near the previous close, volume heavy
// at the opening and the close, prices on the spread table, turnovers that
// are volume times price in thousandths, the same on every ask.

#include "devbroker/MarketHistory.h"

#include <gtest/gtest.h>

#include <date/tz.h>

#include <cmath>
#include <numeric>

namespace {

using devbroker::MarketBar;
using devbroker::MarketHistory;
using devbroker::MarketInstrument;
using devbroker::TradingCalendar;

constexpr uint64_t kHistoryTencent = 1000000700;
constexpr uint64_t kHistoryApple = 10000000001;

const MarketInstrument kTencentStock{kHistoryTencent, "00700", 1, 1, 1, 380000, 100, 9'200'000'000, 22'000};
const MarketInstrument kAppleStock{kHistoryApple, "AAPL", 1, 11, 4, 190000, 1, 15'300'000'000, 6'400};

int32_t dayNumber(int y, unsigned m, unsigned d) {
  return static_cast<int32_t>(date::local_days{date::year{y} / m / d}.time_since_epoch().count());
}

// Anchored on Friday 11 December 2026 in both markets.
MarketHistory makeHistory() {
  return MarketHistory({kTencentStock, kAppleStock}, {{1, dayNumber(2026, 12, 11)}, {10, dayNumber(2026, 12, 11)}});
}

// The last `n` trading days up to the anchor, oldest first.
std::vector<int32_t> lastDays(const MarketHistory& h, uint8_t market, int n) {
  std::vector<int32_t> days;
  for (int32_t d = h.anchorDay(market); static_cast<int>(days.size()) < n;
       d = h.calendar().previousTradingDay(market, d))
    days.insert(days.begin(), d);
  return days;
}

bool onTheGrid(const MarketInstrument& i, uint32_t price) {
  // A price on a band's upper bound belongs to the band below it.
  return price % MarketHistory::tickSize(i, price) == 0 || price % MarketHistory::tickSize(i, price - 1) == 0;
}

TEST(MarketHistory, AMinuteMovesAsMuchAsARealStocksAndADayOpensNearThePreviousClose) {
  const MarketHistory h = makeHistory();
  for (const MarketInstrument& stock : {kTencentStock, kAppleStock}) {
    SCOPED_TRACE(stock.code);
    double sum = 0, squares = 0, biggest = 0;
    size_t n = 0;
    int nearOpenings = 0, days = 0;
    for (int32_t day : lastDays(h, stock.marketID, 40)) {
      const auto bars = h.minuteBars(stock.ID, day);
      ASSERT_EQ(bars.size(), h.calendar().minuteSlots(stock.marketID, day).size());
      for (size_t s = 1; s < bars.size(); ++s) {
        const double r = std::log(double(bars[s].close) / double(bars[s - 1].close));
        sum += r;
        squares += r * r;
        biggest = std::max(biggest, std::fabs(r));
        ++n;
      }
      const uint32_t before = h.previousClose(stock.ID, day);
      ASSERT_GT(before, 0u);
      ++days;
      if (std::fabs(double(bars.front().open) / before - 1.0) < 0.01) ++nearOpenings;
      EXPECT_EQ(bars.back().close, h.dayClose(stock.ID, day)) << "the minutes end at the day's close";
    }
    const double deviation = std::sqrt(squares / double(n) - (sum / double(n)) * (sum / double(n)));
    EXPECT_GE(deviation, 0.0008);
    EXPECT_LE(deviation, 0.003);
    EXPECT_LT(biggest, 0.02) << "no minute jumps like a crash";
    EXPECT_GE(nearOpenings, days * 9 / 10) << "openings within 1 % of the previous close";
  }
  // The anchor day closes at the universe's price.
  EXPECT_EQ(h.dayClose(kHistoryTencent, h.anchorDay(1)), 380000u);
  EXPECT_EQ(h.previousClose(kHistoryTencent, h.calendar().nextTradingDay(1, h.anchorDay(1))), 380000u);
  // Twenty years back the price is still a price the stock could have had.
  const uint32_t old = h.dayClose(kHistoryTencent, dayNumber(2006, 6, 1));
  EXPECT_GT(old, 380000u / 20);
  EXPECT_LT(old, 380000u * 20);
}

TEST(MarketHistory, VolumeIsHeavyAtTheOpeningAndTheCloseAndLightAtMidday) {
  const MarketHistory h = makeHistory();
  // Hong Kong: 151 morning items (09:30-12:00), 180 afternoon ones.
  double opening = 0, midday = 0, closing = 0, afternoonOpening = 0;
  for (int32_t day : lastDays(h, 1, 30)) {
    const auto bars = h.minuteBars(kHistoryTencent, day);
    ASSERT_EQ(bars.size(), 331u);
    for (size_t s = 1; s <= 15; ++s) opening += double(bars[s].volume);
    for (size_t s = 91; s <= 105; ++s) midday += double(bars[s].volume);  // 11:01 to 11:15
    for (size_t s = 316; s <= 330; ++s) closing += double(bars[s].volume);
    for (size_t s = 151; s <= 165; ++s) afternoonOpening += double(bars[s].volume);
    for (const auto& b : bars) EXPECT_EQ(b.volume % 100, 0u) << "whole lots";
  }
  EXPECT_GT(opening, 2.0 * midday);
  EXPECT_GT(closing, 1.5 * midday);
  EXPECT_LT(afternoonOpening, opening);
}

// An index's volume is its members' shares: its day trades the money of a
// market (hundreds of 亿), not its volume times its own level.
TEST(MarketHistory, AnIndexsTurnoverIsTheMoneyOfItsMembersShares) {
  const MarketInstrument index{1000800000, "800000", 6, 1, 0, 17'500'000, 0, 0, 0};
  const MarketHistory h({index}, {{1, dayNumber(2026, 12, 11)}, {10, dayNumber(2026, 12, 11)}});
  for (int32_t day : lastDays(h, index.marketID, 3)) {
    const MarketBar bar = h.dayBar(index.ID, day);
    ASSERT_GT(bar.volume, 0u);
    const double money = double(bar.turnover) / 1000.0;  // dollars
    EXPECT_GT(money, 2e10) << day;
    EXPECT_LT(money, 5e11) << day;
  }
}

TEST(MarketHistory, PricesAreOnTheSpreadTableAndTurnoverIsVolumeTimesPriceInThousandths) {
  const MarketHistory h = makeHistory();
  for (const MarketInstrument& stock : {kTencentStock, kAppleStock}) {
    SCOPED_TRACE(stock.code);
    for (int32_t day : lastDays(h, stock.marketID, 5)) {
      MarketBar whole;
      for (const auto& b : h.minuteBars(stock.ID, day)) {
        for (uint32_t p : {b.open, b.close, b.high, b.low}) ASSERT_TRUE(onTheGrid(stock, p)) << p;
        ASSERT_LE(b.low, std::min(b.open, b.close));
        ASSERT_GE(b.high, std::max(b.open, b.close));
        ASSERT_GT(b.volume, 0u);
        // Thousandths of the currency over shares: a price in thousandths
        // within the bar's range (not a thousandth of it).
        const double average = double(b.turnover) / double(b.volume);
        ASSERT_GE(average, b.low);
        ASSERT_LE(average, b.high);
        whole.add(b);
      }
      const MarketBar day0 = h.dayBar(stock.ID, day);
      EXPECT_EQ(day0.time, static_cast<uint32_t>(h.calendar().daySessions(stock.marketID, day).front().begin));
      EXPECT_EQ(day0.open, whole.open);
      EXPECT_EQ(day0.close, whole.close);
      EXPECT_EQ(day0.high, whole.high);
      EXPECT_EQ(day0.low, whole.low);
      EXPECT_EQ(day0.volume, whole.volume);
      EXPECT_EQ(day0.turnover, whole.turnover);
    }
  }
  // 00700 on the Hong Kong table: 0.2 from 200 to 500 dollars.
  EXPECT_EQ(MarketHistory::tickSize(kTencentStock, 380000), 200u);
  EXPECT_EQ(MarketHistory::tickSize(kTencentStock, 500000), 200u);
  EXPECT_EQ(MarketHistory::tickSize(kTencentStock, 500001), 500u);
  EXPECT_EQ(MarketHistory::tickSize(kAppleStock, 190000), 10u);
}

TEST(MarketHistory, TheSameHistoryOnEveryAskAndOldDaysDrawnWhole) {
  const MarketHistory a = makeHistory();
  const MarketHistory b = makeHistory();
  const int32_t day = lastDays(a, 1, 3).front();
  const auto first = a.minuteBars(kHistoryTencent, day);
  const auto second = b.minuteBars(kHistoryTencent, day);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].time, second[i].time);
    EXPECT_EQ(first[i].close, second[i].close);
    EXPECT_EQ(first[i].volume, second[i].volume);
  }
  // A day years back: a whole bar of its own, consistent.
  const int32_t old = dayNumber(2012, 3, 14);
  const MarketBar bar = a.dayBar(kHistoryTencent, old);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.close, a.dayClose(kHistoryTencent, old));
  EXPECT_GE(bar.high, std::max(bar.open, bar.close));
  EXPECT_LE(bar.low, std::min(bar.open, bar.close));
  EXPECT_GT(bar.volume, 0u);
  EXPECT_TRUE(a.dayBar(kHistoryTencent, dayNumber(2012, 3, 17)).empty()) << "a Saturday";
}

}  // namespace
