/*
 * Values positions in integer five-zero units and checks the figures, the notification and the
 * stock link behind them, then the parsing and comparison of positions and trades. Linking a stock
 * copies its code and price and observes later prices; a price other than 0 runs the revaluation,
 * which works out value, profits, cost price and rate together and posts one profit change.
 * Everything here runs on the main queue's own thread, so links and revaluations take effect
 * without pumping it.
 */
#include "engine/core/JQAppStore.h"
#include "engine/core/JQPosition.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQStock.h"
#include "engine/core/JQTrade.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"

namespace {

struct JQHPositionEnvironment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
};
[[maybe_unused]] auto* const gJQHPositionEnv = testsupport::addFileEnvironment(__FILE__, new JQHPositionEnvironment);

constexpr int64_t kOne = 100000;  // 1.00000 in five-zero units

// The price is in thousandths, as stocks hold it; a position holds the same price times 100, so
// 1000 becomes kOne.
std::shared_ptr<JQStock> stockWithPrice(const std::string& code, uint32_t thousandths) {
  auto stock = std::make_shared<JQStock>();
  stock->setCode(code);
  stock->setMarketID(1);
  stock->setPrice(thousandths);
  return stock;
}

TEST(JQHPositionTest, ValuationExample) {
  // Price 1.000, quantity 200, cost 150.000, no sales, previous close 190.000.
  auto position = std::make_shared<JQHPosition>();
  position->setQuantity(200);
  position->setTotalCost(150 * kOne);
  position->setLastDayValue(190 * kOne);
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyProfitChanged, static_cast<const JQPosition*>(position.get()),
      [&](const platform::Notification&) { ++posted; });
  // With 200 shares at 1.000 the value is 200, so today's profit is 200 - 190 = 10 and the total
  // profit 200 - 150 = 50. The cost price is 150 / 200 = 0.75, and the rate compares prices: (1 -
  // 0.75) / 0.75 = 1/3. All of it is ready when setStock returns, with a single notification for
  // the whole set.
  position->setStock(stockWithPrice("00005", 1000));
  EXPECT_EQ(position->price(), JQFiveZero(kOne));
  EXPECT_EQ(position->value(), 200 * kOne);
  EXPECT_EQ(position->todayProfit(), 10 * kOne);
  EXPECT_EQ(position->costPrice(), JQFiveZero(75000));  // 0.750
  EXPECT_DOUBLE_EQ(position->profitRate(), 1.0 / 3.0);
  EXPECT_EQ(position->profit(), 50 * kOne);
  EXPECT_EQ(posted, 1);

  // Every later price revalues at once.
  position->stock()->setPrice(1500);
  EXPECT_EQ(position->value(), 300 * kOne);
  EXPECT_EQ(position->profit(), 150 * kOne);
  EXPECT_EQ(posted, 2);
}

TEST(JQHPositionTest, EdgeValuations) {
  // Quantity 0: no cost price, no rate, profit is sales minus cost.
  JQHPosition empty;
  empty.setPrice(JQFiveZero(2 * kOne));
  empty.setTotalCost(100 * kOne);
  empty.setTotalSales(130 * kOne);
  empty.recaculateValue();
  EXPECT_EQ(empty.costPrice(), JQFiveZero(0));
  EXPECT_EQ(empty.profitRate(), 0);
  EXPECT_EQ(empty.profit(), 30 * kOne);

  // Sales above cost: negative cost price, rate 0.
  JQHPosition gain;
  gain.setPrice(JQFiveZero(2 * kOne));
  gain.setQuantity(100);
  gain.setTotalCost(100 * kOne);
  gain.setTotalSales(300 * kOne);
  // The cost price is what is left of the cost after sales, spread over the shares: (100 - 300) /
  // 100 = -2.
  gain.recaculateValue();
  EXPECT_EQ(gain.costPrice(), JQFiveZero(-2 * kOne));
  EXPECT_EQ(gain.profitRate(), 0);

  // Cost price truncates toward zero.
  JQHPosition odd;
  // The division is on raw units: 10 / 3 gives 3 and 10 / -3 gives -3, where rounding down would
  // give -4.
  odd.setQuantity(3);
  odd.setTotalCost(10);
  odd.recaculateValue();
  EXPECT_EQ(odd.costPrice(), JQFiveZero(3));
  odd.setQuantity(-3);
  odd.recaculateValue();
  EXPECT_EQ(odd.costPrice(), JQFiveZero(-3));

  // Values far out of range wrap instead of overflowing.
  JQHPosition huge;
  // The value, INT64_MAX times -1, still fits. It is the cost price that leaves the range:
  // INT64_MIN / -1 would be 2^63, one more than int64_t holds, and a plain division would be
  // undefined behaviour.
  huge.setPrice(JQFiveZero(INT64_MAX));
  huge.setQuantity(-1);
  huge.setTotalCost(INT64_MIN);
  huge.recaculateValue();
  EXPECT_EQ(huge.value(), -INT64_MAX);
}

TEST(JQHPositionTest, ZeroPriceKeepsTheRecordedPrice) {
  auto position = std::make_shared<JQHPosition>();
  position->setPrice(JQFiveZero(3 * kOne));
  position->setQuantity(10);
  auto stock = stockWithPrice("00011", 0);
  // A stock price of 0 counts as no price yet: the link is made, but the recorded 3.0 stays and no
  // revaluation runs. The first real price, 4.000, then gives 10 x 4 = 40.
  position->setStock(stock);
  EXPECT_EQ(position->price(), JQFiveZero(3 * kOne));
  EXPECT_EQ(position->value(), 0);  // not revalued yet
  stock->setPrice(4000);
  EXPECT_EQ(position->price(), JQFiveZero(4 * kOne));
  EXPECT_EQ(position->value(), 40 * kOne);
}

