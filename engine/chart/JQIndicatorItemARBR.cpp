/*
 * Turns each pair of neighbouring items into four price differences, keeps their sums over a
 * sliding window of n items and emits two percentages per item. termOf computes a contribution
 * once, Sums adds it on entry and takes the same stored value out on exit, and ratio divides the
 * sums. Each difference is held twice: the floats give the result, while the integers decide when
 * a sum is really zero.
 */
#include "engine/chart/JQIndicatorItemARBR.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

namespace {

// One item's contribution, in single precision and exactly in thousandths.
struct Term {
  float ho = 0, ol = 0, hc = 0, cl = 0;
  int64_t exactHO = 0, exactOL = 0, exactHC = 0, exactCL = 0;
};

Term termOf(const JQSnapshotItem* item, const JQSnapshotItem* previous) {
  Term t;
  const auto* bar = barOf(item);
  // An item without a bar contributes zero to all sums, yet its price still serves as the previous
  // price of the next item.
  if (!bar) return t;
  const int64_t h = bar->highestPrice(), l = bar->lowestPrice(), o = bar->openPrice(), pc = previous->price();
  const float fh = units(bar->highestPrice()), fl = units(bar->lowestPrice()), fo = units(bar->openPrice()),
              fpc = units(previous->price());
  t.ho = fh - fo;
  t.ol = fo - fl;
  // Signs come from the exact prices, never from float differences.
  t.hc = h > pc ? std::max(fh - fpc, 0.0f) : 0.0f;
  t.cl = pc > l ? std::max(fpc - fl, 0.0f) : 0.0f;
  t.exactHO = h - o;
  t.exactOL = o - l;
  t.exactHC = std::max<int64_t>(h - pc, 0);
  t.exactCL = std::max<int64_t>(pc - l, 0);
  return t;
}

struct Sums {
  float ho = 0, ol = 0, hc = 0, cl = 0;
  int64_t exactHO = 0, exactOL = 0, exactHC = 0, exactCL = 0;

  // The sign is 1 on entry and -1 on exit; the float and exact sums must move together, or the
  // zero tests below no longer describe the floats.
  void add(const Term& t, int sign) {
    ho += sign * t.ho;
    ol += sign * t.ol;
    hc += sign * t.hc;
    cl += sign * t.cl;
    exactHO += sign * t.exactHO;
    exactOL += sign * t.exactOL;
    exactHC += sign * t.exactHC;
    exactCL += sign * t.exactCL;
    // A window whose exact sum is 0 is 0, without the running sum's residue.
    if (exactHO == 0) ho = 0;
    if (exactOL == 0) ol = 0;
    if (exactHC == 0) hc = 0;
    if (exactCL == 0) cl = 0;
  }
};

double ratio(float numerator, float denominator, int64_t exactDenominator, double threshold) {
  // The exact sum can be negative too, when opens lie below lows, and that also yields the marker.
  if (exactDenominator <= 0 || denominator < threshold) return kMarker;
  return numerator / denominator * 100.0f;
}

}  // namespace

std::optional<JQIndicatorItems> JQIndicatorItemARBR::calculateWithItems(const JQChartItems& items,
                                                                        const JQIndicatorSetting* setting,
                                                                        const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeARBR)) return std::nullopt;
  if (!periodsAtLeast(*setting, 1, 1)) return std::nullopt;
  const size_t n = static_cast<size_t>(setting->aryUnit()[0]);
  const Split split = splitItems(items);
  const auto& real = split.real;
  if (real.size() < n) return std::nullopt;

  Scratch<Term> terms(real.size(), scratchMemory());
  // Item 0 has no previous item, so its term stays zero.
  for (size_t j = 1; j < real.size(); ++j) terms[j] = termOf(real[j], real[j - 1]);

  ResultBuilder<JQIndicatorItemARBR> computed(split.placeholders, setting->aryState().size(),
                                              real.size() + split.placeholders.size(), 2);
  computed.add({kMarker, kMarker});
  Sums sums;
  double highestPrice = topPrice(real.front());
  for (size_t j = 1; j < real.size(); ++j) {
    // Covers all items so far, not just the window, so it never falls.
    highestPrice = std::max(highestPrice, topPrice(real[j]));
    sums.add(terms[j], 1);
    if (j < n) {
      computed.add({kMarker, kMarker});
      continue;
    }
    // With n = 3 the first value, at j = 3, sums terms 1 to 3; at j = 4 term 1 leaves.
    if (j > n) sums.add(terms[j - n], -1);
    const double threshold = denominatorThreshold(highestPrice, static_cast<int>(n));
    computed.add({ratio(sums.ho, sums.ol, sums.exactOL, threshold), ratio(sums.hc, sums.cl, sums.exactCL, threshold)});
  }
  return computed.finish();
}
