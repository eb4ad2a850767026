// Revaluation of 100 Hong Kong positions under a burst of price pushes, on
// the main thread: each push moves one stock's price, which revalues its
// position, the account's totals and what the positions screen shows (its
// rows on screen and its figures). Time per iteration is the main-thread
// time of one push; the counter reports the pushes per second.

#include <benchmark/benchmark.h>

#include "ui/bench/BenchApp.h"
#include "ui/bench/BenchPositions.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TableView.h"

namespace {

constexpr int kBenchPositions = 100;

void BM_PositionsRevaluation(benchmark::State& state) {
  uibench::setUpEngine();
  registerTradeScreens();
  auto user = std::make_shared<JQUserData>();
  JQAppData::shareInstance()->setUser(user);
  auto account = user->hkAccount();
  account->setCurrency("HKD");
  account->setCash(1'000'000'00000);
  std::vector<std::shared_ptr<JQStock>> stocks;
  JQSubAccount::Positions positions;
  for (int i = 0; i < kBenchPositions; ++i) {
    auto stock = std::make_shared<JQSubscribeStock>();
    stock->setID(7'950'000'000ull + uint64_t(i));
    stock->setCode(std::to_string(10'000 + i).substr(1));
    stock->setMarketID(1);
    stock->setPrice(10'000 + uint32_t(i));
    positions.push_back(bench::benchHolding(stock, i));
    stocks.push_back(std::move(stock));
  }
  account->setPositions(positions);
  auto screen = bench::positionsScreenOf(account);
  screen->view()->layoutIfNeeded();
  screen->tableView()->layoutIfNeeded();
  auto main = platform::mainQueue();

  uint32_t tick = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    auto& stock = *stocks[next];
    stock.setPrice(10'000 + (++tick % 500));
    next = (next + 1) % stocks.size();
    if (auto pumped = std::dynamic_pointer_cast<platform::PumpedMainQueue>(main)) pumped->runUntilIdle();
  }
  state.counters["pushes"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  screen.reset();
  JQAppData::shareInstance()->setUser(nullptr);
}
BENCHMARK(BM_PositionsRevaluation);

}  // namespace
