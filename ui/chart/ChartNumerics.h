#pragma once

// Numeric guards of the chart views. Prices are unsigned thousandths,
// volumes unsigned 64-bit counts and geometry fractional points, and a view
// may be laid out at zero size or handed values that are inf or NaN; every
// chart computation goes through these so that nothing divides by zero,
// wraps an unsigned difference or truncates an out-of-range double:
//
// - divide(n, d): n / d, or nothing when d is 0 or anything is not finite;
//   divideOr(n, d, fallback) answers the fallback instead.
// - truncateTo<T>(v): v truncated toward zero, or nothing when v is NaN,
//   infinite or outside T (a negative value for an unsigned T);
//   truncateOr<T>(v, fallback), and saturate<T>(v) which clamps (NaN: 0).
// - priceDifference(a, b): a − b of two unsigned prices, signed.
// - hasArea(r): the rectangle is finite with a positive width and height.
// - ValueRange: what a highest/lowest scan found. A scan that counted no
//   item answers highest 0 and lowest 4,294,967,295: lowest above highest is
//   no range, and no caller may scale by it.
// - LinearScale: value ↔ y over a range and a height, made only from a real
//   range and a drawable height.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

#include "ui/uikit/Geometry.h"

namespace chartnum {

inline std::optional<double> divide(double numerator, double denominator) {
  if (denominator == 0 || !std::isfinite(numerator) || !std::isfinite(denominator)) return std::nullopt;
  const double q = numerator / denominator;
  if (!std::isfinite(q)) return std::nullopt;
  return q;
}

inline double divideOr(double numerator, double denominator, double fallback) {
  return divide(numerator, denominator).value_or(fallback);
}

template <std::integral T>
std::optional<T> truncateTo(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  // Compared as doubles: the limits of 64-bit types round up to a power of
  // two, so the upper bound is exclusive.
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
  constexpr double above = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  if (t < lowest || t >= above) return std::nullopt;
  return static_cast<T>(t);
}

template <std::integral T>
T truncateOr(double v, T fallback) {
  return truncateTo<T>(v).value_or(fallback);
}

template <std::integral T>
T saturate(double v) {
  if (std::isnan(v)) return 0;
  if (auto t = truncateTo<T>(v)) return *t;
  return v < 0 ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

inline int64_t priceDifference(uint32_t a, uint32_t b) { return static_cast<int64_t>(a) - static_cast<int64_t>(b); }

inline bool isFinite(const uikit::Rect& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

inline bool hasArea(const uikit::Rect& r) { return isFinite(r) && r.width() > 0 && r.height() > 0; }

struct ValueRange {
  static constexpr uint64_t kNoLowest = 4294967295u;

  uint64_t highest = 0;
  uint64_t lowest = kNoLowest;

  // No item was counted (or the bounds are crossed).
  bool isEmpty() const { return lowest > highest; }
  // highest − lowest; 0 for an empty range.
  uint64_t span() const { return isEmpty() ? 0 : highest - lowest; }
  friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// y = baseY + (value − baseValue) / valuePerPoint.
struct LinearScale {
  double baseValue = 0;
  double baseY = 0;
  double valuePerPoint = 1;

  // The range [low, high] over `height` points from `minY`; nothing when the
  // height is not positive, a bound is not finite or high is below low. A
  // flat range (high = low) gets one unit per point.
  static std::optional<LinearScale> make(double low, double high, double minY, double height) {
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(minY) || !std::isfinite(height)) return std::nullopt;
    if (!(height > 0) || high < low) return std::nullopt;
    const double perPoint = high > low ? (high - low) / height : 1.0;
    if (!(perPoint > 0) || !std::isfinite(perPoint)) return std::nullopt;
    return LinearScale{low, minY, perPoint};
  }

  std::optional<double> y(double value) const {
    auto d = divide(value - baseValue, valuePerPoint);
    if (!d) return std::nullopt;
    const double r = baseY + *d;
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
  }
  std::optional<double> value(double y) const {
    if (!std::isfinite(y) || !std::isfinite(valuePerPoint)) return std::nullopt;
    const double r = baseValue + (y - baseY) * valuePerPoint;
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
  }
};

}  // namespace chartnum
