// The minute chart drawn headless as the screens place it: a whole day in
// the portrait panel, five days in the landscape screen, a day before its
// open, an index without volume and areas too small for a grid gap.
// Pictures are written for review; pixels are checked where only a picture
// shows the fault (line, fill, bar colours, what is left out).

#include "ui/chart/JWQMinuteView.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "tests/ui/chart/MinuteChartTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWTheme.h"

using namespace charttestui;
using minutetest::minuteData;
using minutetest::minuteView;
using uikit::Point;
using uikit::Rect;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

const Rgb kPriceLine{52, 131, 233};
const Rgb kAverageLine{247, 139, 10};
const Rgb kRise{224, 53, 0};   // red rises: the default colour setting
const Rgb kFall{55, 164, 15};
const Rgb kMinuteGrid{36, 39, 42};
const Rgb kCentreLine{38, 38, 38};

// The blue of the fill under the price line.
bool tinted(const Rgb& c) { return c.b - c.r > 15; }

class MinuteRenderingTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    folder_ = testsupport::freshFolder("minute");
    JQAppData::shareInstance()->setServerTime(hk(2021, 3, 5, 14, 0));
  }
  void TearDown() override {
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    EngineUiTest::TearDown();
  }

  uikit::Image render(const std::shared_ptr<JWQMinuteView>& view, const std::string& name) {
    return minutetest::render(view, folder_, name);
  }

  // The pixel under a point of the view's flipped space.
  static Rgb flippedAt(const uikit::Image& image, const JWQMinuteView& view, Point p) {
    return rgbAt(image, int(2 * p.x), int(2 * (view.bounds().height() - p.y)));
  }

  // Pixels of a colour inside a view rectangle (top-left points).
  static int count(const uikit::Image& image, const Rect& area, const Rgb& colour, int tolerance = 6) {
    int n = 0;
    for (int y = std::max(0, int(2 * area.minY())); y < std::min(image.pixelHeight(), int(2 * area.maxY())); ++y)
      for (int x = std::max(0, int(2 * area.minX())); x < std::min(image.pixelWidth(), int(2 * area.maxX())); ++x)
        if (uitest::near(rgbAt(image, x, y), colour, tolerance)) ++n;
    return n;
  }

  static Rect inView(const JWQMinuteView& view, const Rect& flipped) { return view.viewRectFromFlipped(flipped); }

  Tables tables_;
  std::filesystem::path folder_;
};

TEST_F(MinuteRenderingTest, FullDayLinesFillAndBars) {
  auto stock = cachedStock(710, "00710", 1, 320000, 324000);
  auto data = minuteData(tables_, 710, 1, 3);
  auto view = minuteView({0, 0, 310, 180}, stock, 1, data);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot);
  ASSERT_FALSE(plot->pricePoints.empty());
  const auto image = render(view, "minute_full_day");

  const Rect graph = inView(*view, view->graphRect());
  EXPECT_GT(count(image, graph, kPriceLine), 200);
  EXPECT_GT(count(image, graph, kAverageLine), 200);
  // The fill lies under the line: below the day's highest point it tints,
  // above its lowest point it does not.
  const Rect area = view->drawMinuteRect();
  const auto byY = [](Point a, Point b) { return a.y < b.y; };
  const Point high = *std::max_element(plot->pricePoints.begin(), plot->pricePoints.end(), byY);
  const Point low = *std::min_element(plot->pricePoints.begin(), plot->pricePoints.end(), byY);
  const Rgb under = flippedAt(image, *view, {high.x + 0.5, area.minY() + (high.y - area.minY()) * 0.75});
  const Rgb over = flippedAt(image, *view, {low.x + 0.5, low.y + (area.maxY() - low.y) * 0.5});
  EXPECT_TRUE(tinted(under)) << under;
  EXPECT_FALSE(tinted(over)) << over;
  // Bars in the colour of their direction.
  ASSERT_FALSE(plot->risingBars.empty());
  ASSERT_FALSE(plot->fallingBars.empty());
  for (const auto& [bars, colour] : {std::pair{plot->risingBars, kRise}, std::pair{plot->fallingBars, kFall}}) {
    const Rect bar = bars[bars.size() / 2];
    const Rgb got = flippedAt(image, *view, {bar.midX(), bar.minY() + 0.25});
    EXPECT_TRUE(uitest::near(got, colour, 4)) << got << " at " << bar.x();
  }
  // Price labels above the close in the rise colour, below in the fall colour.
  const Rect prices = inView(*view, view->minutePriceRect());
  const Rect upper{prices.x(), prices.y(), prices.width(), prices.height() / 2 - 6};
  const Rect lower{prices.x(), prices.midY() + 6, prices.width(), prices.height() / 2 - 6};
  EXPECT_GT(count(image, upper, kRise, 40), 10);
  EXPECT_GT(count(image, lower, kFall, 40), 10);
}

