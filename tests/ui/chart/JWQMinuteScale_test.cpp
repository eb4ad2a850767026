// The minute chart's grid, price scale with tick snapping, volume scale and
// pre-open band, as plain functions of the areas and prices.

#include "ui/chart/JWQMinuteScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using uikit::Rect;

namespace {

// A price area of `height` points at y 56 (a volume area under it).
JWQMinuteScale::Grid gridOfHeight(double height, double volumeHeight = 42) {
  return JWQMinuteScale::grid({40, 56, 230, height}, {40, 14, 230, volumeHeight});
}

TEST(MinuteScaleGridTest, EvenPriceGapsCentredAndWholeVolumeGaps) {
  struct Case {
    double priceHeight, volumeHeight;
    int gaps;
    double baseY;
    int volumeGaps;
  };
  const Case cases[] = {
      {124, 42, 4, 56 + 16, 1},  // 5 gaps fit: 4 used, centred
      {138, 46, 6, 56 + 0, 2},   // exactly 6
      {169, 22, 6, 56 + 15, 0},  // 7 fit: 6; a volume area below one gap
      {45, 23, 0, 56 + 22, 1},   // one gap fits: no even count
      {0, 0, 0, 56, 0},
      {-30, -5, 0, 56 - 15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priceHeight);
    const auto g = gridOfHeight(c.priceHeight, c.volumeHeight);
    EXPECT_EQ(g.priceGapCount, c.gaps);
    EXPECT_EQ(g.priceBaseY, c.baseY);
    EXPECT_EQ(g.volumeGapCount, c.volumeGaps);
    EXPECT_EQ(g.volumeBaseY, 14);
    EXPECT_EQ(g.drawMinuteRect(), (Rect{40, c.baseY, 230, c.gaps * 23.0}));
    EXPECT_EQ(g.drawVolumeRect(), (Rect{40, 14, 230, c.volumeGaps * 23.0}));
  }
}

TEST(MinuteScaleGridTest, DegenerateAreasStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double h : {inf, -inf, nan, 1e300, 1e20}) {
    const auto g = JWQMinuteScale::grid({0, nan, 10, h}, {0, inf, 10, h});
    EXPECT_GE(g.priceGapCount, 0);
    EXPECT_LE(g.priceGapCount, JWQMinuteScale::kMaxGapCount);
    EXPECT_EQ(g.priceGapCount % 2, 0);
    EXPECT_LE(g.volumeGapCount, JWQMinuteScale::kMaxGapCount);
    const auto p = JWQMinuteScale::priceScale(g, 9800, 10400, 10000, 2000);
    EXPECT_TRUE(std::isfinite(p.price2YRatio));
    EXPECT_GE(p.price2YRatio, 0);
  }
}

TEST(MinuteScalePriceTest, SnapsEachGapToWholeTicks) {
  // Close 10.000, prices 9.800 to 10.400, a tick of 0.020 (2,000 from the
  // trade engine), six gaps: d = 400, q = 40, q' = 42, m = 7.
  const auto g = gridOfHeight(150);
  ASSERT_EQ(g.priceGapCount, 6);
  const auto p = JWQMinuteScale::priceScale(g, 9800, 10400, 10000, 2000);
  EXPECT_DOUBLE_EQ(p.priceStep, 0.140);
  EXPECT_DOUBLE_EQ(p.price2YRatio, 140.0 / 23);
  EXPECT_EQ(p.lowestPrice, 9580u);
  EXPECT_EQ(p.centerPrice, 10000u);
  EXPECT_DOUBLE_EQ(p.pricePercentStep, 1.4);
  // The close on the centre line, 9.580 on the lowest and 10.420 on the top one.
  const double base = g.priceBaseY;
  EXPECT_DOUBLE_EQ(p.centerPriceY, base + 69);
  EXPECT_NEAR(p.lowestPriceY, base, 1e-9);
  EXPECT_NEAR(p.lowestPriceY + (10420 - 9580) / p.price2YRatio, base + 138, 1e-9);
  // Seven marks a gap, about 3.3 points apart.
  EXPECT_EQ(p.marksPerGap, 7);
  EXPECT_EQ(p.markCount, 43);
  EXPECT_NEAR(p.markGap, 23.0 / 7, 1e-9);
}

