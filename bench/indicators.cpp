// The twelve indicator formulas with their default settings over long K-line
// histories (a random walk of bars, a few no-trade items, future items at the
// end) of 10,000, 50,000 and 100,000 bars, with the default heap.
//
// BM_Indicator recalculates as a chart does after each push: the memory of
// one calculation (the result's block and list, the formula's arrays) is
// handed on to the next through the chart's IndicatorBuffers, so the steady
// state pays no page faults. BM_ChartRecalculation goes through the chart
// data itself, which also hands each section and item its entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "bench/BenchData.h"
#include "engine/chart/IndicatorBuffers.h"
#include "engine/chart/JQChartData.h"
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
  const auto buffers = IndicatorBuffers::create();
  for (auto _ : state) {
    IndicatorBuffers::Scope scope(buffers);
    auto result = itemClass->calculateWithItems(items, setting.get(), nullptr);
    if (result) JQIndicatorItem::normalizeIndicatorItems(*result, items);
    benchmark::DoNotOptimize(result);
    if (result) buffers->giveBack(std::move(*result));
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

BENCHMARK(BM_Indicator)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 12, 1), {10000, 50000, 100000}})
    ->Unit(benchmark::kMicrosecond);

// A day chart of one section holding every bar, recalculated through the
// chart data as after a push.
void BM_ChartRecalculation(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  auto section = std::make_shared<JQChartDataSection>();
  section->setType(2);
  section->setAryItems(history(static_cast<size_t>(state.range(1))));
  section->setHasChartData(true);
  // Default settings: the shared controller opens the application database
  // of a data root of the benchmark's own (unless QUELMO_HOME names one),
  // where none is stored; opened before the timing.
  static const bool home = [] {
    if (!std::getenv("QUELMO_HOME")) {
      const auto folder = std::filesystem::temp_directory_path() / "quelmo-bench-indicators";
      std::filesystem::create_directories(folder);
      setenv("QUELMO_HOME", folder.c_str(), 1);
    }
    // The settings over the benchmark's application data, current beside it.
    JQAppData& data = benchdata::parts().data();
    static JQIndicatorSettingController settings(
        [&data](const std::function<void(sqlite3*)>& body) { data.withDatabase(body); });
    static JQCurrentEngine::Scope current(
        JQCurrentEngineParts{nullptr, &data, nullptr, nullptr, &settings, JQCurrentEngine::stores()});
    return JQIndicatorSettingController::shareInstance() != nullptr;
  }();
  (void)home;
  auto data = JQChartData::chartDataWithStockID(1, 2, ChartDataEnvironment(benchdata::parts().sharedData()));
  data->aryDataSections().push_back(section);
  const auto setting = JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(type);
  for (auto _ : state) data->recalculateIndicatorForType(type, setting.get(), nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_ChartRecalculation)->ArgsProduct({{2, 9}, {10000}})->Unit(benchmark::kMicrosecond);

}  // namespace
