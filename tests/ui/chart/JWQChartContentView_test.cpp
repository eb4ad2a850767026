// The content-view base: matched items and item positions, the visible-item
// cache, the range cache per host kind, the recognisers and what taps, long
// presses and pans do, the live price and the spinner.

#include "ui/chart/JWQChartContentView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWQCrossInfoWindow.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/LongPressGestureRecognizer.h"
#include "ui/uikit/Window.h"

using namespace charttestui;
using uikit::Point;
using uikit::Rect;

namespace {

// Drives the chart content view through a bare subclass that supplies a fixed layout and records
// the hooks the base calls, so the tests can read the base's decisions from those records. Data
// goes in through one helper that sets chart data, range and item width and then refreshes what
// depends on them. One fixture holds trade-time tables and a cached stock; a second one adds a key
// window and sends touch sequences to the view, with time moved on by hand so that the recognisers
// fire.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A content view with a plain layout: the graph fills the view above a
// 14-point time bar, inside 40-point margins; it records its hooks.
class PlainContentView : public JWQChartContentView {
 public:
  explicit PlainContentView(const Rect& frame, int kind = 4) : JWQChartContentView(frame, kind) {}

  Rect chartRect() const override { return {0, 0, bounds().width(), bounds().height()}; }
  // The origin is at the bottom left, so y 14 starts just above the time bar. In a view 200 high
  // the graph runs from 14 to 200 here, which is 0 to 186 in touch coordinates measured from the
  // top.
  Rect graphRect() const override { return {40, 14, bounds().width() - 80, bounds().height() - 14}; }
  Rect timelineRect() const override { return {40, 0, bounds().width() - 80, 14}; }
  void saveChartDataSectionRangeItem() override {}
  void loadChartDataSectionRangeItem() override {}
  void didFetchSubscribeChartData() override {}
  void updateCrossInfoOfItemAtIndex(int32_t index, double y) override { crossCalls.emplace_back(index, y); }
  void updateHighestLowestValue() override { ++highestLowestScans; }
  // The answer steers the pan: after false the base must keep measuring from the same point, after
  // true it moves that point on.
  bool shiftDataRangeWithDirection(int direction, int32_t count) override {
    shifts.emplace_back(direction, count);
    return acceptShift;
  }
  void updateCurrentPriceLine() override { ++priceLineUpdates; }

  // The latest `count` items of the data, `width` points apart.
  void showLatest(const std::shared_ptr<JQChartData>& data, int32_t count, double width) {
    // The order matters: the range is built on the same data, the visible items come from data and
    // range, and the centres come last because their number depends on both the item width and the
    // visible items.
    setChartData(data);
    auto range = std::make_shared<JQChartDataSectionRangeItem>(data);
    range->updateRangeWithItemCount(count, 0, 0, false);
    setDataRangeItem(range);
    setItemWidth(width);
    updateCachedVisibleItemsIfNeeded();
    updateDisplayXPosition();
  }
  void useItemWidth(double w) { setItemWidth(w); }
  using JWQChartContentView::setDataRangeItem;

  std::vector<std::pair<int32_t, double>> crossCalls;
  std::vector<std::pair<int, int32_t>> shifts;
  bool acceptShift = true;
  int highestLowestScans = 0;
  int priceLineUpdates = 0;
};

class ContentViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    stock_ = cachedStock(700, "00700", 1, 320000, 321000);
  }
  Tables tables_;
  std::shared_ptr<JQStock> stock_;
};

