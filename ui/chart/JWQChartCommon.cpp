/*
 * Finds the highest and lowest values in a list of chart items and picks the axis step for a
 * price. The scan knows no item class: it reads through accessors, and those defined here find the
 * class by dynamic_cast and answer nothing where it has no such value. Nothing is kept between
 * calls, so they may come in any order.
 */
#include "ui/chart/JWQChartCommon.h"

#include <algorithm>

#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"

using chartnum::ValueRange;

std::optional<ValueRange> JWQChartCommon::getHighestValue(const JQChartItems& items, const ValueAccessor& high,
                                                          const ValueAccessor& low, const ValueAccessor& value,
                                                          const ValidAccessor& valid) {
  if (items.empty()) return std::nullopt;
  ValueRange range;
  for (const auto& item : items) {
    // A missing valid accessor skips each item, so the answer is then the empty range and not an
    // unfiltered one.
    if (!item || !valid) continue;
    const auto isValid = valid(*item);
    if (!isValid || !*isValid) continue;
    std::optional<uint64_t> h, l, v;
    // Each accessor given must answer before the range is touched, so an item counts wholly or not
    // at all: one with a high of 500 but no low leaves the highest as it was.
    if (high && !(h = high(*item))) continue;
    if (low && !(l = low(*item))) continue;
    if (value && !(v = value(*item))) continue;
    if (h) range.highest = std::max(range.highest, *h);
    if (v) {
      range.highest = std::max(range.highest, *v);
      range.lowest = std::min(range.lowest, *v);
    }
    // With only a high accessor the lowest is never lowered from its start value, and the range
    // then normally reads as empty.
    if (l) range.lowest = std::min(range.lowest, *l);
  }
  return range;
}

uint32_t JWQChartCommon::defaultPriceStepForPrice(uint32_t price) {
  struct Band {
    uint32_t below;
    uint32_t step;
  };
  // The bounds are exclusive and must stay in ascending order, since the first match wins: 249
  // gives 1, 250 gives 5, 19,999 gives 20 and 20,000 gives 50. From 5,000,000 on, the step is
  // 10,000.
  static constexpr Band kBands[] = {
      {250, 1},       {500, 5},        {10000, 10},     {20000, 20},       {100000, 50},
      {200000, 100},  {500000, 200},   {1000000, 500},  {2000000, 1000},   {5000000, 5000},
  };
  for (const auto& band : kBands)
    if (price < band.below) return band.step;
  return 10000;
}

std::optional<uint64_t> JWQChartCommon::price(const JQSnapshotItem& item) { return item.price(); }

std::optional<uint64_t> JWQChartCommon::average(const JQSnapshotItem& item) {
  if (auto m = dynamic_cast<const JQMinuteItem*>(&item)) return m->average();
  return std::nullopt;
}

std::optional<uint64_t> JWQChartCommon::volume(const JQSnapshotItem& item) {
  // Both item classes carry a volume, so each is tried in turn; any other item answers nothing and
  // is left out of the scan.
  if (auto m = dynamic_cast<const JQMinuteItem*>(&item)) return m->volume();
  if (auto k = dynamic_cast<const JQKLineItem*>(&item)) return k->volume();
  return std::nullopt;
}

std::optional<uint64_t> JWQChartCommon::turnover(const JQSnapshotItem& item) {
  if (auto m = dynamic_cast<const JQMinuteItem*>(&item)) return m->turnover();
  if (auto k = dynamic_cast<const JQKLineItem*>(&item)) return k->turnover();
  return std::nullopt;
}

std::optional<uint64_t> JWQChartCommon::openPrice(const JQSnapshotItem& item) {
  if (auto k = dynamic_cast<const JQKLineItem*>(&item)) return k->openPrice();
  return std::nullopt;
}

std::optional<uint64_t> JWQChartCommon::highestPrice(const JQSnapshotItem& item) {
  if (auto k = dynamic_cast<const JQKLineItem*>(&item)) return k->highestPrice();
  return std::nullopt;
}

std::optional<uint64_t> JWQChartCommon::lowestPrice(const JQSnapshotItem& item) {
  if (auto k = dynamic_cast<const JQKLineItem*>(&item)) return k->lowestPrice();
  return std::nullopt;
}

std::optional<bool> JWQChartCommon::priceValidForChartCoordinate(const JQSnapshotItem& item) {
  return item.priceValidForChartCoordinate();
}
