// The K-line candle pane: candle geometry and colours as recorded paths, the
// close-price line, the overlay lines and SAR dots, drawing calls that do not
// grow with the number of bars, the legend texts, the price under the
// cross-hair and the zoom buttons.

#include "ui/chart/JWQKlineMainView.h"

#include <gtest/gtest.h>

#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/core/JQAdditions.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Button.h"

using namespace klinetest;
using uikit::Rect;

namespace {

class KlineMainViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    useDefaultIndicatorSettings();
    // Graph 230 points high at y 4: grid every 23 points.
    pane_ = std::make_shared<JWQKlineMainView>(Rect{0, 0, 320, 238}, false);
    pane_->setDataSource(&source_);
  }

  // A scale of 10 thousandths per point from 10,000 (no stock: generic grid).
  void useTenPerPoint() {
    pane_->setOriginalValues(10000, 12300);
    pane_->updateDrawingParameters();
    ASSERT_EQ(pane_->lowestValue(), 10000u);
    ASSERT_DOUBLE_EQ(pane_->priceToYRatio(), 10.0);
  }

  RecordingContext draw() {
    RecordingContext c;
    pane_->drawInContext(c);
    return c;
  }

  FakeSource source_;
  std::shared_ptr<JWQKlineMainView> pane_;
  const JWTheme& theme_ = JWTheme::currentTheme();
};

TEST_F(KlineMainViewTest, GeometryOfTheRectangles) {
  EXPECT_EQ(pane_->chartRect(), (Rect{40, 0, 280, 238}));
  EXPECT_EQ(pane_->graphRect(), (Rect{40, 4, 280, 230}));
  EXPECT_EQ(pane_->priceLabelRect(), (Rect{0, 4, 36, 230}));
  pane_->setIsPriceRectOnLeft(false);
  pane_->setGraphMarginLeft(0);
  pane_->setGraphMarginRight(40);
  EXPECT_EQ(pane_->priceLabelRect(), (Rect{284, 4, 36, 230}));

  // With a header: 14 points off the top, a 6-point inset.
  JWQKlineMainView withHeader({0, 0, 320, 200}, true);
  EXPECT_EQ(withHeader.graphRect(), (Rect{40, 6, 280, 174}));
  EXPECT_EQ(withHeader.chartRect(), (Rect{40, 0, 280, 186}));
  ASSERT_NE(withHeader.headerView(), nullptr);
  EXPECT_EQ(withHeader.headerView()->frame(), (Rect{0, 0, 320, 14}));
}

