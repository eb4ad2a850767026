// The order book of 10 levels taking one push on the main thread: the book
// replaced on the stock as the engine applies it, the observers feeding the
// rows, and the rows that changed asking to be repainted. Counters: the
// repainted area per push (square points, of 74,880 for the whole book) and
// the rows repainted per push.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"
#include "ui/quote/JWSpriteView.h"

namespace {

void setUp() {
  static bool done = [] {
    if (!std::getenv("QUELMO_HOME")) {
      std::string home = (std::filesystem::temp_directory_path() / "quelmo-bench-XXXXXX").string();
      if (mkdtemp(home.data())) setenv("QUELMO_HOME", home.c_str(), 1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    platform::setMainQueue(platform::PumpedMainQueue::create());
    JQAppData::shareInstance();
    return true;
  }();
  (void)done;
}

using Book = std::shared_ptr<JQHandicapData<JQSprite>>;

// Books one after another as pushes bring them: each differs from the one
// before in `levelsPerPush` levels (volume and order count).
std::vector<Book> pushes(const JQStock& stock, int levelsPerPush, int count) {
  uint64_t volumes[20];
  uint16_t orders[20];
  for (int i = 0; i < 20; ++i) {
    volumes[i] = 10'000u * (i % 10 + 1);
    orders[i] = static_cast<uint16_t>(i % 10 + 3);
  }
  std::vector<Book> out;
  int next = 0;
  for (int k = 0; k < count; ++k) {
    for (int n = 0; n < levelsPerPush; ++n, ++next) {
      volumes[next % 20] += 100;
      orders[next % 20] = static_cast<uint16_t>(orders[next % 20] % 40 + 1);
    }
    auto book = std::make_shared<JQHandicapData<JQSprite>>();
    JQHandicapData<JQSprite>::Array bids, asks;
    for (int i = 0; i < 20; ++i) {
      const bool ask = i >= 10;
      auto level = std::make_shared<JQSprite>();
      level->setStockID(stock.ID());
      level->setIsAsk(ask);
      level->setIndex(static_cast<uint8_t>(i % 10 + 1));
      level->setPrice(ask ? 380'000u + 200u * (i - 10) : 379'800u - 200u * i);
      level->setVolume(volumes[i]);
      level->setCount(orders[i]);
      level->setChange(static_cast<int>(level->price()) - 378'000);
      (ask ? asks : bids).push_back(std::move(level));
    }
    book->setBuyArray(std::move(bids));
    book->setAskArray(std::move(asks));
    out.push_back(std::move(book));
  }
  return out;
}

void BM_SpritePush(benchmark::State& state) {
  setUp();
  const int levelsPerPush = static_cast<int>(state.range(0));
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(7'900'000'001ull);
  stock->setCode("00700");
  stock->setLastClosePrice(378'000);
  JWSpriteView view(uikit::Rect{0, 0, 320, 234});
  view.updateSpriteViewWithStock(stock, 0);
  const auto books = pushes(*stock, levelsPerPush, 2000);
  stock->setSpriteData(books.back());

  std::vector<JWSpriteItem*> rows;
  for (const auto* side : {&view.buyItems(), &view.askItems()})
    for (const auto& item : *side) rows.push_back(item.get());
  const auto redraws = [&] {
    std::size_t n = 0;
    for (const auto* row : rows) n += row->redrawCount();
    return n;
  };
  const double rowArea = rows.front()->bounds().width() * rows.front()->bounds().height();

  const std::size_t before = redraws();
  std::size_t i = 0;
  for (auto _ : state) {
    stock->setSpriteData(books[i]);
    i = (i + 1) % books.size();
  }
  const double repainted = static_cast<double>(redraws() - before);
  const double pushesDone = static_cast<double>(state.iterations());
  state.counters["rows_per_push"] = benchmark::Counter(repainted / pushesDone);
  state.counters["repaint_pt2_per_push"] = benchmark::Counter(repainted * rowArea / pushesDone);
  view.updateSpriteViewWithStock(nullptr, 0);
}

}  // namespace

// One level changed per push (the usual case), two, and every level.
BENCHMARK(BM_SpritePush)->Arg(1)->Arg(2)->Arg(20);
