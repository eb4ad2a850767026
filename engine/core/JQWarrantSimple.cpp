/*
 * Derives a warrant's figures from its own quote and the price of the underlying stock. The two
 * overloads taking a stock only look up that price, falling back to 0, and both end in
 * calculateValuesWithUnderlyingPrice, which does the arithmetic. The quote fields must be set
 * before it runs, as later setters do not recompute anything.
 */
#include "engine/core/JQWarrantSimple.h"

#include "engine/core/JQModelSource.h"
#include "engine/core/JQAppStore.h"
#include "engine/core/JQStock.h"

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero and saturates, so no figure of a strange push is
// undefined behaviour.
template <class Int>
Int truncated(double v) {
  // NaN fails both comparisons below and would reach the cast, so it is answered first.
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace

void JQWarrantSimple::calculateValues(const std::shared_ptr<JQStock>& stock) {
  const auto source = stock ? stock->modelSource() : nullptr;
  if (source) {
    calculateValues(stock, source->store());
  } else {
    calculateValuesWithUnderlyingPrice(0);
  }
}

void JQWarrantSimple::calculateValues(const std::shared_ptr<JQStock>& stock, JQAppStore& store) {
  uint32_t underlyingPrice = 0;
  if (stock) {
    if (auto underlying = store.stockByID(stock->underlineID())) {
      underlyingPrice = underlying->price();
    }
  }
  calculateValuesWithUnderlyingPrice(underlyingPrice);
}

void JQWarrantSimple::calculateValuesWithUnderlyingPrice(uint32_t underlyingPrice) {
  const bool callLike = type_ == 1 || type_ == 3;
  const int64_t price = static_cast<int64_t>(currentPrice());
  const int64_t ratio = static_cast<int64_t>(conversionRatio_);
  const int64_t strike = static_cast<int64_t>(priceStrike_);
  const int64_t p = static_cast<int64_t>(underlyingPrice);

  // The product of two u32 values can pass the signed 64-bit range, so it is
  // taken in double; a put whose cost would fall below zero shows 0.
  const double perShare = static_cast<double>(price) * static_cast<double>(ratio) / 1000.0;
  // With price 250, ratio 10000 and strike 40000, perShare is 2500: the cost is 42500 for types 1
  // and 3, and 37500 for the others.
  const double cost = callLike ? static_cast<double>(strike) + perShare : static_cast<double>(strike) - perShare;
  strikeCost_ = cost <= 0 ? 0 : truncated<uint32_t>(cost);

  // Both are divisors below. An underlying at 50000 with price 250 and ratio 10000 gives g = 20,
  // stored as a gearing of 20000.
  if (price != 0 && ratio != 0) {
    const auto g = static_cast<float>((static_cast<double>(p) * 1000.0 / static_cast<double>(price)) /
                                      static_cast<double>(ratio));
    realGearing_ = truncated<int>(static_cast<double>(g * static_cast<float>(delta_)));
    conversionPrice_ = truncated<uint32_t>(perShare);
    gearing_ = truncated<int>(static_cast<double>(g) * 1000.0);
  } else {
    gearing_ = 0;
  }

  // A warrant without a strike has no distance to it.
  if (strike == 0) {
    priceRelated_ = 0;
  } else {
    // The sign follows the type: underlying 50000 against strike 40000 gives 25000 for types 1 and
    // 3 and -25000 otherwise, so 1000 stands for one percent.
    const double distance = callLike ? static_cast<double>(p - strike) : static_cast<double>(strike - p);
    priceRelated_ = truncated<int>(distance * 100000.0 / static_cast<double>(strike));
  }

  if (priceRecovery_ != 0) {
    const double recovery = static_cast<double>(priceRecovery_);
    priceRecoveryRatio_ = truncated<int>((static_cast<double>(p) - recovery) / recovery * 100000.0);
  }
}