TEST_F(KlineMainViewTest, CandlesAsRecordedRectanglesAndWicks) {
  useTenPerPoint();
  auto subscribed = std::make_shared<JQSubscribedKLineItem>();
  subscribed->setOpenPrice(10100);
  subscribed->setPrice(11000);
  subscribed->setHighestPrice(11000);
  subscribed->setLowestPrice(10100);
  auto pending = bar(10000, 12000, 12000, 10000);
  pending->setItemType(JQChartDataItemTypeFuture);
  source_.items = {
      bar(10100, 10500, 10800, 10050),  // rising; wicks both ways
      bar(10500, 10490, 10500, 10490),  // falling by 1 point: drawn 2 high
      bar(10490, 10490, 10490, 10490),  // flat, same close: keeps falling
      subscribed,                       // not exactly a bar: skipped
      bar(10600, 10600, 10700, 10600),  // flat, higher close: rising
      bar(9500, 9000, 9600, 8900),      // below the axis: starts at the bottom edge
      future(),                         // a placeholder that is no bar: skipped like it
      pending,                          // a bar still to come: the rest is not drawn
      bar(10000, 12000, 12000, 10000),
  };
  source_.placeEvenly();  // centres 3, 9, 15, ...
  const auto c = draw();

  const auto rising = c.strokesIn(theme_.chartValueIncreasedColor());
  const auto fallingStrokes = c.strokesIn(theme_.chartValueDecreasedColor());
  const auto fallingFills = c.fillsIn(theme_.chartValueDecreasedColor());
  ASSERT_EQ(rising.size(), 2u);  // bodies, wicks
  ASSERT_EQ(fallingStrokes.size(), 2u);
  ASSERT_EQ(fallingFills.size(), 1u);  // falling bodies are filled as well

  // Rising bodies: x = 40 + trunc(centre) − 2, width 4; bottom floored.
  EXPECT_EQ(rectsOf(rising[0]->path), (std::vector<Rect>{{41, 14, 4, 40}, {65, 64, 4, 0}}));
  // Rising wicks at the centre, from the high down to the body top + 1 and
  // from the low up to the body bottom − 1.
  const auto wicks = segmentsOf(rising[1]->path);
  ASSERT_EQ(wicks.size(), 3u);
  EXPECT_EQ(wicks[0].from, (uikit::Point{43, 84}));
  EXPECT_EQ(wicks[0].to, (uikit::Point{43, 55}));
  EXPECT_EQ(wicks[1].from, (uikit::Point{43, 9}));
  EXPECT_EQ(wicks[1].to, (uikit::Point{43, 13}));
  EXPECT_EQ(wicks[2].from, (uikit::Point{67, 74}));  // the flat bar's high
  EXPECT_EQ(wicks[2].to, (uikit::Point{67, 65}));

  // Falling: the 1-point body drawn 2 high, the flat one 0 high, the one
  // below the axis from the bottom edge.
  EXPECT_EQ(rectsOf(fallingFills[0]->path),
            (std::vector<Rect>{{47, 53, 4, 2}, {53, 53, 4, 0}, {71, 4, 4, 50}}));
  EXPECT_EQ(rectsOf(fallingStrokes[0]->path), rectsOf(fallingFills[0]->path));
  // On whole points, so drawn without smoothing (nothing for it to do there).
  for (const auto* op : {rising[0], rising[1], fallingStrokes[0], fallingStrokes[1], fallingFills[0]})
    EXPECT_FALSE(op->antialias);
}

// Slots the server sent no bar for (an empty answer, a day without trade)
// carry a price but get no candle: no flat bars are made up.
TEST_F(KlineMainViewTest, SlotsWithoutABarFromTheServerDrawNoCandle) {
  useTenPerPoint();
  auto carried = [] {
    auto b = bar(10500, 10500, 10500, 10500);
    b->setItemType(JQChartDataItemTypeNoReal);
    return b;
  };
  source_.items = {carried(), carried(), carried()};
  source_.placeEvenly();
  const auto none = draw();
  EXPECT_TRUE(none.strokesIn(theme_.chartValueIncreasedColor()).empty());
  EXPECT_TRUE(none.strokesIn(theme_.chartValueDecreasedColor()).empty());
  EXPECT_TRUE(none.fillsIn(theme_.chartValueDecreasedColor()).empty());

  // Between real bars only the real ones are drawn, at their own columns.
  source_.items = {bar(10100, 10500, 10500, 10100), carried(), bar(10200, 10600, 10600, 10200)};
  source_.placeEvenly();  // centres 3, 9, 15
  const auto c = draw();
  const auto rising = c.strokesIn(theme_.chartValueIncreasedColor());
  ASSERT_FALSE(rising.empty());
  EXPECT_EQ(rectsOf(rising[0]->path), (std::vector<Rect>{{41, 14, 4, 40}, {53, 24, 4, 40}}));
  EXPECT_TRUE(c.fillsIn(theme_.chartValueDecreasedColor()).empty());
}

