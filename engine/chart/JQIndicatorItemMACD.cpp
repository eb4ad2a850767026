/*
 * Follows the price with a fast and a slow exponential average, smooths their difference into a
 * signal line, and emits the difference, the signal and twice the gap between them. Every step
 * builds on the previous item's averages, so the order of items matters.
 */
#include "engine/chart/JQIndicatorItemMACD.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemMACD::calculateWithItems(const JQChartItems& items,
                                                                        const JQIndicatorSetting* setting,
                                                                        const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeMACD)) return std::nullopt;
  if (!periodsAtLeast(*setting, 3, 1)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  const float fastFactor = 2.0f / (static_cast<float>(unit[0]) + 1.0f);
  const float slowFactor = 2.0f / (static_cast<float>(unit[1]) + 1.0f);
  const float signalFactor = 2.0f / (static_cast<float>(unit[2]) + 1.0f);
  // Together with signalFactor this makes 1: period 9 gives 0.8 and 0.2.
  const float signalKeep = (static_cast<float>(unit[2]) - 1.0f) / (static_cast<float>(unit[2]) + 1.0f);

  // No split: placeholders in the middle take values from their own price;
  // the trailing ones are turned into markers by the normalisation.
  const Scratch<size_t> none;
  ResultBuilder<JQIndicatorItemMACD> result(none, 0, items.size(), 3);
  result.add({0, 0, 0});
  float fast = units(items.front()->price());
  // Both averages start from the same price, so the first difference is 0, matching the zero entry
  // already added.
  float slow = fast;
  float dea = 0.0f;
  for (size_t j = 1; j < items.size(); ++j) {
    const float q = units(items[j]->price());
    slow = slow + slowFactor * (q - slow);
    fast = fast + fastFactor * (q - fast);
    // Both averages must already include this item's price.
    const float dif = fast - slow;
    dea = dea * signalKeep + signalFactor * dif;
    const float macd = 2.0f * (dif - dea);
    result.add({dif, dea, macd});
  }
  return result.finish();
}
