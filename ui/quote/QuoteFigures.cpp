/*
 * Derives display figures from raw prices without changing the stock.
 */
#include "ui/quote/QuoteFigures.h"

#include <cmath>
#include <limits>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"

namespace quotefigures {

// The unsigned difference wraps and is then read as signed: 90 against 100 gives -10.
int changeOf(const JQStock& stock) { return static_cast<int32_t>(stock.price() - stock.lastClosePrice()); }

float percentOf(const JQStock& stock) {
  const uint32_t price = stock.price(), last = stock.lastClosePrice();
  // A missing price gives 0 here, not a fall of 100 percent.
  return last != 0 && price != 0 ? static_cast<float>(changeOf(stock)) * 100.0f / static_cast<float>(last) : 0.0f;
}

uint64_t marketValue(uint32_t price, uint64_t capital) {
  const double value = std::floor(static_cast<double>(price) * static_cast<double>(capital) / 1000.0);
  if (!(value > 0)) return 0;
  // The literal rounds to 2^64 as a double, so whatever passes fits the cast.
  if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

std::string priceText(uint32_t price) { return jwPriceDisplayStringWithFractionCount(price, price > 999999 ? 2 : 3); }

}  // namespace quotefigures
