#pragma once

// What one drawing pass of the minute chart plots, as a plain function of
// the visible items and the scales: the price and average line points
// (points closer than one point to the last kept one in both axes are
// dropped) and the volume bars, each coloured by its minute's direction
// against the minute before (or the one before that when the price did not
// move, else the previous bar's colour). The lines end at the first minute
// still to come; minutes without a price carry the previous price and
// average on; prices below the scale sit at its bottom.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/chart/JQIndicatorItem.h"
#include "ui/uikit/Geometry.h"

class JQSnapshotItem;

struct JWQMinutePlot {
  struct Scale {
    uikit::Rect drawMinuteRect;
    uikit::Rect drawVolumeRect;
    uint32_t lowestPrice = 0;
    double lowestPriceY = 0;
    // 0: no price points / no bars.
    double price2YRatio = 0;
    double volume2YRatio = 0;
    double itemDisplayWidth = 1;
    double itemWidth = 1;
  };

  std::vector<uikit::Point> pricePoints;
  std::vector<uikit::Point> averagePoints;
  std::vector<uikit::Rect> risingBars;
  std::vector<uikit::Rect> fallingBars;
  // The time of the first minute still to come, when the range holds one.
  std::optional<uint32_t> firstFutureTime;

  // The first `count` of `items` (each with its centre in `centers`, from
  // the graph's left edge); `leftItem` is the item just before them.
  static JWQMinutePlot make(const JQChartItems& items, size_t count, const std::vector<double>& centers,
                            const JQSnapshotItem* leftItem, const Scale& scale);

  // The bar width of an item display width and pitch.
  static double barWidth(double itemDisplayWidth, double itemWidth);
};
