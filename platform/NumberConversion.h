#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// A double truncated toward zero to 64 bits. Casting an out-of-range double
// is undefined, so values beyond the range saturate and NaN gives 0.
inline std::int64_t saturatingInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

}  // namespace platform