TEST_F(KlineMainViewTest, FirstFlatBarIsRisingAndNarrowBarsCoverTheColumnLeftOfTheCentre) {
  useTenPerPoint();
  source_.items = {bar(10500, 10500, 10700, 10300)};
  source_.placeEvenly();
  source_.display = 0.6;  // w = 0: body width −1, wicks straight from the edges
  const auto c = draw();
  const auto rising = c.strokesIn(theme_.chartValueIncreasedColor());
  ASSERT_EQ(rising.size(), 2u);
  EXPECT_EQ(rectsOf(rising[0]->path), (std::vector<Rect>{{42, 54, 1, 0}}));
  const auto wicks = segmentsOf(rising[1]->path);
  ASSERT_EQ(wicks.size(), 2u);
  EXPECT_EQ(wicks[0].from, (uikit::Point{43, 74}));
  EXPECT_EQ(wicks[0].to, (uikit::Point{43, 54}));
  EXPECT_EQ(wicks[1].from, (uikit::Point{43, 34}));
  EXPECT_EQ(wicks[1].to, (uikit::Point{43, 54}));
}

TEST_F(KlineMainViewTest, EmptyListDrawsNothingAndGridAndLabelsOtherwise) {
  useTenPerPoint();
  EXPECT_TRUE(draw().ops.empty());

  source_.items = {bar(10100, 10500, 10800, 10050)};
  source_.placeEvenly();
  const auto c = draw();
  const auto grid = c.strokesIn(theme_.chartGridColor());
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(segmentsOf(grid[0]->path).size(), 11u);  // count 10: 11 lines, 23 points apart
  EXPECT_EQ(segmentsOf(grid[0]->path)[1].from, (uikit::Point{40, 27}));
  // Label 0 is the axis bottom; the others step by the grid price.
  const auto texts = c.texts();
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts.front(), "10.000");
  EXPECT_EQ(texts[1], "10.230");
  EXPECT_EQ(texts.back(), "12.300");
  // Each 10-point label centred on its grid line (top-left space).
  const auto labels = pane_->priceLabels();
  EXPECT_EQ(labels[0].rect, (Rect{0, 238 - 14 + 5, 36, 10}));
  EXPECT_EQ(labels[1].rect.y(), labels[0].rect.y() - 23);
}

// Prices of five whole digits (a US share at 12,345.000) stand whole in the
// 36-point column: too wide for it, a label is drawn smaller.
TEST_F(KlineMainViewTest, PriceLabelsOfFiveDigitsKeepEveryDigit) {
  pane_->setOriginalValues(12'345'000, 12'575'000);
  pane_->updateDrawingParameters();
  source_.items = {bar(12'400'000, 12'500'000, 12'575'000, 12'345'000)};
  source_.placeEvenly();
  const auto c = draw();
  ASSERT_FALSE(c.texts().empty());
  EXPECT_EQ(c.texts().front(), "12345.000");
  EXPECT_EQ(c.textsWiderThanTheirBox(), std::vector<std::string>{});
}

TEST_F(KlineMainViewTest, CloseLineSkipsItemsWithoutAPriceAndTakesTheStockColour) {
  useTenPerPoint();
  source_.items = {bar(10000, 10100, 10100, 10000), bar(10000, 0, 0, 0), future(), bar(0, 10200, 0, 0),
                   bar(9000, 9000, 9000, 9000)};
  source_.placeEvenly();
  source_.display = 0;
  for (bool up : {true, false}) {
    source_.risingUp = up;
    const auto c = draw();
    const auto color = up ? theme_.chartValueIncreasedColor() : theme_.chartValueDecreasedColor();
    const auto lines = c.strokesIn(color);
    ASSERT_EQ(lines.size(), 1u) << up;
    // The zero close and the placeholder are left out; a close below the
    // axis sits on its bottom edge.
    EXPECT_EQ(pointsOf(lines[0]->path),
              (std::vector<uikit::Point>{{43, 14}, {61, 24}, {67, 4}}));
  }
}

