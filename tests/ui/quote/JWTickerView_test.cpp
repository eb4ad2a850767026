#include "ui/quote/JWTickerView.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "engine/core/JQTicker.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

constexpr uint32_t kMorning = 1'700'012'400;  // 09:40 in Hong Kong

std::shared_ptr<JQTicker> tick(uint32_t n, int8_t flag = 1) {
  auto t = std::make_shared<JQTicker>();
  t->setKey(n + 1);
  t->setTime(kMorning + 7 * n);
  t->setPrice(380'000 + 200 * (n % 5));
  t->setChange(static_cast<int>(200 * (n % 5)) - 400);
  t->setVolume(1000 * (n + 1));
  t->setType(n % 3 == 0 ? 'U' : ' ');
  t->setFlag(flag);
  return t;
}

// Ticks arrive as the engine appends them: in place, reported once.
void appendTicks(JQStock& stock, uint32_t from, uint32_t count) {
  stock.willChangeValueForKey("tickers");
  for (uint32_t i = 0; i < count; ++i) stock.tickers()->push_back(tick(from + i, static_cast<int8_t>(i % 3) - 1));
  stock.didChangeValueForKey("tickers");
}

class TickerViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    grid_ = std::make_shared<JWTickerView>(Rect{0, 100, 320, 100});
    window_->addSubview(grid_);
    stock_ = makeStock(1, "00001", 1, 380'400);
    stock_->setTickers(JQStock::Tickers{});
  }
  void TearDown() override {
    grid_->removeFromSuperview();
    grid_.reset();
    EngineUiTest::TearDown();
  }
  // A finger drags the grid by `dx` points over `frames` frames; `hold`
  // keeps it still before lifting, so nothing decelerates.
  void drag(double dx, int frames, bool hold) {
    double x = dx < 0 ? 300 : 20;
    touches().touchBegan(1, {x, 150});
    for (int i = 0; i < frames; ++i) {
      advance(1.0 / 60);
      x += dx / frames;
      touches().touchMoved(1, {x, 150});
    }
    if (hold) {
      advance(0.2);
      touches().touchMoved(1, {x, 150});
    }
    touches().touchEnded(1, {x, 150});
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<JWTickerView> grid_;
  std::shared_ptr<JQStock> stock_;
};

TEST_F(TickerViewTest, TicksGoInColumnsOfFiveWithTheNewestAtTheLeft) {
  EXPECT_EQ(grid_->getColumnWidth(), 160);
  EXPECT_EQ(grid_->getRowHeight(), 20);
  grid_->setStock(stock_);
  EXPECT_TRUE(grid_->verticalTickerses().empty());
  EXPECT_EQ(grid_->contentSize().width, 2);

  appendTicks(*stock_, 0, 12);
  const auto& columns = grid_->verticalTickerses();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].size(), 5u);
  EXPECT_EQ(columns[1].size(), 5u);
  EXPECT_EQ(columns[2].size(), 2u);
  EXPECT_EQ(columns[0][0]->key(), 1u);   // the oldest first
  EXPECT_EQ(columns[2][1]->key(), 12u);  // the newest last
  EXPECT_EQ(grid_->columnX(2), 0);       // ... drawn at the left edge
  EXPECT_EQ(grid_->columnX(0), 320);
  EXPECT_EQ(grid_->contentSize(), (Size{480, 0}));

  const Image image = grid_->snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("ticks") / "ticks_12.png").string()));
  // The newest column holds two ticks: its third row is empty, the third row
  // of the column right of it is not.
  const auto inked = [&](double x0, double y0) {
    int n = 0;
    for (int x = int(2 * x0); x < int(2 * (x0 + 140)); ++x)
      for (int y = int(2 * y0); y < int(2 * (y0 + 16)); ++y)
        if (rgbAt(image, x, y) != rgbOf(quotestyle::ticks::kBackground)) ++n;
    return n;
  };
  EXPECT_EQ(inked(4, 42), 0);
  EXPECT_GT(inked(164, 42), 50);
}

