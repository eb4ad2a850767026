// The price scale of the K-line main pane: the range of the visible bars and
// the overlay, the axis ends rounded outwards onto the stock's tick grid, the
// horizontal grid and the thousandths of price per point.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/chart/JQKlineIndicatorCalculator.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQChartCommon.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWQKlineMainView.h"

namespace {

struct TickBand {
  uint64_t upper;  // the band's upper bound, thousandths
  uint64_t tick;   // thousandths
};

std::optional<uint64_t> wholeNumber(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  return std::nullopt;
}

// The stock's tick table in band order; entries that are not a pair of
// whole numbers are left out.
std::vector<TickBand> tickTable(const std::shared_ptr<JQStock>& stock) {
  std::vector<TickBand> bands;
  if (!stock) return bands;
  const auto spreads = JQAppData::shareInstance()->spreads();
  if (!spreads || !spreads->is_object()) return bands;
  const auto it = spreads->find(std::to_string(stock->spreadKey()));
  if (it == spreads->end() || !it->is_array()) return bands;
  for (const auto& entry : *it) {
    if (!entry.is_object()) continue;
    const auto price = entry.find("price");
    const auto diff = entry.find("diff");
    if (price == entry.end() || diff == entry.end()) continue;
    const auto upper = wholeNumber(*price);
    const auto tick = wholeNumber(*diff);
    if (upper && tick) bands.push_back({*upper, *tick});
  }
  return bands;
}

uint32_t clampPrice(uint64_t p) { return p > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(p); }

// Rounding without a tick table: to whole 1, 0.1 or 0.01 of the currency by
// the price's size; below 10 an odd thousandth moves to the even one.
uint32_t genericAdjust(uint64_t p, int direction) {
  auto toMultiple = [&](uint64_t unit) {
    const uint64_t rest = p % unit;
    if (rest == 0) return p;
    return direction > 0 ? p - rest + unit : p - rest;
  };
  if (p >= 1000000) return clampPrice(toMultiple(1000));
  if (p >= 100000) return clampPrice(toMultiple(100));
  if (p >= 10000) return clampPrice(toMultiple(10));
  if (p % 2 == 1) return clampPrice(direction > 0 ? p + 1 : p - 1);
  return clampPrice(p);
}

// The unit the generic rounding keeps a price on.
uint32_t genericUnit(uint32_t p) {
  if (p >= 1000000) return 1000;
  if (p >= 100000) return 100;
  if (p >= 10000) return 10;
  return 2;
}

}  // namespace

uint32_t JWQKlineMainView::adjustPrice(uint32_t price, const std::shared_ptr<JQStock>& stock, int direction) {
  if (stock && stock->spreadKey() == 0) return price;
  const uint64_t p = price;
  for (const auto& band : tickTable(stock)) {
    if (band.upper < p) continue;
    // A band without a tick cannot place anything: the generic rounding.
    if (band.tick == 0) break;
    const uint64_t U = band.upper, s = band.tick;
    const uint64_t q = (U - p) / s;
    if (direction > 0) return clampPrice(U - s * (q > 0 ? q - 1 : 0));
    const uint64_t k = s * (q + 1);
    if (k > U) return 0;
    uint64_t r = U - k;
    // The last significant digit made even.
    auto less = [&](uint64_t v) { return v >= s ? v - s : 0; };
    if (r >= 100000) {
      r = r / 100 * 100;
      if ((r / 100) % 2 == 1) r = less(r);
    } else if (r >= 10000) {
      r = r / 10 * 10;
      if ((r / 10) % 2 == 1) r = less(r);
    } else if (r % 2 == 1) {
      r = less(r);
    }
    return clampPrice(r);
  }
  return genericAdjust(p, direction);
}

void JWQKlineMainView::updateHighestLowestValue() {
  if (!dataSource_) return;
  const auto& items = dataSource_->aryCachedVisibleItems();
  const auto range = JWQChartCommon::getHighestValue(items, JWQChartCommon::highestPrice, JWQChartCommon::lowestPrice,
                                                     nullptr, JWQChartCommon::priceValidForChartCoordinate);
  // Every item skipped is no range either: the scale stays.
  if (!range || range->isEmpty()) return;
  if (range->highest != 0) {
    originalHighestValue_ = clampPrice(range->highest);
    originalLowestValue_ = clampPrice(range->lowest);
  }
  const int32_t type = indicatorType();
  if (type != 0) {
    double high = 0, low = 0;
    if (!JQKlineIndicatorCalculator::getHighestValue(high, low, items, type, klinedraw::setting(type).get())) return;
    const uint32_t h = klinedraw::thousandths(high);
    const uint32_t l = klinedraw::thousandths(low);
    if (h != 0) {
      originalHighestValue_ = std::max(originalHighestValue_, h);
      originalLowestValue_ = std::min(originalLowestValue_, l);
    }
  }
  lowestValue_ = originalLowestValue_;
  highestValue_ = originalHighestValue_;
  updateDrawingParameters();
}

