/*
 * Computes the minute chart's grid, price scale and volume ratio by pure arithmetic, keeping no
 * state between calls. The grid comes first, since its gap counts and base line feed both
 * priceScale and volumeRatio. The pre-open band needs no grid and counts the gaps from a height
 * itself.
 */
#include "ui/chart/JWQMinuteScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQChartCommon.h"

using uikit::Rect;

namespace {

constexpr double kGap = JWQMinuteScale::kGridGap;
constexpr int64_t kMaxPrice = std::numeric_limits<uint32_t>::max();

// Whole gaps of 23 points in `height`, bounded.
int gapsIn(double height) {
  // A height of 100 gives 4 gaps. The negated test below also turns NaN into 0, and the cap is
  // applied before the cast so that the value fits an int.
  const double n = std::trunc(chartnum::divideOr(height, kGap, 0));
  if (!(n > 0)) return 0;
  return static_cast<int>(std::min<double>(n, JWQMinuteScale::kMaxGapCount));
}

double truncOrZero(double v) { return std::isfinite(v) ? std::trunc(v) : 0; }

uint32_t clampMinutePrice(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kMaxPrice)); }

}  // namespace

Rect JWQMinuteScale::Grid::drawMinuteRect() const {
  return {minuteRect.x(), priceBaseY, minuteRect.width(), priceGapCount * kGap};
}

Rect JWQMinuteScale::Grid::drawVolumeRect() const {
  return {volumeRect.x(), volumeRect.y(), volumeRect.width(), volumeGapCount * kGap};
}

JWQMinuteScale::Grid JWQMinuteScale::grid(const Rect& minuteRect, const Rect& volumeRect) {
  Grid g;
  g.minuteRect = minuteRect;
  g.volumeRect = volumeRect;
  const int n = gapsIn(minuteRect.height());
  // An even count puts a grid line in the middle for the close. A height of 120 holds 5 gaps, cut
  // to 4; these take 92 points, and half of the remaining 28 moves the base up by 14.
  g.priceGapCount = n - n % 2;
  const double height = g.priceGapCount * kGap;
  g.priceBaseY = truncOrZero(minuteRect.y()) + truncOrZero((minuteRect.height() - height) * 0.5);
  g.volumeGapCount = gapsIn(volumeRect.height());
  g.volumeBaseY = truncOrZero(volumeRect.y());
  return g;
}

