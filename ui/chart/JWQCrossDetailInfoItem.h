#pragma once

// The figures of the item under the cross-hair, filled by the minute and
// K-line charts for the detail panel. Prices in thousandths.

#include <cstdint>

struct JWQCrossDetailInfoItem {
  // An intraday K-line: the date row shows month, day and time.
  bool isKLineMinute = false;
  // 1 minute-chart panel, 0 K-line panel.
  int32_t infoType = 0;
  uint32_t time = 0;
  uint32_t closePrice = 0;
  // The reference for the colours and the change rows.
  uint32_t lastClosePrice = 0;
  int32_t priceChange = 0;
  uint32_t openPrice = 0;
  uint32_t highestPrice = 0;
  uint32_t lowestPrice = 0;
  uint32_t averagePrice = 0;
  uint64_t volume = 0;
  // Thousandths of the currency unit.
  uint64_t turnover = 0;
  double priceChangeRatio = 0;
};
