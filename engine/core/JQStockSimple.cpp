#include "engine/core/JQStockSimple.h"

void JQStockSimple::setLowestPrice(uint32_t v) {
  lowestPrice_ = v;
  // Signed 64-bit difference: a low above the high (a bad push) gives a
  // negative range instead of a wrapped huge one.
  const int64_t range = static_cast<int64_t>(highestPrice_) - static_cast<int64_t>(lowestPrice_);
  amplitude_ = lastClosePrice_ != 0
                   ? static_cast<float>(range) * 100.0f / static_cast<float>(lastClosePrice_)
                   : 0.0f;
}

void JQStockSimple::setTurnover(int64_t v) {
  turnover_ = v;
  averagePrice_ = volume_ != 0 ? static_cast<uint32_t>(static_cast<uint64_t>(turnover_) / volume_) : 0;
}
