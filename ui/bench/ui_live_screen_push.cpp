// What one quote push costs each live screen over the second that follows
// it, as the program lives it: the push applied on the main thread as the
// engine applies it, then a second of the clock at 60 frames a second,
// each frame drawn by the screen compositor only when something asked for
// it (the flashes and slides a push starts run and stop in there).
// Time per iteration: main-thread time of one push and its second.
// Counters: frames drawn a push, square points redrawn a push (the screen
// is 181,760), and heap bytes still held a push (in use after a run of
// pushes, less in use before it, over the pushes; ticks that the stock
// keeps for the day count, as they do in the program).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/chart/JQChartData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

#include "ui/bench/BenchApp.h"
#include "ui/bench/BenchPositions.h"

namespace {

std::size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void pumpMain() {
  if (auto pumped = std::dynamic_pointer_cast<platform::PumpedMainQueue>(platform::mainQueue())) pumped->runUntilIdle();
}

// The clock the frames step, and the screen drawn as the host draws it.
struct LiveFrames {
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<platform::Clock> previous;
  uikit::ScreenCompositor compositor{2};
  bool asked = true;
  double frames = 0;
  double area = 0;

  LiveFrames() {
    previous = platform::setClock(clock);
    uikit::setRedrawRequestHandler([this] { asked = true; });
  }
  ~LiveFrames() {
    uikit::setRedrawRequestHandler({});
    platform::setClock(previous);
  }
  void live(double seconds) {
    const int steps = int(seconds * 60);
    for (int i = 0; i < steps; ++i) {
      clock->advance(platform::Seconds(1.0 / 60));
      pumpMain();
      if (!asked) continue;
      asked = false;
      const auto parts = compositor.update();
      if (parts.empty()) continue;
      ++frames;
      for (const auto& r : parts) area += r.width() * r.height();
    }
  }
};

// Pushes a screen takes: `push(n)` applies the n-th.
template <class Screen>
void runLive(benchmark::State& state, Screen& screen) {
  LiveFrames frames;
  frames.live(2);  // the first layout, the first frame, the coach marks' start
  JWTipsView::removeAllTips();
  for (int n = 0; n < 30; ++n) {
    screen.push(n);
    frames.live(1);
  }
  frames.frames = 0;
  frames.area = 0;
  const std::size_t before = heapInUse();
  int n = 30;
  for (auto _ : state) {
    screen.push(n++);
    frames.live(1);
  }
  pumpMain();
  const double pushes = double(state.iterations());
  state.counters["frames_per_push"] = frames.frames / pushes;
  state.counters["drawn_pt2_per_push"] = frames.area / pushes;
  state.counters["held_B_per_push"] = (double(heapInUse()) - double(before)) / pushes;
}

std::shared_ptr<JQStock> liveStock(uint64_t i, uint32_t price) {
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(7'960'000'000ull + i);
  stock->setCode(std::to_string(70000 + i));
  stock->setName("实时" + std::to_string(i));
  stock->setMarketID(1);
  stock->setStockType(1);
  stock->setLastClosePrice(price);
  stock->setPrice(price);
  return JQAppData::shareInstance()->cacheStock(stock, false);
}

uint32_t priceAt(int n, uint64_t i) { return 100'000 + uint32_t((n * 37 + int(i) * 11) % 400) * 10; }

// A screen whose rows follow a list of stocks, shown in a window of its own
// and left as the app leaves it.
struct LiveStocksScreen {
  std::shared_ptr<JQUserData> user = std::make_shared<JQUserData>();
  std::vector<std::shared_ptr<JQStock>> stocks;
  std::shared_ptr<uikit::Window> window;

  LiveStocksScreen() = default;
  LiveStocksScreen(const LiveStocksScreen&) = delete;
  LiveStocksScreen& operator=(const LiveStocksScreen&) = delete;
  ~LiveStocksScreen() {
    if (window) window->setRootViewController(nullptr);
    JQAppData::shareInstance()->setUser(nullptr);
  }
  void show(std::shared_ptr<uikit::ViewController> root) {
    window = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
  }
  // Every stock moves, as the broker's interval push brings them.
  void push(int n) {
    for (std::size_t i = 0; i < stocks.size(); ++i) stocks[i]->setPrice(priceAt(n, i));
  }
};

// ---- the watch list

struct WatchList : LiveStocksScreen {
  explicit WatchList(int rows) {
    uibench::setUpEngine();
    uikit::Screen::setBounds({320, 568});
    registerQuoteScreens();
    JWIndexController::registerScreen();
    platform::UserDefaults::standardUserDefaults().setInteger(2, JWSymbolsController::kDefaultStockKey);
    for (int i = 0; i < rows; ++i) stocks.push_back(liveStock(uint64_t(i), priceAt(0, uint64_t(i))));
    user->setLogin("bench");
    user->setWatchStocks(stocks);
    JQAppData::shareInstance()->setUser(user);
    auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWSymbolsController::kIdentifier);
    show(JWQuoteNavController::initWithCoder(screen));
  }
};

void BM_LiveWatchList(benchmark::State& state) {
  WatchList screen(int(state.range(0)));
  runLive(state, screen);
}
BENCHMARK(BM_LiveWatchList)->Arg(6)->Arg(50)->Unit(benchmark::kMicrosecond);

// ---- the quote screen

// Charts are handed their data without the chart cache or the server.
class LiveCharts : public JWQChartDataControlling {
 public:
  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    if (!view->stock() || view->stockID() == 0 || view->chartType() == 0) return nullptr;
    return JQChartData::chartDataWithStockID(view->stockID(), view->chartType(),
                                             ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  }
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>&) override {}
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
};

struct Quote {
  std::shared_ptr<JQUserData> user = std::make_shared<JQUserData>();
  std::shared_ptr<JQStock> stock;
  std::shared_ptr<uikit::Window> window;
  std::shared_ptr<JWQuoteController> screen;
  uint64_t tickKey = 1;

