// The indicator panes: the base grid and labels, lines bridging missing
// values, the volume pane's units, labels and bars, the MACD zero line and
// bar split, the fixed KDJ scale, the value under the cross-hair, drawing
// calls that do not grow with the number of bars, and panes too small to
// hold anything.

#include "ui/chart/JWQKlineIndicatorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWTheme.h"

using namespace klinetest;
using uikit::Rect;

namespace {

class KlineIndicatorPaneTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    useDefaultIndicatorSettings();
  }

  template <class Pane>
  std::shared_ptr<Pane> pane(const Rect& frame, bool header = false) {
    auto p = std::make_shared<Pane>(frame, header);
    p->setDataSource(&source_);
    // As the root view sets them: labels on the left, 40 points.
    p->setIsPriceRectOnLeft(true);
    p->setGraphMarginLeft(40);
    p->setGraphMarginRight(0);
    return p;
  }

  // `n` bars with the given values of one indicator type, 6 points apart.
  void bars(size_t n, int type, const std::function<std::vector<double>(size_t)>& values) {
    source_.items.clear();
    for (size_t i = 0; i < n; ++i) {
      auto b = bar(10000, 10000 + static_cast<uint32_t>(i % 3) * 10, 10100, 9900, 1000 * (i + 1));
      setValues(*b, type, values(i));
      source_.items.push_back(b);
    }
    source_.placeEvenly();
  }

  static RecordingContext draw(JWQKlineIndicatorView& p) {
    RecordingContext c;
    p.drawInContext(c);
    return c;
  }

  FakeSource source_;
  const JWTheme& theme_ = JWTheme::currentTheme();
};

