// The minute chart's behaviour without pixels: its rectangles, the days it
// shows and how zoom and pinch change them, the previous close and its
// remembered fallback, the scale it builds with the exchange's tick, its
// axis labels, what pushed minutes redraw, the price-changed dot and the
// cross-hair contents.

#include "ui/chart/JWQMinuteView.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/core/JQAppData.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/chart/MinuteChartTestSupport.h"
#include "tests/ui/support/UiTest.h"
// After the chart helpers, whose names Qt's keyword macros would take.
#include "tests/ui/chart/KeptPictureCheck.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

using namespace charttestui;
using minutetest::minuteData;
using minutetest::minuteView;
using uikit::Point;
using uikit::Rect;

namespace {

constexpr int32_t kNoItem = JWQChartContentView::kNoItem;

class MinuteViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    JQAppData::shareInstance()->setServerTime(hk(2021, 3, 5, 14, 0));
  }
  void TearDown() override {
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    JQAppData::shareInstance()->setSpreads(nullptr);
    UiTest::TearDown();
  }

  // Draws the view once, so that the invalidated area starts empty.
  static void drawn(const std::shared_ptr<JWQMinuteView>& view) {
    (void)minutetest::render(view, {}, "");
    ASSERT_TRUE(view->chartDirtyRect().isEmpty());
  }

  // A tick of 0.020 up to 100.000.
  static void tickOfTwentyThousandths() {
    JQAppData::shareInstance()->setSpreads(std::make_shared<const nlohmann::json>(
        nlohmann::json{{"1", nlohmann::json::array({{{"price", 100000}, {"diff", 20}}})}}));
  }

  Tables tables_;
};

// A fetch that is still under way.
class FetchingDelegate : public JWQChartContentViewDelegate {
 public:
  bool fetchChartDataIfNeeded() override {
    ++asked;
    return answer;
  }
  bool fetchSnapshotDataIfNeeded() override { return false; }
  bool answer = true;
  int asked = 0;
};

// Merges one pushed minute into the day, tells the view, and clears the
// merge's marks, as the chart-data controller does.
void push(JWQMinuteView& view, JQChartData& data, uint32_t time, uint32_t price, uint64_t volume) {
  auto minute = std::make_shared<JQSubscribedMinuteItem>();
  minute->setTimeType(JQSubscribedChartItemTypeNow);
  minute->setTime(time);
  minute->setPrice(price);
  minute->setVolume(volume);
  minute->setValidVolume(volume);
  minute->setTurnover(volume * price);
  minute->setValidTurnover(volume * price);
  auto& day = *data.aryDataSections().back();
  ASSERT_TRUE(day.updateWithSubscribedItems({minute}));
  view.didFetchSubscribeChartData();
  day.setSubscribedUpdatedLastOldItem(nullptr);
  day.setSubscribedDataUpdateRange({});
}

TEST_F(MinuteViewTest, Rectangles) {
  struct Case {
    double width, height;
    int kind;
    bool header;
    bool percentLabels;
    Rect chart, graph, minute, volume, timeline, price, percent, volumeLabels, blank0, blank1, blank2;
  };
  const Case cases[] = {
      // The portrait panel.
      {320, 200, 4, false, true, {0, 0, 320, 200}, {40, 14, 240, 186}, {40, 61, 240, 139}, {40, 14, 240, 47},
       {40, 0, 240, 14}, {0, 61, 40, 139}, {280, 61, 40, 139}, {0, 14, 40, 47}, {280, 14, 40, 47}, {0, 0, 40, 14},
       {280, 0, 40, 14}},
      // The mini quote panels: no percent column, the graph to the right edge.
      {220, 150, 4, false, false, {0, 0, 220, 150}, {40, 14, 180, 136}, {40, 48, 180, 102}, {40, 14, 180, 34},
       {40, 0, 180, 14}, {0, 48, 40, 102}, {}, {0, 14, 40, 34}, {}, {0, 0, 40, 14}, {}},
      // A multiple view never has the percent column.
      {320, 200, 1, false, false, {0, 0, 320, 200}, {40, 14, 280, 186}, {40, 61, 280, 139}, {40, 14, 280, 47},
       {40, 0, 280, 14}, {0, 61, 40, 139}, {}, {0, 14, 40, 47}, {}, {0, 0, 40, 14}, {}},
      // The landscape screen with the header on top.
      {480, 268, 4, true, true, {0, 0, 480, 254}, {40, 14, 400, 240}, {40, 74, 400, 180}, {40, 14, 400, 60},
       {40, 0, 400, 14}, {0, 74, 40, 180}, {440, 74, 40, 180}, {0, 14, 40, 60}, {440, 14, 40, 60}, {0, 0, 40, 14},
       {440, 0, 40, 14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.width)) + " kind " + std::to_string(c.kind));
    JWQMinuteView view({0, 0, c.width, c.height}, c.header, c.kind);
    EXPECT_EQ(view.hasPricePercentLabel(), c.percentLabels);
    EXPECT_EQ(view.chartRect(), c.chart);
    EXPECT_EQ(view.graphRect(), c.graph);
    EXPECT_EQ(view.minuteRect(), c.minute);
    EXPECT_EQ(view.volumeRect(), c.volume);
    EXPECT_EQ(view.timelineRect(), c.timeline);
    EXPECT_EQ(view.minutePriceRect(), c.price);
    EXPECT_EQ(view.minutePricePercentRect(), c.percent);
    EXPECT_EQ(view.volumeLabelRect(), c.volumeLabels);
    EXPECT_EQ(view.blankRectAtIndex(0), c.blank0);
    EXPECT_EQ(view.blankRectAtIndex(1), c.blank1);
    EXPECT_EQ(view.blankRectAtIndex(2), c.blank2);
    EXPECT_EQ(view.blankRectAtIndex(3), Rect{});
    EXPECT_EQ(view.crossInfoDrawRect(), c.chart);
    EXPECT_EQ(view.infoMineRect(), (Rect{c.graph.x(), c.graph.maxY() - 12, c.graph.width(), 12}));
    view.setShowInfoMine(true);
    EXPECT_EQ(view.crossInfoDrawRect(), (Rect{0, 0, c.chart.width(), c.chart.height() - 12}));
    EXPECT_FALSE(view.isOpaque());
  }
}

