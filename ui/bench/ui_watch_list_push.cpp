// The watch list under a burst of quote pushes: 50 watched stocks on the
// home screen, each push a new price for one of them, applied on the main
// thread as the engine applies it, and the screen redrawn as the next frame
// would. Main-thread time per push (BM_WatchListPush), and per sorted
// rebuild of the 50 rows with the snapshot taken on the main thread
// (BM_WatchListSortSnapshot).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/quote/WatchListSort.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

#include "ui/bench/BenchApp.h"

namespace {

constexpr int kWatchBenchRows = 50;

std::vector<std::shared_ptr<JQStock>> watchBenchStocks() {
  std::vector<std::shared_ptr<JQStock>> stocks;
  for (int i = 0; i < kWatchBenchRows; ++i) {
    auto stock = std::make_shared<JQSubscribeStock>();
    stock->setID(7'900'000'000ull + uint64_t(i));
    stock->setCode(std::to_string(60000 + i));
    stock->setName("自选" + std::to_string(i));
    stock->setLastClosePrice(10'000);
    stock->setPrice(10'000 + uint32_t(i * 7));
    stocks.push_back(JQAppData::shareInstance()->cacheStock(stock, false));
  }
  return stocks;
}

// The engine first: the members below reach it.
struct WatchBenchEngine {
  WatchBenchEngine() { uibench::setUpEngine(); }
};

struct WatchBenchScreen : WatchBenchEngine {
  std::shared_ptr<JQUserData> user = std::make_shared<JQUserData>();
  std::vector<std::shared_ptr<JQStock>> stocks = watchBenchStocks();
  std::shared_ptr<uikit::Window> window;
  std::shared_ptr<JWSymbolsController> screen;

  WatchBenchScreen() {
    uikit::Screen::setBounds({320, 568});
    registerQuoteScreens();
    JWIndexController::registerScreen();
    platform::UserDefaults::standardUserDefaults().setInteger(2, JWSymbolsController::kDefaultStockKey);
    user->setLogin("bench");
    user->setWatchStocks(stocks);
    JQAppData::shareInstance()->setUser(user);
    screen = std::dynamic_pointer_cast<JWSymbolsController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWSymbolsController::kIdentifier));
    window = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window->setRootViewController(JWQuoteNavController::initWithCoder(screen));
    window->makeKeyAndVisible();
  }
  // What the main queue holds (the flashes' ends among it) runs as it would
  // between two pushes.
  static void pumpMain() {
    if (auto pumped = std::dynamic_pointer_cast<platform::PumpedMainQueue>(platform::mainQueue())) pumped->runUntilIdle();
  }
  ~WatchBenchScreen() {
    window->setRootViewController(nullptr);
    JQAppData::shareInstance()->setUser(nullptr);
  }
};

void BM_WatchListPush(benchmark::State& state) {
  WatchBenchScreen bench;
  uikit::Animator::setAnimationsEnabled(false);
  uikit::ScreenCompositor compositor(2);
  compositor.update();
  uint32_t tick = 0;
  for (auto _ : state) {
    auto& stock = bench.stocks[tick % kWatchBenchRows];
    stock->setPrice(9'000 + (tick * 37) % 2'000);
    ++tick;
    benchmark::DoNotOptimize(compositor.update());
    WatchBenchScreen::pumpMain();
  }
  uikit::Animator::setAnimationsEnabled(true);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WatchListPush)->Unit(benchmark::kMicrosecond);

void BM_WatchListSortSnapshot(benchmark::State& state) {
  WatchBenchScreen bench;
  int sortType = 11;
  for (auto _ : state) {
    auto snapshot = watchlistsort::takeSnapshot(bench.stocks, sortType, 1);
    auto sorted = watchlistsort::sortedStocks(std::move(snapshot));
    benchmark::DoNotOptimize(sorted);
    sortType = sortType == 11 ? 22 : 11;
  }
}
BENCHMARK(BM_WatchListSortSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