// Works in two stages: a symmetric scale around the close, then a snapped one that replaces its
// step, ratio and lowest price. With 4 gaps, a close of 10000 and prices from 9900 to 10300, the
// excursion is 300 and the first step is 0.15, or 1.5 percent.
JWQMinuteScale::Price JWQMinuteScale::priceScale(const Grid& grid, uint32_t itemLowest, uint32_t itemHighest,
                                                 uint32_t lastClose, int32_t tick) {
  Price p;
  const int R = grid.priceGapCount;
  const int k = R / 2;
  const double G = R * kGap;
  const int64_t c = lastClose, lo = itemLowest, hi = itemHighest;

  // The larger excursion from the close; a flat day spans one thousandth a gap.
  int64_t d = 0;
  if (hi > c) {
    d = hi - c;
    if (c > lo && c - lo > d) d = c - lo;
  } else {
    d = std::max<int64_t>(0, c - lo);
  }
  if (d == 0) d = k;
  const int64_t low = c > d ? c - d : 0;

  p.lowestPrice = clampMinutePrice(low);
  p.centerPrice = lastClose;
  p.highestPrice = clampMinutePrice(c + d);
  p.centerPriceY = grid.priceBaseY + G / 2;
  p.lowestPriceY = grid.priceBaseY;
  // Leaves before the divisions by k below.
  if (k == 0) return p;  // no price grid: no ratio

  // d thousandths over half the grid, the close on the centre line. When the
  // excursion exceeds the close itself the scale bottoms out at 0 above the
  // lowest line, so the labels (close ± steps) still match what is drawn.
  p.price2YRatio = static_cast<double>(d) / (k * kGap);
  // With a close of 100 and an excursion of 300 over 46 points, price 0 lies about 15.3 points
  // below the centre, not 46.
  if (low != c - d) p.lowestPriceY = p.centerPriceY - static_cast<double>(c - low) / p.price2YRatio;
  p.priceStep = static_cast<double>(d) / 1000.0 / k;
  p.pricePercentStep = c != 0 ? p.priceStep * 100 / (static_cast<double>(c) / 1000.0) : 0;

  // Snap each gap to whole ticks.
  if (!(tick < -99 || tick > 99) || p.highestPrice == p.lowestPrice) return p;
  const int64_t u = tick / 100;
  if (u <= 0) return p;
  const int64_t rows = R;
  // q is the span in whole ticks and m the ticks per gap. A span of 600 with a tick of 10000 gives
  // u = 100 and q = 6; even becomes 8 and m = 2 over 4 rows. Rounding up past q makes the snapped
  // grid cover the whole span.
  const int64_t q = (static_cast<int64_t>(p.highestPrice) - static_cast<int64_t>(p.lowestPrice)) / u;
  if (rows < 1 || q == 0) return p;
  int64_t m = 1;
  if (q >= rows) {
    const int64_t even = q + (q % 2 == 0 ? 2 : 1);
    m = std::max<int64_t>(2, (even + rows - 1) / rows);
  }
  const int64_t s = m * u;
  p.priceStep = static_cast<double>(s) / 1000.0;
  p.price2YRatio = static_cast<double>(s) / kGap;
  // Continuing the example, s = 200 and half = 400, so the lowest price is 9600. At or below zero
  // it stops at 0, and lowestPriceY is then worked out from that stopped price.
  const int64_t half = static_cast<int64_t>(std::trunc(static_cast<double>(R) * static_cast<double>(s) * 0.5));
  p.lowestPrice = half >= c ? 0 : clampMinutePrice(c - half);
  p.pricePercentStep = c != 0 ? p.priceStep * 100 / (static_cast<double>(c) / 1000.0) : 0;
  p.lowestPriceY = p.centerPriceY - static_cast<double>(c - p.lowestPrice) / p.price2YRatio;

  // One mark per tick, when the marks stand more than 2 points apart.
  const double markGap = static_cast<double>(s) / static_cast<double>(m) / p.price2YRatio;
  if (markGap > 2) {
    p.marksPerGap = static_cast<int>(m);
    p.markCount = static_cast<int>(m) * R + 1;
    p.markGap = markGap;
  }
  return p;
}

double JWQMinuteScale::volumeRatio(const Grid& grid, uint64_t highestVolume, uint64_t lowestVolume) {
  // Guards the division and the unsigned subtraction. JWQMinutePlot::make draws no bars for a
  // ratio of 0.
  if (grid.volumeGapCount < 1 || highestVolume < lowestVolume) return 0;
  return static_cast<double>(highestVolume - lowestVolume) / (grid.volumeGapCount * kGap);
}

// A close of 10000, a price of 10200 and a tick of 1000 give s = 10 and a band of 9990 to 10210.
// With no price and a height of 100, m is 2 and the band is 9980 to 10020. Without a close it
// stays 0 to 0.
JWQMinuteScale::Band JWQMinuteScale::preOpenBand(uint32_t lastClose, uint32_t price, int32_t tick,
                                                 double minuteRectHeight) {
  const int64_t c = lastClose, p = price;
  int64_t s = tick > 99 ? tick / 100 : 0;
  if (tick <= 99 && c != 0) s = JWQChartCommon::defaultPriceStepForPrice(lastClose);
  Band band;
  if (p != 0 && c != 0 && p != c) {
    const int64_t lowest = std::min(p, c), highest = std::max(p, c);
    // The low end moves down only if at least one more step remains beneath it; otherwise it stays
    // at the lower price.
    band.lowest = clampMinutePrice(lowest - s >= s ? lowest - s : lowest);
    band.highest = clampMinutePrice(highest + s);
  } else if (c != 0) {
    const int64_t m = gapsIn(minuteRectHeight) / 2;
    band.highest = clampMinutePrice(c + m * s);
    band.lowest = m * s >= c ? 0 : clampMinutePrice(c - m * s);
  }
  return band;
}