TEST_F(MinuteViewTest, DaysShownAndItemWidths) {
  auto stock = cachedStock(720, "00720", 1, 320000, 320000);
  auto ten = minuteData(tables_, 720, 11, 10);
  auto multi = minuteView({0, 0, 320, 200}, stock, 11, ten);
  EXPECT_EQ(multi->currentDisplayDayCount(), 8);
  EXPECT_EQ(multi->aryCachedVisibleItems().size(), 8u * 331u);
  EXPECT_EQ(multi->aryCachedVisibleItems().front()->time(), hk(2021, 3, 3, 9, 30));
  EXPECT_DOUBLE_EQ(multi->itemWidth(), 240.0 / (8 * 331));
  EXPECT_EQ(multi->aryItemCenterX().size(), 8u * 331u);

  auto one = minuteView({0, 0, 320, 200}, stock, 1, ten);
  EXPECT_EQ(one->currentDisplayDayCount(), 1);
  EXPECT_EQ(one->aryCachedVisibleItems().front()->time(), hk(2021, 3, 12, 9, 30));
  EXPECT_EQ(one->aryCachedVisibleItems().size(), 331u);
  EXPECT_EQ(one->itemDisplayWidth(), one->itemWidth());  // under a point: one column a minute
  EXPECT_EQ(one->itemGap(), 0);

  // Three days of data: three days at most.
  Tables few;
  auto three = minuteView({0, 0, 320, 200}, stock, 11, minuteData(few, 720, 11, 3));
  EXPECT_EQ(three->currentDisplayDayCount(), 3);

  // Wider items keep an odd whole display width and the rest as gap.
  struct Width {
    double graph, item, display, gap;
  };
  for (const auto& w : {Width{331 * 5.0, 5, 3, 2}, Width{331 * 2.5, 2.5, 1.5, 1}, Width{331 * 1.5, 1.5, 1.5, 0},
                        Width{331 * 4.0, 4, 3, 1}}) {
    SCOPED_TRACE(w.graph);
    auto view = minuteView({0, 0, w.graph + 80, 200}, stock, 1, ten);
    EXPECT_DOUBLE_EQ(view->itemWidth(), w.item);
    EXPECT_DOUBLE_EQ(view->itemDisplayWidth(), w.display);
    EXPECT_DOUBLE_EQ(view->itemGap(), w.gap);
  }
  // No room at all: no item is placed.
  auto none = minuteView({0, 0, 30, 200}, stock, 1, ten);
  EXPECT_EQ(none->itemWidth(), 0);
  EXPECT_TRUE(none->aryItemCenterX().empty());
}

TEST_F(MinuteViewTest, HistoryDayAndTheDaysBeforeIt) {
  auto stock = cachedStock(721, "00721", 1, 320000, 320000);
  auto data = minuteData(tables_, 721, 11, 10);
  auto view = std::make_shared<JWQMinuteView>(Rect{0, 0, 320, 200}, false, 4);
  view->setStock(stock);
  view->setType(11);
  view->setIsHistoryMinute(true);
  view->setDisplayHistoryMinuteTime(hk(2021, 3, 5));
  view->setChartData(data);
  // Up to and including Friday 5 March: five days, the fifth section shown.
  EXPECT_EQ(view->currentDisplayDayCount(), 5);
  EXPECT_EQ(view->currentDisplayCDSIndex(), 4);
  ASSERT_EQ(view->aryCachedVisibleItems().size(), 5u * 331u);
  EXPECT_EQ(view->aryCachedVisibleItems().back()->time(), hk(2021, 3, 5, 16, 0));
  // Its own section's previous close.
  data->aryDataSections()[4]->setLastClosePrice(318000);
  stock->setLastClosePrice(333000);
  EXPECT_EQ(view->lastClosePrice(), 318000u);

  // A day before the data: nothing, and the stock's own close.
  view->setDisplayHistoryMinuteTime(hk(2021, 2, 1));
  view->updateWithDisplayHistoryMinuteTimeChanged();
  EXPECT_EQ(view->currentDisplayCDSIndex(), kNoItem);
  EXPECT_TRUE(view->aryCachedVisibleItems().empty());
  EXPECT_EQ(view->lastClosePrice(), 333000u);
}

