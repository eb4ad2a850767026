// The chart widget drawn headless with chart data of real shapes, as the
// portrait and landscape screens place it: the background, time bar, grid
// lines at the time axis's positions, the frame, the pane header; pictures
// are written for review and a few pixels checked where only a picture
// shows the fault.

#include "ui/chart/JWQChartView.h"

#include <gtest/gtest.h>

#include "engine/core/JQAppData.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/ChartRenderingFixture.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/UiTest.h"
#include "ui/chart/JWTheme.h"

using namespace charttestui;
using uikit::Rect;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

const Rgb kBackground{26, 28, 28};
const Rgb kTimeBar{30, 33, 39};
const Rgb kGrid{36, 39, 42};
const Rgb kFrame{33, 36, 42};
const Rgb kSplit{38, 38, 38};

class ChartRenderingTest : public ChartRenderingFixture {
 protected:
  ChartRenderingTest() : ChartRenderingFixture("chart") {}

  static Rgb at(const uikit::Image& image, double x, double y) {
    return rgbAt(image, int(std::lround(2 * x)), int(std::lround(2 * y)));
  }
};

TEST_F(ChartRenderingTest, PortraitMinuteChartOfADayUnderWay) {
  tables_.addSessions(1, weekdays(2021, 3, 1, 5));
  // Trading stopped at 14:00 on the last day: two hours still to come.
  controller_->data[{700, 1}] = filledChartData(tables_, 700, 1, 320000, 120);
  auto w = widget({0, 0, 310, 180}, false);
  w->updateViewWithStock(stock_, 1);
  auto view = w->chartContentView();
  ASSERT_EQ(view->aryCachedVisibleItems().size(), 331u);
  const auto image = render(w, "minute_portrait");

  // Not opaque: the background covers the whole view, time bar included.
  EXPECT_TRUE(uitest::near(at(image, 150.5, 60.5), kBackground, 2)) << at(image, 150.5, 60.5);
  EXPECT_TRUE(uitest::near(at(image, 20.5, 175.5), kBackground, 2)) << at(image, 20.5, 175.5);
  // The line over the time bar (14 points up from the bottom): the minute
  // chart's lowest volume grid line is stroked over it.
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 100, 2 * 166), kGrid, 3)) << rgbAt(image, 200, 332);
  // The previous close's line through the middle of the price grid, right
  // of the minutes still to come.
  const auto minute = w->cachedMinuteView();
  const double centreY = 180 - (minute->minuteHorizontalLineMinY() + minute->minuteHorizontalLineGapCount() / 2 * 23);
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 260, int(2 * centreY)), kSplit, 3)) << rgbAt(image, 520, int(2 * centreY));
  // Grid lines at the axis's positions; the first carries the date.
  ASSERT_GE(view->timeXPosition().size(), 4u);
  EXPECT_EQ(view->timeLabel().front(), "03/05");
  for (double x : view->timeXPosition()) EXPECT_TRUE(uitest::near(rgbAt(image, int(2 * x), 2 * 80), kGrid, 3)) << x;
  // The frame around the view.
  EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 150, 0), kFrame, 3)) << rgbAt(image, 300, 0);
}

TEST_F(ChartRenderingTest, LandscapeMultiDayChartWithItsHeader) {
  auto* data = JQAppData::shareInstance();
  data->setServerTime(hk(2021, 3, 5, 14, 0) + 12.0);
  data->setMarketState(JQMarketStateAfternoon);
  pump();
  tables_.addSessions(1, weekdays(2021, 3, 1, 5));
  controller_->data[{700, 11}] = filledChartData(tables_, 700, 11, 320000, 120);
  auto w = widget({0, 0, 480, 268}, true);
  w->updateViewWithStock(stock_, 11);
  auto minute = w->cachedMinuteView();
  ASSERT_NE(minute->headerView(), nullptr);
  EXPECT_EQ(minute->headerView()->frame(), (Rect{0, 0, 480, 14}));
  EXPECT_EQ(minute->headerView()->lblServerTime()->text(), "2021/03/05 14:00:12");
  EXPECT_EQ(minute->aryCachedVisibleItems().size(), 5u * 331u);
  const auto image = render(w, "minute_landscape_5days");
  // The header strip, then the chart below it.
  EXPECT_TRUE(uitest::near(at(image, 300.5, 7), kTimeBar, 2)) << at(image, 300.5, 7);
  EXPECT_TRUE(uitest::near(at(image, 240.5, 120.5), kBackground, 2)) << at(image, 240.5, 120.5);
  // One date line per day, then the last day's half hours.
  const auto& labels = minute->timeLabel();
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 5),
            (std::vector<std::string>{"03/01", "03/02", "03/03", "03/04", "03/05"}));
}

