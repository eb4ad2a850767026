/*
 * Averages the price over a sliding window for several periods at once, in one pass with a running
 * sum per line. A line shows markers until its own window is full, so short periods start earlier
 * than long ones.
 */
#include "engine/chart/JQIndicatorItemMA.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemMA::calculateWithItems(const JQChartItems& items,
                                                                      const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeMA)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  // Each line needs its own state entry, and a period of at least 1 keeps the division valid.
  if (unit.size() != setting->aryState().size() || !periodsAtLeast(*setting, unit.size(), 1)) return std::nullopt;
  const Split split = splitItems(items);
  const size_t lines = unit.size();
  const auto& real = split.real;

  std::vector<float> sums(lines, 0.0f);
  std::vector<double> values(lines);
  ResultBuilder<JQIndicatorItemMA> computed(split.placeholders, setting->aryState().size(),
                                            real.size() + split.placeholders.size(), lines);
  for (size_t j = 0; j < real.size(); ++j) {
    const float q = units(real[j]->price());
    for (size_t i = 0; i < lines; ++i) {
      const size_t n = static_cast<size_t>(unit[i]);
      sums[i] += q;
      if (j + 1 < n) {
        values[i] = kMarker;
      } else {
        values[i] = sums[i] / static_cast<float>(n);
        // The oldest price leaves after the value is stored: with n = 5, item 4 averages items 0
        // to 4, then item 0 goes.
        sums[i] = static_cast<float>(sums[i] - unitsDouble(real[j + 1 - n]->price()));
      }
    }
    computed.add(values);
  }
  return computed.finish();
}