TEST_F(MinuteRenderingTest, FiveDaysInTheLandscapeScreen) {
  auto stock = cachedStock(711, "00711", 1, 320000, 324000);
  auto data = minuteData(tables_, 711, 11, 5, 320000, 120);
  auto view = minuteView({0, 0, 568, 320}, stock, 11, data, true);
  EXPECT_EQ(view->currentDisplayDayCount(), 5);
  const auto image = render(view, "minute_five_days");
  // The line runs through every day and stops at the last day's 14:00.
  const Rect graph = inView(*view, view->graphRect());
  const double day = graph.width() / 5;
  for (int d = 0; d < 5; ++d)
    EXPECT_GT(count(image, {graph.x() + d * day + 2, graph.y(), day - 4, graph.height()}, kPriceLine), 50) << d;
  const Rect lastHours{graph.maxX() - day * 120 / 331 + 3, graph.y(), day * 120 / 331 - 4, graph.height()};
  EXPECT_EQ(count(image, lastHours, kPriceLine), 0);
  EXPECT_EQ(count(image, lastHours, kRise), 0);
}

TEST_F(MinuteRenderingTest, BeforeTheFirstMinuteOnlyGridLabelsAndTheBand) {
  auto stock = cachedStock(712, "00712", 1, 10000, 10000);
  tables_.addSessions(1, weekdays(2021, 3, 1, 5));
  auto data = filledChartData(tables_, 712, 1, 10000, 331);  // the whole last day still to come
  minutetest::asFetched(*data);
  JQAppData::shareInstance()->setServerTime(hk(2021, 3, 5, 9, 0));
  // A tick of 0.020 at 10.000.
  JQAppData::shareInstance()->setSpreads(std::make_shared<const nlohmann::json>(
      nlohmann::json{{"1", nlohmann::json::array({{{"price", 100000}, {"diff", 20}}})}}));
  auto view = minuteView({0, 0, 310, 240}, stock, 1, data);
  JQAppData::shareInstance()->setSpreads(nullptr);
  // The pre-open band: m = (169 / 23) / 2 = 3 ticks either side of 10.000.
  ASSERT_EQ(view->minuteRect().height(), 169);
  EXPECT_EQ(view->itemHighestPrice(), 10060u);
  EXPECT_EQ(view->itemLowestPrice(), 9940u);
  EXPECT_EQ(view->highestVolume(), 8888u);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot);
  EXPECT_TRUE(plot->pricePoints.empty());
  EXPECT_TRUE(plot->risingBars.empty() && plot->fallingBars.empty());
  const auto image = render(view, "minute_pre_open");

  const Rect graph = inView(*view, view->graphRect());
  EXPECT_EQ(count(image, graph, kPriceLine, 20), 0);
  EXPECT_EQ(count(image, graph, kAverageLine, 20), 0);
  EXPECT_EQ(count(image, graph, kRise, 20), 0);
  EXPECT_EQ(count(image, graph, kFall, 20), 0);
  int tints = 0;
  for (int x = int(2 * graph.minX()) + 4; x < int(2 * graph.maxX()) - 4; x += 7)
    for (int y = int(2 * graph.minY()) + 4; y < int(2 * graph.maxY()) - 4; y += 5) tints += tinted(rgbAt(image, x, y));
  EXPECT_EQ(tints, 0);
  // The grid and the close's line are there, and the labels.
  const double centreY = view->minuteHorizontalLineMinY() + view->minuteHorizontalLineGapCount() / 2 * 23;
  EXPECT_TRUE(uitest::near(flippedAt(image, *view, {200, centreY}), kCentreLine, 3));
  EXPECT_TRUE(uitest::near(flippedAt(image, *view, {200, view->minuteHorizontalLineMinY()}), kMinuteGrid, 3));
  EXPECT_GT(count(image, inView(*view, view->minutePriceRect()), kRise, 40), 10);
}