TEST_F(MinuteViewTest, ZoomAnswersAndRedraws) {
  auto stock = cachedStock(722, "00722", 1, 320000, 320000);
  auto view = minuteView({0, 0, 320, 200}, stock, 11, minuteData(tables_, 722, 11, 3));
  ASSERT_EQ(view->currentDisplayDayCount(), 3);
  drawn(view);
  // One more day than the data holds: no change, no redraw.
  view->zoomOut();
  EXPECT_EQ(view->currentDisplayDayCount(), 3);
  EXPECT_TRUE(view->chartDirtyRect().isEmpty());
  view->zoomIn();
  EXPECT_EQ(view->currentDisplayDayCount(), 2);
  EXPECT_EQ(view->aryCachedVisibleItems().size(), 2u * 331u);
  EXPECT_EQ(view->chartDirtyRect(), view->bounds());
  EXPECT_TRUE(view->updateWithZoom(1));
  EXPECT_FALSE(view->updateWithZoom(1));  // one day already
  EXPECT_FALSE(view->updateWithZoom(0));
  // The header's buttons: one step either way, nothing else.
  JWQChartHeaderView header;
  view->chartHeaderViewDidClickedBtnZoom(header, 2);
  EXPECT_EQ(view->currentDisplayDayCount(), 1);
  view->chartHeaderViewDidClickedBtnZoom(header, -1);
  EXPECT_EQ(view->currentDisplayDayCount(), 2);
  EXPECT_TRUE(view->zoomWithDayCount(100));  // at most the days of the data
  EXPECT_EQ(view->currentDisplayDayCount(), 3);
  EXPECT_TRUE(view->zoomWithDayCount(-4));
  EXPECT_EQ(view->currentDisplayDayCount(), 1);

  // While the owner fetches, the days change but the answer is no.
  FetchingDelegate fetching;
  view->setChartDelegate(&fetching);
  EXPECT_FALSE(view->zoomWithDayCount(2));
  EXPECT_EQ(view->currentDisplayDayCount(), 2);
  EXPECT_TRUE(view->isFetchingChartData());
  EXPECT_EQ(fetching.asked, 1);
  view->setChartDelegate(nullptr);
}

