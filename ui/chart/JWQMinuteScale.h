#pragma once

// The minute chart's grid and scales as plain functions of its areas and
// prices, apart from any view:
//
// - the grid: horizontal lines every 23 points, an even number of gaps in
//   the price area (centred in it) and as many whole gaps as fit in the
//   volume area;
// - the price scale: the previous close on the centre line and the larger
//   excursion of the visible prices reaching the top or bottom line, then
//   snapped so that each grid gap is a whole multiple of the exchange's tick
//   (tick marks beside the price labels show the single ticks);
// - the pre-open band: the prices the scale spans before the day's first
//   minute, from the previous close, the current price and the tick.
//
// Prices are unsigned thousandths; a tick from the trade engine is in
// hundred-thousandths. An area too small for one gap gives no ratio (0):
// callers draw grid and labels only then.

#include <cstdint>

#include "ui/uikit/Geometry.h"

class JWQMinuteScale {
 public:
  static constexpr int kGridGap = 23;
  // A gap count beyond this is not drawn (a degenerate frame).
  static constexpr int kMaxGapCount = 4096;

  struct Grid {
    uikit::Rect minuteRect;
    uikit::Rect volumeRect;
    // y of the lowest price line, and the number of price gaps (even).
    double priceBaseY = 0;
    int priceGapCount = 0;
    // y of the lowest volume line, and the number of volume gaps.
    double volumeBaseY = 0;
    int volumeGapCount = 0;

    // The price grid and the volume grid as drawn.
    uikit::Rect drawMinuteRect() const;
    uikit::Rect drawVolumeRect() const;
  };
  static Grid grid(const uikit::Rect& minuteRect, const uikit::Rect& volumeRect);

  struct Price {
    uint32_t lowestPrice = 0;
    uint32_t centerPrice = 0;
    uint32_t highestPrice = 0;
    double lowestPriceY = 0;
    double centerPriceY = 0;
    // Thousandths of price per point; 0 when there is no price grid.
    double price2YRatio = 0;
    // Price distance of two grid lines in currency units, and in percent of
    // the previous close.
    double priceStep = 0;
    double pricePercentStep = 0;
    // Tick marks: every mark `markGap` points apart from lowestPriceY,
    // `markCount` of them, each `marksPerGap`-th one on a grid line; none
    // when markCount is 0.
    int markCount = 0;
    int marksPerGap = 1;
    double markGap = 0;
  };
  // The scale over the visible prices [itemLowest, itemHighest] around the
  // previous close; `tick` is the trade engine's price step at the close
  // (ticks of 99 or less do not snap).
  static Price priceScale(const Grid& grid, uint32_t itemLowest, uint32_t itemHighest, uint32_t lastClose,
                          int32_t tick);

  // Shares per point over the volume grid; 0 when there is none.
  static double volumeRatio(const Grid& grid, uint64_t highestVolume, uint64_t lowestVolume);

  struct Band {
    uint32_t lowest = 0;
    uint32_t highest = 0;
  };
  // Before the open: around the current price and the previous close when
  // both are known and differ, else m steps either side of the close, m
  // being half the price grid lines that fit in `minuteRectHeight`.
  static Band preOpenBand(uint32_t lastClose, uint32_t price, int32_t tick, double minuteRectHeight);
};
