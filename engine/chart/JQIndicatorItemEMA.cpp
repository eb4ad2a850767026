/*
 * Smooths the price exponentially, with one independent line per period. Each line keeps only its
 * latest average, so the real items must be walked in order, and each one moves the average by a
 * fixed share of its distance to the price.
 */
#include "engine/chart/JQIndicatorItemEMA.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemEMA::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeEMA)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  // Each line needs its own state entry and a period of at least 1.
  if (unit.size() != setting->aryState().size() || !periodsAtLeast(*setting, unit.size(), 1)) return std::nullopt;
  const Split split = splitItems(items);
  const size_t lines = unit.size();

  // Seeded from the first input item, placeholder or not, so there is no warm-up.
  std::vector<float> averages(lines, units(items.front()->price()));
  std::vector<double> factors(lines);
  // Period 9 gives 0.2, so an average of 10 moves to 10.4 on a price of 12; period 1 gives 1 and
  // follows the price.
  for (size_t i = 0; i < lines; ++i) factors[i] = 2.0 / (static_cast<double>(unit[i]) + 1);

  std::vector<double> values(lines);
  ResultBuilder<JQIndicatorItemEMA> computed(split.placeholders, setting->aryState().size(),
                                             split.real.size() + split.placeholders.size(), lines);
  for (const auto* item : split.real) {
    const float q = units(item->price());
    for (size_t i = 0; i < lines; ++i) {
      const float difference = q - averages[i];
      averages[i] = static_cast<float>(averages[i] + factors[i] * difference);
      values[i] = averages[i];
    }
    computed.add(values);
  }
  return computed.finish();
}