TEST_F(MinuteViewTest, PinchChangesTheDays) {
  auto stock = cachedStock(723, "00723", 1, 320000, 320000);
  auto ten = minuteData(tables_, 723, 11, 10);
  struct Step {
    double scale;
    int days;
  };
  struct Case {
    const char* what;
    int type;
    std::shared_ptr<JQChartData> data;
    std::vector<Step> steps;
  };
  Tables fewTables;
  const auto five = minuteData(fewTables, 723, 11, 5);
  const Case cases[] = {
      // Pinching in (scale below 1): a step per tenth; half a step adds up.
      {"pinch in", 1, ten, {{0.95, 1}, {0.75, 3}, {0.5, 5}, {0.25, 7}, {0.125, 8}}},
      // Nine days asked for, with nine days of data or more: one day.
      {"past eight", 1, ten, {{0.25, 8}, {0.125, 1}}},
      // With five days of data the pinch stops at five.
      {"short data", 1, five, {{0.0, 5}}},
      // Spreading (scale above 1): a step per tenth at first, then per half.
      {"spread", 11, ten, {{1.5, 3}, {2.5, 1}, {3.5, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = minuteView({0, 0, 320, 200}, stock, c.type, c.data);
    view->zoomSessionStartAtCenterPoint({100, 100});
    EXPECT_EQ(view->appliedScaleFactor(), 1);
    for (const auto& s : c.steps) {
      view->zoomSessionChangedWithScale(s.scale);
      EXPECT_EQ(view->currentDisplayDayCount(), s.days) << s.scale;
    }
    view->zoomSessionEnd();
    EXPECT_EQ(view->appliedScaleFactor(), 1);
  }
  // Scales that are not numbers change nothing; an endless one shows one day.
  auto view = minuteView({0, 0, 320, 200}, stock, 11, ten);
  view->zoomSessionStartAtCenterPoint({});
  view->zoomSessionChangedWithScale(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(view->currentDisplayDayCount(), 8);
  view->zoomSessionChangedWithScale(std::numeric_limits<double>::infinity());
  EXPECT_EQ(view->currentDisplayDayCount(), 1);
  // An endless pinch the other way asks for more days than there are: as
  // any count of nine or more, one day (and no overflow on the way).
  view->zoomSessionEnd();
  view->zoomSessionStartAtCenterPoint({});
  view->zoomSessionChangedWithScale(0.7);
  EXPECT_EQ(view->currentDisplayDayCount(), 4);
  view->zoomSessionChangedWithScale(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(view->currentDisplayDayCount(), 1);
}

TEST_F(MinuteViewTest, PreviousCloseChainAndItsRememberedFallback) {
  auto stock = cachedStock(724, "00724", 1, 330000, 330000);
  auto other = cachedStock(725, "00725", 1, 0, 0);
  auto data = minuteData(tables_, 724, 1, 2);
  auto view = minuteView({0, 0, 320, 200}, stock, 1, data);
  auto& yesterday = *data->aryDataSections()[0];
  auto& today = *data->aryDataSections()[1];
  EXPECT_EQ(view->lastClosePrice(), 330000u);  // the stock's
  stock->setLastClosePrice(0);
  EXPECT_EQ(view->lastClosePrice(), 320000u);  // the day's
  today.setLastClosePrice(0);
  EXPECT_EQ(view->lastClosePrice(), yesterday.aryItems().back()->price());  // the minute before the range
  yesterday.aryItems().back()->setPrice(0);
  EXPECT_EQ(view->lastClosePrice(), today.aryItems()[0]->price());  // the first minute
  EXPECT_EQ(view->stockIDOfLastClosePrice(), 0u);

  // Nothing better: the first priced minute, remembered for 20 seconds.
  today.aryItems()[0]->setPrice(0);
  const uint32_t second = today.aryItems()[1]->price();
  EXPECT_EQ(view->lastClosePrice(), second);
  EXPECT_EQ(view->stockIDOfLastClosePrice(), 724u);
  today.aryItems()[1]->setPrice(0);
  advance(19.5, 0.5);
  EXPECT_EQ(view->lastClosePrice(), second);
  advance(0.5, 0.5);
  EXPECT_EQ(view->lastClosePrice(), today.aryItems()[2]->price());

  // Not for another stock.
  view->setStock(other);
  today.aryItems()[2]->setPrice(0);
  EXPECT_EQ(view->lastClosePrice(), today.aryItems()[3]->price());
  EXPECT_EQ(view->stockIDOfLastClosePrice(), 725u);
  // A close of its own clears what was remembered.
  other->setLastClosePrice(310000);
  EXPECT_EQ(view->lastClosePrice(), 310000u);
  EXPECT_EQ(view->stockIDOfLastClosePrice(), 0u);
}

TEST_F(MinuteViewTest, ScaleSnapsToTheTick) {
  // Close 10.000, the day's prices from 9.800 to 10.400, a tick of 0.020
  // and a price area of six gaps: 0.140 a gap, from 9.580 to 10.420.
  tickOfTwentyThousandths();
  auto stock = cachedStock(726, "00726", 1, 10000, 10000);
  auto data = minuteData(tables_, 726, 1, 1, 10000);
  auto& items = data->aryDataSections()[0]->aryItems();
  for (auto& item : items) item->setPrice(10000);
  items[100]->setPrice(9800);
  items[200]->setPrice(10400);
  auto view = minuteView({0, 0, 320, 200}, stock, 1, data);
  ASSERT_EQ(view->minuteHorizontalLineGapCount(), 6);
  EXPECT_EQ(view->itemLowestPrice(), 9800u);
  EXPECT_EQ(view->itemHighestPrice(), 10400u);
  EXPECT_DOUBLE_EQ(view->priceStep(), 0.14);
  EXPECT_EQ(view->lowestPrice(), 9580u);
  EXPECT_EQ(view->centerPrice(), 10000u);
  EXPECT_DOUBLE_EQ(view->centerPriceY(), view->drawMinuteRect().midY());
  // Seven marks a gap: 43 marks of two points, 4 on the grid lines.
  ASSERT_TRUE(view->horizontalLineMarks());
  const auto& marks = view->horizontalLineMarks()->elements();
  ASSERT_EQ(marks.size(), 2u * 43u);
  EXPECT_EQ(marks[0].p1, (Point{40, view->lowestPriceY()}));
  EXPECT_EQ(marks[1].p1, (Point{36, view->lowestPriceY()}));
  EXPECT_DOUBLE_EQ(marks[3].p1.x, 38);
  // The labels: the close in the middle, three steps either way.
  std::vector<std::string> prices, percents;
  for (const auto& label : view->axisLabels()) {
    if (label.rect.x() == 0 && label.rect.y() < view->viewRectFromFlipped(view->volumeRect()).y())
      prices.push_back(label.text);
    if (label.rect.x() == 280) percents.push_back(label.text);
  }
  EXPECT_EQ(prices, (std::vector<std::string>{"10.000", "10.140", "10.280", "10.420", "9.860", "9.720", "9.580"}));
  EXPECT_EQ(percents, (std::vector<std::string>{"0.00 %", "1.40 %", "2.80 %", "4.20 %", "-1.40 %", "-2.80 %", "-4.20 %"}));
}

TEST_F(MinuteViewTest, LabelsStayInsideTheirColumns) {
  auto stock = cachedStock(727, "00727", 1, 320000, 320000);
  auto data = minuteData(tables_, 727, 1, 1);
  for (const double height : {80.0, 120.0, 158.0, 200.0, 268.0, 320.0, 400.0}) {
    SCOPED_TRACE(height);
    auto view = minuteView({0, 0, 320, height}, stock, 1, data);
    const Rect prices = view->viewRectFromFlipped(view->minutePriceRect());
    const Rect volumes = view->viewRectFromFlipped(view->volumeLabelRect());
    size_t inPrices = 0;
    for (const auto& label : view->axisLabels()) {
      if (label.rect.x() == 280) continue;  // the percent column mirrors the prices
      const Rect column = label.rect.y() >= volumes.minY() - 5 ? volumes : prices;
      if (column == prices) ++inPrices;
      EXPECT_GE(label.rect.minY(), column.minY()) << label.text;
      EXPECT_LE(label.rect.maxY(), column.maxY()) << label.text;
      EXPECT_EQ(label.rect.height(), 10);
    }
    EXPECT_EQ(inPrices, size_t(view->minuteHorizontalLineGapCount() + 1));
  }
}

// The phone's axis labels come from drawPriceLabelOniOS; the other
// layout's entry point draws nothing.
TEST_F(MinuteViewTest, OnlyThePhoneLayoutDrawsAxisLabels) {
  auto stock = cachedStock(729, "00729", 1, 320000, 320000);
  auto view = minuteView({0, 0, 320, 200}, stock, 1, minuteData(tables_, 729, 1, 1));
  klinetest::RecordingContext phone, other;
  view->drawPriceLabelOniOS(phone);
  view->drawPriceLabelOnMac(other);
  EXPECT_FALSE(phone.texts().empty());
  EXPECT_TRUE(other.ops.empty());
  EXPECT_EQ(other.depth(), 0u);
  EXPECT_EQ(other.unbalancedRestores, 0);
}

TEST_F(MinuteViewTest, VolumeLabelsCountInTheUnitOfTheFirstLine) {
  auto stock = cachedStock(728, "00728", 1, 320000, 320000);
  auto data = minuteData(tables_, 728, 1, 1);  // at most 17,000 shares a minute
  const auto volumeTexts = [](const JWQMinuteView& view) {
    std::vector<std::string> texts;
    const Rect column = view.viewRectFromFlipped(view.volumeLabelRect());
    for (const auto& label : view.axisLabels())
      if (label.rect.x() == 0 && label.rect.maxY() <= column.maxY() && label.rect.minY() >= column.minY())
        texts.push_back(label.text);
    return texts;
  };
  // One volume gap: 17,000 at its line, counted in 10,000.
  auto portrait = minuteView({0, 0, 310, 180}, stock, 1, data);
  ASSERT_EQ(portrait->volumeHorizontalLineGapCount(), 1);
  EXPECT_EQ(volumeTexts(*portrait), (std::vector<std::string>{"万股", "1.000"}));
  // Three gaps: 5,666 at the first line, counted in shares.
  auto landscape = minuteView({0, 0, 568, 320}, stock, 1, data, true);
  ASSERT_EQ(landscape->volumeHorizontalLineGapCount(), 3);
  EXPECT_EQ(volumeTexts(*landscape), (std::vector<std::string>{"股", "5666.000", "11333.000", "17000.000"}));
}

TEST_F(MinuteViewTest, PushesRedrawNothingTheGraphOrTheWholeView) {
  auto stock = cachedStock(729, "00729", 1, 320000, 320000);
  auto data = minuteData(tables_, 729, 1, 2, 320000, 120);
  // The day's averages as the engine keeps them while pushes come.
  data->aryDataSections().back()->recalculateMinuteAverage();
  auto view = minuteView({0, 0, 310, 180}, stock, 1, data);
  const auto& day = data->aryDataSections().back()->aryItems();
  const size_t newest = 210;  // 14:00; the minutes after it are still to come
  ASSERT_EQ(day[newest]->itemType(), JQChartDataItemTypeNormal);
  ASSERT_EQ(day[newest + 1]->itemType(), JQChartDataItemTypeFuture);
  EXPECT_EQ(view->drawedNewestItemTime(), day[newest]->time());
  const Rect graph = view->viewRectFromFlipped(view->graphRect());
  const uint32_t inRange = (view->itemLowestPrice() + view->itemHighestPrice()) / 2;
  drawn(view);

  // The newest minute again, same price, no new extreme: nothing.
  push(*view, *data, day[newest]->time(), day[newest]->price(), 10);
  EXPECT_TRUE(view->chartDirtyRect().isEmpty());
  EXPECT_FALSE(view->showPriceChangedDot());

  // The next minute, inside the scale: the graph's columns around it (its
  // line from the minute before, its bar, its fill, the dot), no more.
  push(*view, *data, day[newest + 1]->time(), inRange, 10);
  const Rect dirty = view->chartDirtyRect();
  const double x = graph.minX() + view->aryItemCenterX()[newest + 1];
  EXPECT_EQ(dirty.unionWith(graph), graph);
  EXPECT_EQ(dirty.minY(), graph.minY());
  EXPECT_EQ(dirty.height(), graph.height());
  EXPECT_LE(dirty.minX(), x - 4) << "the line from the minute before and the dot's left";
  EXPECT_GE(dirty.maxX(), x + 4) << "the fill's edge and the dot's right";
  EXPECT_LT(dirty.width(), 20) << "not the whole graph";
  EXPECT_EQ(view->drawedNewestItemTime(), day[newest + 1]->time());
  EXPECT_TRUE(view->showPriceChangedDot());
  drawn(view);

  // A new high: the scale changes and the whole view redraws.
  const uint32_t high = view->itemHighestPrice() + 500;
  push(*view, *data, day[newest + 1]->time(), high, 10);
  EXPECT_EQ(view->chartDirtyRect(), view->bounds());
  EXPECT_EQ(view->itemHighestPrice(), high);
  drawn(view);
  // So does a volume above the largest.
  push(*view, *data, day[newest + 1]->time(), high, view->highestVolume() + 1000);
  EXPECT_EQ(view->chartDirtyRect(), view->bounds());
  drawn(view);

  // The stock's price with the price line on: the whole view.
  view->setShowPriceLine(true);
  drawn(view);
  stock->setPrice(321000);
  EXPECT_EQ(view->chartDirtyRect(), view->bounds());
}

// On the screen a push within the scale redraws a narrow column and its dot
// (and the dot it replaces); what the screen then shows is what a whole
// redraw shows, also when the dot goes a second later. A day whose averages
// came from the server and are recomputed at the first push has its whole
// average line redrawn then.
TEST_F(MinuteViewTest, APushRedrawnInPlaceShowsWhatAWholeRedrawShows) {
  uikit::Screen::setBounds({320, 480});
  for (const bool recomputed : {true, false}) {
    SCOPED_TRACE(recomputed ? "averages as the engine keeps them" : "averages as the server sent them");
    auto stock = cachedStock(731, "00731", 1, 320000, 320000);
    auto data = minuteData(tables_, 731, 1, 2, 320000, 120);
    if (recomputed) data->aryDataSections().back()->recalculateMinuteAverage();
    auto view = minuteView({0, 20, 320, 300}, stock, 1, data);
    uikit::Window window(uikit::Screen::bounds());
    window.setBackgroundColor(uikit::Color::whiteColor());
    window.makeKeyAndVisible();
    window.addSubview(view);
    uikit::ScreenCompositor compositor(2);
    compositor.update();
    const auto& day = data->aryDataSections().back()->aryItems();
    const size_t next = 211;
    const uint32_t inRange = (view->itemLowestPrice() + view->itemHighestPrice()) / 2;
    const double graphArea = view->graphRect().width() * view->graphRect().height();
    bool first = true;
    for (const uint32_t price : {inRange, inRange + 40, inRange - 60}) {
      SCOPED_TRACE(price);
      push(*view, *data, day[next]->time(), price, 10);
      const auto parts = compositor.update();
      ASSERT_FALSE(parts.empty());
      if (recomputed || !first) {
        EXPECT_LT(areaOf(parts), graphArea / 8) << "a column, not the chart";
      } else {
        EXPECT_GT(areaOf(parts), graphArea / 2) << "every average moved";
      }
      EXPECT_EQ(keptApartFromWhole(compositor), 0u);
      first = false;
    }
    advance(1.1);  // the dot goes
    EXPECT_FALSE(view->showPriceChangedDot());
    EXPECT_LT(areaOf(compositor.update()), graphArea / 8);
    EXPECT_EQ(keptApartFromWhole(compositor), 0u);
    view->removeFromSuperview();
  }
}

// On a screen the chart changes in the same frame as views above it (the
// quote's figures): the screen then redraws their part first, where the
// chart draws nothing, before the chart's own. Whatever the order, the
// screen shows the chart as a whole redraw does, its price line along the
// plot: pushes within the scale and pushes that rescale it.
TEST_F(MinuteViewTest, TheChartShowsWhenAViewAboveItChangesInTheSameFrame) {
  auto stock = cachedStock(732, "00732", 1, 320000, 320000);
  auto data = minuteData(tables_, 732, 1, 2, 320000, 120);
  auto view = minuteView({0, 120, 320, 200}, stock, 1, data);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::Color::whiteColor());
  window.makeKeyAndVisible();
  auto figures = std::make_shared<uikit::Label>(Rect{10, 40, 200, 20});
  window.addSubview(figures);
  window.addSubview(view);
  uikit::ScreenCompositor compositor(2);
  compositor.update();
  ASSERT_EQ(keptApartFromWhole(compositor), 0u);

  const auto& theme = JWTheme::currentTheme();
  const auto& day = data->aryDataSections().back()->aryItems();
  const size_t next = 211;
  const uint32_t high = view->itemHighestPrice(), low = view->itemLowestPrice();
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"a price within the scale", [&] { push(*view, *data, day[next]->time(), (high + low) / 2, 10); }},
      {"a price above the scale", [&] { push(*view, *data, day[next]->time(), high + 400, 10); }},
      {"a volume above the scale", [&] { push(*view, *data, day[next]->time(), low, view->highestVolume() + 5000); }},
  };
  int frame = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    figures->setText("figure " + std::to_string(++frame));
    step.change();
    compositor.update();
    EXPECT_EQ(keptApartFromWhole(compositor), 0u);
    // The price line where the plot lies, in the picture the screen keeps.
    const auto plot = view->currentPlot();
    ASSERT_TRUE(plot && plot->pricePoints.size() > 100);
    const uikit::Image kept(compositor.frame(), 1);
    int onLine = 0;
    for (size_t i = 20; i < plot->pricePoints.size(); i += 20) {
      const Point p = plot->pricePoints[i];
      const Point onScreen = view->convertPointToView({p.x, view->bounds().height() - p.y}, nullptr);
      bool found = false;
      for (int dy = -2; dy <= 2 && !found; ++dy)
        found = uitest::near(uitest::rgbAt(kept, int(2 * onScreen.x), int(2 * onScreen.y) + dy),
                             uitest::rgbOf(theme.chartMinutePriceLineColor()), 40);
      onLine += found;
    }
    EXPECT_GT(onLine, int(plot->pricePoints.size() / 20) - 3) << "the line's colour along the line";
  }
  view->removeFromSuperview();
}

TEST_F(MinuteViewTest, APushBeyondTheDayShownChangesNothing) {
  auto stock = cachedStock(730, "00730", 1, 320000, 320000);
  auto data = minuteData(tables_, 730, 11, 2, 320000, 120);
  auto view = std::make_shared<JWQMinuteView>(Rect{0, 0, 310, 180}, false, 4);
  view->setStock(stock);
  view->setType(1);
  view->setIsHistoryMinute(true);
  view->setDisplayHistoryMinuteTime(hk(2021, 3, 1));
  view->setChartData(data);
  ASSERT_EQ(view->aryCachedVisibleItems().back()->time(), hk(2021, 3, 1, 16, 0));
  drawn(view);
  const auto& today = data->aryDataSections().back()->aryItems();
  push(*view, *data, today[211]->time(), view->itemHighestPrice() + 5000, 1000000);
  EXPECT_TRUE(view->chartDirtyRect().isEmpty());
  EXPECT_FALSE(view->showPriceChangedDot());
}

TEST_F(MinuteViewTest, PriceDotSitsOnTheItemCentreForItsOwnSecond) {
  auto stock = cachedStock(731, "00731", 1, 320000, 320000);
  auto data = minuteData(tables_, 731, 1, 1, 320000, 120);
  auto view = minuteView({0, 0, 310, 180}, stock, 1, data);
  const auto& day = data->aryDataSections().back()->aryItems();
  const uint32_t inRange = (view->itemLowestPrice() + view->itemHighestPrice()) / 2;
  const auto& theme = JWTheme::currentTheme();

  push(*view, *data, day[211]->time(), inRange, 10);
  ASSERT_TRUE(view->showPriceChangedDot());
  // At the item's centre, not at the line point (which is truncated).
  const double centre = view->aryItemCenterX()[211];
  ASSERT_NE(centre, std::trunc(centre));
  EXPECT_DOUBLE_EQ(view->priceChangedDotPoint().x, view->graphRect().x() + centre);
  EXPECT_DOUBLE_EQ(view->priceChangedDotPoint().y,
                   view->lowestPriceY() + (double(inRange) - view->lowestPrice()) / view->price2YRatio());
  EXPECT_EQ(view->priceChangedDotColor(), theme.chartValueIncreasedColor());  // from the empty minute up
  EXPECT_EQ(view->priceChangedDotWidth(), 7);

  // A lower price within the same second re-arms it in the fall colour; it
  // still shows a full second after the second push.
  advance(0.6);
  push(*view, *data, day[211]->time(), inRange - 20, 10);
  EXPECT_EQ(view->priceChangedDotColor(), theme.chartValueDecreasedColor());
  advance(0.6);
  EXPECT_TRUE(view->showPriceChangedDot());
  advance(0.35);
  EXPECT_TRUE(view->showPriceChangedDot());
  advance(0.1);
  EXPECT_FALSE(view->showPriceChangedDot());
  EXPECT_FALSE(view->isPriceChangedDotPending());

  // A new type cancels a pending dot.
  push(*view, *data, day[211]->time(), inRange, 10);
  ASSERT_TRUE(view->isPriceChangedDotPending());
  view->setType(1);
  EXPECT_FALSE(view->showPriceChangedDot());
  EXPECT_FALSE(view->isPriceChangedDotPending());
}

class MinuteCrossHairTest : public MinuteViewTest {
 protected:
  void TearDown() override {
    if (view_) view_->endChartCrossInfoSession();
    view_.reset();
    MinuteViewTest::TearDown();
  }

  std::shared_ptr<JWQCrossInfoView> begin(const std::shared_ptr<JWQMinuteView>& view) {
    view_ = view;
    view->beginChartCrossInfoSessionWithType(4);
    return view->crossInfoView();
  }

  std::shared_ptr<JWQMinuteView> view_;
};

TEST_F(MinuteCrossHairTest, PriceAreaVolumeAreaAndTheEmptyIndex) {
  tickOfTwentyThousandths();
  auto stock = cachedStock(732, "00732", 1, 10000, 10000);
  auto data = minuteData(tables_, 732, 1, 1, 10000, 120);
  auto& items = data->aryDataSections()[0]->aryItems();
  for (size_t i = 0; i < 211; ++i) items[i]->setPrice(10000);
  items[100]->setPrice(9800);
  items[200]->setPrice(10400);
  data->setDataVersion(data->dataVersion() + 1);
  auto view = minuteView({0, 0, 320, 200}, stock, 1, data);
  auto cross = begin(view);
  ASSERT_TRUE(cross);
  const double H = 200;
  const auto& minute = static_cast<const JQMinuteItem&>(*items[200]);

  // On the lowest grid line of the price area: the scale's bottom.
  const double bottom = view->lowestPriceY();
  ASSERT_EQ(bottom, view->minuteRect().minY());
  view->updateCrossInfoOfItemAtIndex(200, H - bottom);
  EXPECT_EQ(cross->crossPoint(), (Point{40 + view->aryItemCenterX()[200], bottom}));
  EXPECT_EQ(cross->leftValue(), "9.580");
  ASSERT_TRUE(cross->rightValue());
  EXPECT_EQ(cross->rightValue()->substr(0, 1), "-");
  EXPECT_EQ(cross->leftValueSize(), (uikit::Size{40, 18}));
  EXPECT_EQ(cross->rightValueSize(), (uikit::Size{40, 18}));
  EXPECT_EQ(cross->bottomValue(), JWQCrossInfoView::bottomValueStringWithTime(minute.time(), 1, view->calendar()));
  EXPECT_EQ(cross->bottomValue()->size(), 5u);
  EXPECT_EQ(cross->bottomValueSize(), (uikit::Size{32, 14}));
  EXPECT_DOUBLE_EQ(cross->dot1Y(), view->lowestPriceY() + (10400.0 - view->lowestPrice()) / view->price2YRatio());
  EXPECT_EQ(cross->dotWidth(), 9);
  EXPECT_EQ(cross->infoItem().closePrice, 10400u);
  EXPECT_EQ(cross->infoItem().averagePrice, minute.average());
  EXPECT_EQ(cross->infoItem().lastClosePrice, 10000u);
  EXPECT_EQ(cross->infoItem().volume, minute.volume());
  EXPECT_EQ(cross->infoItem().time, minute.time());
  EXPECT_FALSE(view->isCrossInfoOnLatestItem());
  // Above the close the percent has no sign.
  view->updateCrossInfoOfItemAtIndex(200, H - (view->centerPriceY() + 30));
  EXPECT_NE(cross->rightValue()->substr(0, 1), "-");

  // Over the volume area: a volume in the price box, no percent text.
  view->updateCrossInfoOfItemAtIndex(210, H - 20);
  ASSERT_TRUE(cross->leftValue());
  EXPECT_EQ(cross->leftValue()->size() - cross->leftValue()->find('.'), 4u);
  EXPECT_FALSE(cross->rightValue());
  EXPECT_EQ(cross->rightValueSize(), (uikit::Size{40, 18}));
  EXPECT_TRUE(view->isCrossInfoOnLatestItem());  // the minutes after it are still to come

  // −1 keeps the height; no item clears the cross-hair.
  const double y = cross->crossPoint().y;
  view->updateCrossInfoOfItemAtIndex(150, -1);
  EXPECT_EQ(cross->crossPoint(), (Point{40 + view->aryItemCenterX()[150], y}));
  view->updateCrossInfoOfItemAtIndex(kNoItem, -1);
  EXPECT_EQ(cross->crossPoint(), (Point{-1, -1}));
  EXPECT_FALSE(view->isCrossInfoOnLatestItem());
  EXPECT_EQ(view->currentCrossInfoItemTime(), 0u);
  // Out of range: nothing.
  view->updateCrossInfoOfItemAtIndex(5000, 10);
  view->updateCrossInfoOfItemAtIndex(-3, 10);
  EXPECT_EQ(cross->crossPoint(), (Point{-1, -1}));
}

TEST_F(MinuteCrossHairTest, NarrowChartsAndSeveralDays) {
  auto stock = cachedStock(733, "00733", 1, 320000, 320000);
  auto data = minuteData(tables_, 733, 11, 3);
  // 220 points: the price box only.
  auto narrow = minuteView({0, 0, 220, 150}, stock, 1, data);
  auto cross = begin(narrow);
  narrow->updateCrossInfoOfItemAtIndex(100, 150 - narrow->centerPriceY());
  EXPECT_TRUE(cross->leftValue());
  EXPECT_FALSE(cross->rightValue());
  EXPECT_EQ(cross->rightValueSize(), (uikit::Size{}));
  narrow->endChartCrossInfoSession();
  // Several days: the date with the time.
  auto multi = minuteView({0, 0, 320, 200}, stock, 11, data);
  cross = begin(multi);
  multi->updateCrossInfoOfItemAtIndex(331 + 30, 100);
  EXPECT_EQ(cross->bottomValue(), "03/02 10:00");
  EXPECT_EQ(cross->bottomValueSize(), (uikit::Size{60, 14}));
}

TEST_F(MinuteCrossHairTest, ACrossHairOnTheNewestMinuteFollowsThePushes) {
  auto stock = cachedStock(734, "00734", 1, 320000, 320000);
  auto data = minuteData(tables_, 734, 1, 1, 320000, 120);
  auto view = minuteView({0, 0, 310, 180}, stock, 1, data);
  auto cross = begin(view);
  const auto& day = data->aryDataSections()[0]->aryItems();
  const uint32_t inRange = (view->itemLowestPrice() + view->itemHighestPrice()) / 2;
  view->updateCrossInfoOfItemAtIndex(210, 60);
  ASSERT_TRUE(view->isCrossInfoOnLatestItem());
  const double y = cross->crossPoint().y;

  push(*view, *data, day[211]->time(), inRange, 10);
  EXPECT_EQ(cross->crossPoint(), (Point{40 + view->aryItemCenterX()[211], y}));
  EXPECT_EQ(view->currentCrossInfoItemTime(), day[211]->time());
  EXPECT_EQ(cross->infoItem().closePrice, inRange);
  // The cross-hair's own flashing dot too.
  EXPECT_EQ(cross->animateDotPoint(), view->priceChangedDotPoint());

  // On an older minute it stays.
  view->updateCrossInfoOfItemAtIndex(100, 60);
  const Point older = cross->crossPoint();
  push(*view, *data, day[212]->time(), inRange + 10, 10);
  EXPECT_EQ(cross->crossPoint(), older);
  EXPECT_EQ(view->currentCrossInfoItemTime(), day[100]->time());
}

}  // namespace
