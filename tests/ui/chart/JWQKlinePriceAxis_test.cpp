// The price axis of the K-line candle pane: rounding of the ends onto the
// tick grid and without one, the grid step and spacing, the fallback grid,
// and the mended cases (a second stock without a tick grid, a flat range, a
// range narrower than one tick, graph areas too small to hold a line).

#include <gtest/gtest.h>

#include "engine/core/JQSubscribeStock.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQKlineMainView.h"
#include "ui/chart/JWTheme.h"

using namespace klinetest;
using uikit::Rect;

namespace {

std::shared_ptr<JQStock> stockWithKey(uint16_t key) {
  auto s = std::make_shared<JQSubscribeStock>();
  s->setID(900 + key);
  s->setSpreadKey(key);
  return s;
}

class KlinePriceAxisTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    useDefaultIndicatorSettings();
    setTickTables({{1, hongKongBands()}, {7, {{20000, 20}}}, {8, {{10000, 10}}}, {9, {{10000, 0}, {20000, 10}}}});
    pane_ = std::make_shared<JWQKlineMainView>(Rect{0, 0, 320, 238}, false);  // graph 230 high
    pane_->setDataSource(&source_);
  }
  void TearDown() override {
    JQAppData::shareInstance()->setSpreads(nullptr);
    EngineUiTest::TearDown();
  }

  void scale(uint32_t low, uint32_t high, std::shared_ptr<JQStock> stock) {
    source_.theStock = std::move(stock);
    pane_->setOriginalValues(low, high);
    pane_->updateDrawingParameters();
  }

  FakeSource source_;
  std::shared_ptr<JWQKlineMainView> pane_;
};

