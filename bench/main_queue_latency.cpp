// Post-to-run latency of the main loop and of a serial queue.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

namespace {

using namespace std::chrono_literals;

// Posted and pumped on the main thread itself.
void BM_MainQueuePostToRun(benchmark::State& state) {
  auto main = platform::PumpedMainQueue::create();
  for (auto _ : state) {
    bool ran = false;
    main->async([&ran] { ran = true; });
    main->runUntil([&ran] { return ran; }, 10s);
    benchmark::DoNotOptimize(ran);
  }
}
BENCHMARK(BM_MainQueuePostToRun);

// Posted from a worker thread (a serial queue) while main waits in its loop.
void BM_MainQueueCrossThreadPostToRun(benchmark::State& state) {
  auto main = platform::PumpedMainQueue::create();
  auto worker = platform::SerialQueue::create("cn.quelmo.order");
  for (auto _ : state) {
    bool ran = false;
    worker->async([main, &ran] { main->async([&ran] { ran = true; }); });
    main->runUntil([&ran] { return ran; }, 10s);
  }
}
BENCHMARK(BM_MainQueueCrossThreadPostToRun)->UseRealTime();

// Posted from this thread to a serial queue; waits (spinning) until it ran.
void BM_SerialQueuePostToRun(benchmark::State& state) {
  auto queue = platform::SerialQueue::create("cn.quelmo.quote");
  std::atomic<bool> ran{false};
  for (auto _ : state) {
    ran.store(false, std::memory_order_relaxed);
    queue->async([&ran] { ran.store(true, std::memory_order_release); });
    while (!ran.load(std::memory_order_acquire)) {
    }
  }
}
BENCHMARK(BM_SerialQueuePostToRun)->UseRealTime();

// Throughput of many posts behind each other on one serial queue.
void BM_SerialQueueBurst(benchmark::State& state) {
  auto queue = platform::SerialQueue::create("cn.quelmo.quote");
  const auto burst = state.range(0);
  for (auto _ : state) {
    std::atomic<std::int64_t> left{burst};
    for (std::int64_t i = 0; i < burst; ++i) queue->async([&left] { left.fetch_sub(1, std::memory_order_release); });
    while (left.load(std::memory_order_acquire) != 0) {
    }
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_SerialQueueBurst)->Arg(1000)->UseRealTime();

}  // namespace