TEST_F(ContentViewTest, ItemCentresFillTheGraphAndCoverEveryVisibleItem) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 12));
  auto data = filledChartData(tables_, 700, 2);
  // A graph 100 points wide: the view is 180 wide with 40-point margins.
  PlainContentView view(Rect{0, 0, 180, 100});
  view.showLatest(data, 12, 10);
  ASSERT_EQ(view.aryCachedVisibleItems().size(), 12u);
  ASSERT_EQ(view.aryItemCenterX().size(), 12u);
  // Ten items of width 10 fill the 100 points; the last two centres, 105 and 115, lie beyond the
  // edge because twelve visible items need a place.
  for (size_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(view.aryItemCenterX()[i], 10 * (double(i) + 0.5));

  struct Case {
    double width;
    size_t centres;
  };
  // The count is the larger of what fits the graph and what is visible: width 25 fits 4 but 12 are
  // visible, width 4 fits 25. A width that is zero, negative or not finite gives no centres at
  // all.
  const Case cases[] = {{25, 12}, {4, 25}, {0, 0}, {-3, 0}, {kNotANumber, 0}, {kInfinity, 0},
                        // A degenerate width makes no more centres than the cap.
                        {1e-9, size_t(JWQChartContentView::kMaxItemPositions)}};
  // Without a cap, the width 1e-9 would ask for 100 / 1e-9 = 10^11 centres.
  for (const auto& c : cases) {
    view.useItemWidth(c.width);
    view.updateDisplayXPosition();
    EXPECT_EQ(view.aryItemCenterX().size(), c.centres) << c.width;
  }
}

TEST_F(ContentViewTest, MatchedIndexWalksBackToThePricedItem) {
  const auto days = weekdays(2021, 1, 4, 1);
  tables_.addSessions(1, days);
  // The last 200 minutes of the day have no price yet.
  auto data = filledChartData(tables_, 700, 1, 320000, 200);
  PlainContentView view(Rect{0, 0, 411, 120});  // graph 331 points: one point a minute
  view.setType(1);
  view.showLatest(data, 331, 1);
  ASSERT_EQ(view.aryCachedVisibleItems().size(), 331u);
  struct Case {
    double x;
    int32_t index;
  };
  // The priced items are 0 to 130, as 331 - 200 = 131. The point 40 + 300 gives item 300, a minute
  // without a price, and the walk back stops at 130.
  const Case cases[] = {
      {40, 0},           // the graph's left edge
      {45.7, 5},         // truncated
      {39.9, JWQChartContentView::kNoItem},  // left of the graph
      {40 + 331.5, JWQChartContentView::kNoItem},  // beyond its width
      {40 + 100, 100},
      {40 + 300, 130},   // over a time still to come: the last priced item
      {40 + 331, 130},   // the right edge itself
  };
  for (const auto& c : cases) EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({c.x, 50}), c.index) << c.x;

  // Converting a quotient that is not finite to an integer is undefined in C++, so a bad width or
  // point has to be turned away before the result is used as an index.
  view.useItemWidth(0);
  EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({100, 50}), JWQChartContentView::kNoItem);
  view.useItemWidth(kNotANumber);
  EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({100, 50}), JWQChartContentView::kNoItem);
  view.useItemWidth(1);
  EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({kNotANumber, 50}), JWQChartContentView::kNoItem);
}

TEST_F(ContentViewTest, MatchedIndexOverARangeWithoutPricesIsNone) {
  tables_.addSessions(1, weekdays(2021, 1, 4, 1));
  auto data = filledChartData(tables_, 700, 1, 320000, 331);  // nothing priced
  // All 331 minutes lack a price, so the walk back runs out of items and must end in the no-item
  // answer.
  PlainContentView view(Rect{0, 0, 411, 120});
  view.showLatest(data, 331, 1);
  EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({200, 50}), JWQChartContentView::kNoItem);
}

