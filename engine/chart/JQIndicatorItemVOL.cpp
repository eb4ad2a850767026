/*
 * Averages the traded volume over a sliding window for several periods at once, with a running sum
 * and a count of non-zero volumes per line. Volumes are converted to float once up front, so the
 * amount that leaves a window is the same as the one that entered.
 */
#include "engine/chart/JQIndicatorItemVOL.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemVOL::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeVOL)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  if (unit.size() != setting->aryState().size() || !periodsAtLeast(*setting, unit.size(), 1)) return std::nullopt;
  const Split split = splitItems(items);
  const auto& real = split.real;
  const size_t lines = unit.size();

  // Only bars carry volume; everything else counts as 0 on entry and exit.
  Scratch<float> volumes(real.size(), scratchMemory());
  for (size_t j = 0; j < real.size(); ++j) {
    const auto* bar = barOf(real[j]);
    volumes[j] = bar ? static_cast<float>(bar->volume()) : 0.0f;
  }

  std::vector<float> sums(lines, 0.0f);
  // Bars with volume in each window: a window without any is exactly 0,
  // whatever rounding residue the running sum kept.
  std::vector<size_t> moving(lines, 0);
  std::vector<double> values(lines);
  ResultBuilder<JQIndicatorItemVOL> computed(split.placeholders, setting->aryState().size(),
                                             real.size() + split.placeholders.size(), lines);
  for (size_t j = 0; j < real.size(); ++j) {
    for (size_t i = 0; i < lines; ++i) {
      const size_t n = static_cast<size_t>(unit[i]);
      sums[i] += volumes[j];
      if (volumes[j] != 0.0f) ++moving[i];
      if (j + 1 < n) {
        values[i] = kMarker;
        // A window still filling has nothing to drop, so the exit step is skipped.
        continue;
      }
      if (moving[i] == 0) sums[i] = 0.0f;
      values[i] = sums[i] / static_cast<float>(n);
      // With n = 5, item 4 averages volumes 0 to 4, then volume 0 leaves.
      const float leaving = volumes[j + 1 - n];
      sums[i] -= leaving;
      // Must use the same non-zero test as on entry, or the unsigned count would drift.
      if (leaving != 0.0f) --moving[i];
    }
    computed.add(values);
  }
  return computed.finish();
}
