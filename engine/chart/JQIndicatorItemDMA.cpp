/*
 * Subtracts a long moving average of the price from a short one and averages the difference over m
 * items. All three use running sums in one pass, and each difference is stored because it must
 * leave the last sum m items later. Input with fewer than p real items still gives entries, but
 * without computed values.
 */
#include "engine/chart/JQIndicatorItemDMA.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemDMA::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeDMA)) return std::nullopt;
  if (!periodsAtLeast(*setting, 3, 1)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  const Split split = splitItems(items);
  const auto& real = split.real;
  if (real.empty()) return std::nullopt;
  const size_t shortPeriod = static_cast<size_t>(unit[0]);
  const size_t longPeriod = static_cast<size_t>(unit[1]);
  const size_t m = static_cast<size_t>(unit[2]);
  // Both averages start together on item p − 1, whichever is the longer.
  const size_t p = std::max(shortPeriod, longPeriod);

  Scratch<float> prices(real.size(), scratchMemory());
  for (size_t j = 0; j < real.size(); ++j) prices[j] = units(real[j]->price());

  Scratch<float> ddd(real.size(), kJQIndicatorNoValue, scratchMemory());
  float shortSum = 0, longSum = 0, dddSum = 0;
  ResultBuilder<JQIndicatorItemDMA> computed(split.placeholders, setting->aryState().size(),
                                             real.size() + split.placeholders.size(), 2);
  for (size_t j = 0; j < real.size(); ++j) {
    // With periods 10 and 50 the short sum starts at item 40, so at item 49 it holds exactly 10
    // prices and the long one 50.
    if (j + shortPeriod >= p) shortSum += prices[j];
    if (j + longPeriod >= p) longSum += prices[j];
    if (j + 1 > p) {
      shortSum = static_cast<float>(static_cast<double>(shortSum) - prices[j - shortPeriod]);
      longSum = static_cast<float>(static_cast<double>(longSum) - prices[j - longPeriod]);
    }
    double ama = kMarker;
    if (j + 1 >= p) {
      ddd[j] = shortSum / static_cast<float>(shortPeriod) - longSum / static_cast<float>(longPeriod);
      dddSum += ddd[j];
      // With p = 50 and m = 10, item 58 has the first full average, of differences 49 to 58; item
      // 59 drops number 49.
      if (j + 2 > p + m) dddSum -= ddd[j - m];
      if (j + 2 >= p + m) ama = dddSum / static_cast<float>(m);
    }
    computed.add({ddd[j], ama});
  }
  return computed.finish();
}
