// The K-line chart drawn headless as the portrait and landscape screens show
// it, with indicator panes and an overlay: pictures written for review, and
// a few pixels checked where only a picture shows the fault.

#include <gtest/gtest.h>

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
