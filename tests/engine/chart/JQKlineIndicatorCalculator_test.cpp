/*
 * Checks the calculation of indicator lines from chart bars by type number, the marker that stands
 * for "no value", and the search for the highest and lowest value of the shown lines. The fixture
 * supplies artificial bars and the settings by type, and the calculator's static functions return
 * one result item per bar. The range test skips the calculation: it stores chosen values in the
 * bars' own dictionaries, where the search looks for them. Settings are shared objects, so
 * switching a line off changes what later lookups see.
 */
#include "engine/chart/JQKlineIndicatorCalculator.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <bit>
#include <cmath>
#include <limits>

#include "engine/chart/JQIndicatorItemBOLL.h"
#include "engine/chart/JQIndicatorItemMA.h"
#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/chart/JQKLineItem.h"
#include "tests/engine/chart/CaseIndicatorSettings.h"
#include "tests/engine/chart/IndicatorReference.h"

namespace {

using indicator_reference::valuesOf;

// Markers are compared for exact equality, so the constant is kept in double, the type the results
// are read in.
constexpr double kNoValueMarker = kJQIndicatorNoValueDouble;

// The case's settings read the application database of the case's fresh
// data root.
class Calculator : public testengine::DataCase {
 protected:
  charttest::CaseIndicatorSettings indicatorSettings_{caseData()};

  // The case's own setting of a type, which the calculator is handed.
  std::shared_ptr<JQIndicatorSetting> settingOf(int type) {
    return indicatorSettings_.settings().getIndicatorSettingOfType(type);
  }

  void SetUp() override {
    // Tests switch lines off; every test starts from the defaults.
    for (int type = 1; type <= 12; ++type) {
      // The lookup returns the cached object, so resetting it here also resets what later
      // settingOf calls in the test receive.
      auto shared = settingOf(type);
      shared->resetParamaters();
    }
  }

  // Makes repeatable bars whose price wanders within 300 points: 10000, 10037, up to 10296 at bar
  // 8, then back to 10033 at bar 9, since 333 % 300 is 33. Low, open, price and high keep their
  // natural order at c - 60, c - 20, c and c + 50.
  static JQChartItems bars(size_t count) {
    JQChartItems items;
    for (size_t j = 0; j < count; ++j) {
      auto bar = std::make_shared<JQKLineItem>();
      const uint32_t c = 10000 + uint32_t(j * 37 % 300);
      bar->setPrice(c);
      bar->setOpenPrice(c - 20);
      bar->setHighestPrice(c + 50);
      bar->setLowestPrice(c - 60);
      bar->setVolume(1000 + j);
      items.push_back(bar);
    }
    return items;
  }