void JWQKlineMainView::updateDrawingParameters() {
  // Each computation starts from nothing, so a stock without a tick grid
  // never keeps the ends and step of the one before.
  horizontalLineGapCount_ = 0;
  horizontalLineGapPrice_ = 0;
  horizontalLineFirstPrice_ = 0;
  priceToYRatio_ = 0;
  horizontalLineGap_ = 0;

  const double H = graphRect().height();
  const auto stock = dataSource_ ? dataSource_->stock() : nullptr;
  // Steps of a few thousandths: they fit an int32 of five-zero units.
  const auto atLowest =
      static_cast<int32_t>(JQHOrder::priceStepForStock(stock, JQThousandths(originalLowestValue_), true).count());
  const auto atHighest =
      static_cast<int32_t>(JQHOrder::priceStepForStock(stock, JQThousandths(originalHighestValue_), true).count());
  auto noTick = [](int32_t answer) { return answer >= -99 && answer <= 99; };

  double gap = kMinGridGap;
  uint32_t top = originalHighestValue_, bottom = originalLowestValue_;
  if (!noTick(atLowest) && !noTick(atHighest) && !tickTable(stock).empty()) {
    const uint64_t tick = static_cast<uint64_t>(atHighest) / 100;
    highestValue_ = adjustPrice(originalHighestValue_, stock, 1);
    lowestValue_ = adjustPrice(originalLowestValue_, stock, -1);
    top = highestValue_;
    bottom = lowestValue_;
    const uint64_t span = top > bottom ? uint64_t{top} - bottom : 0;
    const uint64_t n = span / tick;
    const int64_t maxLines = chartnum::saturate<int64_t>(H / kMinGridGap);
    // A range narrower than one tick (n = 0) or of exactly one falls back.
    if (maxLines >= 1 && n > 1) {
      uint64_t m = tick;
      double h = H / static_cast<double>(n);
      if (n > static_cast<uint64_t>(maxLines)) {
        // The smallest multiple of the tick from two up that leaves 23
        // points between lines; started just below the estimate.
        const double estimate = kMinGridGap * static_cast<double>(span) / (H * static_cast<double>(tick));
        const uint64_t guess = chartnum::saturate<uint64_t>(estimate);
        uint64_t k = guess > 4 ? guess - 2 : 2;
        for (;; ++k) {
          m = k * tick;
          h = H / static_cast<double>(static_cast<float>(static_cast<double>(span) / static_cast<double>(m)));
          if (h >= kMinGridGap || m >= span) break;
        }
      }
      const double g = std::trunc(h);
      if (std::isfinite(g) && g >= 1) {
        gap = g;
        priceToYRatio_ = static_cast<double>(static_cast<float>(m)) / gap;
        horizontalLineGapCount_ = chartnum::saturate<int64_t>(std::floor(H / gap));
        horizontalLineGapPrice_ = static_cast<int64_t>(m);
        horizontalLineFirstPrice_ = lowestValue_;
      }
    }
  }

  if (horizontalLineGapCount_ == 0) {
    // The generic grid: never a zero step, a flat range widened by one
    // generic step each way, so every price has a finite height.
    uint32_t hi = adjustPrice(top, nullptr, 1);
    uint32_t lo = adjustPrice(bottom, nullptr, -1);
    if (hi < lo) std::swap(hi, lo);
    if (hi == lo) {
      const uint32_t unit = genericUnit(hi);
      hi = clampPrice(uint64_t{hi} + unit);
      lo = lo >= unit ? lo - unit : 0;
    }
    const int64_t count = std::max<int64_t>(chartnum::saturate<int64_t>(std::floor(H / gap)), 1);
    const uint64_t raw = std::max<uint64_t>((uint64_t{hi} - lo) / static_cast<uint64_t>(count), 1);
    const uint32_t step = adjustPrice(clampPrice(raw), nullptr, 1);
    horizontalLineGapCount_ = count;
    horizontalLineGapPrice_ = step;
    horizontalLineFirstPrice_ = lo;
    highestValue_ = hi;
    lowestValue_ = lo;
    priceToYRatio_ = static_cast<double>(step) / gap;
  }
  horizontalLineGap_ = gap;
}