TEST_F(KlineIndicatorPaneTest, KdjKeepsItsFixedScaleAndLabelsEveryGridLine) {
  auto kdj = pane<JWQKlineIndicatorKDJView>({0, 0, 320, 115});
  bars(10, 3, [](size_t i) { return std::vector<double>{250.0 + double(i), -40, 7}; });
  kdj->updateHighestLowestValue();
  EXPECT_EQ(kdj->lowestValue(), 0);
  EXPECT_EQ(kdj->highestValue(), 100);
  EXPECT_EQ(kdj->graphRect(), (Rect{40, 0, 280, 115}));
  // Labels right-aligned in a 36-point column on the left.
  EXPECT_EQ(kdj->valueLabelRect(), (Rect{0, 0, 36, 115}));
  // Five grid steps of 23 points: 20 per step.
  EXPECT_EQ(kdj->gridLineYs(), (std::vector<double>{0, 23, 46, 69, 92, 115}));
  const auto labels = kdj->valueLabels();
  ASSERT_EQ(labels.size(), 6u);
  const char* want[] = {"0.00", "20.00", "40.00", "60.00", "80.00", "100.00"};
  for (size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(labels[k].text, want[k]) << k;
  EXPECT_EQ(labels[0].rect, (Rect{0, 105, 36, 10}));
  EXPECT_EQ(labels[1].rect, (Rect{0, 115 - 23 - 5, 36, 10}));
  EXPECT_EQ(labels[5].rect.y(), 0);  // never above the top
  // The value at a height, and none outside the pane.
  EXPECT_DOUBLE_EQ(kdj->leftValueAtYPosition(115 - 23), 20);
  EXPECT_EQ(kdj->leftValueAtYPosition(-1), JWQKlineGraphView::kNoValue);
  EXPECT_EQ(kdj->leftValueAtYPosition(116), JWQKlineGraphView::kNoValue);
}

TEST_F(KlineIndicatorPaneTest, LinesBridgeMissingValuesAndStartAtTheFirstValue) {
  auto rsi = pane<JWQKlineIndicatorRSIView>({0, 0, 320, 100});
  // Line 0: none, none, 10, none, NaN, 30, inf, 50; line 1 always 0 (a value like any other).
  const std::vector<double> line0 = {kNo, kNo, 10, kNo, kNaN, 30, kInf, 50};
  bars(line0.size(), 8, [&](size_t i) { return std::vector<double>{line0[i], 0, 100}; });
  rsi->setValueRange(0, 100);
  const auto c = draw(*rsi);
  EXPECT_TRUE(c.allFinite());
  const auto color0 = *klinedraw::lineColor(*klinedraw::setting(8), 0);
  const auto strokes0 = c.strokesIn(color0);
  ASSERT_FALSE(strokes0.empty());
  const auto points = pointsOf(strokes0.back()->path);
  // One connected line from the first value on: bars 2 to 7, the gaps
  // carrying the previous value.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(subpathCount(strokes0.back()->path), 1u);
  EXPECT_DOUBLE_EQ(points[0].x, 40 + source_.xs[2]);
  EXPECT_DOUBLE_EQ(points[0].y, 10);
  EXPECT_DOUBLE_EQ(points[1].y, 10);  // bar 3: no value, the previous one
  EXPECT_DOUBLE_EQ(points[2].y, 10);  // NaN
  EXPECT_DOUBLE_EQ(points[3].y, 30);
  EXPECT_DOUBLE_EQ(points[4].y, 30);  // inf
  EXPECT_DOUBLE_EQ(points[5].y, 50);
  // A placeholder ends the lines.
  source_.items.insert(source_.items.begin() + 4, future());
  source_.placeEvenly();
  const auto cut = draw(*rsi);
  EXPECT_EQ(pointsOf(cut.strokesIn(color0).back()->path).size(), 2u);
}

TEST_F(KlineIndicatorPaneTest, VolumeUnitsLabelsAndBars) {
  // Label column 230 points high (238 less the 8-point band): a top of
  // 1,200,000 shares gives 120,000 per grid step, in units of 10,000.
  auto vol = pane<JWQKlineIndicatorVOLView>({0, 0, 320, 238});
  source_.items = {bar(100, 110, 120, 90, 1'200'000), bar(110, 100, 120, 90, 600'000), bar(100, 100, 120, 90, 1000),
                   bar(100, 100, 120, 90, 0), bar(120, 130, 130, 110, 1)};
  source_.placeEvenly();
  vol->updateHighestLowestValue();
  EXPECT_EQ(vol->highestValue(), 1'200'000);
  EXPECT_EQ(vol->lowestValue(), 0);
  EXPECT_EQ(vol->graphRect(), (Rect{40, 0, 280, 230}));
  EXPECT_EQ(vol->volumeUnit(), 10000u);
  auto labels = vol->valueLabels();
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0].text, "万股");
  EXPECT_EQ(labels[0].rect, (Rect{0, 228, 36, 10}));
  for (size_t k = 1; k < labels.size(); ++k) {
    char want[32];
    std::snprintf(want, sizeof want, "%zu.000", 12 * k);
    EXPECT_EQ(labels[k].text, want) << k;
    EXPECT_EQ(labels[k].rect.y(), k == 10 ? 238 - 230 - 1 : 238 - 5 - 23.0 * double(k)) << k;
  }
  // The index codes have no shares.
  source_.theStock = std::make_shared<JQStock>();
  source_.theStock->setCode("800000");
  EXPECT_EQ(vol->valueLabels()[0].text, "万");
  // Small volumes: no unit.
  source_.items = {bar(100, 110, 120, 90, 2300)};
  source_.placeEvenly();
  vol->updateHighestLowestValue();
  EXPECT_EQ(vol->volumeUnit(), 1u);
  EXPECT_EQ(vol->valueLabels()[0].text, "");

  // Bars: rising when the close is above the open, falling below; a flat
  // bar follows the previous close (the first compares with 0); no bar
  // without volume; at least one point high.
  source_.items = {bar(100, 100, 120, 90, 1'200'000), bar(110, 100, 120, 90, 600'000), bar(100, 100, 120, 90, 100),
                   bar(90, 90, 120, 80, 0), bar(90, 90, 120, 80, 50), bar(120, 130, 130, 110, 1)};
  source_.placeEvenly();
  vol->updateHighestLowestValue();
  const auto b = vol->volumeBars();
  // Display width 5: bars 5 wide less one, from the centre's whole part less 2.
  ASSERT_EQ(b.rising.size(), 2u);
  ASSERT_EQ(b.falling.size(), 3u);
  EXPECT_EQ(b.rising[0], (Rect{40 + 3 - 2, 0, 4, 230}));
  EXPECT_EQ(b.falling[0], (Rect{40 + 9 - 2, 0, 4, 115}));
  EXPECT_EQ(b.falling[1].height(), 1);  // 100 shares is well below a point
  EXPECT_EQ(b.falling[2].x(), 40 + 27 - 2);  // bar 4 falls as 90 < 100 (bar 3 has no volume)
  EXPECT_EQ(b.rising[1].x(), 40 + 33 - 2);
  // Drawn as one path per colour: each bar a segment through its middle,
  // as wide as the bar and its 1-point outline, reaching half a point past
  // both ends.
  const auto c = draw(*vol);
  const auto rising = c.strokesIn(theme_.chartValueIncreasedColor());
  const auto falling = c.strokesIn(theme_.chartValueDecreasedColor());
  ASSERT_EQ(rising.size(), 1u);
  ASSERT_EQ(falling.size(), 1u);
  EXPECT_EQ(falling[0]->lineWidth, 5);
  const auto segments = segmentsOf(falling[0]->path);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_DOUBLE_EQ(segments[0].from.x, 40 + 9 - 2 + 2);
  EXPECT_DOUBLE_EQ(segments[0].from.y, -0.5);
  EXPECT_DOUBLE_EQ(segments[0].to.y, 115.5);
  EXPECT_EQ(segmentsOf(rising[0]->path).size(), 2u);

  // Header values in units; the value at a height in units too.
  EXPECT_EQ(JWQKlineIndicatorVOLView::headerValueText(123456789, 10000), "12345.7");
  EXPECT_EQ(JWQKlineIndicatorVOLView::headerValueText(12345678, 10000), "1234.57");
  EXPECT_EQ(JWQKlineIndicatorVOLView::headerValueText(1234567, 10000), "123.457");
  EXPECT_EQ(JWQKlineIndicatorVOLView::headerValueText(kNo, 10000), "");
  EXPECT_DOUBLE_EQ(vol->leftValueAtYPosition(238 - 115), 60);
}

// Volumes of thousands of units (1,691.000万 at the first grid line) stand
// whole in the 36-point column: a label too wide for it is drawn smaller
// rather than losing its first digit at the screen's edge.
TEST_F(KlineIndicatorPaneTest, VolumeLabelsOfFourDigitsKeepEveryDigit) {
  auto vol = pane<JWQKlineIndicatorVOLView>({0, 0, 320, 238});
  source_.items = {bar(100, 110, 120, 90, 169'100'000), bar(110, 100, 120, 90, 60'000'000)};
  source_.placeEvenly();
  vol->updateHighestLowestValue();
  ASSERT_EQ(vol->volumeUnit(), 10000u);
  const auto labels = vol->valueLabels();
  ASSERT_GT(labels.size(), 2u);
  EXPECT_EQ(labels[1].text, "1691.000");
  const auto c = draw(*vol);
  EXPECT_EQ(c.textsWiderThanTheirBox(), std::vector<std::string>{});
  EXPECT_GE(c.texts().size(), labels.size());
}

// The unit under the volume labels sits on the pane's bottom edge; a line of
// the chart font is taller than its box, so it is drawn lifted to end at
// that edge, where the next pane's header (drawn after it) cannot cover it.
TEST_F(KlineIndicatorPaneTest, TheVolumeUnitEndsAtThePanesBottomEdge) {
  auto vol = pane<JWQKlineIndicatorVOLView>({0, 0, 480, 60}, true);
  source_.items = {bar(100, 110, 120, 90, 1'200'000), bar(110, 100, 120, 90, 600'000)};
  source_.placeEvenly();
  vol->updateHighestLowestValue();
  const auto labels = vol->valueLabels();
  ASSERT_FALSE(labels.empty());
  ASSERT_EQ(labels[0].text, "万股");
  EXPECT_EQ(labels[0].rect, (Rect{0, 50, 36, 10})) << "the box stays where it belongs";
  const double line = theme_.chartFont().lineHeight();
  ASSERT_GT(line, 10) << "the case this guards";
  const auto c = draw(*vol);
  bool seen = false;
  for (const auto& op : c.ops) {
    if (op.kind != RecordingContext::Kind::Text) continue;
    EXPECT_LE(op.rect.minY() + std::max(op.rect.height(), line), 60 + 1e-9) << op.text;
    EXPECT_GE(op.rect.minY(), 0) << op.text;
    if (op.text == "万股") {
      seen = true;
      EXPECT_DOUBLE_EQ(op.rect.minY(), 60 - line);
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(KlineIndicatorPaneTest, MacdBarsSplitAtTheZeroLine) {
  auto macd = pane<JWQKlineIndicatorMACDView>({0, 0, 320, 230});
  bars(6, 2, [](size_t i) {
    const double m[] = {0.5, -0.5, 0, kNo, 1, -1};
    return std::vector<double>{0.1, 0.2, m[i]};
  });
  macd->setValueRange(-1, 1);
  // 2 per 230 points: zero at 115.
  ASSERT_TRUE(macd->zeroLineY());
  EXPECT_DOUBLE_EQ(*macd->zeroLineY(), 115);
  const auto ys = macd->macdGridLineYs();
  ASSERT_FALSE(ys.empty());
  EXPECT_DOUBLE_EQ(ys.front(), 115 - 23 * 5);
  EXPECT_DOUBLE_EQ(ys.back(), 115 + 23 * 5);
  const auto labels = macd->valueLabels();
  ASSERT_EQ(labels.size(), ys.size());
  EXPECT_EQ(labels.front().text, "-1.000");
  EXPECT_EQ(labels[5].text, "0.000");
  EXPECT_EQ(labels[6].text, "0.200");
  EXPECT_EQ(labels.back().text, "1.000");
  EXPECT_EQ(labels.front().rect.y(), 230 - 10);  // never below H - 10
  EXPECT_EQ(labels.back().rect.y(), 0);          // never above the graph's top

  const auto c = draw(*macd);
  const auto up = c.strokesIn(theme_.chartValueIncreasedColor());
  const auto down = c.strokesIn(theme_.chartValueDecreasedColor());
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  // 0.5, 0 and 1 go up from the zero line; -0.5 and -1 down.
  const auto ups = segmentsOf(up[0]->path), downs = segmentsOf(down[0]->path);
  ASSERT_EQ(ups.size(), 3u);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(ups[0].from.y, 115);
  EXPECT_DOUBLE_EQ(ups[0].to.y, 172.5);
  EXPECT_DOUBLE_EQ(ups[1].to.y, 115);
  EXPECT_DOUBLE_EQ(ups[2].to.y, 230);
  EXPECT_DOUBLE_EQ(downs[0].to.y, 57.5);
  EXPECT_DOUBLE_EQ(downs[1].to.y, 0);
  EXPECT_DOUBLE_EQ(downs[1].from.x, 40 + source_.xs[5]);

  // All above zero: the zero line is the graph's bottom.
  macd->setValueRange(0.5, 2);
  EXPECT_DOUBLE_EQ(*macd->zeroLineY(), 0);
  // Nothing visible: the MACD pane draws nothing at all.
  source_.items.clear();
  source_.xs.clear();
  const auto empty = draw(*macd);
  EXPECT_EQ(empty.pathCalls(), 0u);
  EXPECT_TRUE(empty.texts().empty());
}

TEST_F(KlineIndicatorPaneTest, DrawingCallsDoNotGrowWithTheNumberOfBars) {
  auto macd = pane<JWQKlineIndicatorMACDView>({0, 0, 320, 120});
  auto vol = pane<JWQKlineIndicatorVOLView>({0, 0, 320, 120});
  std::vector<size_t> macdCalls, volCalls;
  for (size_t n : {60u, 1000u}) {
    bars(n, 2, [](size_t i) { return std::vector<double>{0.1, -0.1, i % 2 ? 0.3 : -0.3}; });
    for (auto& item : source_.items) setValues(*item, 1, {500, 600, 700});
    macd->setValueRange(-1, 1);
    vol->updateHighestLowestValue();
    macdCalls.push_back(draw(*macd).pathCalls());
    volCalls.push_back(draw(*vol).pathCalls());
  }
  EXPECT_EQ(macdCalls[0], macdCalls[1]);
  EXPECT_EQ(volCalls[0], volCalls[1]);
  // Grid, two lines, two bar paths.
  EXPECT_EQ(macdCalls[0], 5u);
}

TEST_F(KlineIndicatorPaneTest, PanesTooSmallOrFlatDrawWithoutFault) {
  bars(20, 7, [](size_t i) { return std::vector<double>{double(i), 1}; });
  for (auto& item : source_.items) {
    setValues(*item, 1, {kNo, kInf, 1e300});
    setValues(*item, 2, {kNaN, 1, 2});
  }
  const Rect frames[] = {{0, 0, 320, 0}, {0, 0, 0, 100}, {0, 0, 320, 22}, {0, 0, 320, 5}, {0, 0, 40, 100}};
  for (const auto& f : frames) {
    SCOPED_TRACE(testing::Message() << f.width() << " × " << f.height());
    std::vector<std::shared_ptr<JWQKlineIndicatorView>> panes = {
        pane<JWQKlineIndicatorVOLView>(f), pane<JWQKlineIndicatorMACDView>(f), pane<JWQKlineIndicatorEMVView>(f),
        pane<JWQKlineIndicatorKDJView>(f), pane<JWQKlineIndicatorVOLView>(f, true)};
    for (const auto& p : panes) {
      p->updateHighestLowestValue();
      const auto c = draw(*p);
      EXPECT_TRUE(c.allFinite()) << p->type();
      (void)p->leftValueAtYPosition(f.height() / 2);
    }
  }
  // A flat scale: grid and labels only, no line.
  auto emv = pane<JWQKlineIndicatorEMVView>({0, 0, 320, 100});
  emv->setValueRange(3, 3);
  const auto c = draw(*emv);
  EXPECT_TRUE(c.allFinite());
  EXPECT_TRUE(c.strokesIn(*klinedraw::lineColor(*klinedraw::setting(7), 0)).empty());
  EXPECT_FALSE(c.texts().empty());
}

TEST_F(KlineIndicatorPaneTest, NoValueOverTheHeader) {
  auto kdj = pane<JWQKlineIndicatorKDJView>({0, 0, 320, 114}, true);
  kdj->updateHighestLowestValue();
  ASSERT_TRUE(kdj->headerView());
  EXPECT_EQ(kdj->graphRect().height(), 100);
  EXPECT_EQ(kdj->leftValueAtYPosition(10), JWQKlineGraphView::kNoValue);
  EXPECT_DOUBLE_EQ(kdj->leftValueAtYPosition(114 - 50), 50);
  EXPECT_EQ(kdj->headerTitle1(), "KDJ(9,3,3)");
}

}  // namespace