TEST_F(ContentViewTest, VisibleItemsAreRebuiltOnlyWhenSomethingChanged) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 30));
  auto data = filledChartData(tables_, 700, 2);
  PlainContentView view(Rect{0, 0, 320, 200});
  view.showLatest(data, 20, 6);
  // The helper refreshes once, hence one scan. From here on the scan counter stands for a rebuild,
  // and a refresh with nothing changed must leave it alone.
  EXPECT_EQ(view.highestLowestScans, 1);
  view.updateCachedVisibleItemsIfNeeded();
  EXPECT_EQ(view.highestLowestScans, 1);
  // The version is what tells the view that values changed while the range and its items stayed
  // the same.
  data->setDataVersion(data->dataVersion() + 1);  // new values
  view.updateCachedVisibleItemsIfNeeded();
  EXPECT_EQ(view.highestLowestScans, 2);
  view.dataRangeItem()->updateRangeWithItemCount(10, 0, 0, false);  // fewer items
  view.updateCachedVisibleItemsIfNeeded();
  EXPECT_EQ(view.highestLowestScans, 3);
  EXPECT_EQ(view.aryCachedVisibleItems().size(), 10u);
  // The count stays at 10 and just the start time moves, so a check on the number of items alone
  // would miss this change.
  view.dataRangeItem()->updateRangeWithItemCount(10, data->arySectionIndex()[3]->time(), 0, true);  // moved
  view.updateCachedVisibleItemsIfNeeded();
  EXPECT_EQ(view.highestLowestScans, 4);
  EXPECT_EQ(view.cachedFirstVisibleItem()->time(), data->arySectionIndex()[3]->time());
  view.clearCurrentState();
  EXPECT_EQ(view.cachedChartDataVersion(), -1);
  EXPECT_TRUE(view.aryCachedVisibleItems().empty());
  EXPECT_EQ(view.dataRangeItem(), nullptr);
}

TEST_F(ContentViewTest, AHostKindHoldsTheRangesOfElevenStocksAtMost) {
  PlainContentView view(Rect{0, 0, 320, 200});
  // Asking for a stock creates its entry, as the returned map is written to directly; these eleven
  // calls fill kind 4 to its limit.
  for (uint64_t id = 1; id <= 11; ++id)
    view.dicCachedChartDataRangeItemForViewType(4, id)[2] = std::make_shared<JQChartDataSectionRangeItem>();
  EXPECT_EQ(view.cachedRangeStockCount(4), 11u);
  EXPECT_EQ(view.dicCachedChartDataRangeItemForViewType(3, 1).size(), 0u);  // another kind is apart
  // Full: even a cached stock finds the kind emptied first.
  EXPECT_TRUE(view.dicCachedChartDataRangeItemForViewType(4, 5).empty());
  // The lookup for stock 5 emptied the full kind and then made a fresh entry, which leaves one. A
  // reference from an earlier lookup must therefore not be kept across a later one.
  EXPECT_EQ(view.cachedRangeStockCount(4), 1u);

  view.setStock(stock_);
  view.dicCachedChartDataRangeItem()[2] = std::make_shared<JQChartDataSectionRangeItem>();
  view.dicCachedChartDataRangeItemForViewType(4, 6)[2] = std::make_shared<JQChartDataSectionRangeItem>();
  // Stock 5 from the lookup above, the shown stock 700, and stock 6.
  EXPECT_EQ(view.cachedRangeStockCount(4), 3u);
  view.clearCachedDataRangeItem();  // the shown stock's entry only
  EXPECT_EQ(view.cachedRangeStockCount(4), 2u);
  EXPECT_EQ(view.dicCachedChartDataRangeItemForViewType(4, 6).size(), 1u);
  view.clearCachedData();
  EXPECT_EQ(view.cachedRangeStockCount(4), 0u);
  EXPECT_EQ(view.cachedRangeStockCount(3), 0u);
}

