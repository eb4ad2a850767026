// The stocks and clocks chart data reads: each environment reads the
// application data it was made over, whichever data is current, and one
// that outlived its data reads nothing of it.

#include "engine/chart/ChartDataEnvironment.h"

#include "engine/chart/JQChartData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQUserData.h"
#include "tests/engine/chart/ChartDataTestSupport.h"
#include "tests/support/CaseData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint64_t kEnvironmentStock = 811;

std::shared_ptr<JQStock> cacheStockIn(JQAppData& data, uint8_t marketID, const std::string& code) {
  auto stock = std::make_shared<JQStock>();
  stock->setID(kEnvironmentStock);
  stock->setMarketID(marketID);
  stock->setCode(code);
  return data.cacheStock(stock, true);
}

class ChartDataEnvironmentTest : public testengine::DataCase {};

TEST_F(ChartDataEnvironmentTest, EachReadsTheDataItWasMadeOver) {
  // The case's data: the stock in Hong Kong, a live user. The other data,
  // made after and so current: the same ID in the US, a delayed user.
  cacheStockIn(caseData(), 1, "00811");
  caseData().setServerTime(1'500'000'000.0);
  auto live = std::make_shared<JQUserData>();
  live->setQuoteServerState(JQQuoteServerStateRealTime);
  caseData().setUser(live);
  testengine::DataParts other;
  cacheStockIn(other.data(), 10, "USX");
  other.data().setServerTime(1'600'000'000.0);
  auto delayed = std::make_shared<JQUserData>();
  delayed->setQuoteServerState(JQQuoteServerStateDelayed);
  other.data().setUser(delayed);

  const ChartDataEnvironment mine(parts_.sharedData());
  const ChartDataEnvironment theirs(other.sharedData());
  ASSERT_NE(mine.stockByID(kEnvironmentStock), nullptr);
  ASSERT_NE(theirs.stockByID(kEnvironmentStock), nullptr);
  EXPECT_EQ(mine.stockByID(kEnvironmentStock)->code(), "00811");
  EXPECT_EQ(theirs.stockByID(kEnvironmentStock)->code(), "USX");
  EXPECT_EQ(&mine.calendarForStockID(kEnvironmentStock), &JQCalendar::calendarWithMarketID(1));
  EXPECT_EQ(&theirs.calendarForStockID(kEnvironmentStock), &JQCalendar::calendarWithMarketID(10));
  EXPECT_EQ(mine.serverTime(), 1'500'000'000u);
  EXPECT_EQ(theirs.serverTime(), 1'600'000'000u);
  EXPECT_FALSE(mine.isQuoteServerDelay());
  EXPECT_TRUE(theirs.isQuoteServerDelay());
  EXPECT_EQ(mine.quoteNow(), 1'500'000'000u);
  EXPECT_EQ(theirs.quoteNow(), 1'600'000'000u - 900);

  // Chart data lays itself out by its own stock's market: the Hong Kong
  // table fits the case's stock only.
  const auto table = charttest::hkMinuteTable({{2021, 1, 4}});
  auto hongKong = JQChartData::chartDataWithStockID(kEnvironmentStock, 1, mine);
  auto us = JQChartData::chartDataWithStockID(kEnvironmentStock, 1, theirs);
  hongKong->updateDataSectionWithTradeTimeTable(*table, 0);
  us->updateDataSectionWithTradeTimeTable(*table, 0);
  EXPECT_FALSE(hongKong->aryDataSections().empty());
  EXPECT_TRUE(us->aryDataSections().empty());
  for (const auto& section : hongKong->aryDataSections())
    EXPECT_EQ(section->environment().stockByID(kEnvironmentStock)->code(), "00811")
        << "each section reads its chart data's";
}

TEST_F(ChartDataEnvironmentTest, OneThatOutlivedItsDataReadsNothing) {
  auto other = std::make_unique<testengine::DataParts>();
  cacheStockIn(other->data(), 10, "USX");
  other->data().setServerTime(1'600'000'000.0);
  std::weak_ptr<JQAppData> data = other->sharedData();
  const ChartDataEnvironment environment(data);
  ASSERT_NE(environment.stockByID(kEnvironmentStock), nullptr);
  caseData().setServerTime(1'500'000'000.0);
  cacheStockIn(caseData(), 1, "00811");

  other.reset();
  EXPECT_TRUE(data.expired()) << "the environment holds no data alive";
  EXPECT_EQ(environment.stockByID(kEnvironmentStock), nullptr) << "not the stock of the data current now";
  EXPECT_EQ(environment.serverTime(), std::nullopt);
  EXPECT_EQ(environment.quoteNow(), std::nullopt);
  EXPECT_FALSE(environment.isQuoteServerDelay());
  EXPECT_EQ(&environment.calendarForStockID(kEnvironmentStock), &JQCalendar::calendarWithMarketID(0));
}

}  // namespace
