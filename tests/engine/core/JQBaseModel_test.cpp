/*
 * Checks how a model gets its code, symbol and name from a reply dictionary or from a stock, how
 * the code alone changes the price text, and what a copy shares with its source. Stocks are looked
 * up through the shared app data, while the fixture passes its store to the dictionary calls. A
 * second small fixture covers the text form of a string array.
 */
#include "engine/core/JQBaseModel.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQArrayDescription.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

namespace {

class JQBaseModelTest : public testengine::DataCase {};
class JQArrayDescriptionTest : public testengine::DataCase {};

struct JQBaseModelEnvironment : ::testing::Environment {
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
// Initialising this variable is what registers the environment. Nothing reads the pointer, hence
// maybe_unused.
[[maybe_unused]] auto* const gJQBaseModelEnv = testsupport::addFileEnvironment(__FILE__, new JQBaseModelEnvironment);

TEST_F(JQBaseModelTest, FromDictionaryWithAndWithoutAStock) {
  JQBaseModel unknown;
  unknown.initWithDictionary({{"Symbol", "ZZZZ"}, {"StockName", "Nobody"}}, caseData().store());
  EXPECT_EQ(unknown.code(), "ZZZZ");
  EXPECT_EQ(unknown.symbol(), "ZZZZ");
  EXPECT_EQ(unknown.name(), "Nobody");
  EXPECT_EQ(unknown.stock(), nullptr);

  JQBaseModel known;
  known.initWithDictionary({{"Symbol", "AAPL"}, {"StockName", "whatever"}}, caseData().store());
  ASSERT_NE(known.stock(), nullptr);
  // Pointer equality: the model refers to the shared stock object itself, whose name wins over the
  // "whatever" in the dictionary.
  EXPECT_EQ(known.stock(), JQAppData::shareInstance()->stockByCode("AAPL"));
  EXPECT_EQ(known.name(), known.stock()->name());
  EXPECT_EQ(known.symbol(), "AAPL");

  // A malformed reply leaves the model empty.
  JQBaseModel bad;
  bad.initWithDictionary(nlohmann::json::array({1, 2}), caseData().store());
  EXPECT_TRUE(bad.code().empty());
  bad.initWithDictionary({{"Symbol", 5}}, caseData().store());
  EXPECT_TRUE(bad.code().empty());
}

TEST_F(JQBaseModelTest, NilStockKeepsTheTexts) {
  JQBaseModel model;
  model.setStock(JQAppData::shareInstance()->stockByCode("00700"));
  EXPECT_EQ(model.symbol(), "00700.HK");
  // Dropping the stock must not wipe the texts it supplied earlier.
  model.setStock(nullptr);
  EXPECT_EQ(model.code(), "00700");
  EXPECT_EQ(model.symbol(), "00700.HK");
}

TEST_F(JQBaseModelTest, PriceString) {
  JQBaseModel hk;
  hk.setCode("00700");
  hk.setPrice(JQFiveZero(123450000));  // 1,234.5
  EXPECT_EQ(hk.priceString(), "1234.500");
  JQBaseModel us;
  // Only the code differs from the model above, so it alone selects two grouped decimals instead
  // of three ungrouped ones.
  us.setCode("AAPL");
  us.setPrice(JQFiveZero(123450000));
  EXPECT_EQ(us.priceString(), "1,234.50");
}

TEST_F(JQBaseModelTest, CopyKeepsTheClassAndCopiesTheStock) {
  JQHOrder order;
  order.setStock(JQAppData::shareInstance()->stockByCode("00005"));
  order.setPrice(JQFiveZero(5));
  order.setQuantity(400);
  order.setStatus(4);
  order.setOrderID("123");
  auto copy = order.copy();
  auto* hOrder = dynamic_cast<JQHOrder*>(copy.get());
  ASSERT_NE(hOrder, nullptr);
  EXPECT_EQ(hOrder->status(), 4);
  EXPECT_EQ(hOrder->orderID(), "123");
  EXPECT_EQ(hOrder->quantity(), 400);
  ASSERT_NE(hOrder->stock(), nullptr);
  // The copy owns a different stock object with equal content.
  EXPECT_NE(hOrder->stock(), order.stock());
  EXPECT_TRUE(hOrder->stock()->isEqual(*order.stock()));
}

TEST_F(JQArrayDescriptionTest, Lines) {
  EXPECT_EQ(jqArrayDescription({}), "empty array");
  // The last element also gets a comma and newline, which leaves the blank line before the brace.
  EXPECT_EQ(jqArrayDescription({"a", "b"}), "\ncount:2{\n\"a\",\n\"b\",\n\n}");
}

}  // namespace
