// What a drawing pass of the minute chart plots: thinned line points, bars
// by direction and their widths, minutes without a price, the end of the
// line at the first minute to come.

#include "ui/chart/JWQMinutePlot.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/chart/JQMinuteItem.h"

using uikit::Point;
using uikit::Rect;

namespace {

struct Minute {
  uint32_t price;
  uint32_t average = 0;
  uint64_t volume = 100;
  int type = JQChartDataItemTypeNormal;
};

JQChartItems minutes(const std::vector<Minute>& list) {
  JQChartItems items;
  uint32_t t = 1614562200;
  for (const auto& m : list) {
    auto item = std::make_shared<JQMinuteItem>();
    item->setTime(t += 60);
    item->setPrice(m.price);
    item->setAverage(m.average ? m.average : m.price);
    item->setVolume(m.volume);
    item->setItemType(m.type);
    items.push_back(item);
  }
  return items;
}

// Centres one `pitch` apart, from the graph's left edge.
std::vector<double> plotCentres(size_t n, double pitch) {
  std::vector<double> c;
  for (size_t i = 0; i < n; ++i) c.push_back(pitch * (double(i) + 0.5));
  return c;
}

// A price grid at y 50 over prices from 1.000, ten thousandths a point; a
// volume grid at y 14, 23 high, 100 shares a point.
JWQMinutePlot::Scale phoneScale(double pitch) {
  JWQMinutePlot::Scale s;
  s.drawMinuteRect = {40, 50, 200, 92};
  s.drawVolumeRect = {40, 14, 200, 23};
  s.lowestPrice = 1000;
  s.lowestPriceY = 50;
  s.price2YRatio = 10;
  s.volume2YRatio = 100;
  s.itemWidth = pitch;
  s.itemDisplayWidth = pitch > 1 ? pitch - 1 : pitch;
  return s;
}

JWQMinutePlot plot(const JQChartItems& items, double pitch, const JQSnapshotItem* left = nullptr,
                   JWQMinutePlot::Scale scale = {}) {
  if (scale.price2YRatio == 0 && scale.volume2YRatio == 0) scale = phoneScale(pitch);
  return JWQMinutePlot::make(items, items.size(), plotCentres(items.size(), pitch), left, scale);
}

TEST(MinutePlotTest, PointsCloserThanOnePointAreDropped) {
  // Half a point apart (two minutes a column): a point is kept when it lies
  // a point away in y, or else a point away in x.
  const auto p = plot(minutes({{1000}, {1005}, {1010}, {1010}, {1010}, {1014}, {1019}}), 0.5);
  const std::vector<Point> expected{{40, 50}, {41, 51}, {42, 51}, {43, 51.9}};
  ASSERT_EQ(p.pricePoints.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(p.pricePoints[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(p.pricePoints[i].y, expected[i].y) << i;
  }
  // The average line is thinned against its own last point.
  EXPECT_EQ(p.averagePoints.size(), expected.size());
}

TEST(MinutePlotTest, AveragesCarryOnAndPricesBelowTheScaleSitAtItsBottom) {
  // A minute without a price continues at the previous price and average;
  // a price below the lowest of the scale is drawn at the bottom.
  const auto p = plot(minutes({{1100, 1080}, {0, 0}, {900, 950}, {1200, 1100}}), 4);
  ASSERT_EQ(p.pricePoints.size(), 4u);
  EXPECT_DOUBLE_EQ(p.pricePoints[1].y, p.pricePoints[0].y);
  EXPECT_DOUBLE_EQ(p.averagePoints[1].y, p.averagePoints[0].y);
  EXPECT_DOUBLE_EQ(p.pricePoints[2].y, 50);
  EXPECT_DOUBLE_EQ(p.averagePoints[2].y, 50);
  EXPECT_DOUBLE_EQ(p.pricePoints[3].y, 70);
  // Wide items: x is the truncated centre less half the display width.
  EXPECT_DOUBLE_EQ(p.pricePoints[0].x, 40 + 2 - 1);
  EXPECT_DOUBLE_EQ(p.pricePoints[3].x, 40 + 14 - 1);
}

TEST(MinutePlotTest, BarsTakeTheDirectionOfTheirMinute) {
  // Against the minute before, else the one before that, else the previous
  // bar's colour; the first compares with the item left of the range.
  auto left = std::make_shared<JQMinuteItem>();
  left->setPrice(1020);
  const auto p = plot(minutes({{1010}, {1015}, {1015}, {1012}, {1012}, {1012}, {1012, 0, 0}, {1030}, {1030}}), 4,
                      left.get());
  // Bar x (centre 4i + 2 truncated, less half the 3-point bar) → colour.
  std::vector<double> rising, falling;
  for (const auto& r : p.risingBars) rising.push_back(r.x() - 40);
  for (const auto& r : p.fallingBars) falling.push_back(r.x() - 40);
  EXPECT_EQ(falling, (std::vector<double>{1, 13, 17, 21}));
  EXPECT_EQ(rising, (std::vector<double>{5, 9, 29, 33}));
}

TEST(MinutePlotTest, BarHeightsAndWidths) {
  // 100 shares a point over a 23-point grid: at least 1 point, at most 23.
  const auto p = plot(minutes({{1000, 0, 50}, {1001, 0, 1000}, {1002, 0, 100000}, {1003, 0, 0}}), 0.5);
  ASSERT_EQ(p.risingBars.size(), 3u);
  EXPECT_EQ(p.risingBars[0], (Rect{40, 14, 1, 1}));
  EXPECT_EQ(p.risingBars[1], (Rect{40, 14, 1, 10}));
  EXPECT_EQ(p.risingBars[2], (Rect{41, 14, 1, 23}));
  // Bar width by display width and pitch.
  struct Case {
    double display, pitch, bar;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : {Case{0.5, 0.5, 1}, Case{0, 0, 1}, Case{3, 5, 3}, Case{1, 3.5, 2}, Case{1, 3, 1},
                        Case{7.9, 9, 7}, Case{nan, 1, 1}, Case{-3, 1, 1}})
    EXPECT_EQ(JWQMinutePlot::barWidth(c.display, c.pitch), c.bar) << c.display << " " << c.pitch;
}

TEST(MinutePlotTest, TheLinesEndAtTheFirstMinuteToCome) {
  auto items = minutes({{1000}, {1010}, {1020}, {0, 0, 0, JQChartDataItemTypeFuture}, {1030}});
  // A plain placeholder in the middle is skipped, not ended at.
  auto placeholder = std::make_shared<JQSnapshotItem>();
  placeholder->setTime(items[1]->time() + 30);
  placeholder->setPrice(5000);
  // Built afresh rather than inserted into: g++ 12 at -O2 misreads the
  // inlined insert as writing past the array (-Warray-bounds).
  decltype(items) withPlaceholder;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 2) withPlaceholder.push_back(placeholder);
    withPlaceholder.push_back(items[i]);
  }
  items = std::move(withPlaceholder);
  const auto p = plot(items, 4);
  EXPECT_EQ(p.pricePoints.size(), 3u);
  ASSERT_TRUE(p.firstFutureTime);
  EXPECT_EQ(*p.firstFutureTime, items[4]->time());
  EXPECT_EQ(p.risingBars.size(), 3u);
  // Before the day's first minute nothing is plotted.
  const auto none = plot(minutes({{0, 0, 0, JQChartDataItemTypeFuture}, {1000}}), 4);
  EXPECT_TRUE(none.pricePoints.empty());
  EXPECT_TRUE(none.risingBars.empty() && none.fallingBars.empty());
}

TEST(MinutePlotTest, NoRatioNoPointsOrBars) {
  const auto items = minutes({{1000}, {1010}, {1020}});
  auto scale = phoneScale(4);
  scale.price2YRatio = 0;
  const auto noPrice = plot(items, 4, nullptr, scale);
  EXPECT_TRUE(noPrice.pricePoints.empty());
  EXPECT_EQ(noPrice.risingBars.size(), 3u);
  scale = phoneScale(4);
  scale.volume2YRatio = 0;
  const auto noVolume = plot(items, 4, nullptr, scale);
  EXPECT_EQ(noVolume.pricePoints.size(), 3u);
  EXPECT_TRUE(noVolume.risingBars.empty());
  // Fewer plotCentres than items: only the items with a centre.
  const auto p = JWQMinutePlot::make(items, items.size(), plotCentres(2, 4), nullptr, phoneScale(4));
  EXPECT_EQ(p.pricePoints.size(), 2u);
}

}  // namespace
