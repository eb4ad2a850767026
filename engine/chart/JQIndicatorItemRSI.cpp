/*
 * Relates the decayed sum of price rises to the decayed sum of all moves, as a percentage per
 * period. Each item adds its change to both sums, the value is read, and only then do the sums
 * decay for the next item.
 */
#include "engine/chart/JQIndicatorItemRSI.h"

#include <cmath>

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemRSI::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeRSI)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  if (!periodsAtLeast(*setting, unit.size(), 1)) return std::nullopt;
  const Split split = splitItems(items);
  const auto& real = split.real;
  const size_t lines = unit.size();

  std::vector<float> rises(lines, 0.0f);
  std::vector<float> moves(lines, 0.0f);
  std::vector<double> values(lines);
  ResultBuilder<JQIndicatorItemRSI> computed(split.placeholders, setting->aryState().size(),
                                             real.size() + split.placeholders.size(), lines);
  // The first item has no earlier price to compare with.
  if (!real.empty()) computed.add(std::vector<double>(lines, kMarker));
  for (size_t j = 1; j < real.size(); ++j) {
    const uint32_t price = real[j]->price();
    const uint32_t previous = real[j - 1]->price();
    const float d = static_cast<float>(unitsDouble(price) - unitsDouble(previous));
    for (size_t i = 0; i < lines; ++i) {
      // The sign is taken from the exact prices.
      if (price > previous) rises[i] += d;
      moves[i] += std::fabs(d);
      // Without any movement so far the value is 0, not a division by zero.
      values[i] = moves[i] > 0.0f ? rises[i] / moves[i] * 100.0f : 0.0f;
      const float n = static_cast<float>(unit[i]);
      // Both sums lose one n-th: with n = 5, 2.0 becomes 1.6. Period 1 clears them, leaving only
      // the latest move to count.
      rises[i] -= rises[i] / n;
      moves[i] -= moves[i] / n;
    }
    computed.add(values);
  }
  return computed.finish();
}