TEST_F(ContentViewTest, TheFirstTypeDecidesTheRecognisers) {
  struct Case {
    int type;
    double press;
    bool pan;
  };
  // Type 1 gets the shorter press and no pan; the other three types share 0.35 seconds and a pan.
  for (const Case& c : {Case{1, 0.2, false}, Case{11, 0.35, true}, Case{2, 0.35, true}, Case{6, 0.35, true}}) {
    PlainContentView view(Rect{0, 0, 320, 200});
    ASSERT_NE(view.tapRecognizer(), nullptr);
    ASSERT_NE(view.pinchRecognizer(), nullptr);
    // The long press waits for a type, while tap and pinch exist from construction.
    EXPECT_EQ(view.longPressRecognizer(), nullptr);
    view.setType(c.type);
    auto* press = dynamic_cast<uikit::LongPressGestureRecognizer*>(view.longPressRecognizer().get());
    ASSERT_NE(press, nullptr);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), c.press) << c.type;
    EXPECT_EQ(view.panRecognizer() != nullptr, c.pan) << c.type;
    // Made once: a later type changes neither.
    const auto before = view.longPressRecognizer();
    // Switches between the two groups of types, so that rebuilding the recognisers would show as
    // another press object or a changed pan.
    view.setType(c.type == 1 ? 2 : 1);
    EXPECT_EQ(view.longPressRecognizer(), before);
    EXPECT_EQ(view.panRecognizer() != nullptr, c.pan);
    EXPECT_EQ(view.gestureRecognizers().size(), c.pan ? 4u : 3u);
  }
}

TEST_F(ContentViewTest, RecognisersWorkAloneOrTogetherAsTheChartNeeds) {
  PlainContentView view(Rect{0, 0, 320, 200});
  // The type has to come first: before it there is no long press, and the reference taken below
  // would come from a null pointer.
  view.setType(2);
  auto& tap = *view.tapRecognizer();
  auto& pan = *view.panRecognizer();
  auto& pinch = *view.pinchRecognizer();
  auto& press = *view.longPressRecognizer();
  // The long press excludes the pinch, and tap and pan exclude each other whichever is asked
  // first; the pinch goes along with either tap or pan.
  EXPECT_FALSE(view.gestureRecognizerShouldRecognizeSimultaneously(press, pinch));
  EXPECT_FALSE(view.gestureRecognizerShouldRecognizeSimultaneously(tap, press));
  EXPECT_FALSE(view.gestureRecognizerShouldRecognizeSimultaneously(pan, tap));
  EXPECT_FALSE(view.gestureRecognizerShouldRecognizeSimultaneously(tap, pan));
  EXPECT_TRUE(view.gestureRecognizerShouldRecognizeSimultaneously(pan, pinch));
  EXPECT_TRUE(view.gestureRecognizerShouldRecognizeSimultaneously(tap, pinch));
}

class ContentViewTouchTest : public ContentViewTest {
 protected:
  void SetUp() override {
    ContentViewTest::SetUp();
    window_ = std::make_shared<uikit::Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    // The view starts at window y 100, so a touch at window (100, 150) is (100, 50) in the view.
    view_ = std::make_shared<PlainContentView>(Rect{0, 100, 320, 200});
    window_->addSubview(view_);
    tapToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyChartViewTapped, nullptr, [this](const platform::Notification& n) { taps_.push_back(n.userInfo); });
  }
  void TearDown() override {
    // Ends a session that a test left open while the engine fixture still stands. Tests without a
    // session pass through here too, so the call has to tolerate that.
    view_->endChartCrossInfoSession();
    ContentViewTest::TearDown();
  }
  // Moves time on by half a second, so that the tap has been recognised and posted before the
  // caller counts it.
  void tapAt(Point p) {
    touches().tap(p);
    advance(0.5);
  }

  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<PlainContentView> view_;
  std::vector<platform::Dictionary> taps_;
  platform::ObserverToken tapToken_;
};

