// The twelve indicator formulas with their default settings over long K-line
// histories (a random walk of bars, a few no-trade items, future items at the end).
//
// Each run allocates about 1 MB for its result and frees it; glibc hands that
// back to the kernel every iteration, so on a virtual machine page faults can
// outweigh the formula. To time the formulas alone, keep the heap:
//   MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=268435456 bench_indicators
#include <benchmark/benchmark.h>

#include <random>

#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQKlineIndicatorCalculator.h"

namespace {

JQChartItems history(size_t count) {
  std::mt19937 rng(42);
  JQChartItems items;
  items.reserve(count);
  uint32_t close = 20000;
  for (size_t j = 0; j < count; ++j) {
    auto bar = std::make_shared<JQKLineItem>();
    const uint32_t open = close;
    close = std::max<uint32_t>(close + uint32_t(rng() % 201) - 100, 1000);
    bar->setOpenPrice(open);
    bar->setPrice(close);
    bar->setHighestPrice(std::max(open, close) + uint32_t(rng() % 50));
    bar->setLowestPrice(std::min(open, close) - uint32_t(rng() % 50));
    bar->setVolume(rng() % 500000);
    if (j % 997 == 500) bar->setItemType(JQChartDataItemTypeNoReal);
    if (j + 5 >= count) bar->setItemType(JQChartDataItemTypeFuture);
    items.push_back(bar);
  }
  return items;
}

void BM_Indicator(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const auto items = history(static_cast<size_t>(state.range(1)));
  const auto setting = JQIndicatorSettingController::defaultSettingOfType(type);
  const auto* itemClass = JQKlineIndicatorCalculator::itemClassOfIndicatorType(type);
  state.SetLabel(itemClass->className);
  for (auto _ : state) {
    auto result = itemClass->calculateWithItems(items, setting.get(), nullptr);
    if (result) JQIndicatorItem::normalizeIndicatorItems(*result, items);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

BENCHMARK(BM_Indicator)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 12, 1), {10000, 50000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
