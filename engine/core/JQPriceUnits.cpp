/*
 * Turns typed text into five-zero counts with integer arithmetic alone, and multiplies such
 * counts. Overflow is answered in two ways: parse and timesQuantity return nullopt, while
 * timesTruncated stops at the nearest end of the range.
 */
#include "engine/core/JQPriceUnits.h"

#include <cmath>
#include <limits>
#include <ostream>

std::optional<JQFiveZero> JQFiveZero::parse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Gathered unsigned and apart from the sign, because the lowest int64_t has a magnitude one
  // above the highest.
  uint64_t magnitude = 0;
  int decimals = -1;  // -1 before the point
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (decimals >= 0) return std::nullopt;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // A sixth decimal is refused even when it is a zero.
    if (decimals >= 0 && ++decimals > 5) return std::nullopt;
    if (__builtin_mul_overflow(magnitude, uint64_t{10}, &magnitude) ||
        __builtin_add_overflow(magnitude, uint64_t(c - '0'), &magnitude))
      return std::nullopt;
    digits = true;
  }
  if (!digits) return std::nullopt;
  // Pads to five decimals: "12.5" gives 125 with one decimal, then four multiplications make
  // 1,250,000. "12." and ".5" are read too, as one digit anywhere is enough.
  for (int d = decimals < 0 ? 0 : decimals; d < 5; ++d)
    if (__builtin_mul_overflow(magnitude, uint64_t{10}, &magnitude)) return std::nullopt;
  constexpr uint64_t kMostPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (magnitude > kMostPositive + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return JQFiveZero(static_cast<int64_t>(magnitude));
  // Handled apart because this magnitude does not fit int64_t before the minus is applied.
  if (magnitude == kMostPositive + 1) return JQFiveZero(std::numeric_limits<int64_t>::min());
  return JQFiveZero(-static_cast<int64_t>(magnitude));
}

JQFiveZero JQFiveZero::timesTruncated(double factor) const {
  const double product = std::trunc(static_cast<double>(count_) * factor);
  // A zero count times infinity is NaN, which must not reach the integer cast; it becomes 0.
  if (std::isnan(product)) return JQFiveZero();
  // 2^63 is the first double past the range.
  if (product >= 9223372036854775808.0) return JQFiveZero(std::numeric_limits<int64_t>::max());
  if (product < -9223372036854775808.0) return JQFiveZero(std::numeric_limits<int64_t>::min());
  return JQFiveZero(static_cast<int64_t>(product));
}

std::optional<JQFiveZero> JQFiveZero::timesQuantity(int64_t quantity) const {
  int64_t amount = 0;
  if (__builtin_mul_overflow(count_, quantity, &amount)) return std::nullopt;
  return JQFiveZero(amount);
}

std::ostream& operator<<(std::ostream& out, JQFiveZero value) { return out << value.count() << " five-zero"; }
std::ostream& operator<<(std::ostream& out, JQThousandths value) { return out << value.count() << " thousandths"; }