TEST_F(ContentViewTouchTest, ATapPostsTheTypeAndTheStockWhenThereIsOne) {
  view_->setType(2);
  tapAt({100, 200});
  ASSERT_EQ(taps_.size(), 1u);
  EXPECT_EQ(taps_[0].getInteger<unsigned>(kChartViewType), 2u);
  // Without a stock the key is left out altogether, not stored with an empty value.
  EXPECT_FALSE(taps_[0].contains(kChartViewStockKey));
  view_->setStock(stock_);
  view_->setType(11);
  tapAt({100, 200});
  ASSERT_EQ(taps_.size(), 2u);
  EXPECT_EQ(taps_[1].getInteger<unsigned>(kChartViewType), 11u);
  EXPECT_EQ(taps_[1].getObject<JQStock>(kChartViewStockKey), stock_);
}

TEST_F(ContentViewTouchTest, AButtonInsideTheChartKeepsItsTouches) {
  view_->setType(2);
  auto button = std::make_shared<uikit::Button>(Rect{10, 10, 40, 30});
  int pressed = 0;
  button->addTarget([&](uikit::Control&) { ++pressed; }, uikit::ControlEventTouchUpInside);
  view_->addSubview(button);
  // Window (20, 120) is (20, 20) in the view, inside the button, so the button takes the touch and
  // no tap is posted.
  tapAt({20, 120});
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(taps_.empty());
}

TEST_F(ContentViewTouchTest, ALongPressRunsOneCrossHairSession) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 60));
  auto data = filledChartData(tables_, 700, 2);
  view_->setStock(stock_);
  view_->setType(2);
  view_->showLatest(data, 40, 6);
  ASSERT_TRUE(view_->dataRangeItem()->isLoadedChartData());
  // Graph in view coordinates: x 40 to 280, y 0 to 186.
  touches().touchBegan(1, {100, 150});
  // 0.4 seconds is past the 0.35 that type 2 asks for.
  advance(0.4);
  ASSERT_NE(view_->crossInfoView(), nullptr);
  const auto overlay = view_->crossInfoView();
  EXPECT_EQ(overlay->superview(), view_.get());
  EXPECT_EQ(overlay->frame(), (Rect{0, 0, 320, 200}));
  // The hook override just records, so nothing has moved the overlay's point from its start value.
  EXPECT_EQ(overlay->crossPoint(), (Point{-1, -1}));
  EXPECT_EQ(overlay->infoItem().infoType, 0);
  ASSERT_EQ(view_->crossCalls.size(), 1u);
  // Item (100 - 40) / 6 = 10, at height 150 - 100 = 50.
  EXPECT_EQ(view_->crossCalls.back(), (std::pair<int32_t, double>{10, 50}));

  // Above the track the height is clamped; beside the graph the item stays.
  touches().touchMoved(1, {130, 100.2});
  advance(0.05);
  // The item is (130 - 40) / 6 = 15; the height, 100.2 - 100 = 0.2, is raised to 0.5.
  EXPECT_EQ(view_->crossCalls.back(), (std::pair<int32_t, double>{15, 0.5}));
  touches().touchMoved(1, {300, 380});
  advance(0.05);
  // x 300 lies past the graph's right edge at 280, so item 15 is kept, while the height, 280 in
  // the view, is cut to 186.
  EXPECT_EQ(view_->crossCalls.back(), (std::pair<int32_t, double>{15, 186}));
  EXPECT_EQ(view_->crossInfoMatchedItemIndex(), 15);

  touches().touchEnded(1, {300, 380});
  advance(0.05);
  // Lifting the finger sends a last call with no item and height -1, which lets a subclass clear
  // what it shows.
  EXPECT_EQ(view_->crossCalls.back(), (std::pair<int32_t, double>{JWQChartContentView::kNoItem, -1}));
  EXPECT_EQ(view_->crossInfoView(), nullptr);
  EXPECT_EQ(view_->crossInfoDetailView(), overlay);  // the detail view keeps its reference
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(view_->crossInfoMatchedItemIndex(), JWQChartContentView::kNoItem);
}

