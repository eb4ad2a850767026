// A burst of Hong Kong order and execution pushes (250, 1,000 and 4,000):
// each is decoded as the trade queue would, then the main loop applies them.
// The measured time is the main loop's, reported per push; a flat per-push
// cost across the burst sizes means a push costs what it changes.

#include "engine/core/JQSubAccount.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/wire/jw_packer.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void writeText(util_byteios_net& w, const std::string& s) { w.write_str8(s); }

// One push frame as the server sends it, read back into a packer.
std::unique_ptr<jw_packer> pushFrame(uint16_t command, uint64_t id, uint64_t time) {
  jw_packer out;
  out.init_buffers(jw_packer::kRequestCapacity, 0);
  out.outgoing_head().command = command;
  out.outgoing_head().serial = 0;
  auto& w = out.writer();
  w.write_be(uint64_t{0}).write_be(uint32_t{1});
  if (command == 2202) {
    w.write_be(id).write_be(uint8_t{0}).write_be(uint8_t{0});
    writeText(w, "00700");
    writeText(w, "Tencent");
    w.write_be(uint32_t{380000}).write_be(uint64_t{100}).write_be(uint64_t{0}).write_be(uint8_t{1});
    w.write_be(uint8_t{0}).write_be(time).write_be(uint64_t{0}).write_be(uint16_t{0});
  } else {
    w.write_be(id).write_be(uint64_t{0}).write_be(uint64_t{0}).write_be(id + 1'000'000).write_be(uint8_t{0});
    writeText(w, "00700");
    writeText(w, "Tencent");
    w.write_be(uint32_t{380000}).write_be(uint64_t{100}).write_be(time).write_be(uint32_t{1});
    writeText(w, "Broker");
  }
  auto data = packer_to_data(out);
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (!data || in->decode_frame(data->data(), data->size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

void BM_ApplyOrderAndExecutionPushes(benchmark::State& state) {
  const int pushes = static_cast<int>(state.range(0));
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto manager = JQHTradeMananger::create(JQAppData::create(DataFolderStores::create()),
                                          [](bool) { return std::shared_ptr<JQBaseHandler>(); });
  for (auto _ : state) {
    state.PauseTiming();
    auto account = std::make_shared<JQHSubAccount>();
    manager->setSubAccount(account);
    for (int i = 0; i < pushes; ++i) {
      // Half new orders, half executions; every fifth order updates an earlier one.
      const uint64_t id = (i % 5 == 4) ? static_cast<uint64_t>(i - 4) : static_cast<uint64_t>(i);
      auto frame = pushFrame(i % 2 == 0 ? 2202 : 2102, id, 1'700'000'000ULL + static_cast<uint64_t>(i));
      if (!frame) {
        state.SkipWithError("push frame not built");
        break;
      }
      if (i % 2 == 0) manager->orderPushDecode(*frame);
      else manager->tradesPushDecode(*frame);
    }
    state.ResumeTiming();
    main->runUntilIdle();
    benchmark::DoNotOptimize(account->orders().size());
  }
  state.SetItemsProcessed(state.iterations() * pushes);
  state.counters["per_push"] =
      benchmark::Counter(static_cast<double>(state.iterations() * pushes), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
  platform::setMainQueue(previous);
}
BENCHMARK(BM_ApplyOrderAndExecutionPushes)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