  explicit Quote(int tab) {
    uibench::setUpEngine();
    uikit::Screen::setBounds({320, 568});
    registerQuoteScreens();
    auto charts = std::make_shared<LiveCharts>();
    uikit::ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWKLineController>();
      panel->setChartDataController(charts);
      return panel;
    });
    uikit::ScreenRegistry::registerScreen(JWIndexController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWIndexController>();
      panel->setChartDataController(charts);
      return panel;
    });
    stock = liveStock(900, 380'000);
    stock->setTickers(JQStock::Tickers{});
    user->setLogin("bench");
    user->setWatchStocks({stock});
    JQAppData::shareInstance()->setUser(user);
    screen = std::dynamic_pointer_cast<JWQuoteController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
    screen->setStock(stock);
    window = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window->setRootViewController(JWQuoteNavController::initWithCoder(screen));
    window->makeKeyAndVisible();
    uikit::Window::setApplicationWindow(window.get());
    pumpMain();
    window->layoutIfNeeded();
    screen->segment()->setSelectedSegmentIndex(tab);
  }
  ~Quote() {
    uikit::Window::setApplicationWindow(nullptr);
    window->setRootViewController(nullptr);
    JQAppData::shareInstance()->setUser(nullptr);
  }
  // A new price with its snapshot, a tick, the order book and the broker queues.
  void push(int n) {
    const uint32_t price = 380'000 + uint32_t(n % 9) * 200;
    stock->setPrice(price);
    auto simple = std::make_shared<JQStockSimple>();
    simple->setCurrentPrice(price);
    simple->setLastClosePrice(380'000);
    simple->setOpenPrice(379'000);
    simple->setHighestPrice(383'000);
    simple->setLowestPrice(377'000);
    simple->setVolume(1'000'000 + uint64_t(n) * 500);
    simple->setTurnover(int64_t(380'000) * (1'000 + n));
    stock->setSimple(simple);
    auto tick = std::make_shared<JQTicker>();
    tick->setKey(tickKey++);
    tick->setTime(1'700'012'400 + uint32_t(n));
    tick->setPrice(price);
    tick->setChange(int(price) - 380'000);
    tick->setVolume(500 + uint64_t(n % 7) * 100);
    tick->setFlag(int8_t(n % 3 - 1));
    stock->willChangeValueForKey("tickers");
    if (auto* list = stock->tickers()) list->push_back(std::move(tick));
    stock->didChangeValueForKey("tickers");
    auto book = std::make_shared<JQHandicapData<JQSprite>>();
    JQHandicapData<JQSprite>::Array bids, asks;
    for (int i = 0; i < 20; ++i) {
      auto level = std::make_shared<JQSprite>();
      level->setStockID(stock->ID());
      level->setIsAsk(i >= 10);
      level->setIndex(uint8_t(i % 10 + 1));
      level->setPrice(i >= 10 ? price + 200u * uint32_t(i - 9) : price - 200u * uint32_t(i + 1));
      level->setVolume(10'000u * uint64_t(i % 10 + 1) + uint64_t((n + i) % 3) * 100);
      level->setCount(uint16_t(i % 10 + 3));
      level->setChange(int(level->price()) - 380'000);
      (i >= 10 ? asks : bids).push_back(std::move(level));
    }
    book->setBuyArray(std::move(bids));
    book->setAskArray(std::move(asks));
    stock->setSpriteData(std::move(book));
    auto queues = std::make_shared<JQHandicapData<JQIssuerBroker>>();
    JQHandicapData<JQIssuerBroker>::Array buy, ask;
    for (int i = 0; i < 8; ++i) {
      auto b = std::make_shared<JQIssuerBroker>();
      b->setBroker(1000 + (n + i) % 40);
      buy.push_back(std::move(b));
      auto a = std::make_shared<JQIssuerBroker>();
      a->setBroker(2000 + (n * 3 + i) % 40);
      ask.push_back(std::move(a));
    }
    queues->setBuyArray(std::move(buy));
    queues->setAskArray(std::move(ask));
    stock->setIssuerData(std::move(queues));
  }
};

// The details tab (order book, broker queues, ticks) and the news tab.
void BM_LiveQuote(benchmark::State& state) {
  Quote screen(int(state.range(0)));
  runLive(state, screen);
}
BENCHMARK(BM_LiveQuote)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- the positions

struct Positions : LiveStocksScreen {
  Positions() {
    uibench::setUpEngine();
    uikit::Screen::setBounds({320, 568});
    registerTradeScreens();
    JQAppData::shareInstance()->setUser(user);
    auto account = user->hkAccount();
    account->setCurrency("HKD");
    account->setCash(1'000'000'00000);
    JQSubAccount::Positions positions;
    for (int i = 0; i < 8; ++i) {
      auto stock = liveStock(500 + uint64_t(i), priceAt(0, uint64_t(i)));
      positions.push_back(bench::benchHolding(stock, i));
      stocks.push_back(std::move(stock));
    }
    account->setPositions(positions);
    show(bench::positionsScreenOf(account));
  }
};

void BM_LivePositions(benchmark::State& state) {
  Positions screen;
  runLive(state, screen);
}
BENCHMARK(BM_LivePositions)->Unit(benchmark::kMicrosecond);

}  // namespace
