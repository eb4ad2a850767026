// The K-line chart drawn headless as the portrait and landscape screens show
// it, with indicator panes and an overlay: pictures written for review, and
// a few pixels checked where only a picture shows the fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/core/JQAppData.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/ChartRenderingFixture.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/UiTest.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/chart/JWTheme.h"

using namespace charttestui;
using uikit::Rect;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class KlineRenderingTest : public ChartRenderingFixture {
 protected:
  KlineRenderingTest() : ChartRenderingFixture("kline") {}

  void SetUp() override {
    ChartRenderingFixture::SetUp();
    klinetest::useDefaultIndicatorSettings();
  }

  // The middle of the newest volume bar, in the widget's points, and its colour.
  static std::pair<uikit::Point, uikit::Color> newestVolumeBar(const JWQChartView& w, const JWQKlineRootView& kline) {
    auto vol = std::dynamic_pointer_cast<JWQKlineIndicatorVOLView>(kline.indicatorViewOfType(1));
    const auto bars = vol->volumeBars();
    const auto& theme = JWTheme::currentTheme();
    // The newest bar is the rightmost of both kinds.
    const bool rising = !bars.rising.empty() && (bars.falling.empty() || bars.rising.back().x() > bars.falling.back().x());
    const Rect r = rising ? bars.rising.back() : bars.falling.back();
    const uikit::Point flipped{r.midX(), r.midY()};
    const uikit::Point inPane{flipped.x, vol->bounds().height() - flipped.y};
    return {vol->convertPointToView(inPane, &w), rising ? theme.chartValueIncreasedColor() : theme.chartValueDecreasedColor()};
  }
};

TEST_F(KlineRenderingTest, PortraitDayKLinesWithVolumeMacdAndMovingAverages) {
  tables_.addSessions(2, weekdays(2020, 9, 1, 160));
  controller_->data[{700, 2}] = filledChartData(tables_, 700, 2);
  auto w = widget({0, 0, 320, 400}, false);
  w->updateViewWithStock(stock_, 2);
  auto kline = w->cachedKlineRootView();
  ASSERT_TRUE(kline);
  kline->setAryIndependentIndicator({1, 2});
  kline->setMainViewIndicator(9);
  const auto [bar, colour] = newestVolumeBar(*w, *kline);
  const auto image = render(w, "kline_day_portrait_panes");
  const auto pixel = rgbAt(image, int(2 * bar.x), int(2 * bar.y));
  EXPECT_TRUE(uitest::near(pixel, uitest::rgbOf(colour), 3)) << pixel << " at " << bar.x << "," << bar.y;
}