// A window that loses the keys ends the cross-hair of a chart inside it;
// another window losing them does not.
TEST_F(ContentViewTouchTest, TheChartsWindowResigningKeyEndsTheCrossHair) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 60));
  view_->setStock(stock_);
  view_->setType(2);
  view_->showLatest(filledChartData(tables_, 700, 2), 40, 6);
  touches().touchBegan(1, {100, 150});
  advance(0.4);
  ASSERT_NE(view_->crossInfoView(), nullptr);
  const auto overlay = view_->crossInfoView();

  auto other = std::make_shared<uikit::Window>(Rect{0, 0, 320, 480});
  // Neither a different window nor a null one is the view's own, so the session and its overlay
  // stay.
  view_->windowDidResignKey(other.get());
  view_->windowDidResignKey(nullptr);
  EXPECT_NE(view_->crossInfoView(), nullptr);
  EXPECT_EQ(overlay->superview(), view_.get());

  view_->windowDidResignKey(window_.get());
  EXPECT_EQ(view_->crossInfoView(), nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);
  // The finger is still down although the session is over; its late release must do no harm, and
  // it leaves no open touch behind.
  touches().touchEnded(1, {100, 150});
  advance(0.05);
}

// The phone's hosts set no floating windows; a host that does gets them back.
TEST_F(ContentViewTest, FloatingCrossHairWindowsAreTheHostsToSet) {
  PlainContentView view({0, 0, 320, 200});
  EXPECT_EQ(view.crossInfoWindow(), nullptr);
  EXPECT_EQ(view.crossInfoDetailWindow(), nullptr);
  auto window = std::make_shared<JWQCrossInfoWindow>(Rect{0, 0, 100, 100});
  view.setCrossInfoWindow(window);
  view.setCrossInfoDetailWindow(window);
  EXPECT_EQ(view.crossInfoWindow(), window);
  EXPECT_EQ(view.crossInfoDetailWindow(), window);
  view.setCrossInfoDetailWindow(nullptr);
  EXPECT_EQ(view.crossInfoDetailWindow(), nullptr);
}

TEST_F(ContentViewTouchTest, NoCrossHairWhenDisabledOrBeforeTheDataIsLoaded) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 60));
  view_->setType(2);
  // Placeholders only: not loaded.
  auto empty =
      JQChartData::chartDataWithStockID(700, 2, ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  // The trade-time table gives the sections their items but no values, so there is something to
  // lay out and the data still counts as not loaded.
  empty->updateDataSectionWithTradeTimeTable(*tables_.table(2), 0);
  view_->showLatest(empty, 40, 6);
  touches().touchBegan(1, {100, 150});
  advance(0.4);
  touches().touchEnded(1, {100, 150});
  advance(0.05);
  EXPECT_TRUE(view_->crossCalls.empty());

  // With loaded data and the same press, the disabled setting alone has to hold the session back.
  view_->showLatest(filledChartData(tables_, 700, 2), 40, 6);
  view_->setDisableCrossInfo(true);
  touches().touchBegan(1, {100, 150});
  advance(0.4);
  touches().touchEnded(1, {100, 150});
  advance(0.05);
  EXPECT_TRUE(view_->crossCalls.empty());
  EXPECT_EQ(view_->crossInfoView(), nullptr);
}

