/*
 * Walks the items with a stop price that is pulled towards the extreme of the preceding n items
 * and flips the trend when the close crosses it. The loop is a small state machine: a restart
 * places the stop on the window extreme, later bars move it, and a crossing requests another
 * restart on the same bar. Stop, acceleration and trend carry over from item to item.
 */
#include "engine/chart/JQIndicatorItemSAR.h"

#include "engine/chart/IndicatorFormula.h"

using namespace indicator_formula;

namespace {

constexpr int kRising = 2;
constexpr int kFalling = 3;
// These start the extreme search; getting one back means the window held no bar.
constexpr double kNoLow = kJQIndicatorNoValueDouble;
constexpr double kNoHigh = -1.0;

// The window extreme over the bars among j − n to j − 1: the lowest low in a
// rising trend, the highest high in a falling one.
double windowExtreme(const Scratch<const JQSnapshotItem*>& real, size_t j, size_t n, int trend) {
  double extreme = trend == kRising ? kNoLow : kNoHigh;
  for (size_t k = j >= n ? j - n : 0; k < j; ++k) {
    const auto* bar = barOf(real[k]);
    if (!bar) continue;
    if (trend == kRising)
      extreme = std::min(extreme, unitsDouble(bar->lowestPrice()));
    else
      extreme = std::max(extreme, unitsDouble(bar->highestPrice()));
  }
  return extreme;
}

}  // namespace

std::optional<JQIndicatorItems> JQIndicatorItemSAR::calculateWithItems(const JQChartItems& items,
                                                                       const JQIndicatorSetting* setting, const void*) {
  if (!acceptsInput(items, setting, JQIndicatorTypeSAR)) return std::nullopt;
  if (!periodsAtLeast(*setting, 3, 1)) return std::nullopt;
  const auto& unit = setting->aryUnit();
  const size_t n = static_cast<size_t>(unit[0]);
  const double step = unit[1] / 100.0;
  // Settings are percentages: 2 and 20 give a step of 0.02 and a limit of 0.2. The limit is never
  // below the step.
  const double limit = std::max(unit[2] / 100.0, step);
  const Split split = splitItems(items);
  const auto& real = split.real;

  // The n leading markers are added even when there are fewer real items, hence the maximum.
  ResultBuilder<JQIndicatorItemSAR> computed(split.placeholders, 2,
                                             std::max(n, real.size()) + split.placeholders.size(), 2);
  for (size_t j = 0; j < n; ++j) computed.add({kMarker, 0});

  double sar = 0.0;
  double acceleration = step;
  int trend = 0;
  bool restart = true;
  // Each bar is visited at most twice: once more after a reversal.
  for (size_t j = n; j < real.size();) {
    if (restart) {
      if (trend == 0) {
        double rise = 0.0;
        // Sums close minus open over items j - n to j; a total of 0 counts as rising. This runs
        // only for the first trend, since a reversal sets the next one itself.
        for (size_t k = j + 1; k-- > (j >= n ? j - n : 0);) {
          if (const auto* bar = barOf(real[k])) rise += unitsDouble(bar->price()) - unitsDouble(bar->openPrice());
        }
        trend = rise >= 0.0 ? kRising : kFalling;
      }
      const double extreme = windowExtreme(real, j, n, trend);
      if (extreme != kNoLow && extreme != kNoHigh) sar = extreme;
      computed.add({sar, 1});
      restart = false;
      ++j;
      continue;
    }
    const auto* bar = barOf(real[j]);
    // Without a bar the last stop and trend are repeated.
    if (!bar) {
      computed.add({sar, static_cast<double>(trend)});
      ++j;
      continue;
    }
    const double extreme = windowExtreme(real, j, n, trend);
    if ((trend == kRising && unitsDouble(bar->highestPrice()) > extreme) ||
        (trend == kFalling && unitsDouble(bar->lowestPrice()) < extreme))
      acceleration = std::min(acceleration + step, limit);
    // A stop of 10 with extreme 11 and acceleration 0.02 moves to 10.02.
    if (extreme != kNoLow && extreme != kNoHigh) sar = sar + (extreme - sar) * acceleration;
    const double close = unitsDouble(bar->price());
    if ((trend == kRising && close < sar) || (trend == kFalling && close > sar)) {
      trend = trend == kRising ? kFalling : kRising;
      restart = true;
      // Neither adds an entry nor advances: the restart branch does both for this same bar, which
      // keeps one entry per item.
      continue;
    }
    computed.add({sar, static_cast<double>(trend)});
    ++j;
  }
  return computed.finish();
}