TEST_F(KlineMainViewTest, OverlayLinesBridgeMissingValuesAndRunFlatOverItemsWithoutRealData) {
  useTenPerPoint();
  source_.overlay = 11;  // EMA, four lines
  auto carried = bar(10500, 10500, 10500, 10500);
  carried->setItemType(JQChartDataItemTypeNoReal);
  source_.items = {bar(10000, 10000, 10000, 10000), bar(10000, 10000, 10000, 10000), bar(10000, 10000, 10000, 10000),
                   carried, bar(10000, 10000, 10000, 10000), future(), bar(10000, 10000, 10000, 10000)};
  // Line 0: a gap, then NaN and a subnormal (not values); line 1 starts late.
  setValues(*source_.items[0], 11, {10.5, kNo, kNo, kNo});
  setValues(*source_.items[1], 11, {kNo, kNo, kNo, kNo});
  setValues(*source_.items[2], 11, {kNaN, 10.7, kNo, kNo});
  setValues(*source_.items[3], 11, {11.0, 11.0, kNo, kNo});  // no real data: carried over
  setValues(*source_.items[4], 11, {1e-40, 10.9, kNo, kNo});
  setValues(*source_.items[6], 11, {11.5, 11.5, kNo, kNo});  // after the placeholder: not drawn
  source_.placeEvenly();
  const auto c = draw();
  const auto s = JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(11);
  const auto line0 = c.strokesIn(*klinedraw::lineColor(*s, 0));
  const auto line1 = c.strokesIn(*klinedraw::lineColor(*s, 1));
  ASSERT_EQ(line0.size(), 1u);
  ASSERT_EQ(line1.size(), 1u);
  // Lines 2 and 3 have no value at all: nothing stroked.
  EXPECT_TRUE(c.strokesIn(*klinedraw::lineColor(*s, 2)).empty());
  // 10.5 → 50 points up; bridged at the same height until a new value.
  EXPECT_EQ(pointsOf(line0[0]->path),
            (std::vector<uikit::Point>{{43, 54}, {49, 54}, {55, 54}, {61, 54}, {67, 54}}));
  ASSERT_EQ(pointsOf(line1[0]->path).size(), 3u);
  EXPECT_EQ(pointsOf(line1[0]->path)[0], (uikit::Point{55, 74}));
  EXPECT_EQ(pointsOf(line1[0]->path)[1], (uikit::Point{61, 74}));  // carried, not 11.0
  EXPECT_EQ(pointsOf(line1[0]->path)[2], (uikit::Point{67, 94}));
  EXPECT_TRUE(line0[0]->antialias);  // lines at any angle stay smoothed
  EXPECT_TRUE(line1[0]->antialias);
}

TEST_F(KlineMainViewTest, OverlayValuesOutsideThePriceRangeClampInTheLinesAndTheLegend) {
  // A BOLL lower band below 0 and a value above 4,294,967.295: clamped to
  // 0 and to the largest price instead of converting out of range.
  source_.overlay = 10;
  source_.items = {bar(10000, 10100, 10200, 9900), bar(10100, 10200, 10300, 10000)};
  setValues(*source_.items[0], 10, {10.1, 5e6, -3.0});
  setValues(*source_.items[1], 10, {10.2, 1e30, -1e30});
  source_.placeEvenly();
  pane_->updateHighestLowestValue();
  EXPECT_EQ(pane_->originalHighestValue(), 4294967295u);
  EXPECT_EQ(pane_->originalLowestValue(), 0u);
  EXPECT_GT(pane_->priceToYRatio(), 0);
  const auto c = draw();
  EXPECT_TRUE(c.allFinite());
  const auto s = JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(10);
  const auto lower = c.strokesIn(*klinedraw::lineColor(*s, 2));
  ASSERT_EQ(lower.size(), 1u);
  for (const auto& p : pointsOf(lower[0]->path)) EXPECT_DOUBLE_EQ(p.y, pane_->graphRect().minY());

  EXPECT_EQ(JWQKlineMainView::legendValueText(-3.0), "0.000");
  EXPECT_EQ(JWQKlineMainView::legendValueText(5e6), "4294967.3");
  EXPECT_EQ(JWQKlineMainView::legendValueText(kNaN), "0.000");
}