TEST(MinuteScalePriceTest, ScaleCases) {
  struct Case {
    const char* what;
    uint32_t low, high, close;
    int32_t tick;
    double step;       // priceStep
    uint32_t lowest;   // lowestPrice
    double perPoint;   // price2YRatio
    int marksPerGap;   // 0: no marks
  };
  const Case cases[] = {
      {"flat day, no snapping", 10000, 10000, 10000, 99, 0.001, 9997, 3.0 / 69, 0},
      {"unsnapped excursion", 9800, 10400, 10000, 0, 0.4 / 3, 9600, 400.0 / 69, 0},
      {"below the close is larger", 9500, 10100, 10000, 50, 0.5 / 3, 9500, 500.0 / 69, 0},
      {"the plain tick fits", 9960, 10040, 10000, 2000, 0.020, 9940, 20.0 / 23, 1},
      {"q equal to the rows", 9970, 10030, 10000, 1000, 0.020, 9940, 20.0 / 23, 2},
      {"odd q", 9975, 10035, 10000, 1000, 0.020, 9940, 20.0 / 23, 2},
      {"flat day, a tick wider than its span", 10000, 10000, 10000, 2000, 0.001, 9997, 3.0 / 69, 0},
  };
  const auto g = gridOfHeight(150);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = JWQMinuteScale::priceScale(g, c.low, c.high, c.close, c.tick);
    EXPECT_NEAR(p.priceStep, c.step, 1e-12);
    EXPECT_EQ(p.lowestPrice, c.lowest);
    EXPECT_NEAR(p.price2YRatio, c.perPoint, 1e-12);
    EXPECT_EQ(p.markCount > 0 ? p.marksPerGap : 0, c.marksPerGap);
    // Whatever the case, the close sits on the centre line.
    EXPECT_NEAR(p.lowestPriceY + (double(c.close) - p.lowestPrice) / p.price2YRatio, p.centerPriceY, 1e-9);
    EXPECT_NEAR(p.pricePercentStep, p.priceStep * 100 / (c.close / 1000.0), 1e-12);
  }
}

TEST(MinuteScalePriceTest, AnExcursionBeyondTheCloseStillMatchesTheLabels) {
  // A close of 0.100 and prices up to 0.400: the scale bottoms out at 0 and
  // the highest price reaches the top line, as the labels (close + 3 steps)
  // say.
  const auto g = gridOfHeight(150);
  const auto p = JWQMinuteScale::priceScale(g, 90, 400, 100, 0);
  EXPECT_EQ(p.lowestPrice, 0u);
  EXPECT_DOUBLE_EQ(p.priceStep, 0.1);
  EXPECT_NEAR(p.lowestPriceY + 400 / p.price2YRatio, g.priceBaseY + 138, 1e-9);
  EXPECT_NEAR(p.lowestPriceY + 100 / p.price2YRatio, p.centerPriceY, 1e-9);
}

TEST(MinuteScalePriceTest, NoGridGivesNoRatioAndACloseOfZeroNoPercent) {
  const auto none = JWQMinuteScale::priceScale(gridOfHeight(45), 9800, 10400, 10000, 2000);
  EXPECT_EQ(none.price2YRatio, 0);
  EXPECT_EQ(none.priceStep, 0);
  EXPECT_EQ(none.markCount, 0);
  const auto zero = JWQMinuteScale::priceScale(gridOfHeight(150), 0, 0, 0, 0);
  EXPECT_EQ(zero.pricePercentStep, 0);
  EXPECT_GT(zero.price2YRatio, 0);
  EXPECT_EQ(zero.lowestPrice, 0u);
}

TEST(MinuteScaleVolumeTest, SharesPerPointOverTheVolumeGrid) {
  EXPECT_DOUBLE_EQ(JWQMinuteScale::volumeRatio(gridOfHeight(124, 73), 17000, 0), 17000.0 / 69);
  EXPECT_EQ(JWQMinuteScale::volumeRatio(gridOfHeight(124, 22), 17000, 0), 0);
  EXPECT_EQ(JWQMinuteScale::volumeRatio(gridOfHeight(124, 73), 0, 10), 0);
}

TEST(MinuteScaleBandTest, PreOpenBands) {
  struct Case {
    const char* what;
    uint32_t close, price;
    int32_t tick;
    double height;
    uint32_t lowest, highest;
  };
  const Case cases[] = {
      {"close and price equal: m = 3 ticks", 10000, 10000, 2000, 176, 9940, 10060},
      {"no price yet", 10000, 0, 2000, 176, 9940, 10060},
      {"small tick: the default step of the band", 10000, 10000, 50, 176, 9940, 10060},
      {"price and close differ", 10000, 10200, 2000, 176, 9980, 10220},
      {"a step below the smaller would go under one step", 30, 25, 2000, 176, 25, 50},
      {"the band reaches below zero", 50, 50, 2000, 176, 0, 110},
      {"no room for a gap", 10000, 10000, 2000, 20, 10000, 10000},
      {"no close", 0, 10000, 2000, 176, 0, 0},
      {"at the top of the range", 4294967295u, 4294967000u, 2000, 176, 4294966980u, 4294967295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto band = JWQMinuteScale::preOpenBand(c.close, c.price, c.tick, c.height);
    EXPECT_EQ(band.lowest, c.lowest);
    EXPECT_EQ(band.highest, c.highest);
  }
}

}  // namespace
