// A burst of Hong Kong order and execution pushes (250, 1,000 and 4,000):
// each is decoded as the trade queue would, then the main loop applies them.
// The measured time is the main loop's, reported per push; a flat per-push
// cost across the burst sizes means a push costs what it changes. The same
// for US order and execution pushes, and a Hong Kong burst over a day that
// already holds orders.

#include "engine/core/JQSubAccount.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQUTradeMananger.h"
#include "engine/wire/jw_packer.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void writeText(util_byteios_net& w, const std::string& s) { w.write_str8(s); }

// A frame of `command` as the server sends it, its body written by `body`,
// read back into a packer; null when it does not read back whole.
template <class WriteBody>
std::unique_ptr<jw_packer> receivedFrame(uint16_t command, WriteBody body) {
  jw_packer out;
  out.init_buffers(jw_packer::kRequestCapacity, 0);
  out.outgoing_head().command = command;
  out.outgoing_head().serial = 0;
  body(out.writer());
  auto data = packer_to_data(out);
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (!data || in->decode_frame(data->data(), data->size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

// One Hong Kong push of an order (2202) or an execution (2102).
std::unique_ptr<jw_packer> pushFrame(uint16_t command, uint64_t id, uint64_t time) {
  return receivedFrame(command, [&](util_byteios_net& w) {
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
  });
}

// Pushes `first` to `first + count - 1` of a day, decoded as the trade queue
// would: half new orders, half executions; every fifth updates one four
// pushes earlier. False when a frame could not be built.
bool decodePushes(JQHTradeMananger& manager, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    const uint64_t id = (i % 5 == 4) ? static_cast<uint64_t>(i - 4) : static_cast<uint64_t>(i);
    auto frame = pushFrame(i % 2 == 0 ? 2202 : 2102, id, 1'700'000'000ULL + static_cast<uint64_t>(i));
    if (!frame) return false;
    if (i % 2 == 0)
      manager.orderPushDecode(*frame);
    else
      manager.tradesPushDecode(*frame);
  }
  return true;
}

// The measured part, on its own so a profiler can single it out.
[[gnu::noinline]] void applyQueued(platform::PumpedMainQueue& main) { main.runUntilIdle(); }

void reportPerPush(benchmark::State& state, int pushes) {
  state.SetItemsProcessed(state.iterations() * pushes);
  state.counters["per_push"] = benchmark::Counter(static_cast<double>(state.iterations() * pushes),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    if (!decodePushes(*manager, 0, pushes)) {
      state.SkipWithError("push frame not built");
      break;
    }
    state.ResumeTiming();
    applyQueued(*main);
    benchmark::DoNotOptimize(account->orders().size());
  }
  reportPerPush(state, pushes);
  platform::setMainQueue(previous);
}
BENCHMARK(BM_ApplyOrderAndExecutionPushes)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A push that names nothing: the merge takes up the lists as they stand.
std::unique_ptr<jw_packer> emptyPush(uint16_t command) {
  return receivedFrame(command, [](util_byteios_net& w) { w.write_be(uint64_t{0}).write_be(uint32_t{0}); });
}

// A burst of range(1) pushes over a day whose lists already hold range(0)
// pushes (put in before the clock runs): what a push costs as the day's
// lists grow, apart from how many pushes wait on the main queue at once.
void BM_BurstOverADay(benchmark::State& state) {
  const int day = static_cast<int>(state.range(0));
  const int burst = static_cast<int>(state.range(1));
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto manager = JQHTradeMananger::create(JQAppData::create(DataFolderStores::create()),
                                          [](bool) { return std::shared_ptr<JQBaseHandler>(); });
  // The day, merged once; each round starts from a copy of its lists.
  auto dayAccount = std::make_shared<JQHSubAccount>();
  manager->setSubAccount(dayAccount);
  if (!decodePushes(*manager, 0, day)) state.SkipWithError("push frame not built");
  main->runUntilIdle();
  for (auto _ : state) {
    state.PauseTiming();
    auto account = std::make_shared<JQHSubAccount>();
    account->setOrders(dayAccount->orders());
    account->setTrades(dayAccount->trades());
    manager->setSubAccount(account);
    auto emptyOrders = emptyPush(2202);
    auto emptyTrades = emptyPush(2102);
    if (!emptyOrders || !emptyTrades) {
      state.SkipWithError("push frame not built");
      break;
    }
    manager->orderPushDecode(*emptyOrders);
    manager->tradesPushDecode(*emptyTrades);
    main->runUntilIdle();
    if (!decodePushes(*manager, day, burst)) {
      state.SkipWithError("push frame not built");
      break;
    }
    state.ResumeTiming();
    applyQueued(*main);
    benchmark::DoNotOptimize(account->orders().size());
  }
  reportPerPush(state, burst);
  platform::setMainQueue(previous);
}
BENCHMARK(BM_BurstOverADay)->Args({0, 250})->Args({4000, 250})->Args({16000, 250})->Unit(benchmark::kMillisecond);

// A US push of one order (2534) or execution (2532): u32 length and JSON.
std::unique_ptr<jw_packer> usPushFrame(uint16_t command, uint64_t id, uint64_t time) {
  const std::string text =
      command == 2534
          ? R"({"List":[{"OrderId":")" + std::to_string(id) +
                R"(","Symbol":"AAPL","StockName":"Apple","Side":1,"OrderType":2,"OrderStatus":2,"Price":19000000,)"
                R"("OrderQty":100,"CumQty":0,"CreateTime":)" +
                std::to_string(time) + R"(,"UpdateTime":)" + std::to_string(time) + "}]}"
          : R"({"List":[{"OrderFillId":")" + std::to_string(id + 1'000'000) + R"(","OrderId":")" + std::to_string(id) +
                R"(","Symbol":"AAPL","Side":1,"ExecQty":100,"ExecPrice":19000000,"CreateTime":)" +
                std::to_string(time) + "}]}";
  return receivedFrame(command, [&](util_byteios_net& w) {
    w.write_be(static_cast<uint32_t>(text.size())).write(text.data(), static_cast<uint32_t>(text.size()));
  });
}

// The US twin of the first: half orders, half executions, every fifth an
// update of one four pushes earlier.
void BM_ApplyUSOrderAndTradePushes(benchmark::State& state) {
  const int pushes = static_cast<int>(state.range(0));
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  auto data = JQAppData::create(DataFolderStores::create());
  auto manager = JQUTradeMananger::create(data, [] { return std::shared_ptr<JQBaseHandler>(); });
  for (auto _ : state) {
    state.PauseTiming();
    data->setUser(std::make_shared<JQUserData>());
    auto account = manager->usAccount();
    bool built = true;
    for (int i = 0; i < pushes && built; ++i) {
      const uint64_t id = (i % 5 == 4) ? static_cast<uint64_t>(i - 4) : static_cast<uint64_t>(i);
      auto frame = usPushFrame(i % 2 == 0 ? 2534 : 2532, id, 1'700'000'000ULL + static_cast<uint64_t>(i));
      built = frame != nullptr;
      if (!built) break;
      if (i % 2 == 0)
        manager->ordersPushDecode(*frame);
      else
        manager->tradesPushDecode(*frame);
    }
    if (!built) {
      state.SkipWithError("push frame not built");
      break;
    }
    state.ResumeTiming();
    applyQueued(*main);
    benchmark::DoNotOptimize(account->orders().size());
  }
  reportPerPush(state, pushes);
  data->setUser(nullptr);
  platform::setMainQueue(previous);
}
BENCHMARK(BM_ApplyUSOrderAndTradePushes)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