TEST_F(ChartRenderingTest, PortraitDayKLines) {
  tables_.addSessions(2, weekdays(2020, 9, 1, 160));
  controller_->data[{700, 2}] = filledChartData(tables_, 700, 2);
  auto w = widget({0, 0, 320, 200}, false);
  w->updateViewWithStock(stock_, 2);
  auto view = w->chartContentView();
  // 6-point items in a 280-point graph: the latest 46 days.
  EXPECT_EQ(view->aryCachedVisibleItems().size(), 46u);
  const auto image = render(w, "kline_day_portrait");
  // Opaque: the graph on the background, the time bar in its own colour.
  EXPECT_TRUE(uitest::near(at(image, 200.5, 80.5), kBackground, 2)) << at(image, 200.5, 80.5);
  EXPECT_TRUE(uitest::near(at(image, 300.5, 194.5), kTimeBar, 2)) << at(image, 300.5, 194.5);
  ASSERT_FALSE(view->timeLabel().empty());
  EXPECT_EQ(view->timeLabel().front(), "2021/03");  // the first label of a range is a month change with its year
  // Checked above the candle pane's graph area, where candles and overlay
  // lines never reach.
  for (double x : view->timeXPosition()) EXPECT_TRUE(uitest::near(rgbAt(image, int(2 * x), 2 * 2), kGrid, 3)) << x;
}

TEST_F(ChartRenderingTest, FiveMinuteKLinesAcrossDays) {
  // After the last session: the newest bars stand at the right edge.
  JQAppData::shareInstance()->setServerTime(hk(2021, 3, 3, 16, 30));
  tables_.addSessions(6, weekdays(2021, 3, 1, 3));
  controller_->data[{700, 6}] = filledChartData(tables_, 700, 6);
  auto w = widget({0, 0, 480, 268}, true);
  w->updateViewWithStock(stock_, 6);
  auto view = w->chartContentView();
  ASSERT_FALSE(view->aryCachedVisibleItems().empty());
  render(w, "kline_5min_landscape");
  const auto& labels = view->timeLabel();
  ASSERT_FALSE(labels.empty());
  // Lines stand at least 90 points apart.
  for (size_t i = 1; i < view->timeXPosition().size(); ++i)
    EXPECT_GE(view->timeXPosition()[i] - view->timeXPosition()[i - 1], 90);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "03/03"), labels.end());
}

TEST_F(ChartRenderingTest, NothingIsDrawnWithoutVisibleItems) {
  auto w = widget({0, 0, 320, 200}, false);
  w->updateViewWithStock(stock_, 2);  // chart data without sections
  EXPECT_TRUE(w->chartContentView()->aryCachedVisibleItems().empty());
  const auto image = render(w, "kline_empty");
  EXPECT_EQ(at(image, 160, 100), (Rgb{255, 255, 255}));
  EXPECT_EQ(at(image, 160, 195), (Rgb{255, 255, 255}));
}

TEST_F(ChartRenderingTest, ZeroSizeWidgetsAndDetachedWidgetsDrawWithoutFault) {
  tables_.addSessions(1, weekdays(2021, 3, 1, 2));
  tables_.addSessions(2, weekdays(2021, 1, 4, 40));
  controller_->data[{700, 1}] = filledChartData(tables_, 700, 1);
  controller_->data[{700, 2}] = filledChartData(tables_, 700, 2);
  for (const Rect& frame : {Rect{0, 0, 0, 0}, Rect{0, 0, 1, 1}, Rect{0, 0, 30, 10}}) {
    for (int type : {1, 11, 2}) {
      auto w = widget(frame, type == 11);
      w->updateViewWithStock(stock_, type);
      (void)w->snapshotImage(1, true);
      w->setFrame({0, 0, 0, 0});
      (void)w->snapshotImage(1, true);
      w->updateViewWithStock(nullptr, type);
      (void)w->snapshotImage(1, true);
    }
  }
  // Far too large to draw, but laid out without overflow.
  for (int type : {1, 2}) {
    auto w = widget({0, 0, 1e300, 1e300}, false);
    w->updateViewWithStock(stock_, type);
    EXPECT_FALSE(w->chartContentView()->aryItemCenterX().empty());
    w->chartContentView()->updateVerticalLineDrawingParameters();
    EXPECT_NE(w->chartContentView()->getMatchedItemIndexWithMouseMovePoint({5e299, 10}), JWQChartContentView::kNoItem);
  }
}

}  // namespace