  // Stores one entry per item under the type, as the chart data does.
  static void store(const JQChartItems& items, int type, std::vector<std::vector<double>> values) {
    // The values are indexed without a check, so the caller must pass at least one row per item.
    for (size_t k = 0; k < items.size(); ++k) {
      auto entry = std::make_shared<JQIndicatorItemMA>();
      entry->setAryValue(values[k]);
      items[k]->dicIndicatorItems()[unsigned(type)] = entry;
    }
  }
};

TEST_F(Calculator, DispatchesByTypeAndRefusesUnknownTypes) {
  // Types 0 and 13 lie just outside the valid range. Bars and setting are usable, so the type is
  // what makes the call fail.
  EXPECT_FALSE(
      JQKlineIndicatorCalculator::calculateWithItems(bars(40), 0, settingOf(JQIndicatorTypeMA).get(), nullptr));
  EXPECT_FALSE(
      JQKlineIndicatorCalculator::calculateWithItems(bars(40), 13, settingOf(JQIndicatorTypeMA).get(), nullptr));
  // A known type without a setting to read has nothing to calculate by.
  EXPECT_FALSE(JQKlineIndicatorCalculator::calculateWithItems(bars(40), JQIndicatorTypeMA, nullptr, nullptr));
  EXPECT_FALSE(JQKlineIndicatorCalculator::itemClassOfIndicatorType(0));
  EXPECT_STREQ(JQKlineIndicatorCalculator::itemClassOfIndicatorType(1)->className, "JQIndicatorItemVOL");
  EXPECT_STREQ(JQKlineIndicatorCalculator::itemClassOfIndicatorType(12)->className, "JQIndicatorItemSAR");
  const auto items = bars(80);
  for (int type = 1; type <= 12; ++type) {
    const auto result = JQKlineIndicatorCalculator::calculateWithItems(items, type, settingOf(type).get(), nullptr);
    ASSERT_TRUE(result) << type;
    // One result per bar, including early bars that a long period cannot cover, so a result can be
    // matched to its bar by index.
    ASSERT_EQ(result->size(), items.size()) << type;
    EXPECT_STREQ((*result)[0]->className(), JQKlineIndicatorCalculator::itemClassOfIndicatorType(type)->className);
  }
  // No bars gives a null result, not an empty list.
  EXPECT_FALSE(JQKlineIndicatorCalculator::calculateWithItems({}, 9, settingOf(9).get(), nullptr));
}

TEST_F(Calculator, TrailingFutureItemsHoldMarkersOnly) {
  auto items = bars(40);
  // Bars 37 to 39 become the future tail, leaving 37 real ones.
  for (size_t k = 37; k < 40; ++k) items[k]->setItemType(JQChartDataItemTypeFuture);
  for (int type : {JQIndicatorTypeMA, JQIndicatorTypeMACD, JQIndicatorTypeKDJ}) {
    const auto result = JQKlineIndicatorCalculator::calculateWithItems(items, type, settingOf(type).get(), nullptr);
    ASSERT_TRUE(result);
    for (size_t k = 37; k < 40; ++k)
      for (double v : (*result)[k]->aryValue()) EXPECT_EQ(v, kNoValueMarker) << type << " " << k;
    // Bar 36 is the last real one and must keep its value, so the markers start exactly at the
    // tail. Just the first line is checked, because MA's longest default period, 60, exceeds the
    // 37 real bars.
    EXPECT_NE((*result)[36]->aryValue()[0], kNoValueMarker) << type;
  }
}

TEST_F(Calculator, NormalisationLeavesArraysOfOtherLengthsAlone) {
  auto items = bars(3);
  items[2]->setItemType(JQChartDataItemTypeFuture);
  JQIndicatorItems values;
  for (int k = 0; k < 2; ++k) {
    values.push_back(std::make_shared<JQIndicatorItemMA>());
    values.back()->aryValue() = {1.5};
  }
  // Two results against three bars: the lengths differ, so nothing may change. Results and bars
  // are matched by index, which means nothing here.
  JQIndicatorItem::normalizeIndicatorItems(values, items);
  EXPECT_EQ(valuesOf(values[1]), (std::vector<double>{1.5}));
  values.push_back(std::make_shared<JQIndicatorItemMA>());
  values.back()->aryValue() = {2.5, 3.5};
  // With the third result added the lengths agree. The result at the future bar has both numbers
  // replaced by markers and keeps its length, while the earlier one is untouched.
  JQIndicatorItem::normalizeIndicatorItems(values, items);
  EXPECT_EQ(valuesOf(values[2]), (std::vector<double>{kNoValueMarker, kNoValueMarker}));
  EXPECT_EQ(valuesOf(values[1]), (std::vector<double>{1.5}));
}

TEST_F(Calculator, HighestAndLowestOfTheShownLines) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The smallest positive double, far below normal precision. Counted as a real value, it would
  // become the lowest in the case that uses it.
  const double subnormal = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* what;
    std::vector<std::vector<double>> values;  // two lines of MA shown, two hidden
    double highest, lowest;
  };
  // The hidden lines hold 99 or -99 in the first two cases and would show up if counted. With
  // negatives alone the highest stays at 0.0, not -1.0, while the lowest is -3.5. A true 0.0 does
  // count as lowest, unlike the subnormal number. An entry shorter than the line count contributes
  // what it has: 7.0 and 3.0.
  const Case cases[] = {
      {"negatives", {{-3.5, -1.0, 99, 99}, {-1.0, -2.0, -99, 99}}, 0.0, -3.5},
      {"zero and positive", {{0.0, 2.0, 99, 99}, {1.0, 0.5, 99, -99}}, 2.0, 0.0},
      {"markers only", {{kNoValueMarker, kNoValueMarker, 5, 5}, {kNoValueMarker, kNoValueMarker, 5, 5}}, 0.0, 0.0},
      {"skips non-finite and subnormal", {{inf, nan, 0, 0}, {subnormal, 4.0, 0, 0}}, 4.0, 4.0},
      {"short entries", {{7.0}, {kNoValueMarker, 3.0, 1, 1}}, 7.0, 3.0},
  };
  auto setting = settingOf(JQIndicatorTypeMA);
  // Shows the first two lines and hides the others. This edits the shared setting, so the
  // settingOf call in the loop passes the same flags.
  setting->aryState() = {1, 1, 0, 0};
  for (const auto& c : cases) {
    const auto items = bars(2);
    store(items, JQIndicatorTypeMA, c.values);
    // Starting at -1 makes it visible that a result of 0.0 was written and not left over.
    double highest = -1, lowest = -1;
    ASSERT_TRUE(JQKlineIndicatorCalculator::getHighestValue(highest, lowest, items, JQIndicatorTypeMA,
                                                            settingOf(JQIndicatorTypeMA).get()))
        << c.what;
    EXPECT_EQ(highest, c.highest) << c.what;
    EXPECT_EQ(lowest, c.lowest) << c.what;
  }
  // Every line off: nothing qualifies.
  const auto items = bars(2);
  store(items, JQIndicatorTypeMA, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  setting->aryState() = {0, 0, 0, 0};
  double highest = -1, lowest = -1;
  ASSERT_TRUE(JQKlineIndicatorCalculator::getHighestValue(highest, lowest, items, JQIndicatorTypeMA,
                                                          settingOf(JQIndicatorTypeMA).get()));
  EXPECT_EQ(highest, 0.0);
  EXPECT_EQ(lowest, 0.0);
  // Items without an entry of the type are skipped; no items leaves the out-values alone.
  ASSERT_TRUE(JQKlineIndicatorCalculator::getHighestValue(highest, lowest, bars(3), JQIndicatorTypeVOL,
                                                          settingOf(JQIndicatorTypeVOL).get()));
  // The three refused calls below, for no items, an unknown type and no setting, must leave both
  // values at 42.
  highest = lowest = 42;
  EXPECT_FALSE(JQKlineIndicatorCalculator::getHighestValue(highest, lowest, {}, JQIndicatorTypeMA,
                                                           settingOf(JQIndicatorTypeMA).get()));
  EXPECT_FALSE(
      JQKlineIndicatorCalculator::getHighestValue(highest, lowest, items, 13, settingOf(JQIndicatorTypeMA).get()));
  EXPECT_FALSE(JQKlineIndicatorCalculator::getHighestValue(highest, lowest, items, JQIndicatorTypeMA, nullptr));
  EXPECT_EQ(highest, 42);
  EXPECT_EQ(lowest, 42);
}

TEST(IndicatorItem, MarkerAndDescription) {
  // Pins the marker's exact bit pattern, since a float one step away would no longer compare equal
  // to it.
  EXPECT_EQ(std::bit_cast<uint32_t>(kJQIndicatorNoValue), 0x51BC255Fu);
  // Widening a float to double is exact. Neighbouring floats of this size are 8192 apart, which is
  // why the value is not a rounder number.
  EXPECT_EQ(static_cast<double>(kJQIndicatorNoValue), 101010104320.0);
  JQIndicatorItemMA item;
  EXPECT_TRUE(item.aryValue().empty());
  item.aryValue() = {1.5, 2};
  EXPECT_EQ(item.description(), "(1.5, 2)");
  JQIndicatorItemBOLL boll;
  boll.aryValue() = {1, 2.5, 0.25};
  // BOLL has its own format, with names in the order mid, up, down and six decimals, where the
  // general one lists the numbers in brackets.
  EXPECT_EQ(boll.description(), "mid:1.000000, up:2.500000, down:0.250000");
}

}  // namespace
