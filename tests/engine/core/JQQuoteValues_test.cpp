/*
 * Checks the figures and texts that the quote models derive from raw integers: a stock's amplitude
 * and average price, a warrant's cost, distances and gearing, the order and descriptions of broker
 * queue entries, and the texts of tickers and sprites. Inputs go in through setters; the warrant
 * figures are worked out by an explicit call with the underlying price, after which the getters
 * return them. Zero divisors, negative differences and products beyond 32 or 64 bits get cases of
 * their own.
 */
#include "engine/core/JQBrokerOrder.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQWarrantSimple.h"

#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

struct JQQuoteValuesEnvironment : ::testing::Environment {
  // Installs a main queue that is pumped by hand before the tests run, so the models find one in
  // place.
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
[[maybe_unused]] auto* const gJQQuoteValuesEnv = testsupport::addFileEnvironment(__FILE__, new JQQuoteValuesEnvironment);

TEST(JQStockSimpleTest, AmplitudeAndAveragePrice) {
  JQStockSimple s;
  s.setLastClosePrice(10000);
  s.setHighestPrice(10500);
  s.setLowestPrice(9800);
  // The range as a percentage of the last close: (10500 - 9800) / 10000 is 7 %. With a close of 0
  // there is nothing to divide by, and the result is 0.
  EXPECT_FLOAT_EQ(s.amplitude(), 7.0f);
  s.setLastClosePrice(0);
  s.setLowestPrice(9800);
  EXPECT_FLOAT_EQ(s.amplitude(), 0.0f);
  // A low above the high gives a negative range, not a wrapped one.
  s.setLastClosePrice(10000);
  s.setHighestPrice(9000);
  s.setLowestPrice(9500);
  EXPECT_FLOAT_EQ(s.amplitude(), -5.0f);

  s.setVolume(2000);
  s.setTurnover(21000000);
  // Turnover divided by volume: 21,000,000 / 2,000 is 10,500. A volume of 0 gives 0 instead of a
  // division by zero.
  EXPECT_EQ(s.averagePrice(), 10500u);
  s.setVolume(0);
  s.setTurnover(21000000);
  EXPECT_EQ(s.averagePrice(), 0u);
}

// Builds a warrant with its inputs only; the derived figures still need
// calculateValuesWithUnderlyingPrice.
JQWarrantSimple warrant(int type, uint32_t price, uint32_t ratio, uint32_t strike, uint32_t recovery = 0,
                        int delta = 0) {
  JQWarrantSimple w;
  w.setType(type);
  w.setCurrentPrice(price);
  w.setConversionRatio(ratio);
  w.setPriceStrike(strike);
  w.setPriceRecovery(recovery);
  w.setDelta(delta);
  return w;
}

// The ratio is scaled by 1,000, so price 250 at ratio 10000 costs 2,500 per underlying share. A
// call adds that to the strike of 50,000 (52,500) and a put subtracts it (47,500). Distances are
// scaled so that 100,000 is 100 %: (40,000 - 50,000) / 50,000 is -20,000 for a call, with the sign
// turned for a put. Gearing is in thousandths: 40,000 / 2,500 is 16, stored as 16,000.
TEST(JQWarrantSimpleTest, Figures) {
  struct Case {
    int type;
    uint32_t price, ratio, strike, recovery, underlying;
    uint32_t strikeCost;
    int priceRelated, priceRecoveryRatio, gearing;
  };
  // Fractions are cut toward zero. The bear's distance to its call price is (40,000 - 55,000) /
  // 55,000, stored as -27,272, and the put at price 6000 has a gearing of 40,000 / 60,000, stored
  // as 666.
  const Case cases[] = {
      // call / put from the same figures
      {1, 250, 10000, 50000, 0, 40000, 52500, -20000, 0, 16000},
      {2, 250, 10000, 50000, 0, 40000, 47500, 20000, 0, 16000},
      // bull and bear: the distance to the call price is signed
      {3, 250, 10000, 50000, 45000, 40000, 52500, -20000, -11111, 16000},
      {4, 250, 10000, 50000, 55000, 40000, 47500, 20000, -27272, 16000},
      // a put whose cost would be negative shows 0
      {2, 6000, 10000, 50000, 0, 40000, 0, 20000, 0, 666},
      // no strike: no distance, no division by zero
      {1, 250, 10000, 0, 0, 40000, 2500, 0, 0, 16000},
      // the product needs more than 32 bits
      {1, 4000000, 1000000, 1000, 0, 40000, 4000001000u, 3900000, 0, 0},
      // the product passes the signed 64-bit range: the cost saturates
      {1, 4294967039u, 2593823386u, 1000, 0, 40000, 4294967295u, 3900000, 0, 0},
  };
  for (const auto& c : cases) {
    auto w = warrant(c.type, c.price, c.ratio, c.strike, c.recovery);
    w.calculateValuesWithUnderlyingPrice(c.underlying);
    EXPECT_EQ(w.strikeCost(), c.strikeCost) << c.type << " " << c.price;
    EXPECT_EQ(w.priceRelated(), c.priceRelated) << c.type << " " << c.price;
    EXPECT_EQ(w.priceRecoveryRatio(), c.priceRecoveryRatio) << c.type << " " << c.price;
    EXPECT_EQ(w.gearing(), c.gearing) << c.type << " " << c.price;
  }
}

TEST(JQWarrantSimpleTest, GearingNeedsPriceAndRatio) {
  auto w = warrant(1, 250, 10000, 50000, 0, 500);
  w.calculateValuesWithUnderlyingPrice(40000);
  EXPECT_EQ(w.gearing(), 16000);
  // Delta is in thousandths too: 16,000 * 500 / 1,000 is 8,000.
  EXPECT_EQ(w.realGearing(), 8000);
  EXPECT_EQ(w.conversionPrice(), 2500u);

  // With a price of 0 only the gearing is reset. The conversion price and the real gearing keep
  // what was set before the call, which is why the test plants 7 and 9 first.
  auto zero = warrant(1, 0, 10000, 50000);
  zero.setConversionPrice(7);
  zero.setRealGearing(9);
  zero.setGearing(5);
  zero.calculateValuesWithUnderlyingPrice(40000);
  EXPECT_EQ(zero.gearing(), 0);
  EXPECT_EQ(zero.conversionPrice(), 7u);  // kept
  EXPECT_EQ(zero.realGearing(), 9);

  // Extreme inputs saturate instead of overflowing.
  auto extreme = warrant(1, 1, 1, 1, 1, std::numeric_limits<int>::max());
  extreme.calculateValuesWithUnderlyingPrice(std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(extreme.gearing(), std::numeric_limits<int>::max());
  EXPECT_EQ(extreme.priceRelated(), std::numeric_limits<int>::max());
}

TEST(JQBrokerOrderTest, DescriptionAndOrder) {
  auto stock = std::make_shared<JQStock>();
  stock->setCode("00700");
  stock->setID(700);
  auto other = std::make_shared<JQStock>();
  other->setCode("00005");
  other->setID(5);

  JQBrokerOrder marker;
  // A set rank makes the entry a level marker whose text carries an explicit sign.
  marker.setRankPos(-2);
  EXPECT_EQ(marker.description(), "-2");
  marker.setRankPos(3);
  EXPECT_EQ(marker.description(), "+3");
  JQBrokerOrder entry;
  entry.setStock(stock);
  entry.setCount(3);
  // The count is appended only when it is above one, so a single entry shows the bare code.
  EXPECT_EQ(entry.description(), "00700x3");
  entry.setCount(1);
  EXPECT_EQ(entry.description(), "00700");

  auto make = [](int8_t rank, std::shared_ptr<JQStock> s) {
    auto o = std::make_shared<JQBrokerOrder>();
    o->setRankPos(rank);
    o->setStock(std::move(s));
    return o;
  };
  std::vector<std::shared_ptr<JQBrokerOrder>> list{make(2, stock), make(-1, stock), make(1, stock), make(1, other)};
  // Entries sort by the distance of their rank from zero, whatever its sign, and then by stock ID.
  // The three entries at distance 1 come first, led by stock 5, and rank 2 comes last. The sort is
  // stable, so -1 and 1 of the same stock keep their relative order.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
  EXPECT_EQ(list[0]->rankPos(), 1);
  EXPECT_EQ(list[0]->stock(), other);  // equal levels: lower stock ID first
  EXPECT_EQ(list[1]->stock(), stock);
  EXPECT_EQ(std::abs(list[1]->rankPos()), 1);
  EXPECT_EQ(list[3]->rankPos(), 2);
  // Different distances decide before the stocks matter, so entries without a stock can be
  // compared here.
  EXPECT_EQ(make(-1, nullptr)->compare(*make(2, nullptr)), -1);
  EXPECT_EQ(make(2, stock)->compare(*make(-2, stock)), 0);

  EXPECT_TRUE(make(1, stock)->isEqual(*make(1, stock)));
  // Entries holding a copy of the stock are not equal, while a copy of the entry itself still
  // equals its source.
  EXPECT_FALSE(make(1, stock)->isEqual(*make(1, stock->copy())));
  auto copy = list[0]->copy();
  EXPECT_TRUE(copy->isEqual(*list[0]));
}

TEST(JQIssuerBrokerTest, Descriptions) {
  JQIssuerBroker b;
  b.setRankPos(1);
  EXPECT_EQ(b.description(), "+1");
  b.setRankPos(-2);
  EXPECT_EQ(b.description(), "-2");
  // Rank 0 means no level, and with no broker set either the text is empty. The same object then
  // gets broker 12, which prints padded to four digits.
  b.setRankPos(0);
  EXPECT_EQ(b.description(), "");
  b.setBroker(12);
  EXPECT_EQ(b.description(), "0012");
}

TEST(JQTickerAndSpriteTest, TextsAndCopies) {
  JQTicker t;
  t.setTime(1600000000);  // 2020-09-13 12:26:40 UTC = 20:26 in Hong Kong
  t.setType('U');
  t.setFlag(-1);
  // The test sets no time zone, yet expects Hong Kong's UTC+8.
  EXPECT_EQ(t.timeString(), "20:26");
  EXPECT_EQ(t.typeString(), "U");
  auto copy = t.copy();
  EXPECT_EQ(copy->time(), t.time());
  EXPECT_EQ(copy->flag(), -1);

  JQSprite s;
  s.setIsAsk(true);
  // An ask shows as "sell" and a bid as "buy".
  EXPECT_EQ(s.directionString(), "卖");
  s.setIsAsk(false);
  EXPECT_EQ(s.directionString(), "买");
}

}  // namespace