TEST(JQHPositionTest, OneObservationPerStockAndNoneAfterRelease) {
  auto first = stockWithPrice("00001", 100);
  auto second = stockWithPrice("00002", 100);
  auto position = std::make_shared<JQHPosition>();
  position->setStock(first);
  // Linking the same stock again must not add a second observation, or each price would revalue
  // the position twice.
  position->setStock(first);
  EXPECT_EQ(first->observationCount("price"), 1u);
  position->setStock(second);
  EXPECT_EQ(first->observationCount("price"), 0u);
  EXPECT_EQ(second->observationCount("price"), 1u);
  EXPECT_EQ(position->code(), "00002");
  position->setStock(nullptr);
  EXPECT_EQ(second->observationCount("price"), 0u);
  EXPECT_EQ(position->code(), "00002");  // a nil stock keeps the texts
  position->setStock(first);
  // The stock outlives the position here, so the destructor has to take its observation back.
  position.reset();
  EXPECT_EQ(first->observationCount("price"), 0u);
}

TEST(JQPositionTest, EqualityAndHashFollowTheSymbol) {
  // Two stockless positions of one symbol are equal and hash alike.
  JQHPosition a;
  a.setSymbol("00700.HK");
  // A subclass object and a base object compare equal: the symbol decides, not the exact class, as
  // long as both are positions. The trade below has the same symbol and is still unequal.
  JQPosition b;
  b.setSymbol("00700.HK");
  JQPosition c;
  c.setSymbol("00005.HK");
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(a.isEqual(c));
  EXPECT_GT(a.compare(c), 0);
  EXPECT_EQ(a.compare(b), 0);
  JQTrade trade;
  trade.setSymbol("00700.HK");
  EXPECT_FALSE(a.isEqual(trade));
}

TEST(JQPositionTest, FromDictionaryAndTodayTexts) {
  JQAppStore store;  // never opened: it knows no stock
  JQPosition position;
  // Value and today's value are derived, 30 x 200000 = 6000000 and 1000000 + 7 = 1000007, while
  // the profit figures are taken as given: the ratio stays 0.25 although the two prices would make
  // one third. The buy text shows the average price, 1000000 / 3 in five-zero units, as 3.33333;
  // with no volume sold the average is 0.00, whatever the turnover, so nothing is divided by zero.
  position.initWithDictionary({{"Symbol", "ZZZP"},
                               {"Qty", 30},
                               {"Power", 20},
                               {"CostPrice", 150000},
                               {"StockNominal", 200000},
                               {"Profit", 1500000},
                               {"ProfitRatio", 0.25},
                               {"TodayBuyVol", 3},
                               {"TodayBuyTurnover", 1000000},
                               {"TodaySellVol", 0},
                               {"TodaySellTurnover", 7},
                               {"TodayProfit", -5}},
                              store);
  EXPECT_EQ(position.quantity(), 30);
  EXPECT_EQ(position.quantityTradeable(), 20);
  EXPECT_EQ(position.costPrice(), JQFiveZero(150000));
  EXPECT_EQ(position.price(), JQFiveZero(200000));
  EXPECT_EQ(position.profit(), 1500000);
  EXPECT_DOUBLE_EQ(position.profitRate(), 0.25);
  EXPECT_EQ(position.todayProfit(), -5);
  EXPECT_EQ(position.value(), 6000000);
  EXPECT_EQ(position.todayValue(), 1000007);
  EXPECT_EQ(position.todayBuy(), "3@3.33333");
  EXPECT_EQ(position.todaySell(), "0@0.00");
}

TEST(JQTradeTest, TextsEqualityAndDictionary) {
  JQAppStore store;  // never opened: it knows no stock
  JQTrade trade;
  trade.initWithDictionary({{"Symbol", "ZZZT"},
                            {"Side", 2},
                            {"OrderId", "o1"},
                            {"OrderFillId", "f1"},
                            {"ExecQty", 12345},
                            {"ExecPrice", 100000},
                            {"CreateTime", 1700000000.0}},
                           store);
  EXPECT_TRUE(trade.isSell());
  EXPECT_EQ(trade.directionString(), "卖出");
  EXPECT_EQ(trade.sellQuantity(), "12,345");
  EXPECT_EQ(trade.buyQuantity(), "");
  EXPECT_EQ(trade.orderID(), "o1");
  EXPECT_EQ(trade.tradeID(), "f1");
  EXPECT_EQ(trade.price(), JQFiveZero(100000));
  EXPECT_EQ(trade.date(), 1700000000.0);
  JQTrade buy;
  // This record shares only the fill ID with the one above, not the side or the quantity, and that
  // is enough for equality and for the same hash.
  buy.initWithDictionary({{"Side", 1}, {"OrderFillId", "f1"}, {"ExecQty", 5}}, store);
  EXPECT_FALSE(buy.isSell());
  EXPECT_EQ(buy.directionString(), "买入");
  EXPECT_EQ(buy.buyQuantity(), "5");
  EXPECT_TRUE(trade.isEqual(buy));  // a pushed execution with a known ID replaces it
  EXPECT_EQ(trade.hash(), buy.hash());
  buy.setDate(1.0);
  EXPECT_LT(buy.compareDateAsc(trade), 0);
  EXPECT_GT(buy.compareDateDesc(trade), 0);
}

}  // namespace