// Candles are drawn as whole-pixel rectangles at scale 2: the outline of a
// rising body and its wick in the rising colour with the body's inside left
// clear, a falling body filled to its edge and its wick in the falling one.
TEST_F(KlineRenderingTest, CandleEdgesAndWicksKeepTheirColoursAtScaleTwo) {
  tables_.addSessions(2, weekdays(2020, 9, 1, 160));
  controller_->data[{700, 2}] = filledChartData(tables_, 700, 2);
  auto w = widget({0, 0, 320, 400}, false);
  w->updateViewWithStock(stock_, 2);
  auto kline = w->cachedKlineRootView();
  ASSERT_TRUE(kline);
  kline->setAryIndependentIndicator({1, 2});
  kline->setMainViewIndicator(0);  // no overlay line crossing the candles
  // Forty bars: bodies a few points wide.
  kline->dataRangeItem()->updateRangeWithItemCount(40, 0, 0, false);
  kline->updateItemWidthWithType(2);
  kline->updateDisplayWithDataRangeUpdated();
  auto main = kline->klineMainView();
  ASSERT_TRUE(main);
  klinetest::RecordingContext recorded;
  main->drawInContext(recorded);
  const auto& theme = JWTheme::currentTheme();
  const auto risingStrokes = recorded.strokesIn(theme.chartValueIncreasedColor());
  const auto fallingFills = recorded.fillsIn(theme.chartValueDecreasedColor());
  const auto fallingStrokes = recorded.strokesIn(theme.chartValueDecreasedColor());
  ASSERT_EQ(risingStrokes.size(), 2u);  // bodies, wicks
  ASSERT_EQ(fallingStrokes.size(), 2u);
  ASSERT_EQ(fallingFills.size(), 1u);
  // A body wide and high enough to have an inside, and a wick of some length.
  auto longWick = [](const uikit::Path& path) {
    for (const auto& s : klinetest::segmentsOf(path))
      if (std::fabs(s.from.y - s.to.y) >= 3) return std::optional<klinetest::Segment>(s);
    return std::optional<klinetest::Segment>();
  };
  const auto risingRects = klinetest::rectsOf(risingStrokes[0]->path);
  const auto roomy = std::find_if(risingRects.begin(), risingRects.end(),
                                  [](const Rect& r) { return r.width() >= 3 && r.height() >= 4; });
  ASSERT_NE(roomy, risingRects.end());
  const Rect risingBody = *roomy;
  // This history falls by little: its tallest falling body will do.
  const auto fallingRects = klinetest::rectsOf(fallingFills[0]->path);
  const auto tallest = std::max_element(fallingRects.begin(), fallingRects.end(),
                                        [](const Rect& a, const Rect& b) { return a.height() < b.height(); });
  ASSERT_TRUE(tallest != fallingRects.end() && tallest->width() >= 3 && tallest->height() >= 2);
  const Rect fallingBody = *tallest;
  const auto risingWick = longWick(risingStrokes[1]->path);
  const auto fallingWick = longWick(fallingStrokes[1]->path);
  ASSERT_TRUE(risingWick && fallingWick);

  const auto image = render(w, "kline_day_portrait_candles");
  // The pixel under a point of the pane's drawing (its y runs up).
  const double H = main->bounds().height();
  auto at = [&](double x, double y) {
    const uikit::Point p = main->convertPointToView({x, H - y}, w.get());
    return rgbAt(image, int(std::floor(2 * p.x)), int(std::floor(2 * p.y)));
  };
  const Rgb rising = uitest::rgbOf(theme.chartValueIncreasedColor());
  const Rgb falling = uitest::rgbOf(theme.chartValueDecreasedColor());
  // The 1-point outline covers half a point each side of the edge: the
  // pixel just inside the left edge is the outline's, one point in is clear.
  const double mid = risingBody.midY();
  EXPECT_TRUE(uitest::near(at(risingBody.minX() + 0.25, mid), rising, 3)) << at(risingBody.minX() + 0.25, mid);
  EXPECT_TRUE(uitest::near(at(risingBody.maxX() - 0.25, mid), rising, 3)) << at(risingBody.maxX() - 0.25, mid);
  EXPECT_FALSE(uitest::near(at(risingBody.minX() + 1.25, mid), rising, 60)) << at(risingBody.minX() + 1.25, mid);
  EXPECT_TRUE(uitest::near(at(risingBody.midX(), risingBody.maxY() - 0.25), rising, 3));
  EXPECT_TRUE(uitest::near(at(fallingBody.minX() + 0.25, fallingBody.midY()), falling, 3));
  EXPECT_TRUE(uitest::near(at(fallingBody.midX(), fallingBody.midY()), falling, 3));
  EXPECT_TRUE(uitest::near(at(fallingBody.maxX() - 0.25, fallingBody.minY() + 0.25), falling, 3));
  // A wick's 1-point line is centred on its x: the pixel just right of it is inked.
  for (const auto& [wick, colour] : {std::pair{*risingWick, rising}, std::pair{*fallingWick, falling}}) {
    const Rgb pixel = at(wick.from.x + 0.25, (wick.from.y + wick.to.y) / 2);
    EXPECT_TRUE(uitest::near(pixel, colour, 3)) << pixel << " at " << wick.from.x;
  }
}

TEST_F(KlineRenderingTest, LandscapeDayKLinesWithKdjAndBollinger) {
  tables_.addSessions(2, weekdays(2020, 9, 1, 160));
  controller_->data[{700, 2}] = filledChartData(tables_, 700, 2);
  auto w = widget({0, 0, 480, 268}, true);
  w->updateViewWithStock(stock_, 2);
  auto kline = w->cachedKlineRootView();
  ASSERT_TRUE(kline);
  kline->setAryIndependentIndicator({1, 3});
  kline->setMainViewIndicator(10);
  const auto [bar, colour] = newestVolumeBar(*w, *kline);
  const auto image = render(w, "kline_day_landscape_panes");
  const auto pixel = rgbAt(image, int(2 * bar.x), int(2 * bar.y));
  EXPECT_TRUE(uitest::near(pixel, uitest::rgbOf(colour), 3)) << pixel << " at " << bar.x << "," << bar.y;
}

}  // namespace