TEST_F(ContentViewTouchTest, ARefusedPanStepKeepsItsReferencePoint) {
  view_->setType(2);
  // No chart data is needed: the item width alone turns the finger's travel into a number of
  // items.
  view_->useItemWidth(10);
  view_->acceptShift = false;
  touches().touchBegan(1, {200, 200});
  touches().touchMoved(1, {215, 200});  // past the pan's threshold: begins here
  touches().touchMoved(1, {234, 200});
  ASSERT_FALSE(view_->shifts.empty());
  const Point reference = view_->panGestureLastAppliedPoint();
  // From 215 to 234 is 19 points or 1.9 items, cut to 1; a move to the right gives direction -1,
  // towards older items.
  EXPECT_EQ(view_->shifts.back(), (std::pair<int, int32_t>{-1, 1}));
  view_->acceptShift = true;
  touches().touchMoved(1, {246, 200});
  // Measured from the point of the last applied step (3.1 items to the right).
  EXPECT_EQ(view_->shifts.back(), (std::pair<int, int32_t>{-1, int32_t((246 - reference.x) / 10)}));
  // The reference jumps to the finger, not to the last whole item: of the 31 points 30 were used,
  // and the odd one is dropped.
  EXPECT_EQ(view_->panGestureLastAppliedPoint().x, 246);
  touches().touchMoved(1, {226, 200});  // back to the left: towards newer items
  // From 246 back to 226 is 20 points, so 2 items. Measured from the old 215 it would be one item
  // the other way.
  EXPECT_EQ(view_->shifts.back(), (std::pair<int, int32_t>{1, 2}));
  touches().touchEnded(1, {226, 200});
  advance(0.1);
}

TEST_F(ContentViewTest, ThePriceLineFollowsTheObservedPriceWhileShown) {
  PlainContentView view(Rect{0, 0, 320, 200});
  view.setStock(stock_);
  EXPECT_EQ(view.priceLineUpdates, 0);  // the line is off
  view.setShowPriceLine(true);
  EXPECT_EQ(view.priceLineUpdates, 1);
  // No pump is needed: the view's observer runs inside the setter.
  stock_->setPrice(stock_->price() + 10);
  EXPECT_EQ(view.priceLineUpdates, 2);
  view.willBeRemoveFromSuperView();  // lets the stock go
  EXPECT_EQ(view.stock(), nullptr);
  stock_->setPrice(stock_->price() + 10);
  EXPECT_EQ(view.priceLineUpdates, 2);
  // The fixture's stock lives on after the view lets it go, so an observation left behind would
  // still reach the view.
  EXPECT_EQ(stock_->observationCount("price"), 0u);
}

TEST_F(ContentViewTest, ZeroSizeAndNonFiniteGeometryDrawWithoutFault) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 30));
  auto data = filledChartData(tables_, 700, 2);
  // The first two frames are smaller than the margins and the time bar, which makes the graph's
  // size negative: 0 - 80 = -80 and 30 - 80 = -50 points wide.
  for (const Rect& frame : {Rect{0, 0, 0, 0}, Rect{0, 0, 30, 5}, Rect{0, 0, 320, 200}}) {
    for (double width : {0.0, -1.0, kNotANumber, kInfinity, 6.0}) {
      PlainContentView view(frame);
      view.setType(2);
      view.showLatest(data, 20, width);
      (void)view.snapshotImage(1, true);
      EXPECT_EQ(view.getMatchedItemIndexWithMouseMovePoint({kInfinity, 0}), JWQChartContentView::kNoItem);
    }
  }
}

TEST_F(ContentViewTest, TheCrossHairSessionFollowsTheSettings) {
  auto view = std::make_shared<PlainContentView>(Rect{0, 0, 320, 200}, 1);
  view->setStock(cachedStock(800000, "800000"));
  view->setType(11);
  view->setShowCrossInfoDetailWindow(true);
  view->beginChartCrossInfoSessionWithType(1);
  auto overlay = view->crossInfoView();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->showCrossLine());
  EXPECT_TRUE(overlay->showDots());
  EXPECT_TRUE(overlay->shouldReplaceVolumeWithTurnover());  // an index without volume
  // Type 11 gives info type 1; the change to type 2 further down turns the same running overlay to
  // 0 without a new session.
  EXPECT_EQ(overlay->infoItem().infoType, 1);
  EXPECT_EQ(overlay->calendar(), &JQCalendar::defaultHongKongCalendar());
  view->setShowCrossInfoWindow(false);
  EXPECT_FALSE(overlay->showDots());
  EXPECT_FALSE(overlay->showCrossLine());
  view->setShowCrossInfoDetailWindow(false);
  EXPECT_FALSE(overlay->showDetailInfo());
  view->setType(2);
  EXPECT_EQ(overlay->infoItem().infoType, 0);
  // A host of kind 1 ends the session when its frame changes.
  view->setFrame({0, 0, 300, 200});
  EXPECT_EQ(view->crossInfoView(), nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);

  // The same frame change leaves a host of kind 4 with its session; it takes the disabling below
  // to end it.
  auto other = std::make_shared<PlainContentView>(Rect{0, 0, 320, 200}, 4);
  other->beginChartCrossInfoSessionWithType(4);
  other->setFrame({0, 0, 300, 200});
  EXPECT_NE(other->crossInfoView(), nullptr);
  other->setDisableCrossInfo(true);
  EXPECT_EQ(other->crossInfoView(), nullptr);
  other->beginChartCrossInfoSessionWithType(4);  // disabled: no session
  EXPECT_EQ(other->crossInfoView(), nullptr);
}

