#include "engine/chart/JQIndicatorItemEMV.h"

#include <cmath>

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

namespace {

// Not a number, infinite, zero or subnormal: the raw value repeats the previous one.
bool unusable(float v) { return !std::isnormal(v); }

}  // namespace

std::optional<JQIndicatorItems> JQIndicatorItemEMV::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeEMV)) return std::nullopt;
  // A period of 1 would look before the first item for its previous range.
  if (!periodsAtLeast(*setting, 2, 1) || setting->aryUnit()[0] < 2) return std::nullopt;
  const size_t n = static_cast<size_t>(setting->aryUnit()[0]);
  const size_t m = static_cast<size_t>(setting->aryUnit()[1]);
  const Split split = splitItems(items);
  const auto& real = split.real;
  const size_t count = real.size();
  if (count < m + 2 * n - 3) return std::nullopt;
  const float nf = static_cast<float>(n);

  // First pass: volume ratio R and average range G.
  Scratch<const JQKLineItem*> bars(count, scratchMemory());
  Scratch<float> volume(count, 0, scratchMemory()), range(count, 0, scratchMemory()), ratio(count, 0, scratchMemory()),
      averageRange(count, 0, scratchMemory());
  float volumeSum = 0, rangeSum = 0;
  for (size_t j = 0; j < count; ++j) {
    bars[j] = barOf(real[j]);
    if (const auto* bar = bars[j]) {
      volume[j] = static_cast<float>(bar->volume() / 1000.0);
      range[j] = std::max(static_cast<float>(unitsDouble(bar->highestPrice()) - unitsDouble(bar->lowestPrice())), 0.0f);
    }
    volumeSum += volume[j];
    rangeSum += range[j];
    if (j >= n && bars[j - n]) {
      volumeSum = static_cast<float>(static_cast<double>(volumeSum) - bars[j - n]->volume() / 1000.0);
      rangeSum -= range[j - n];
    }
    ratio[j] = volume[j] > 0 ? (volumeSum / nf) / volume[j] : 0.0f;
    averageRange[j] = rangeSum / nf;
  }

  // Second pass: the raw values W. Zero tests (no range, no volume, an
  // unchanged middle) are made on the exact prices and volumes.
  Scratch<float> raw(count, 0, scratchMemory());
  float previousW = 0, previousMid = 0;
  uint32_t previousHigh = 0, previousLow = 0;
  for (size_t j = n - 1; j < count; ++j) {
    const auto* bar = bars[j];
    float w = previousW, mid = previousMid;
    if (bar) {
      if (const auto* before = bars[j - 1]) {
        previousHigh = before->highestPrice();
        previousLow = before->lowestPrice();
      }
      const float h = units(bar->highestPrice()), l = units(bar->lowestPrice());
      const float ph = units(previousHigh), pl = units(previousLow);
      const uint64_t exactSum = uint64_t{bar->highestPrice()} + bar->lowestPrice();
      const uint64_t exactPreviousSum = uint64_t{previousHigh} + previousLow;
      const bool zero = exactSum == exactPreviousSum || bar->highestPrice() == bar->lowestPrice() ||
                        bar->volume() == 0 || exactSum == 0;
      const float candidateMid = ((h + l) - ph - pl) / (h + l) * 100.0f;
      const float candidateW = (h - l) * (candidateMid * ratio[j]) / averageRange[j];
      if (!zero && !unusable(candidateW) && !unusable(candidateMid)) {
        w = candidateW;
        mid = candidateMid;
      }
    }
    raw[j] = w;
    previousW = w;
    previousMid = mid;
  }

  // Third pass: EMV, the mean of W over the n items ending at j.
  Scratch<float> emv(count, 0, scratchMemory());
  float wSum = 0;
  for (size_t j = 0; j < count; ++j) {
    wSum += raw[j];
    if (j + 1 >= 2 * n) wSum -= raw[j - n];
    if (j + 2 >= 2 * n) emv[j] = wSum / nf;
  }

  // Fourth pass: EMVA, the mean of EMV over m items.
  ResultBuilder<JQIndicatorItemEMV> computed(split.placeholders, setting->aryState().size(),
                                             count + split.placeholders.size(), 2);
  float emvSum = 0;
  for (size_t j = 0; j < count; ++j) {
    emvSum += emv[j];
    if (j + 2 >= m + 2 * n) emvSum -= emv[j - m];
    const double emva = j + 3 >= m + 2 * n ? emvSum / static_cast<float>(m) : kMarker;
    const double value = j + 2 >= 2 * n ? emv[j] : kMarker;
    computed.add({value, emva});
  }
  return computed.finish();
}
