// The highest/lowest scan over chart items and the default price step.

#include "ui/chart/JWQChartCommon.h"

#include <gtest/gtest.h>

#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"

namespace {

// Runs the highest/lowest scan over small hand-made lists of bars and minutes and checks the pair
// it returns, then checks the default price step at the edges of its bands. The accessors handed
// to the scan decide which value is read and which items count, so one list gives different ranges
// for different accessors. In these builders an item type of 0 marks ordinary data, and type 3
// marks a time that the scan must skip.
std::shared_ptr<JQKLineItem> summaryBar(uint32_t close, uint32_t high, uint32_t low, uint64_t volume, int type = 0) {
  auto k = std::make_shared<JQKLineItem>();
  k->setItemType(type);
  k->setPrice(close);
  k->setHighestPrice(high);
  k->setLowestPrice(low);
  k->setVolume(volume);
  return k;
}

std::shared_ptr<JQMinuteItem> minute(uint32_t price, uint64_t volume, int type = 0) {
  auto m = std::make_shared<JQMinuteItem>();
  m->setItemType(type);
  m->setPrice(price);
  m->setVolume(volume);
  return m;
}

using C = JWQChartCommon;

TEST(ChartCommonTest, ScanCountsOnlyValidItemsThatAnswerEveryAccessor) {
  const JQChartItems items = {
      summaryBar(320000, 325000, 318000, 500),
      summaryBar(330000, 331000, 329000, 9000000000ull),
      summaryBar(0, 999999, 1, 7),             // no price: not valid for the chart
      summaryBar(310000, 999999, 1, 7, 3),     // a time still to come
      minute(340000, 4),                // no highest or lowest price
  };
  auto r = C::getHighestValue(items, C::highestPrice, C::lowestPrice, nullptr, C::priceValidForChartCoordinate);
  ASSERT_TRUE(r);
  // 331000 comes from the second bar and 318000 from the first; had either skipped bar counted,
  // the pair would be 999999 and 1.
  EXPECT_EQ(*r, (chartnum::ValueRange{331000, 318000}));
  // With one value accessor in place of the pair, the minute counts too: its 340000 becomes the
  // highest, and 320000 the lowest.
  r = C::getHighestValue(items, nullptr, nullptr, C::price, C::priceValidForChartCoordinate);
  EXPECT_EQ(*r, (chartnum::ValueRange{340000, 320000}));
  // Volumes read as 64-bit values.
  r = C::getHighestValue(items, nullptr, nullptr, C::volume, C::priceValidForChartCoordinate);
  EXPECT_EQ(*r, (chartnum::ValueRange{9000000000ull, 4}));
  EXPECT_FALSE(r->isEmpty());
}

TEST(ChartCommonTest, AnAllSkippedScanAnswersNoRange) {
  const JQChartItems placeholders = {summaryBar(0, 0, 0, 0), summaryBar(5, 6, 4, 1, 3), nullptr};
  auto r = C::getHighestValue(placeholders, nullptr, nullptr, C::price, C::priceValidForChartCoordinate);
  ASSERT_TRUE(r);  // an answer, but not a range
  EXPECT_EQ(r->highest, 0u);
  // Nothing was folded in, so both ends keep their start values, 0 and 2^32 - 1; a highest below
  // the lowest marks the range as empty.
  EXPECT_EQ(r->lowest, 4294967295u);
  EXPECT_TRUE(r->isEmpty());
  EXPECT_FALSE(chartnum::LinearScale::make(double(r->lowest), double(r->highest), 0, 100));
  // Without a validity accessor every item is skipped.
  r = C::getHighestValue({summaryBar(1, 2, 0, 1)}, nullptr, nullptr, C::price, nullptr);
  EXPECT_TRUE(r->isEmpty());
  // An empty list is no answer at all.
  EXPECT_FALSE(C::getHighestValue({}, nullptr, nullptr, C::price, C::priceValidForChartCoordinate));
}

TEST(ChartCommonTest, DefaultPriceStepByBand) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1},         {249, 1},         {250, 5},          {499, 5},          {500, 10},        {9999, 10},
      {10000, 20},    {19999, 20},      {20000, 50},       {99999, 50},       {100000, 100},    {199999, 100},
      {200000, 200},  {499999, 200},    {500000, 500},     {999999, 500},     {1000000, 1000},  {1999999, 1000},
      {2000000, 5000}, {4999999, 5000}, {5000000, 10000},  {4294967295u, 10000},
  };
  // A band's lower edge belongs to it: 249 gives 1, 250 already gives 5.
  for (const auto& [price, step] : cases) EXPECT_EQ(C::defaultPriceStepForPrice(price), step) << price;
}

}  // namespace
