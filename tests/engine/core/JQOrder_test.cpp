/*
 * Checks what orders derive from their stored fields: the texts shown for status, type and
 * direction, the rules for editing, cancelling and removing, loading from a dictionary, copying,
 * comparing and the price step. Most tests walk a table of cases, fill a new order through its
 * setters and compare the results, so a rule is changed by changing its row. The Hong Kong and
 * United States orders number their statuses and types differently and have separate tables.
 * Prices are whole numbers of 0.00001, so 1234500 reads as 12.345. The price step tests also need
 * a stock whose spread key selects a table.
 */
#include "engine/core/JQOrder.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

#include <optional>
#include <string>

namespace {

// The fixtures add nothing of their own; the separate names group the results by order class,
// while DataCase supplies the application data.
class JQHOrderTest : public testengine::DataCase {};
class JQUOrderTest : public testengine::DataCase {};
class JQOrderTest : public testengine::DataCase {};

// Puts a pumped main queue in place for this file's tests, so work posted to the main queue waits
// to be pumped instead of needing a running application loop.
struct JQOrderEnvironment : ::testing::Environment {
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
// Initialising this global registers the environment before main starts. The pointer is not used
// afterwards, which is why it is marked as possibly unused.
[[maybe_unused]] auto* const gJQOrderEnv = testsupport::addFileEnvironment(__FILE__, new JQOrderEnvironment);

using Text = std::optional<std::string>;

// An empty text means that the order returns no text at all, which is different from returning the
// words for an unknown status.
struct HStatusCase {
  bool trigger;
  int triggerState;
  bool enabled;
  int status;
  int64_t quantity;
  int64_t filled;
  Text text;
};

// The rows follow the order of precedence: the trigger state hides everything else, then a
// disabled order shows as invalid unless it was cancelled or deleted, and only then does the
// status decide together with the filled quantity.
TEST_F(JQHOrderTest, StatusTexts) {
  // With 100 ordered, status 1 reads as waiting at 0 filled, partly filled at 40, and filled at
  // 100 as well as at 120, so the test is "at least the quantity". For a cancelled order a fill of
  // -1 counts as none, while 1 already gives the text for a partial fill.
  const HStatusCase cases[] = {
      // Trigger orders show their trigger state, whatever else they carry.
      {true, 0, false, 4, 100, 0, "等待触发"},
      {true, 1, true, 0, 100, 0, "触发成功"},
      {true, 2, true, 0, 100, 0, "触发失败"},
      {true, 3, true, 0, 100, 0, "已过期"},
      {true, 4, true, 0, 100, 0, "已删除"},
      {true, 5, true, 0, 100, 0, std::nullopt},
      {true, -1, true, 0, 100, 0, std::nullopt},
      // Disabled, unless cancelled or deleted.
      {false, 0, false, 0, 100, 0, "失效"},
      {false, 0, false, 1, 100, 50, "失效"},
      {false, 0, false, 5, 100, 0, "失效"},
      {false, 0, false, 2, 100, 0, "已撤单"},
      {false, 0, false, 2, 100, 30, "部分成交,剩余已撤单"},
      {false, 0, false, 3, 100, 0, "已删除"},
      // Enabled, by status.
      {false, 0, true, 0, 100, 0, "等待成交"},
      {false, 0, true, 1, 100, 0, "等待成交"},
      {false, 0, true, 1, 100, 40, "部分成交"},
      {false, 0, true, 1, 100, 100, "全部成交"},
      {false, 0, true, 1, 100, 120, "全部成交"},
      {false, 0, true, 2, 100, 0, "已撤单"},
      {false, 0, true, 2, 100, -1, "已撤单"},
      {false, 0, true, 2, 100, 1, "部分成交,剩余已撤单"},
      {false, 0, true, 3, 100, 0, "已删除"},
      {false, 0, true, 4, 100, 0, "下单失败"},
      {false, 0, true, 5, 100, 0, "等待开盘"},
      {false, 0, true, 6, 100, 0, "未知状态"},
      {false, 0, true, -3, 100, 0, "未知状态"},
  };
  for (const auto& c : cases) {
    // Each row gets a new order because the setters affect one another: setting the trigger flag,
    // for one, also changes the order type.
    JQHOrder order;
    order.setTriggerOrder(c.trigger);
    order.setTriggerState(c.triggerState);
    order.setEnabled(c.enabled);
    order.setStatus(c.status);
    order.setQuantity(c.quantity);
    order.setSuccessQuantity(c.filled);
    EXPECT_EQ(order.statusText(), c.text) << "trigger " << c.trigger << " state " << c.triggerState << " enabled "
                                          << c.enabled << " status " << c.status << " filled " << c.filled;
  }
}

TEST_F(JQHOrderTest, TypeAndDirectionTexts) {
  const std::pair<int, const char*> types[] = {{0, "普通交易"}, {1, "竞价交易"}, {2, "限价交易"}, {3, "竞价限价"},
                                               {4, "特别限价"}, {5, "条件交易"}, {6, "未知类型"}, {-1, "未知类型"}};
  for (const auto& [type, text] : types) {
    JQHOrder order;
    // The cast lets 6 and -1 into the enumeration, as a number from outside could be. Both must
    // give the text for an unknown type.
    order.setOrderType(static_cast<JQHOrderType>(type));
    EXPECT_EQ(order.typeText(), text) << type;
  }
  // Side: base text, Hong Kong text, isSell.
  const std::tuple<int, Text, const char*, bool> sides[] = {{1, "买入", "买入", false},
                                                            {2, "卖出", "卖出", true},
                                                            {3, "卖空", "卖出", true},
                                                            {0, std::nullopt, "买入", false},
                                                            {4, std::nullopt, "买入", false}};
  // Side 3, a short sale, has its own text in the base class but reads as a plain sale for Hong
  // Kong, and it counts as selling. Sides 0 and 4 have no base text, while the Hong Kong order
  // falls back to buying.
  for (const auto& [side, base, hk, sell] : sides) {
    JQOrder order;
    order.setSide(side);
    JQHOrder hOrder;
    hOrder.setSide(side);
    EXPECT_EQ(order.directionString(), base) << side;
    EXPECT_EQ(hOrder.directionString(), hk) << side;
    EXPECT_EQ(order.isSell(), sell) << side;
  }
  // An order of the base class is inert: it is a buy by default, permits no action and steps by
  // the smallest unit, 0.00001. The market classes override what applies to them.
  JQOrder base;
  EXPECT_EQ(base.side(), 1);
  EXPECT_EQ(base.typeText(), "未知类型");
  EXPECT_EQ(base.statusText(), "未知状态");
  EXPECT_FALSE(base.editable() || base.cancelable() || base.removable());
  EXPECT_EQ(base.priceStep(), JQFiveZero(1));
}

struct HRuleCase {
  bool trigger;
  int triggerState;
  int status;
  int64_t quantity;
  int64_t filled;
  bool editable, cancelable, removable;
};

// The orders are left disabled, which is the default, yet several rows expect them to be editable.
// Being disabled changes the status text but does not block these actions.
TEST_F(JQHOrderTest, EditCancelRemoveRules) {
  // The first row is fully filled and still open to everything, because for a trigger order only
  // the trigger state counts. Among ordinary orders a partial fill blocks removal: status 1 with
  // 40 of 100 filled can be edited and cancelled but not removed. Status 3 can be cancelled but
  // not edited.
  const HRuleCase cases[] = {
      {true, 0, 4, 100, 100, true, true, true},
      {true, 1, 0, 100, 0, false, false, true},
      {true, 3, 0, 100, 0, false, false, true},
      {false, 0, 0, 100, 0, true, true, true},
      {false, 0, 1, 100, 40, true, true, false},
      {false, 0, 5, 100, 0, true, true, true},
      // Fully filled: neither editable nor cancelable.
      {false, 0, 1, 100, 100, false, false, false},
      {false, 0, 0, 100, 100, false, false, false},
      {false, 0, 2, 100, 0, false, false, true},
      {false, 0, 4, 100, 0, false, false, true},
      {false, 0, 3, 100, 0, false, true, true},
      {false, 0, 6, 100, 20, false, true, false},
  };
  for (const auto& c : cases) {
    JQHOrder order;
    order.setTriggerOrder(c.trigger);
    order.setTriggerState(c.triggerState);
    order.setStatus(c.status);
    order.setQuantity(c.quantity);
    order.setSuccessQuantity(c.filled);
    SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " state " << c.triggerState << " status "
                                    << c.status << " filled " << c.filled);
    EXPECT_EQ(order.editable(), c.editable);
    EXPECT_EQ(order.cancelable(), c.cancelable);
    EXPECT_EQ(order.removable(), c.removable);
  }
}

// Setting the type always updates the flag, but the flag changes the type only when it is set to
// true. Code that clears the flag must therefore set the new type itself, or the order remains
// conditional by type.
TEST_F(JQHOrderTest, OrderTypeAndTriggerFlagStayInStep) {
  JQHOrder order;
  EXPECT_FALSE(order.enabled());
  EXPECT_FALSE(order.triggerOrder());
  order.setOrderType(JQHOrderType::Conditional);
  EXPECT_TRUE(order.triggerOrder());
  order.setOrderType(JQHOrderType::Limit);
  EXPECT_FALSE(order.triggerOrder());
  order.setTriggerOrder(true);
  EXPECT_EQ(order.orderType(), JQHOrderType::Conditional);
  order.setTriggerOrder(false);
  EXPECT_EQ(order.orderType(), JQHOrderType::Conditional);  // NO leaves the type alone
}

TEST_F(JQUOrderTest, TextsAndRules) {
  // Only statuses 2 and 3 look at the fill. Status 2 gives three texts at 0, 30 and 100 of 100,
  // and status 3 tells a clean cancellation from one after a partial fill. Zero and five lie just
  // outside the known range.
  const std::tuple<int, int64_t, Text> statuses[] = {
      {1, 0, "提交中"}, {2, 0, "等待成交"},           {2, 30, "部分成交"},  {2, 100, "全部成交"},
      {3, 0, "已撤单"}, {3, 30, "部分成交,剩余已撤单"}, {4, 0, "下单失败"}, {0, 0, "未知状态"},
      {5, 0, "未知状态"}};
  for (const auto& [status, filled, text] : statuses) {
    JQUOrder order;
    order.setQuantity(100);
    order.setStatus(status);
    order.setSuccessQuantity(filled);
    EXPECT_EQ(order.statusText(), text) << status << "/" << filled;
  }
  const std::pair<int, const char*> types[] = {{1, "市价交易"}, {2, "普通交易"},     {3, "止损交易"}, {4, "止损限价"},
                                               {5, "收盘价单"}, {6, "收盘价限价单"}, {0, "未知类型"}};
  for (const auto& [type, text] : types) {
    JQUOrder order;
    order.setType(static_cast<JQUOrderType>(type));
    EXPECT_EQ(order.typeText(), text) << type;
  }
  // status, filled -> editable, cancelable (quantity 100).
  const std::tuple<int, int64_t, bool, bool> rules[] = {{0, 0, false, true},    {1, 0, false, true},
                                                        {2, 0, true, true},     {2, 99, true, true},
                                                        {2, 100, false, false}, {3, 0, false, false},
                                                        {4, 0, false, false},   {-1, 0, false, false}};
  // Statuses 0 and 1 can be cancelled but not yet edited. Status 2 allows both up to 99 of 100
  // filled and neither at 100, and -1 must not pass as an early status. Removal is refused
  // throughout, unlike for Hong Kong orders.
  for (const auto& [status, filled, editable, cancelable] : rules) {
    JQUOrder order;
    order.setQuantity(100);
    order.setStatus(status);
    order.setSuccessQuantity(filled);
    EXPECT_EQ(order.editable(), editable) << status << "/" << filled;
    EXPECT_EQ(order.cancelable(), cancelable) << status << "/" << filled;
    EXPECT_FALSE(order.removable());
    EXPECT_EQ(order.priceStep(), JQFiveZero(1));
  }
}

TEST_F(JQUOrderTest, FromDictionaryAndMarketPriceText) {
  JQUOrder order;
  EXPECT_EQ(order.type(), JQUOrderType::Normal);
  // The keys and units are the server's: the price is in units of 0.00001 and the times are
  // seconds, whole or fractional. Loading also sets the old price and quantity to the same values,
  // so that a later edit can be compared with them.
  order.initWithDictionary({{"Symbol", "ZZZQ"},
                            {"StockName", "Test"},
                            {"Side", 3},
                            {"OrderId", "987"},
                            {"OrderType", 1},
                            {"OrderStatus", 2},
                            {"Price", 1234500},
                            {"OrderQty", 300},
                            {"CumQty", 100},
                            {"LastError", "bad"},
                            {"CreateTime", 1700000000.5},
                            {"UpdateTime", 1700000100}},
                           caseData().store());
  EXPECT_EQ(order.code(), "ZZZQ");
  EXPECT_EQ(order.side(), 3);
  EXPECT_EQ(order.orderID(), "987");
  EXPECT_EQ(order.status(), 2);
  EXPECT_EQ(order.price(), JQFiveZero(1234500));
  EXPECT_EQ(order.oldPrice(), JQFiveZero(1234500));
  EXPECT_EQ(order.quantity(), 300);
  EXPECT_EQ(order.oldQuantity(), 300);
  EXPECT_EQ(order.successQuantity(), 100);
  EXPECT_EQ(order.lastError(), "bad");
  EXPECT_EQ(order.createdDate(), 1700000000.5);
  EXPECT_EQ(order.updatedDate(), 1700000100.0);
  // Order type 1 is a market order, so the text replaces the number although the price is still
  // stored. Changing the type to normal below brings the same price back as 12.345.
  EXPECT_EQ(order.priceString(), "市价");
  EXPECT_EQ(order.oldPriceString(), "市价");
  order.setType(JQUOrderType::Normal);
  EXPECT_EQ(order.priceString(), "12.345");

  // Wrong types are skipped, not thrown on.
  JQUOrder odd;
  // A field of the wrong type leaves the default in place: the side stays 1, the price 0 and the
  // date unset. One bad field must not cost the whole order.
  odd.initWithDictionary({{"Side", "x"}, {"Price", "1"}, {"CreateTime", "t"}}, caseData().store());
  EXPECT_EQ(odd.side(), 1);
  EXPECT_EQ(odd.price(), JQFiveZero());
  EXPECT_FALSE(odd.createdDate());
}

TEST_F(JQOrderTest, CopyStartsAModification) {
  // The current and old values differ on purpose, so the checks can tell which of the two each
  // field of the copy came from.
  JQHOrder order;
  order.setOrderID("42");
  order.setPrice(JQFiveZero(500));
  order.setOldPrice(JQFiveZero(400));
  order.setQuantity(300);
  order.setOldQuantity(200);
  order.setSuccessQuantity(100);
  order.setSide(2);
  order.setCodeLock(true);
  order.setEnabled(true);
  order.setStatus(1);
  order.setTriggerType(3);
  order.setTriggerPrice(JQFiveZero(12300));
  order.setTriggerExpired(1700000000.0);
  order.setTriggerOrderID(77);
  order.setMakeSerialNumber(9);
  order.setOrderType(JQHOrderType::Conditional);
  order.setCreatedDate(10.0);
  // copy() returns a pointer to a base class. The cast succeeds only if the copy has the market's
  // own class, so the trigger fields are not sliced away.
  auto copy = std::dynamic_pointer_cast<JQHOrder>(order.copy());
  ASSERT_NE(copy, nullptr);
  // The two old values behave differently: the old price stays 400 and does not take the current
  // 500, whereas the old quantity becomes the current 300 instead of the 200 it held.
  EXPECT_EQ(copy->oldPrice(), JQFiveZero(400));
  EXPECT_EQ(copy->oldQuantity(), 300);  // the source's quantity
  EXPECT_EQ(copy->successQuantity(), 100);
  EXPECT_EQ(copy->side(), 2);
  EXPECT_TRUE(copy->codeLock());
  EXPECT_TRUE(copy->enabled());
  EXPECT_EQ(copy->triggerPrice(), JQFiveZero(12300));
  EXPECT_EQ(copy->triggerExpired(), 1700000000.0);
  EXPECT_EQ(copy->triggerOrderID(), 77u);
  EXPECT_EQ(copy->makeSerialNumber(), 9u);
  EXPECT_EQ(copy->orderType(), JQHOrderType::Conditional);
  EXPECT_TRUE(copy->triggerOrder());
  EXPECT_EQ(copy->createdDate(), 10.0);
  EXPECT_TRUE(copy->isEqual(order));

  JQUOrder us;
  us.setType(JQUOrderType::StopLimit);
  us.setStatus(2);
  auto usCopy = std::dynamic_pointer_cast<JQUOrder>(us.copy());
  ASSERT_NE(usCopy, nullptr);
  EXPECT_EQ(usCopy->type(), JQUOrderType::StopLimit);
  EXPECT_EQ(usCopy->status(), 2);
}

TEST_F(JQOrderTest, EqualityHashAndDateOrder) {
  JQHOrder a;
  // Twelve digits do not fit in 32 bits, whose limit is 4294967295, so a narrower conversion of
  // the ID would show in the hash below.
  a.setOrderID("123456789012");
  JQUOrder b;
  b.setOrderID("123456789012");
  JQHOrder c;
  c.setOrderID("7");
  // Equality goes by the order ID alone, even between the two market classes. The hashes must then
  // agree as well, or equal orders would be lost in a hashed container.
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_FALSE(a.isEqual(c));
  JQBaseModel notAnOrder;
  EXPECT_FALSE(a.isEqual(notAnOrder));
  EXPECT_EQ(a.hash(), 123456789012u);
  EXPECT_EQ(a.hash(), b.hash());
  JQHOrder huge;
  huge.setOrderID("99999999999999999999999");  // saturates, never overflows
  EXPECT_EQ(huge.hash(), static_cast<std::size_t>(INT64_MAX));
  // An order without an ID hashes to 0 instead of failing to parse.
  JQHOrder none;
  EXPECT_EQ(none.hash(), 0u);

  a.setCreatedDate(100.0);
  c.setCreatedDate(200.0);
  // A negative result puts the caller first: 100 comes before 200 in ascending order, and the
  // descending form turns the sign around.
  EXPECT_LT(a.compareDateAsc(c), 0);
  EXPECT_GT(a.compareDateDesc(c), 0);
  EXPECT_EQ(a.compareDateAsc(a), 0);
  EXPECT_LT(none.compareDateAsc(a), 0);  // undated sorts oldest
}

TEST_F(JQHOrderTest, TriggerTexts) {
  JQHOrder order;
  EXPECT_EQ(order.triggerDesc(), std::nullopt);
  // 2024-03-05 16:30 UTC is already 03/06 in Hong Kong.
  order.setTriggerExpired(1709656200.0);
  EXPECT_EQ(order.triggerDesc(), "03/06前到达");
  order.setTriggerPrice(JQFiveZero(1234500));
  EXPECT_EQ(order.triggerPriceString(), "12.345");
}

// --- price steps ---

// The tables are handed to the step; only the order's own priceStep and the
// three-argument form read the application data's.
// The stock is one of the case's application data, whose tables it steps by.
class PriceStepTest : public testengine::DataCase {
 protected:
  void SetUp() override {
    // The spread key selects the table in the step data. The stock is also cached in the case's
    // data because the form without tables looks them up there.
    stock_->setSpreadKey(7);
    stock_->setID(7'900'000'001ull);
    caseData().cacheStock(stock_, true);
  }

  // Passes the tables explicitly, so most cases run without touching the application data. A null
  // pointer is allowed and means that there are no tables.
  JQFiveZero step(const std::shared_ptr<JQStock>& stock, int64_t price, bool increase,
                  const nlohmann::json* tables) const {
    return JQHOrder::priceStepForStock(stock, JQFiveZero(price), increase, tables);
  }
  JQFiveZero step(int64_t price, bool increase) const { return step(stock_, price, increase, &spreads_); }

  // Key 7: bands up to 0.25 step 0.001, up to 0.5 step 0.005, up to 10 step 0.01.
  const nlohmann::json spreads_ = {
      {"7", {{{"price", 250}, {"diff", 1}}, {{"price", 500}, {"diff", 5}}, {{"price", 10000}, {"diff", 10}}}},
      {"1", nlohmann::json::array({{{"price", 1000}, {"diff", 2}}})},
      {"8", nlohmann::json::array()}};
  std::shared_ptr<JQStock> stock_ = std::make_shared<JQStock>();
};

TEST_F(PriceStepTest, BandEdgesTakeTheBandInTheDirectionOfTravel) {
  // price (five-zero), step going up, step going down
  const std::tuple<int64_t, int32_t, int32_t> cases[] = {{0, 100, 100},           {100, 100, 100},
                                                         {24900, 100, 100},       {25000, 500, 100},
                                                         {25100, 500, 500},       {30000, 500, 500},
                                                         {49900, 500, 500},       {50000, 1000, 500},
                                                         {50099, 1000, 500},  // 500.99 thousandths is 500
                                                         {50100, 1000, 1000},     {999900, 1000, 1000},
                                                         {1000000, 1000, 1000},   {2000000, 1000, 1000},
                                                         {INT64_MAX, 1000, 1000}, {-100, 100, 100}};
  // Table prices and steps are in thousandths, 100 units each: the edge 250 is 25000 and a diff of
  // 5 is 500. Exactly on an edge, going up takes the next band and going down stays in the lower
  // one. 50099 is cut to 500 thousandths and counts as the edge, while 50100 is past it. Prices
  // beyond the last band keep its step, and negative ones take the first.
  for (const auto& [price, up, down] : cases) {
    EXPECT_EQ(step(price, true), JQFiveZero(up)) << price;
    EXPECT_EQ(step(price, false), JQFiveZero(down)) << price;
  }
}

TEST_F(PriceStepTest, AnOrderStepsUpwardsByTheApplicationDataTables) {
  caseData().setSpreads(std::make_shared<const nlohmann::json>(spreads_));
  JQHOrder order;
  order.setStock(stock_);
  order.setPrice(JQFiveZero(25000));
  EXPECT_EQ(order.priceStep(), JQFiveZero(500));
  // The three-argument form reads the same application data but takes a direction. At 0.250 it
  // gives 100 going down, where the order's own priceStep gave 500, since that one asks for the
  // upward step.
  EXPECT_EQ(JQHOrder::priceStepForStock(stock_, JQFiveZero(25000), false), JQFiveZero(100));
  order.setPrice(JQFiveZero(1000000));
  EXPECT_EQ(order.priceStep(), JQFiveZero(1000));  // the table's last band goes on
  caseData().setSpreads(nullptr);
  EXPECT_EQ(order.priceStep(), JQFiveZero(2000));  // no tables: the exchange's 0.020 from 10.000 up
}

TEST_F(PriceStepTest, MissingKeysAndTables) {
  auto fresh = std::make_shared<JQStock>();
  ASSERT_EQ(fresh->spreadKey(), 0);
  // Key 0 becomes key 1 on the stock itself, then key 1's table applies.
  EXPECT_EQ(step(fresh, 50000, true, &spreads_), JQFiveZero(200));
  EXPECT_EQ(fresh->spreadKey(), 1);
  // Tables exist here but none fits this key, and the step falls back to the smallest, 100. That
  // differs from having no tables at all, where the exchange's own bands apply.
  stock_->setSpreadKey(9);  // no table
  EXPECT_EQ(step(50000, true), JQFiveZero(100));
  stock_->setSpreadKey(8);  // empty table
  EXPECT_EQ(step(50000, false), JQFiveZero(100));
  // No tables at all: the exchange's bands, as the broker checks them.
  const nlohmann::json empty = nlohmann::json::object();
  // A null pointer and an empty object must behave alike. The key is set back to 7 because the
  // checks above left it at 8.
  for (const nlohmann::json* none : {static_cast<const nlohmann::json*>(nullptr), &empty}) {
    stock_->setSpreadKey(7);
    // The built-in bands use the same edge rule: at 0.500 the step is 0.010 going up and 0.005
    // going down.
    EXPECT_EQ(step(stock_, 50000, true, none), JQFiveZero(1000));
    EXPECT_EQ(step(stock_, 50000, false, none), JQFiveZero(500));
    EXPECT_EQ(step(stock_, 38000000, true, none), JQFiveZero(20000));  // 380.000 steps by 0.200
    EXPECT_EQ(step(stock_, 100, true, none), JQFiveZero(100));
  }
}

}  // namespace
