// The spread tables over loopback: results 0, 1 and 2, cut replies.

#include "tests/engine/core/ShortDataFixture.h"

#include <nlohmann/json.hpp>

#include "devbroker/MarketHistory.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPriceUnits.h"
#include "engine/core/JQStock.h"
#include "platform/KeyedArchive.h"

using namespace shortdatatest;

namespace {
const nlohmann::json kExpectedTables = {
    {"1", {{{"price", 10}, {"diff", 1}}, {{"price", 250}, {"diff", 5}}}},
    {"4", {{{"price", 0}, {"diff", 1}}, {{"price", 1000}, {"diff", 10}}}},
};
}  // namespace

TEST_F(ShortDataTest, SpreadResultsStoreReplaceOrKeepTheTables) {
  service_->setSpreadTables({{1, {{10, 1}, {250, 5}}}, {4, {{0, 1}, {1000, 10}}}}, 42);
  ASSERT_TRUE(run());
  // A fresh client asks with sequence 0.
  ASSERT_EQ(service_->requestCount(6502), 1u);
  for (const auto& r : service_->requests())
    if (r.command == 6502) {
      EXPECT_EQ(bodyU32(r, 0), 0u);
    }
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  ASSERT_TRUE(JQAppData::shareInstance()->spreads());
  EXPECT_EQ(*JQAppData::shareInstance()->spreads(), kExpectedTables);
  EXPECT_EQ(platform::KeyedArchive::unarchiveValueWithFile(spreadsFile()), kExpectedTables);
  EXPECT_EQ(defaults.integerForKey(kJQSpreadsClientSequence), 42);

  struct Case {
    const char* name;
    std::vector<ShortDataFault> faults;
  };
  // 1 (nothing new: the server sees the stored sequence), 2 (failure) and a
  // cut reply keep file, tables and sequence, and the chain goes on.
  service_->setSpreadTables({{9, {{1, 1}}}}, 43);
  for (const Case& c : {Case{"nothing new", {ShortDataFault::kNothingNew}}, Case{"failure", {ShortDataFault::kErrorResult}},
                        Case{"cut short", {ShortDataFault::kCutShort}}}) {
    SCOPED_TRACE(c.name);
    service_->scriptFaults(6502, c.faults);
    clearRequests();
    ASSERT_TRUE(run());
    for (const auto& r : service_->requests())
      if (r.command == 6502) {
        EXPECT_EQ(bodyU32(r, 0), 42u);
      }
    EXPECT_EQ(*JQAppData::shareInstance()->spreads(), kExpectedTables);
    EXPECT_EQ(platform::KeyedArchive::unarchiveValueWithFile(spreadsFile()), kExpectedTables);
    EXPECT_EQ(defaults.integerForKey(kJQSpreadsClientSequence), 42);
    EXPECT_EQ(service_->requestCount(6901), 1u);
  }

  // Two tables with one key: the later wins; new tables replace the old whole.
  service_->setSpreadTables({{7, {{1, 1}}}, {7, {{2, 2}}}}, 44);
  ASSERT_TRUE(run());
  const nlohmann::json replaced = {{"7", {{{"price", 2}, {"diff", 2}}}}};
  EXPECT_EQ(*JQAppData::shareInstance()->spreads(), replaced);
  EXPECT_EQ(defaults.integerForKey(kJQSpreadsClientSequence), 44);

  // No tables at all: an empty dictionary is stored.
  service_->setSpreadTables({}, 45);
  ASSERT_TRUE(run());
  EXPECT_EQ(*JQAppData::shareInstance()->spreads(), nlohmann::json::object());
  EXPECT_EQ(platform::KeyedArchive::unarchiveValueWithFile(spreadsFile()), nlohmann::json::object());
}

// The tables the broker serves by default, read by the client's decoder,
// step prices as the broker's market moves them and as the Hong Kong
// exchange does: each band's price is its upper bound.
TEST_F(ShortDataTest, TheServedTablesStepPricesOnTheMarketsGrid) {
  ASSERT_TRUE(run());
  ASSERT_TRUE(JQAppData::shareInstance()->spreads());
  auto stock = std::make_shared<JQStock>();
  stock->setModelSource(parts_->sharedData());  // the tables of the data the connection filled
  stock->setSpreadKey(1);
  struct Case {
    uint32_t price;  // thousandths
    bool up;
    int32_t step;  // thousandths
  };
  const std::vector<Case> cases = {
      {380000, true, 200}, {380000, false, 200},  {500000, true, 500},   {500000, false, 200},
      {200000, true, 200}, {200000, false, 100},  {250, true, 5},        {250, false, 1},
      {9990, true, 10},    {10000, true, 20},     {10000, false, 10},    {62000, true, 50},
      {3500, true, 10},    {1200000, true, 1000}, {9990000, true, 5000}, {1, true, 1},
  };
  const devbroker::MarketInstrument hongKong{1, "", 1, 1, 1, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + (c.up ? " up" : " down"));
    EXPECT_EQ(JQHOrder::priceStepForStock(stock, JQFiveZero::fromThousandths(JQThousandths(c.price)), c.up),
              JQFiveZero::fromThousandths(JQThousandths(static_cast<uint32_t>(c.step))));
    // The broker's market moves by the step of the band a price lies in.
    const uint32_t inBand = c.up ? c.price + 1 : c.price;
    EXPECT_EQ(devbroker::MarketHistory::tickSize(hongKong, inBand > 9995000 ? 9995000 : inBand),
              static_cast<uint32_t>(c.step));
  }
  // US stocks: a thousandth up to a dollar, a cent above.
  stock->setSpreadKey(4);
  EXPECT_EQ(JQHOrder::priceStepForStock(stock, JQFiveZero(int64_t{190000} * 100), true), JQFiveZero(10 * 100));
  EXPECT_EQ(JQHOrder::priceStepForStock(stock, JQFiveZero(int64_t{800} * 100), true), JQFiveZero(1 * 100));
}
