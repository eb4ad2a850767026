/*
 * Compares each bar's high and low with the middle price of the bar before it, sums the reach
 * above and below over n bars, and emits the ratio as a percentage with three moving averages of
 * it. Floats carry the values while integer sums running alongside decide signs and true zeros.
 * The averages are built in the same loop as the ratio and shifted only after it, since the
 * running sums read earlier ratios back from the same table.
 */
#include "engine/chart/JQIndicatorItemCR.h"

#include "engine/chart/IndicatorFormula.h"

#include <array>

using namespace indicator_formula;

namespace {

// Middle prices serve the next item. The exact middle is kept in thirds of a
// thousandth (high + low + close), so every sign test is made on integers.
float middleOf(const JQKLineItem* bar) {
  const float m = ((units(bar->highestPrice()) + units(bar->lowestPrice())) + units(bar->price())) / 3.0f;
  return std::max(m, 0.0f);
}
// Adds in double and rounds to float at the end, so the last bits can differ from middleOf. It
// serves the bar leaving the window, middleOf the one entering.
float middleInDoubleOf(const JQKLineItem* bar) {
  const float m = static_cast<float>(
      (unitsDouble(bar->highestPrice()) + unitsDouble(bar->lowestPrice()) + unitsDouble(bar->price())) / 3.0);
  return std::max(m, 0.0f);
}
// The first operand is widened so the sum cannot overflow 32 bits. Prices compared with this value
// must first be multiplied by 3.
int64_t exactMiddleOf(const JQKLineItem* bar) {
  return int64_t{bar->highestPrice()} + bar->lowestPrice() + bar->price();
}

}  // namespace

std::optional<JQIndicatorItems> JQIndicatorItemCR::calculateWithItems(const JQChartItems& items,
                                                                      const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeCR)) return std::nullopt;
  // One item without a bar refuses the whole input, which is what allows the unchecked cast to
  // bars below.
  for (const auto& item : items)
    if (!barOf(item.get())) return std::nullopt;
  if (!periodsAtLeast(*setting, 4, 1)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  const size_t n = static_cast<size_t>(unit[0]);
  const Split split = splitItems(items);
  // One bar more than n is needed, because the first only supplies a middle.
  if (split.real.size() <= n) return std::nullopt;
  Scratch<const JQKLineItem*> bars(scratchMemory());
  bars.reserve(split.real.size());
  for (const auto* item : split.real) bars.push_back(static_cast<const JQKLineItem*>(item));
  const size_t count = bars.size();

  // values[j] = {CR, MA1, MA2, MA3}
  Scratch<std::array<float, 4>> values(count, scratchMemory());
  float up = 0, down = 0;
  int64_t exactUp = 0, exactDown = 0;  // thirds of a thousandth
  std::array<float, 3> averageSums{};
  std::array<size_t, 3> averageNonZero{};  // CR values above 0 in each average's window
  double highestPrice = 0;
  for (size_t j = 0; j < count; ++j) {
    const auto* bar = bars[j];
    highestPrice = std::max(highestPrice, topPrice(bar));
    if (j >= 1) {
      const float m = middleOf(bars[j - 1]);
      const int64_t exactM = exactMiddleOf(bars[j - 1]);
      const int64_t h3 = 3 * int64_t{bar->highestPrice()}, l3 = 3 * int64_t{bar->lowestPrice()};
      if (h3 > exactM) up += std::max(units(bar->highestPrice()) - m, 0.0f);
      if (exactM > l3) down += std::max(m - units(bar->lowestPrice()), 0.0f);
      // High 10000 against a previous bar of 10000, 9000 and 9500 gives 30000 - 28500 = 1500
      // thirds, or 0.5 in price units.
      exactUp += std::max<int64_t>(h3 - exactM, 0);
      exactDown += std::max<int64_t>(exactM - l3, 0);
    }
    float cr = kJQIndicatorNoValue;
    if (j >= n) {
      // A denominator with no exact reach below the middle, or one lost in
      // rounding, means CR 0.
      const double threshold = denominatorThreshold(highestPrice, static_cast<int>(n));
      cr = (exactDown == 0 || down < threshold) ? 0.0f : 100.0f * up / down;
      // The negated test turns NaN into 0 as well as negative values.
      if (!(cr > 0.0f)) cr = 0.0f;
      // With n = 5, item 5 uses bars 1 to 5; then bar 1 leaves, measured against the middle of bar
      // 0.
      const auto* leaving = bars[j - n + 1];
      const float m = middleInDoubleOf(bars[j - n]);
      const int64_t exactM = exactMiddleOf(bars[j - n]);
      const int64_t h3 = 3 * int64_t{leaving->highestPrice()}, l3 = 3 * int64_t{leaving->lowestPrice()};
      const float upTerm = h3 > exactM ? std::max(units(leaving->highestPrice()) - m, 0.0f) : 0.0f;
      const float downTerm = exactM > l3 ? std::max(m - units(leaving->lowestPrice()), 0.0f) : 0.0f;
      // Entering and leaving terms may round differently, so the difference is kept from going
      // below 0.
      up = std::max(up - upTerm, 0.0f);
      down = std::max(down - downTerm, 0.0f);
      exactUp -= std::max<int64_t>(h3 - exactM, 0);
      exactDown -= std::max<int64_t>(exactM - l3, 0);
      if (exactUp == 0) up = 0;
      if (exactDown == 0) down = 0;
    }
    values[j][0] = cr;
    for (size_t i = 0; i < 3; ++i) {
      const size_t m = static_cast<size_t>(unit[i + 1]);
      if (j >= n) {
        averageSums[i] += cr;
        if (cr != 0.0f) ++averageNonZero[i];
      }
      // With n = 5 and m = 10 the first average falls on item 14 and covers the ratios of items 5
      // to 14.
      if (j + 1 >= n + m) {
        if (averageNonZero[i] == 0) averageSums[i] = 0;
        values[j][i + 1] = averageSums[i] / static_cast<float>(m);
        const float oldest = values[j + 1 - m][0];
        averageSums[i] -= oldest;
        if (oldest != 0.0f) --averageNonZero[i];
      } else {
        values[j][i + 1] = kJQIndicatorNoValue;
      }
    }
  }

  // Shift each average to the right by s + 1 bars.
  for (size_t i = 0; i < 3; ++i) {
    const size_t m = static_cast<size_t>(unit[i + 1]);
    const size_t s = static_cast<size_t>(static_cast<float>(m) / 2.5f);
    // Runs from the last bar down so each source is read before it is overwritten. With n = 5 and
    // m = 10, s is 4: the average of item 14 moves to item 19, and items 14 to 18 lose theirs.
    for (size_t k = count; k-- > 0 && k + 1 >= n + m;) {
      values[k][i + 1] = k >= n + m + s ? values[k - 1 - s][i + 1] : kJQIndicatorNoValue;
    }
  }

  ResultBuilder<JQIndicatorItemCR> computed(split.placeholders, setting->aryState().size(),
                                            count + split.placeholders.size(), 4);
  for (const auto& v : values) computed.add({v[0], v[1], v[2], v[3]});
  return computed.finish();
}
