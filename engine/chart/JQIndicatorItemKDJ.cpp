/*
 * Places each price within the high-low range of the last n items, smooths that position into K,
 * smooths K into D, and derives J from both. K and D feed the next item, so items must run in
 * order from the starting value 50. There is no warm-up: early items use a shorter window.
 */
#include "engine/chart/JQIndicatorItemKDJ.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

std::optional<JQIndicatorItems> JQIndicatorItemKDJ::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeKDJ)) return std::nullopt;
  if (!periodsAtLeast(*setting, 3, 1)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  const size_t n = static_cast<size_t>(unit[0]);
  const double m1 = unit[1];
  const double m2 = unit[2];
  const Split split = splitItems(items);
  const auto& real = split.real;

  // The first entry exists even without real items.
  ResultBuilder<JQIndicatorItemKDJ> computed(split.placeholders, setting->aryState().size(),
                                             std::max<size_t>(real.size(), 1) + split.placeholders.size(), 3);
  computed.add({50, 50, 50});
  double previousK = 50;
  double previousD = 50;
  for (size_t j = 1; j < real.size(); ++j) {
    // Highest and lowest in thousandths, both started from the window's
    // first value so no price is too high for the search.
    uint32_t high = 0;
    uint32_t low = 0;
    bool first = true;
    // With n = 9, item 3 searches items 0 to 3 and item 10 searches items 2 to 10.
    for (size_t k = j + 1 > n ? j + 1 - n : 0; k <= j; ++k) {
      uint32_t itemHigh, itemLow;
      if (const auto* bar = barOf(real[k])) {
        itemHigh = std::max(bar->highestPrice(), bar->lowestPrice());
        itemLow = std::min(bar->highestPrice(), bar->lowestPrice());
      } else {
        itemHigh = itemLow = real[k]->price();
      }
      if (first) {
        high = itemHigh;
        low = itemLow;
        first = false;
      } else {
        high = std::max(high, itemHigh);
        low = std::min(low, itemLow);
      }
    }
    float rsv = 0.0f;
    // A flat window has no range to divide by, so rsv stays 0.
    if (high > low) {
      const uint32_t close = real[j]->price();
      // Prices are unsigned, so a close below the low must not be subtracted.
      const double above = close > low ? static_cast<double>(close - low) : 0.0;
      rsv = std::clamp(static_cast<float>(above / static_cast<double>(high - low) * 100.0), 0.0f, 100.0f);
    }
    // With both periods 3, previous values 50 and rsv 80, K is 60, D about 53.3 and J about 73.3.
    double k = (m1 - 1) * previousK / m1 + static_cast<double>(rsv / static_cast<float>(m1));
    k = std::min(k, 100.0);
    if (k < 0) k = 0;
    const double d = std::clamp((m2 - 1) * previousD / m2 + k / m2, 0.0, 100.0);
    const double jValue = std::clamp(3 * k - 2 * d, 0.0, 100.0);
    computed.add({k, d, jValue});
    previousK = k;
    previousD = d;
  }
  return computed.finish();
}