TEST_F(TickerViewTest, OnlyPrintableTradeTypesAreDrawn) {
  JQStock::Tickers ticks;
  for (uint8_t type : {uint8_t('U'), uint8_t(0), uint8_t(0xE4), uint8_t('D')}) {
    ticks.push_back(tick(static_cast<uint32_t>(ticks.size())));
    ticks.back()->setType(type);
  }
  stock_->setTickers(ticks);
  grid_->setStock(stock_);
  const Image image = grid_->snapshotImage(2, true);
  const auto typeInk = [&](int row) {
    int n = 0;
    for (int x = 2 * 88; x < 2 * 100; ++x)
      for (int y = 2 * (20 * row + 3); y < 2 * (20 * row + 18); ++y)
        if (rgbAt(image, x, y) != rgbOf(quotestyle::ticks::kBackground)) ++n;
    return n;
  };
  EXPECT_GT(typeInk(0), 10);
  EXPECT_EQ(typeInk(1), 0);
  EXPECT_EQ(typeInk(2), 0);
  EXPECT_GT(typeInk(3), 10);
}

TEST_F(TickerViewTest, SnapsToWholeColumns) {
  struct Case {
    double offset;
    std::size_t columns;
    std::optional<std::size_t> target;
  };
  const Case cases[] = {
      {250, 4, 2},  // h = 3, odd: the next column
      {250, 2, 0},  // at most columns - 2
      {239, 10, 1}, {240, 10, 2}, {100, 10, 1}, {79, 10, 0}, {0, 10, 0}, {-5, 10, std::nullopt},
      {400, 1, 3},  // one column: no upper bound
  };
  for (const Case& c : cases) EXPECT_EQ(JWTickerView::snapColumn(c.offset, 160, c.columns), c.target) << c.offset;
}

TEST_F(TickerViewTest, ReturnsToTheNewestColumnUnlessTheUserMovedAway) {
  appendTicks(*stock_, 0, 60);  // 12 columns
  grid_->setStock(stock_);
  EXPECT_FALSE(grid_->shouldAnimated());  // the first report does not animate
  EXPECT_EQ(grid_->contentOffset().x, 0);

  // Dragged to older ticks and held: new ticks leave it there.
  drag(-300, 10, true);
  const double away = grid_->contentOffset().x;
  ASSERT_GT(away, 250);
  EXPECT_FALSE(grid_->isDecelerating());
  EXPECT_TRUE(grid_->moved());
  appendTicks(*stock_, 60, 1);
  EXPECT_TRUE(grid_->shouldAnimated());
  advance(0.5);
  EXPECT_EQ(grid_->contentOffset().x, away);

  // A flick ends on a whole column; the next ticks bring the grid back.
  drag(-150, 3, false);
  for (int i = 0; i < 600 && (grid_->isDecelerating() || grid_->moved()); ++i) advance(1.0 / 60);
  ASSERT_FALSE(grid_->moved());
  const double rest = grid_->contentOffset().x;
  EXPECT_GT(rest, away);
  EXPECT_EQ(std::fmod(rest, 160.0), 0.0);
  appendTicks(*stock_, 61, 1);
  advance(0.5);
  EXPECT_EQ(grid_->contentOffset().x, 0);
  EXPECT_FALSE(grid_->moved());
}

TEST_F(TickerViewTest, ObservesTheTicksOfTheStockItHolds) {
  grid_->setStock(stock_);
  EXPECT_EQ(stock_->observationCount("tickers"), 1u);
  grid_->setStock(stock_);
  EXPECT_EQ(stock_->observationCount("tickers"), 1u);
  auto other = makeStock(2, "00002");
  grid_->setStock(other);
  EXPECT_EQ(stock_->observationCount("tickers"), 0u);
  EXPECT_EQ(other->observationCount("tickers"), 1u);
  grid_->removeFromSuperview();
  grid_.reset();  // going away ends it
  EXPECT_EQ(other->observationCount("tickers"), 0u);
  grid_ = std::make_shared<JWTickerView>(Rect{0, 0, 320, 100});
}

}  // namespace
