#pragma once

// Two helpers every chart shares: the highest/lowest scan over chart items
// and the default price step of a price band.
//
// The scan reads each item through accessors standing in for the selectors
// of the item classes: an accessor answers nothing for an item that does not
// have the value (a minute item asked for its highest price), and such an
// item is skipped, as one that is not valid is.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/chart/JQIndicatorItem.h"
#include "ui/chart/ChartNumerics.h"

class JQSnapshotItem;

class JWQChartCommon {
 public:
  using ValueAccessor = std::function<std::optional<uint64_t>(const JQSnapshotItem&)>;
  using ValidAccessor = std::function<std::optional<bool>(const JQSnapshotItem&)>;

  // Nothing for an empty list; otherwise the range of the values: the high
  // accessor raises the highest, the low accessor lowers the lowest, the
  // value accessor does both. Items without a valid accessor, not valid, or
  // lacking one of the given accessors are skipped. When every item was
  // skipped the answer is 0 and 4,294,967,295: an empty range.
  static std::optional<chartnum::ValueRange> getHighestValue(const JQChartItems& items, const ValueAccessor& high,
                                                            const ValueAccessor& low, const ValueAccessor& value,
                                                            const ValidAccessor& valid);

  // The step of the price axis for a price, both in thousandths.
  static uint32_t defaultPriceStepForPrice(uint32_t price);

  // Accessors of the item classes.
  static std::optional<uint64_t> price(const JQSnapshotItem& item);
  static std::optional<uint64_t> average(const JQSnapshotItem& item);
  static std::optional<uint64_t> volume(const JQSnapshotItem& item);
  static std::optional<uint64_t> turnover(const JQSnapshotItem& item);
  static std::optional<uint64_t> openPrice(const JQSnapshotItem& item);
  static std::optional<uint64_t> highestPrice(const JQSnapshotItem& item);
  static std::optional<uint64_t> lowestPrice(const JQSnapshotItem& item);
  static std::optional<bool> priceValidForChartCoordinate(const JQSnapshotItem& item);
};
