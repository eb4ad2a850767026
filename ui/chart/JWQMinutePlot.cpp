/*
 * Converts minute items into line points and volume bars in a single pass, without drawing
 * anything. Each minute's price and average are filled in from earlier minutes where absent,
 * raised to the scale's lowest price, and then mapped to coordinates. The price also sets the
 * colour direction of the volume bar, which is why prices are tracked even when no lines are
 * wanted.
 */
#include "ui/chart/JWQMinutePlot.h"

#include <algorithm>
#include <cmath>

#include "engine/chart/JQMinuteItem.h"
#include "ui/chart/ChartNumerics.h"

using uikit::Point;
using uikit::Rect;

namespace {

// Kept when it is the first, or at least one point from the last in y, or else in x.
void appendThinned(std::vector<Point>& points, Point p) {
  // The comparison is with the last kept point, not the last one seen, so small moves add up until
  // one is kept.
  if (points.empty() || std::fabs(p.y - points.back().y) >= 1 || std::fabs(p.x - points.back().x) >= 1)
    points.push_back(p);
}

// Whole-number result, so shifted positions stay on whole offsets: 5.9 gives 2.
double halfDown(double width) { return std::trunc(std::trunc(width) / 2); }

}  // namespace

// At least 1, also for a non-finite width. A display width of 5.7 gives 5; a width of 1 grows to 2
// once the pitch exceeds 3.
double JWQMinutePlot::barWidth(double itemDisplayWidth, double itemWidth) {
  double b = std::isfinite(itemDisplayWidth) ? std::max(0.0, std::trunc(itemDisplayWidth)) : 0;
  if (b == 0) b = 1;
  if (b <= 1 && itemWidth > b + 2) b += 1;
  return b;
}

JWQMinutePlot JWQMinutePlot::make(const JQChartItems& items, size_t count, const std::vector<double>& centers,
                                  const JQSnapshotItem* leftItem, const Scale& scale) {
  JWQMinutePlot plot;
  // The shortest of the three bounds the loop, so neither array is read past its end.
  const size_t n = std::min({count, items.size(), centers.size()});
  plot.pricePoints.reserve(n + 4);
  plot.averagePoints.reserve(n + 4);
  const bool drawLines = scale.price2YRatio > 0 && std::isfinite(scale.price2YRatio);
  const bool drawBars = scale.volume2YRatio > 0 && std::isfinite(scale.volume2YRatio);
  const double left = scale.drawMinuteRect.x();
  const double pointShift = halfDown(scale.itemDisplayWidth);
  const double bar = barWidth(scale.itemDisplayWidth, scale.itemWidth);
  const double barShift = halfDown(bar);
  const double barBottom = scale.drawVolumeRect.y();
  const double barMax = scale.drawVolumeRect.height();
  const uint32_t lowest = scale.lowestPrice;
  // The subtraction is unsigned, so values must be raised to lowest first, as the loop does. At a
  // ratio of 10, a price 230 above lowest lies 23 points up.
  const auto y = [&](uint32_t value) {
    return scale.lowestPriceY + static_cast<double>(value - lowest) / scale.price2YRatio;
  };

  // Without a left item these start at 0, so a first minute with a price above 0 counts as rising.
  uint32_t prev = leftItem ? leftItem->price() : 0;
  uint32_t prev2 = prev;
  uint32_t prevAvg = prev;
  bool rising = true;
  for (size_t i = 0; i < n; ++i) {
    const JQSnapshotItem* item = items[i].get();
    if (!item) continue;
    if (item->itemType() == JQChartDataItemTypeFuture) {
      plot.firstFutureTime = item->time();
      break;
    }
    const auto* minute = dynamic_cast<const JQMinuteItem*>(item);
    if (!minute) continue;
    uint32_t p = minute->price() != 0 ? minute->price() : prev != 0 ? prev : lowest;
    p = std::max(p, lowest);
    uint32_t a = minute->average() != 0 ? minute->average() : prevAvg != 0 ? prevAvg : lowest;
    a = std::max(a, lowest);
    prevAvg = a;

    const double centre = std::isfinite(centers[i]) ? std::trunc(centers[i]) : 0;
    if (drawLines) {
      const double x = left + centre - pointShift;
      appendThinned(plot.pricePoints, {x, y(p)});
      appendThinned(plot.averagePoints, {x, y(a)});
    }
    if (drawBars) {
      // Prices 10, 12, 12 make the third bar rising, by comparison with the 10; a third 12 in a
      // row keeps the direction before it.
      if (p > prev) {
        rising = true;
      } else if (p < prev) {
        rising = false;
      } else if (p > prev2) {
        rising = true;
      } else if (p < prev2) {
        rising = false;
      }
      if (const uint64_t v = minute->volume(); v != 0) {
        double h = static_cast<double>(v) / scale.volume2YRatio;
        // The floor of 1 is applied last, so a traded minute stays visible: at a ratio of 500,
        // volume 200 gives 0.4 and is drawn 1 high.
        h = std::max(1.0, std::min(h, barMax));
        (rising ? plot.risingBars : plot.fallingBars).push_back({left + centre - barShift, barBottom, bar, h});
      }
    }
    prev2 = prev;
    prev = p;
  }
  return plot;
}