TEST_F(MinuteRenderingTest, IndexWithoutVolumeDrawsLinesAndFillButNoBars) {
  auto index = cachedStock(713, "800000", 1, 2850000, 2860000);
  tables_.addSessions(1, weekdays(2021, 3, 1, 2));
  auto data = filledChartData(tables_, 713, 1, 2850000, 60);
  minutetest::asFetched(*data);
  minutetest::withoutVolume(*data);
  auto view = minuteView({0, 0, 310, 180}, index, 1, data);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot);
  EXPECT_FALSE(plot->pricePoints.empty());
  EXPECT_TRUE(plot->risingBars.empty());
  EXPECT_TRUE(plot->fallingBars.empty());
  const auto image = render(view, "minute_index");
  const Rect graph = inView(*view, view->graphRect());
  EXPECT_GT(count(image, graph, kPriceLine), 200);
  EXPECT_GT(count(image, graph, kAverageLine), 100);
  const Rect volume = inView(*view, view->drawVolumeRect());
  EXPECT_EQ(count(image, volume, kRise, 20), 0);
  EXPECT_EQ(count(image, volume, kFall, 20), 0);
  const Point high = *std::max_element(plot->pricePoints.begin(), plot->pricePoints.end(),
                                       [](Point a, Point b) { return a.y < b.y; });
  const Rect area = view->drawMinuteRect();
  EXPECT_TRUE(tinted(flippedAt(image, *view, {high.x + 0.5, area.minY() + (high.y - area.minY()) * 0.75})));
}

TEST_F(MinuteRenderingTest, AreasTooSmallForAGapDrawGridAndLabelsOnly) {
  auto stock = cachedStock(714, "00714", 1, 320000, 324000);
  auto data = minuteData(tables_, 714, 1, 2);
  struct Case {
    double height;
    bool priceGrid;
    bool volumeGrid;
  };
  // Graph heights 46 (price 34, volume 12), 86 (price 64, volume 22) and
  // 106 (price 79, volume 27).
  for (const Case& c : {Case{60, false, false}, Case{100, true, false}, Case{120, true, true}}) {
    SCOPED_TRACE(c.height);
    auto view = minuteView({0, 0, 310, c.height}, stock, 1, data);
    EXPECT_EQ(view->minuteHorizontalLineGapCount() > 0, c.priceGrid);
    EXPECT_EQ(view->volumeHorizontalLineGapCount() > 0, c.volumeGrid);
    EXPECT_EQ(view->price2YRatio() > 0, c.priceGrid);
    EXPECT_EQ(view->volume2YRatio() > 0, c.volumeGrid);
    const auto plot = view->currentPlot();
    ASSERT_TRUE(plot);
    EXPECT_EQ(!plot->pricePoints.empty(), c.priceGrid);
    EXPECT_EQ(!plot->risingBars.empty(), c.volumeGrid);
    const auto image = render(view, "minute_small_" + std::to_string(int(c.height)));
    const Rect graph = inView(*view, view->graphRect());
    EXPECT_EQ(count(image, graph, kPriceLine, 20) > 0, c.priceGrid);
    EXPECT_EQ(count(image, graph, kRise, 20) + count(image, graph, kFall, 20) > 0, c.volumeGrid);
    // The close's line (under the fill where there is one) and label stay.
    const double centreY = view->minuteHorizontalLineMinY() + view->minuteHorizontalLineGapCount() / 2 * 23;
    if (!c.priceGrid) {
      EXPECT_TRUE(uitest::near(flippedAt(image, *view, {250, centreY}), kCentreLine, 3));
    }
    EXPECT_GT(count(image, inView(*view, view->minutePriceRect()), {185, 188, 195}, 60), 5);
  }
}

TEST_F(MinuteRenderingTest, PriceDotShowsForItsSecond) {
  auto stock = cachedStock(715, "00715", 1, 320000, 324000);
  auto data = minuteData(tables_, 715, 1, 2, 320000, 100);
  auto view = minuteView({0, 0, 310, 180}, stock, 1, data);
  const auto plot = view->currentPlot();
  ASSERT_TRUE(plot && !plot->pricePoints.empty());
  const Point dot{plot->pricePoints.back().x, plot->pricePoints.back().y + 20};
  view->startAnimatePriceChangedOnPoint(dot, JWTheme::currentTheme().chartValueIncreasedColor(), 1.0);
  // The 7-point dot's square starts 4 points left of and below the point.
  const Point centre{dot.x - 0.5, dot.y - 0.5};
  EXPECT_TRUE(uitest::near(flippedAt(render(view, "minute_dot"), *view, centre), kRise, 4));
  advance(1.0);
  EXPECT_FALSE(view->showPriceChangedDot());
  EXPECT_FALSE(uitest::near(flippedAt(render(view, "minute_dot_gone"), *view, centre), kRise, 40));
}

}  // namespace