TEST_F(ContentViewTest, TheDirtyAreaGrowsUntilTheNextDraw) {
  PlainContentView view(Rect{0, 0, 320, 200});
  EXPECT_EQ(view.chartDirtyRect(), (Rect{0, 0, 320, 200}));
  (void)view.snapshotImage(1, true);
  EXPECT_EQ(view.chartDirtyRect(), Rect{});
  EXPECT_FALSE(view.needsToDrawRect({10, 10, 5, 5}));
  view.setNeedsDisplayInRect({10, 10, 5, 5});
  view.setNeedsDisplayInRect({100, 50, 10, 10});
  // The smallest rectangle around both areas: x from 10 to 110 and y from 10 to 60.
  EXPECT_EQ(view.chartDirtyRect(), (Rect{10, 10, 100, 50}));
  // This spot lies in neither area, just in the rectangle around them, and still counts as dirty.
  EXPECT_TRUE(view.needsToDrawRect({50, 30, 1, 1}));
  EXPECT_FALSE(view.needsToDrawRect({200, 100, 5, 5}));
  view.setNeedsDisplay(true);
  EXPECT_EQ(view.chartDirtyRect(), (Rect{0, 0, 320, 200}));
}

TEST_F(ContentViewTest, ASwipeMovesHalfTheVisibleItems) {
  tables_.addSessions(2, weekdays(2021, 1, 4, 40));
  PlainContentView view(Rect{0, 0, 320, 200});
  view.showLatest(filledChartData(tables_, 700, 2), 21, 6);
  using State = uikit::GestureRecognizer::State;
  view.handleSwipeGesture(1, State::Ended);  // right: towards older items
  view.handleSwipeGesture(2, State::Ended);  // left: towards newer ones
  view.handleSwipeGesture(4, State::Ended);  // up: not a direction of the chart
  view.handleSwipeGesture(1, State::Began);  // not ended yet
  // Half of 21 is cut to 10; the up swipe and the unfinished one leave no entry.
  EXPECT_EQ(view.shifts, (std::vector<std::pair<int, int32_t>>{{-1, 10}, {1, 10}}));
  // While data is on its way, the same direction again waits.
  view.updateStatusWhileFetchingChartData();
  // The last step went towards newer items, so this left swipe is held back, while the right swipe
  // after it goes through as the third entry.
  view.handleSwipeGesture(2, State::Ended);
  view.handleSwipeGesture(1, State::Ended);
  EXPECT_EQ(view.shifts.size(), 3u);
  EXPECT_EQ(view.shifts.back(), (std::pair<int, int32_t>{-1, 10}));
  view.useItemWidth(0);
  view.updateStatusWithChartDataDidFetched();
  // The fetch is over and no longer holds a swipe back; the item width of 0 is what stops this
  // one.
  view.handleSwipeGesture(2, State::Ended);
  EXPECT_EQ(view.shifts.size(), 3u);
}

}  // namespace