TEST_F(KlinePriceAxisTest, RoundingWithoutATickTable) {
  struct Case {
    uint32_t price;
    int direction;
    uint32_t expected;
  };
  const Case cases[] = {
      {12345, 1, 12350},     {12340, 1, 12340},     {1234567, 1, 1235000}, {1234567, -1, 1234000},
      {9999, 1, 10000},      {5001, -1, 5000},      {5000, -1, 5000},      {123456, 1, 123500},
      {123456, -1, 123400},  {0, -1, 0},            {1, -1, 0},
      // The top of the range rounds up without wrapping past the largest price.
      {4294967295u, 1, 4294967295u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JWQKlineMainView::adjustPrice(c.price, nullptr, c.direction), c.expected) << c.price << " " << c.direction;
  // A stock whose table is missing rounds the same way.
  EXPECT_EQ(JWQKlineMainView::adjustPrice(12345, stockWithKey(3), 1), 12350u);
}

TEST_F(KlinePriceAxisTest, RoundingOntoTheTickGrid) {
  struct Case {
    uint16_t key;
    uint32_t price;
    int direction;
    uint32_t expected;
  };
  const Case cases[] = {
      {7, 12345, 1, 12380},  // up to the band's grid, plus one tick
      {7, 12347, -1, 12340},
      {8, 9995, 1, 10000},   // never above the band's bound
      {8, 1250, -1, 1240},   // the grid value strictly below
      {8, 1255, -1, 1250},
      {8, 10, -1, 0},        // below the first tick: 0
      {7, 30000, 1, 30000},  // above the last band: the generic rounding
      {9, 5001, -1, 5000},   // a band without a tick: the generic rounding
      {1, 320100, -1, 320000},
      {1, 325000, 1, 325200},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JWQKlineMainView::adjustPrice(c.price, stockWithKey(c.key), c.direction), c.expected)
        << c.key << " " << c.price << " " << c.direction;
  // Key 0 keeps the price as it is.
  EXPECT_EQ(JWQKlineMainView::adjustPrice(12345, stockWithKey(0), 1), 12345u);
}

TEST_F(KlinePriceAxisTest, GridStepIsTheSmallestMultipleOfTheTickThatLeavesTwentyThreePoints) {
  // 10,020 to 10,780 rounds to 10,000 and 10,800: 40 ticks of 20 in 230
  // points allow 10 gaps, so the step is 4 ticks, 23 points apart.
  scale(10020, 10780, stockWithKey(1));
  EXPECT_EQ(pane_->lowestValue(), 10000u);
  EXPECT_EQ(pane_->highestValue(), 10800u);
  EXPECT_EQ(pane_->horizontalLineGapPrice(), 80);
  EXPECT_DOUBLE_EQ(pane_->horizontalLineGap(), 23);
  EXPECT_EQ(pane_->horizontalLineGapCount(), 10);
  EXPECT_EQ(pane_->horizontalLineFirstPrice(), 10000);
  EXPECT_DOUBLE_EQ(pane_->priceToYRatio(), 80.0 / 23.0);

  // Few ticks: one tick per line, the height shared out.
  scale(10020, 10080, stockWithKey(1));
  EXPECT_EQ(pane_->lowestValue(), 10000u);
  EXPECT_EQ(pane_->highestValue(), 10100u);
  EXPECT_EQ(pane_->horizontalLineGapPrice(), 20);
  EXPECT_DOUBLE_EQ(pane_->horizontalLineGap(), 46);
  EXPECT_EQ(pane_->horizontalLineGapCount(), 5);

  // A wide range on a tall graph: the step is found without walking every tick.
  pane_->setFrame({0, 0, 320, 2308});
  scale(1000, 4000000000u, nullptr);  // no stock: the generic grid
  EXPECT_GT(pane_->horizontalLineGapPrice(), 0);
  scale(1020, 9990000, stockWithKey(1));
  EXPECT_GE(pane_->horizontalLineGap(), 23);
  EXPECT_LE(pane_->horizontalLineGapCount(), 100);
}

TEST_F(KlinePriceAxisTest, FallbackGridWithoutTicks) {
  // No tick table: generic ends, 10 gaps of 23 points, a generic step.
  scale(12345, 14321, stockWithKey(3));
  EXPECT_EQ(pane_->lowestValue(), 12340u);
  EXPECT_EQ(pane_->highestValue(), 14330u);
  EXPECT_EQ(pane_->horizontalLineGapCount(), 10);
  EXPECT_EQ(pane_->horizontalLineGapPrice(), 200);  // 1,990 / 10 = 199, rounded up to even
  EXPECT_DOUBLE_EQ(pane_->horizontalLineGap(), 23);
  EXPECT_DOUBLE_EQ(pane_->priceToYRatio(), 200.0 / 23.0);

  // A rounded range of exactly one tick (a flat price at a band's bound)
  // falls back too, from the rounded ends.
  scale(10000, 10000, stockWithKey(8));
  EXPECT_EQ(pane_->lowestValue(), 9990u);
  EXPECT_EQ(pane_->highestValue(), 10000u);
  EXPECT_EQ(pane_->horizontalLineGapCount(), 10);
  EXPECT_EQ(pane_->horizontalLineGapPrice(), 2);
  EXPECT_DOUBLE_EQ(pane_->horizontalLineGap(), 23);
}

TEST_F(KlinePriceAxisTest, AStockWithoutATickGridAfterOneWithItHasItsOwnEndsAndStep) {
  scale(10020, 10780, stockWithKey(1));
  ASSERT_EQ(pane_->horizontalLineGapPrice(), 80);
  // The next stock has no table: nothing of the previous grid may stay.
  scale(52345, 60321, stockWithKey(3));
  EXPECT_EQ(pane_->lowestValue(), 52340u);
  EXPECT_EQ(pane_->highestValue(), 60330u);
  EXPECT_EQ(pane_->horizontalLineFirstPrice(), 52340);
  EXPECT_EQ(pane_->horizontalLineGapPrice(), 800);
  EXPECT_DOUBLE_EQ(pane_->priceToYRatio(), 800.0 / 23.0);
}

TEST_F(KlinePriceAxisTest, FlatAndSubTickRangesGetAPositiveStep) {
  struct Case {
    const char* name;
    uint32_t low, high;
    uint16_t key;
  };
  const Case cases[] = {
      {"suspended, no table", 5000, 5000, 3},
      {"suspended, large price", 2000000, 2000000, 3},
      {"suspended at a band bound", 10000, 10000, 8},   // narrower than the tick at the top
      {"suspended on the grid", 10040, 10040, 1},
      {"narrower than one tick", 10000, 10000, 1},     // rounded span 10, tick 20 at the top
      {"across a band bound", 9995, 10005, 1},
      {"zero prices", 0, 0, 3},
  };
  for (const auto& c : cases) {
    scale(c.low, c.high, stockWithKey(c.key));
    EXPECT_GT(pane_->horizontalLineGapPrice(), 0) << c.name;
    EXPECT_GT(pane_->priceToYRatio(), 0) << c.name;
    EXPECT_TRUE(std::isfinite(pane_->priceToYRatio())) << c.name;
    EXPECT_LE(pane_->lowestValue(), c.low) << c.name;
    EXPECT_GE(pane_->highestValue(), c.high) << c.name;
    EXPECT_LT(pane_->lowestValue(), pane_->highestValue()) << c.name;
  }
}

TEST_F(KlinePriceAxisTest, ASuspendedStockDrawsItsCloseLineAndSarDotsInsideTheGraph) {
  // A suspended stock: every bar at 10.000, which is also a band bound.
  source_.theStock = stockWithKey(8);
  for (int i = 0; i < 30; ++i) {
    auto b = bar(10000, 10000, 10000, 10000);
    setValues(*b, 12, {10.0, 2});
    source_.items.push_back(b);
  }
  source_.placeEvenly();
  source_.overlay = 12;
  pane_->updateHighestLowestValue();
  ASSERT_GT(pane_->priceToYRatio(), 0);
  for (double display : {5.0, 0.0}) {
    source_.display = display;
    RecordingContext c;
    pane_->drawInContext(c);
    EXPECT_TRUE(c.allFinite()) << display;
    const auto g = pane_->graphRect();
    size_t checked = 0;
    for (const auto& op : c.ops) {
      for (const auto& e : op.path.elements()) {
        EXPECT_GE(e.p1.y, g.minY() - 4) << display;
        EXPECT_LE(e.p1.y, g.maxY() + 4) << display;
        ++checked;
      }
    }
    EXPECT_GT(checked, 30u);
  }
  // The close line is one path through every bar.
  source_.display = 0;
  RecordingContext c;
  pane_->drawInContext(c);
  const auto lines = c.strokesIn(JWTheme::currentTheme().chartValueIncreasedColor());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(pointsOf(lines.front()->path).size(), 30u);
}

TEST_F(KlinePriceAxisTest, GraphAreasTooSmallForALineUseOneGap) {
  for (const Rect& frame : {Rect{0, 0, 320, 28}, Rect{0, 0, 320, 8}, Rect{0, 0, 0, 0}, Rect{0, 0, 320, 4}}) {
    pane_->setFrame(frame);
    scale(10020, 10780, stockWithKey(1));
    EXPECT_EQ(pane_->horizontalLineGapCount(), 1) << frame.height();
    EXPECT_DOUBLE_EQ(pane_->horizontalLineGap(), 23) << frame.height();
    EXPECT_GT(pane_->priceToYRatio(), 0) << frame.height();
    source_.items = {bar(10100, 10500, 10700, 10050), bar(10500, 10400, 10600, 10300)};
    source_.placeEvenly();
    RecordingContext c;
    pane_->drawInContext(c);
    EXPECT_TRUE(c.allFinite()) << frame.height();
  }
}

TEST_F(KlinePriceAxisTest, RangeOfTheVisibleBarsAndTheOverlay) {
  source_.items = {bar(10100, 10500, 10800, 10050), future(), bar(0, 0, 0, 0), bar(10400, 10300, 10600, 10200)};
  source_.placeEvenly();
  pane_->updateHighestLowestValue();
  EXPECT_EQ(pane_->originalHighestValue(), 10800u);
  EXPECT_EQ(pane_->originalLowestValue(), 10050u);

  // The overlay widens the range both ways.
  source_.overlay = 9;
  setValues(*source_.items[0], 9, {11.25, kNo, kNo, kNo});
  setValues(*source_.items[3], 9, {9.5, 10.0, kNo, kNo});
  pane_->updateHighestLowestValue();
  EXPECT_EQ(pane_->originalHighestValue(), 11250u);
  EXPECT_EQ(pane_->originalLowestValue(), 9500u);
  EXPECT_LE(pane_->lowestValue(), 9500u);
  EXPECT_GE(pane_->highestValue(), 11250u);

  // Nothing priced in view: the scale stays as it was.
  const auto ratio = pane_->priceToYRatio();
  source_.items = {future(), bar(0, 0, 0, 0)};
  source_.placeEvenly();
  pane_->updateHighestLowestValue();
  EXPECT_EQ(pane_->originalHighestValue(), 11250u);
  EXPECT_DOUBLE_EQ(pane_->priceToYRatio(), ratio);
}

}  // namespace
