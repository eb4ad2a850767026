/*
 * Computes a moving mean of the closes and two bands at a multiple of the standard deviation
 * around it. A first pass fills the means from a running sum, and a second measures each window
 * against its own mean, so the means must be complete before it starts. Items before the first
 * full window get markers.
 */
#include "engine/chart/JQIndicatorItemBOLL.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::string JQIndicatorItemBOLL::description() const {
  const auto& v = aryValue();
  if (v.size() < 3) return JQIndicatorItem::description();
  return fmt::format("mid:{:06.6f}, up:{:06.6f}, down:{:06.6f}", v[0], v[1], v[2]);
}

std::optional<JQIndicatorItems> JQIndicatorItemBOLL::calculateWithItems(const JQChartItems& items,
                                                                        const JQIndicatorSetting* setting,
                                                                        const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeBOLL)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  if (unit.size() < 2) return std::nullopt;
  // An unsuitable period is clamped, not refused: 3 becomes 5 and 500 becomes 100.
  const size_t n = static_cast<size_t>(std::clamp(unit[0], 5, 100));
  const Split split = splitItems(items);
  const auto& real = split.real;
  if (real.size() < n) return std::nullopt;

  // The setting holds the width in tenths, so 20 means 2.0 deviations; the result is kept within
  // 0.1 to 10.
  float width = static_cast<float>(unit[1]) / 10.0f;
  if (static_cast<double>(width) < 0.1) width = 0.1f;
  if (width >= 10.0f) width = 10.0f;

  // The closes read once into one array: the deviation pass reads each of
  // them n times, and through the items that is a pointer chase every time.
  Scratch<double> close(real.size(), 0.0, scratchMemory());
  for (size_t j = 0; j < real.size(); ++j) close[j] = unitsDouble(real[j]->price());

  // First pass: MID.
  Scratch<float> mid(real.size(), kJQIndicatorNoValue, scratchMemory());
  float sum = 0.0f;
  for (size_t j = 0; j < real.size(); ++j) {
    sum = static_cast<float>(sum + close[j]);
    if (j + 1 >= n) {
      mid[j] = sum / static_cast<float>(n);
      // The oldest close leaves once the mean is stored: with n = 5, item 4 averages closes 0 to
      // 4, then close 0 goes.
      sum = static_cast<float>(sum - close[j + 1 - n]);
    }
  }

  // Second pass: the bands from the population deviation around MID.
  ResultBuilder<JQIndicatorItemBOLL> computed(split.placeholders, setting->aryState().size(),
                                              real.size() + split.placeholders.size(), 3);
  for (size_t j = 0; j < real.size(); ++j) {
    if (j + 1 < n) {
      computed.add({kMarker, kMarker, kMarker});
      continue;
    }
    const float m = mid[j];
    float squares = 0.0f;
    for (size_t t = j + 1 - n; t <= j; ++t) {
      const float d = static_cast<float>(close[t] - m);
      squares += d * d;
    }
    const float deviation = std::sqrt(squares / static_cast<float>(n));
    const float upper = std::max(m + width * deviation, 0.0f);
    // Bands stop at 0: a mean of 1, width 2 and deviation 0.8 would give -0.6.
    const float lower = std::max(m - width * deviation, 0.0f);
    computed.add({m, upper, lower});
  }
  return computed.finish();
}