TEST_F(KlineMainViewTest, LegendTextsBySize) {
  const std::vector<std::pair<double, std::string>> cases = {
      {kNo, ""}, {0, "0.000"}, {999.5, "999.500"}, {1000.0, "1000.00"}, {9999.5, "9999.50"}, {10000.0, "10000.0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(JWQKlineMainView::legendValueText(value), text) << value;

  JWQKlineMainView pane({0, 0, 320, 200}, true);
  pane.setDataSource(&source_);
  source_.overlay = 12;
  source_.items = {bar(10000, 10100, 10200, 9900), bar(10000, 10100, 10200, 9900)};
  setValues(*source_.items[0], 12, {10.125, 2});
  source_.placeEvenly();
  pane.updateHeaderLayout();
  auto header = std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(pane.headerView());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->title1(), "SAR(4,2,20)");
  EXPECT_EQ(header->aryButtonTitle(), std::vector<std::string>{"BB:"});
  ASSERT_EQ(header->aryButtonDetailLabel().size(), 1u);
  pane.updateHeaderStatusWithItemAtIndex(0);
  EXPECT_EQ(header->aryButtonDetailLabel()[0]->text(), "10.125");  // SAR shows one value
  pane.updateHeaderStatusWithItemAtIndex(1);                       // no values: cleared
  EXPECT_EQ(header->aryButtonDetailLabel()[0]->text(), "");
  pane.updateHeaderStatusWithItemAtIndex(0);
  pane.updateHeaderStatusWithItemAtIndex(INT32_MAX);
  EXPECT_EQ(header->aryButtonDetailLabel()[0]->text(), "");

  source_.overlay = 9;
  pane.updateHeaderLayout();
  EXPECT_EQ(header->title1(), std::nullopt);
  EXPECT_EQ(header->aryButtonTitle(), (std::vector<std::string>{"MA5:", "MA10:", "MA20:", "MA60:"}));
  source_.overlay = 10;
  pane.updateHeaderLayout();
  EXPECT_EQ(header->title1(), "BOLL(20,20)");
}

TEST_F(KlineMainViewTest, SarDotsGoToThreePathsByState) {
  useTenPerPoint();
  source_.overlay = 12;
  source_.items.clear();
  const std::vector<std::pair<double, double>> values = {{10.2, 1}, {10.3, 2}, {10.4, 2}, {10.5, 3}, {10.6, 0}, {kNo, 0}};
  for (const auto& [v, state] : values) {
    source_.items.push_back(bar(10000, 10100, 10200, 9900));
    setValues(*source_.items.back(), 12, {v, state});
  }
  auto noReal = bar(10000, 10100, 10200, 9900);
  noReal->setItemType(JQChartDataItemTypeNoReal);
  setValues(*noReal, 12, {10.7, 2});
  source_.items.push_back(noReal);
  source_.placeEvenly();
  const auto c = draw();
  const auto normal = c.strokesIn(theme_.chartValueNormalColor());
  const auto up = c.strokesIn(theme_.chartValueIncreasedColor());
  const auto down = c.strokesIn(theme_.chartValueDecreasedColor());
  ASSERT_EQ(normal.size(), 1u);
  ASSERT_EQ(subpathCount(normal[0]->path), 1u);
  // The dot of state 1 inscribed in (x − 3, y − 3, 5, 5): its right point.
  EXPECT_EQ(normal[0]->path.elements().front().p1, (uikit::Point{43 - 3 + 5, 24 - 3 + 2.5}));
  // The rising paths: bodies, then the SAR dots of state 2.
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(subpathCount(up.back()->path), 2u);
  ASSERT_EQ(down.size(), 1u);  // no falling bar: only the dots of state 3
  EXPECT_EQ(subpathCount(down.back()->path), 1u);

  // Line 0 switched off: no dots at all.
  auto s = JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(12);
  s->aryState()[0] = 0;
  const auto off = draw();
  s->aryState()[0] = 1;
  EXPECT_TRUE(off.strokesIn(theme_.chartValueNormalColor()).empty());
}

TEST_F(KlineMainViewTest, DrawingCallsDoNotGrowWithTheNumberOfBars) {
  auto calls = [&](size_t bars, int overlay) {
    source_.overlay = overlay;
    source_.items.clear();
    for (size_t i = 0; i < bars; ++i) {
      const uint32_t p = 10000 + static_cast<uint32_t>((i * 37) % 900);
      // Alternate rising and falling bars with both wicks.
      auto b = i % 2 ? bar(p, p + 50, p + 120, p - 80) : bar(p + 50, p, p + 120, p - 80);
      const double v = p / 1000.0;
      if (overlay == 12) {
        setValues(*b, 12, {v, static_cast<double>(i % 3 + 1)});
      } else {
        setValues(*b, overlay, {v, v + 0.1, v - 0.1, v + 0.2});
      }
      source_.items.push_back(b);
    }
    source_.pitch = 280.0 / static_cast<double>(bars);
    source_.display = std::max(source_.pitch - 1, 0.5);
    source_.placeEvenly();
    pane_->updateHighestLowestValue();
    return draw().pathCalls();
  };
  for (int overlay : {9, 10, 12}) {
    const size_t few = calls(60, overlay);
    EXPECT_EQ(calls(200, overlay), few) << overlay;
    EXPECT_EQ(calls(1000, overlay), few) << overlay;
  }
  // Grid, four candle paths (falling bodies filled too), one per MA line.
  EXPECT_EQ(calls(60, 9), 1u + 5u + 4u);
  // Three SAR paths.
  EXPECT_EQ(calls(60, 12), 1u + 5u + 3u);
}

TEST_F(KlineMainViewTest, PriceUnderTheCrossHair) {
  useTenPerPoint();
  const double H = 238;
  // y from the top: the bottom edge of the graph is the axis bottom.
  EXPECT_DOUBLE_EQ(pane_->leftValueAtYPosition(H - 4), 10.0);
  EXPECT_DOUBLE_EQ(pane_->leftValueAtYPosition(H - 4 - 23), 10.23);
  for (double y : {-1.0, H + 1, kNaN}) EXPECT_EQ(pane_->leftValueAtYPosition(y), JWQKlineGraphView::kNoValue) << y;

  JWQKlineMainView pane({0, 0, 320, 200}, true);
  pane.setDataSource(&source_);
  EXPECT_EQ(pane.leftValueAtYPosition(14), JWQKlineGraphView::kNoValue);  // over the header
  EXPECT_NE(pane.leftValueAtYPosition(15), JWQKlineGraphView::kNoValue);
}

class ZoomLog : public JWQKlineMainViewDelegate {
 public:
  void klineMainViewDidChangedIndicatorLineState(JWQKlineMainView&, bool, int32_t) override {}
  void klineMainViewDidChangedUnit(JWQKlineMainView&, int32_t, int32_t) override {}
  void klineMainViewDidChangedIndicatorColor(JWQKlineMainView&) override {}
  void klineMainViewDidResetParameters(JWQKlineMainView&) override {}
  void klineMainViewDidClickZoomWithType(JWQKlineMainView&, int32_t type) override { zooms.push_back(type); }
  std::vector<int> zooms;
};

TEST_F(KlineMainViewTest, ZoomButtonsSitInTheLowerRightCornerAndStayThere) {
  ZoomLog log;
  pane_->setDelegate(&log);
  ASSERT_TRUE(pane_->zoomInButton() && pane_->zoomOutButton());
  EXPECT_EQ(pane_->zoomInButton()->frame(), (Rect{320 - 76, 238 - 38, 38, 38}));
  EXPECT_EQ(pane_->zoomOutButton()->frame(), (Rect{320 - 38, 238 - 38, 38, 38}));
  EXPECT_FALSE(pane_->zoomInButton()->imageForState(uikit::ControlStateNormal).isNull());
  pane_->setFrame({0, 0, 480, 150});
  EXPECT_EQ(pane_->zoomOutButton()->frame(), (Rect{480 - 38, 150 - 38, 38, 38}));
  pane_->zoomInButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  pane_->zoomOutButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(log.zooms, (std::vector<int>{1, -1}));
}

}  // namespace
