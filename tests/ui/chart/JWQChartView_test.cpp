// The chart widget against a fake chart-data controller: which content view
// it shows, what it registers, the exact order of its calls when it swaps
// stocks, types and families, detaching, the proxy after the widget is gone,
// presets, the tool-bar switches and the day shift of a day K-line chart.

#include "ui/chart/JWQChartView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQChartDataCacheStore.h"
#include "engine/chart/JQChartDataSectionIndex.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQChartViewProtocolItem.h"
#include "ui/kit/JWActivityIndicatorView.h"

using namespace charttestui;
using uikit::Rect;

namespace {

// What was logged from `from` on, without the flag setters (checked apart).
std::vector<std::string> since(const CallLog& log, size_t from) { return {log.begin() + long(from), log.end()}; }

// Compares whole entries, arguments included, so "kline.setFrame" does not match an entry with
// anything after it. A negative check is therefore only as good as its spelling: if the log's
// wording changes, an EXPECT_FALSE on contains passes without testing anything.
bool contains(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Runs the widget with a fake controller and a logging view factory that write to one shared log,
// so the order of calls between the controller, the minute view and the K-line view can be
// compared as a single sequence.
class ChartWidgetTest : public uitest::EngineUiTest {
 protected:
  // Everything is wired before a stock is shown, and none of it may leave a log entry:
  // FirstShowRunsTheStepsInOrder compares the entire log from its first line.
  void SetUp() override {
    EngineUiTest::SetUp();
    controller_ = std::make_shared<FakeChartDataController>(&log_);
    factory_.log = &log_;
    widget_ = std::make_shared<JWQChartView>(Rect{0, 0, 320, 200});
    widget_->setChartDataController(controller_);
    widget_->setContentViewFactory(factory_.make());
    widget_->setDefaultViewParametersForiOSVertical();
    stockA_ = cachedStock(700, "00700");
    stockB_ = cachedStock(5, "00005");
  }

  // Declared first so that it is destroyed last. The widget unregisters through the controller as
  // it goes, which still writes to this log.
  CallLog log_;
  std::shared_ptr<FakeChartDataController> controller_;
  LoggingFactory factory_;
  std::shared_ptr<JWQChartView> widget_;
  std::shared_ptr<JQStock> stockA_, stockB_;
};

// Type 0 asks for the current type. With none chosen yet the widget falls back to 1, and the
// K-line memory stays 0 because no chart of that family has been shown.
TEST_F(ChartWidgetTest, TypeZeroOnAFreshWidgetShowsTheMinuteChart) {
  widget_->updateViewWithStock(stockA_, 0);
  EXPECT_EQ(widget_->type(), 1);
  EXPECT_EQ(widget_->chartContentView(), widget_->cachedMinuteView());
  EXPECT_EQ(widget_->chartContentView()->superview(), widget_.get());
  EXPECT_EQ(widget_->chartContentView()->frame(), widget_->chartContentRect());
  EXPECT_EQ(widget_->oldMinuteTypeOfSwitching(), 1);
  EXPECT_EQ(widget_->oldKlineTypeOfSwitching(), 0);
  EXPECT_EQ(widget_->chartDataProtocolItem()->stockID(), 700u);
  ASSERT_EQ(controller_->registered.size(), 1u);
  EXPECT_EQ(controller_->registered.front(), widget_->chartDataProtocolItem());
}

// Pins the whole sequence of a first show. The view has its stock and type before the controller
// registers the proxy, and the chart data is handed over between the registration and the fetch.
TEST_F(ChartWidgetTest, FirstShowRunsTheStepsInOrder) {
  widget_->updateViewWithStock(stockA_, 2);
  // The first entry reads 0/0 because the widget unregisters under the stock and type it had
  // before, here none. The fake's fetch leaves nothing to wait for, so didFetchChartData follows
  // at once; FetchingShowsTheSpinnerUntilTheDataArrives covers the other answer.
  const std::vector<std::string> expected = {
      "unregister 0/0",
      "make kline",
      "kline.clearCurrentState",
      "kline.setFrame",
      "kline.setStock 700",
      "kline.setType 2",
      "kline.setShowCrossInfoWindow 1",
      "kline.setShowCrossInfoDetailWindow 1",
      "kline.setDrawGridLine 1",
      "kline.setDisableCrossInfo 0",
      "kline.setRestrictedCrossInfoRectInScreen",
      "kline.setShowPriceLine 0",
      "kline.setShowInfoMine 0",
      "kline.setShouldTrackMouseAlwaysForCrossLine 0",
      "register 700/2",
      "kline.setChartData data",
      "fetch 700/2",
      "kline.didFetchChartData",
      // Made in this call: the stored overlay and pane list follow.
      "kline.setMainViewIndicator 9",
      "kline.setAryIndependentIndicator 1",
  };
  // Equality over the full log also catches a step that is repeated or added, which a search with
  // contains would miss.
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(widget_->mainViewIndicatorType(), 9);
  EXPECT_EQ(widget_->aryIndependentIndicatorType(), std::vector<int>{1});
}

TEST_F(ChartWidgetTest, OneDayAndSeveralDaysShareOneRegistration) {
  widget_->updateViewWithStock(stockA_, 1);
  // Starting from type 1, the list 11, 1, 11 crosses the boundary in both directions and repeats
  // one crossing with everything already made.
  for (int type : {11, 1, 11}) {
    const size_t from = log_.size();
    widget_->updateViewWithStock(stockA_, type);
    const auto calls = since(log_, from);
    // Stops here if too little was logged, since the next two checks index the first two entries
    // directly.
    ASSERT_GE(calls.size(), 2u) << type;
    EXPECT_EQ(calls[0], "minute.setType " + std::to_string(type));
    EXPECT_EQ(calls[1], "minute.updateWithTypeChanged");
    for (const auto& c : calls) {
      // rfind with position 0 tests for a prefix. An entry starting with "unregister" does not
      // start with "register", so each word needs its own check.
      EXPECT_EQ(c.rfind("register", 0), std::string::npos) << c;
      EXPECT_EQ(c.rfind("unregister", 0), std::string::npos) << c;
      EXPECT_EQ(c.find("setStock"), std::string::npos) << c;
    }
    EXPECT_EQ(widget_->type(), type);
    EXPECT_EQ(widget_->oldMinuteTypeOfSwitching(), type);
  }
  EXPECT_EQ(factory_.minuteMade, 1);
}

TEST_F(ChartWidgetTest, SwappingFamiliesMovesTheOldViewOutInOrder) {
  widget_->updateViewWithStock(stockA_, 11);
  // Holds the view itself, so its superview and stock can still be examined once the widget has
  // taken it off screen.
  const auto minute = widget_->cachedMinuteView();
  size_t from = log_.size();
  widget_->updateViewWithStock(stockA_, 2);
  auto calls = since(log_, from);
  // The registration is dropped under the old type 11 before any view changes. The leaving view
  // ends its cross-hair session and saves its range while it still has its stock; after setStock
  // nil there would be no stock to go with that range.
  const std::vector<std::string> head = {
      "unregister 700/11",
      "make kline",
      "minute.endChartCrossInfoSession",
      "minute.saveChartDataSectionRangeItem",
      "minute.willBeRemoveFromSuperView",
      "minute.setStock nil",
      "kline.clearCurrentState",
      "kline.setFrame",
      "kline.setStock 700",
      "kline.setType 2",
  };
  // Only the opening steps are compared in order, and the length check keeps the iterator range
  // below inside the log. Later entries are looked up without regard to position.
  ASSERT_GE(calls.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(head.size())), head);
  EXPECT_TRUE(contains(calls, "register 700/2"));
  EXPECT_TRUE(contains(calls, "kline.setMainViewIndicator 9"));
  EXPECT_EQ(minute->superview(), nullptr);
  EXPECT_EQ(widget_->cachedMinuteView(), minute);  // kept for later
  EXPECT_EQ(minute->stock(), nullptr);

  // Back to the minute family: the kept view returns, the K-line view leaves,
  // and the K-line view is not made again nor given the stored panes again.
  from = log_.size();
  // Changes the overlay while the K-line view is on screen, then leaves for type 1 and returns
  // with type 3, so one log covers both directions of reuse.
  widget_->setMainViewIndicatorType(10);
  widget_->updateViewWithStock(stockA_, 1);
  widget_->updateViewWithStock(stockA_, 3);
  calls = since(log_, from);
  EXPECT_EQ(factory_.klineMade, 1);
  EXPECT_EQ(factory_.minuteMade, 1);
  EXPECT_TRUE(contains(calls, "kline.saveChartDataSectionRangeItem"));
  // The kept minute view is given its history flag and delegate again when it returns, so settings
  // changed while it was off screen can reach it.
  EXPECT_TRUE(contains(calls, "minute.setIsHistoryMinute 0"));
  EXPECT_TRUE(contains(calls, "minute.setMinuteDelegate"));
  // The stored pane list is pushed in the call that makes the K-line view. Pushing it again on
  // return would overwrite the panes the kept view already has.
  EXPECT_FALSE(contains(calls, "kline.setAryIndependentIndicator 1"));
  // Each family remembers its own last type: the minute side moved from 11 to 1, the K-line side
  // from 2 to 3. The switch methods return to these values.
  EXPECT_EQ(widget_->oldMinuteTypeOfSwitching(), 1);
  EXPECT_EQ(widget_->oldKlineTypeOfSwitching(), 3);
  EXPECT_EQ(widget_->chartContentView(), widget_->cachedKlineRootView());
}

// Neither repeat may log anything, so there is no second registration or fetch and the view's
// state is not cleared.
TEST_F(ChartWidgetTest, SameStockAndTypeChangeNothing) {
  widget_->updateViewWithStock(stockA_, 2);
  const size_t from = log_.size();
  widget_->updateViewWithStock(stockA_, 2);
  widget_->updateViewWithStock(stockA_, 0);  // 0: the current type
  EXPECT_TRUE(since(log_, from).empty());
}

// A change of stock within one family exchanges the registration, from key 700/2 to 5/2, but
// leaves the content view object and its place in the widget alone.
TEST_F(ChartWidgetTest, AnotherStockReRegistersAndKeepsTheView) {
  widget_->updateViewWithStock(stockA_, 2);
  const auto kline = widget_->chartContentView();
  const size_t from = log_.size();
  widget_->updateViewWithStock(stockB_, 2);
  const auto calls = since(log_, from);
  EXPECT_EQ(calls.front(), "unregister 700/2");
  EXPECT_TRUE(contains(calls, "kline.setStock 5"));
  EXPECT_TRUE(contains(calls, "register 5/2"));
  EXPECT_FALSE(contains(calls, "kline.setFrame"));  // the same view keeps its frame
  EXPECT_EQ(widget_->chartContentView(), kline);
  EXPECT_EQ(kline->superview(), widget_.get());
}

// Passing nil runs the same path as a change of stock, with ID 0 in the new key. The content view
// stays in place, emptied of its stock and chart data.
TEST_F(ChartWidgetTest, NilDetaches) {
  widget_->updateViewWithStock(stockA_, 2);
  const size_t from = log_.size();
  widget_->updateViewWithStock(nullptr, 2);
  const auto calls = since(log_, from);
  EXPECT_EQ(calls.front(), "unregister 700/2");
  EXPECT_TRUE(contains(calls, "kline.setStock nil"));
  EXPECT_TRUE(contains(calls, "register 0/2"));     // refused: no stock
  EXPECT_TRUE(contains(calls, "kline.setChartData nil"));
  EXPECT_EQ(widget_->stock(), nullptr);
  EXPECT_EQ(widget_->chartContentView()->chartData(), nullptr);
  // Detaching also forgets the last type of both families. Zero is what a fresh widget holds, and
  // from there switchBetweenMinuteAndKline picks the day chart.
  EXPECT_EQ(widget_->oldKlineTypeOfSwitching(), 0);
  EXPECT_EQ(widget_->oldMinuteTypeOfSwitching(), 0);
  // Nil again with nil shown only ends the cross-hair session.
  const size_t again = log_.size();
  widget_->updateViewWithStock(nullptr, 2);
  EXPECT_EQ(since(log_, again), std::vector<std::string>{"kline.endChartCrossInfoSession"});
}

TEST_F(ChartWidgetTest, TheProxyForwardsWhileTheWidgetLivesAndAnswersNothingAfter) {
  widget_->updateViewWithStock(stockA_, 2);
  // This copy keeps the proxy alive after the widget is destroyed, as any other holder of the
  // proxy would. The proxy does not keep the widget alive in return.
  auto proxy = widget_->chartDataProtocolItem();
  EXPECT_EQ(proxy->stock(), stockA_);
  EXPECT_EQ(proxy->stockID(), 700u);
  EXPECT_EQ(proxy->chartType(), 2);
  EXPECT_FALSE(proxy->displaySnapshot());
  EXPECT_EQ(proxy->dataSectionRangeItem(), widget_->chartContentView()->dataRangeItem());
  EXPECT_NE(proxy->dataSectionRangeItem(), nullptr);
  EXPECT_NE(proxy->description().find("JWQChartView 腾讯控股 market_ID:1"), std::string::npos) << proxy->description();
  size_t from = log_.size();
  proxy->didFetchChartData();
  proxy->didReceiveSubscribedChartData();
  proxy->clearCachedDataRangeItem();
  EXPECT_EQ(since(log_, from), (std::vector<std::string>{"kline.didFetchChartData", "kline.didFetchSubscribeChartData",
                                                          "kline.clearCachedDataRangeItem"}));

  from = log_.size();
  // The fixture holds the only lasting reference, so this destroys the widget. Nothing below may
  // go through widget_ again.
  widget_.reset();
  // Going, the widget unregisters under its stock and type.
  EXPECT_EQ(since(log_, from), std::vector<std::string>{"unregister 700/2"});
  from = log_.size();
  EXPECT_EQ(proxy->actualProtocolImplementer(), nullptr);
  EXPECT_EQ(proxy->stock(), nullptr);
  EXPECT_EQ(proxy->stockID(), 0u);
  EXPECT_EQ(proxy->chartType(), 0);
  EXPECT_FALSE(proxy->isHistoryMinute());
  EXPECT_EQ(proxy->dataSectionRangeItem(), nullptr);
  EXPECT_EQ(proxy->description(), "");
  // With the widget gone, each notification must do nothing. The mark was taken after the widget's
  // own unregister entry, so the empty log at the end speaks for these calls alone.
  proxy->didFetchChartData();
  proxy->didFetchSnapshotData();
  proxy->didReceiveSubscribedChartData();
  proxy->unloadChartData();
  proxy->clearCachedDataRangeItem();
  proxy->reloadChartDataWithStockID(700, 2);
  EXPECT_TRUE(since(log_, from).empty());
}

// Unloading drops the stock but keeps the type. Reloading finds the stock again by its ID and
// shows the very same object, not an equal copy.
TEST_F(ChartWidgetTest, ControllerRebuildDetachesThenReloadsTheStock) {
  widget_->updateViewWithStock(stockA_, 2);
  auto proxy = widget_->chartDataProtocolItem();
  proxy->unloadChartData();
  EXPECT_EQ(widget_->stock(), nullptr);
  EXPECT_EQ(widget_->type(), 2);
  proxy->reloadChartDataWithStockID(700, 2);
  EXPECT_EQ(widget_->stock(), stockA_);
  EXPECT_EQ(widget_->chartContentView()->stock(), stockA_);
  // An ID the stock table does not hold detaches.
  proxy->reloadChartDataWithStockID(987654321987ull, 3);
  EXPECT_EQ(widget_->stock(), nullptr);
  // The type from the call is taken over even though no stock was found for the ID.
  EXPECT_EQ(widget_->type(), 3);
}

// A preset passes its flags on to a content view that already exists, but the indicator bar and
// the header are settled when a view is made.
TEST_F(ChartWidgetTest, PresetsAfterTheFirstShowForwardFlagsButNotTheMadeViews) {
  widget_->updateViewWithStock(stockA_, 2);
  EXPECT_FALSE(factory_.lastHasHeader);
  const size_t from = log_.size();
  widget_->setDefaultViewParametersForiOSHorizontal();
  const auto calls = since(log_, from);
  EXPECT_TRUE(contains(calls, "kline.setCrossLineInfoType 4"));
  EXPECT_TRUE(contains(calls, "kline.setShowCrossInfoDetailWindow 1"));
  EXPECT_TRUE(widget_->hasIndicatorBar());
  // The cast holds because type 2 shows the K-line root view. The widget now answers true while
  // the view, made under the vertical preset, still answers false.
  EXPECT_FALSE(std::static_pointer_cast<JWQKlineRootView>(widget_->chartContentView())->hasIndicatorBar());
  // The minute view made afterwards has its header.
  widget_->updateViewWithStock(stockA_, 1);
  EXPECT_TRUE(factory_.lastHasHeader);
  ASSERT_NE(widget_->cachedMinuteView()->headerView(), nullptr);
}

// Checks each preset against one row of flags. The kind column is the value expected from
// crossLineInfoType.
TEST_F(ChartWidgetTest, PresetTable) {
  struct Case {
    const char* name;
    // A pointer to member function lets one loop call a different preset for each row.
    void (JWQChartView::*preset)();
    int kind;
    bool bar, snapshot, toolBar, detail, infoMine;
  };
  const Case cases[] = {
      {"vertical", &JWQChartView::setDefaultViewParametersForiOSVertical, 4, false, false, false, true, false},
      {"horizontal", &JWQChartView::setDefaultViewParametersForiOSHorizontal, 4, true, false, false, true, false},
      {"mini quote", &JWQChartView::setDefaultViewParametersForMiniQuoteView, 0, true, true, true, true, true},
      {"multiple", &JWQChartView::setDefaultViewParametersForMultipleView, 1, false, false, false, true, false},
      {"stock info", &JWQChartView::setDefaultViewParametersForStockInfoView, 2, false, false, true, false, false},
      {"stock detail", &JWQChartView::setDefaultViewParametersForStockDetailView, 3, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new widget for each row, so a flag that a preset fails to set cannot pass on the value
    // left by the row before.
    JWQChartView w(Rect{0, 0, 320, 200});
    (w.*c.preset)();
    EXPECT_EQ(w.crossLineInfoType(), c.kind);
    EXPECT_EQ(w.hasIndicatorBar(), c.bar);
    EXPECT_EQ(w.hasSnapshotLayer(), c.snapshot);
    EXPECT_EQ(w.hasToolBarView(), c.toolBar);
    EXPECT_EQ(w.showCrossDetailInfo(), c.detail);
    EXPECT_EQ(w.showInfoMine(), c.infoMine);
    // There is no column for displaySnapshot: it is expected to agree with the snapshot layer in
    // each row.
    EXPECT_EQ(w.displaySnapshot(), c.snapshot);
  }
}

TEST_F(ChartWidgetTest, FetchingShowsTheSpinnerUntilTheDataArrives) {
  // Makes the fake answer that a fetch is under way, so the widget has to wait for
  // didFetchChartData to come through the proxy.
  controller_->fetchAnswer = true;
  widget_->updateViewWithStock(stockA_, 2);
  auto view = widget_->chartContentView();
  EXPECT_TRUE(view->isFetchingChartData());
  ASSERT_NE(view->fetchingProgressView(), nullptr);
  EXPECT_EQ(view->fetchingProgressView()->superview(), view.get());
  EXPECT_FALSE(contains(log_, "kline.didFetchChartData"));
  widget_->chartDataProtocolItem()->didFetchChartData();
  EXPECT_FALSE(view->isFetchingChartData());
  // The spinner object is kept and merely taken out of the view, which is why it can still be
  // asked for its superview.
  EXPECT_EQ(view->fetchingProgressView()->superview(), nullptr);
}

// Both calls return false, so the log tells them apart: without the layer the controller is not
// asked at all, with it the false is the controller's own answer.
TEST_F(ChartWidgetTest, SnapshotFetchOnlyWithTheOverviewLayer) {
  widget_->updateViewWithStock(stockA_, 2);
  const size_t from = log_.size();
  EXPECT_FALSE(widget_->fetchSnapshotDataIfNeeded());
  EXPECT_TRUE(since(log_, from).empty());
  widget_->setHasSnapshotLayer(true);
  EXPECT_FALSE(widget_->fetchSnapshotDataIfNeeded());
  EXPECT_EQ(since(log_, from), std::vector<std::string>{"fetchSnapshot 700/2"});
}

TEST_F(ChartWidgetTest, NextKlineTypeAndTheSwitches) {
  // The ring runs 2, 3, 4, 10, 6, 7, 8, 9 and back to 2. Types outside it, such as 5, 11 or 0, map
  // to themselves.
  const std::pair<int, int> cycle[] = {{2, 3}, {3, 4}, {4, 10}, {10, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 2},
                                       {5, 5}, {11, 11}, {1, 1}, {0, 0}, {12, 12}};
  for (const auto& [from, to] : cycle) EXPECT_EQ(JWQChartView::nextKlineTypeOfType(from), to) << from;

  // Starts from 11 and not from 1, so that the later return to 11 proves the type was remembered
  // and is no default.
  widget_->updateViewWithStock(stockA_, 11);
  widget_->switchBetweenMinuteAndKline();  // no K-line type yet: day
  EXPECT_EQ(widget_->type(), 2);
  widget_->switchBetweenKlineTimePeriod();
  EXPECT_EQ(widget_->type(), 3);
  widget_->switchBetweenMinuteAndKline();  // back to the last minute type
  EXPECT_EQ(widget_->type(), 11);
  widget_->switchBetweenKlineTimePeriod();  // from minute: to the last K-line type
  // Coming from a minute chart, the period switch restores 3 without stepping on; a step would
  // have given 4.
  EXPECT_EQ(widget_->type(), 3);
  widget_->didClickedBtnOfChartType(9);
  EXPECT_EQ(widget_->type(), 9);
  EXPECT_EQ(widget_->stock(), stockA_);
}

// The chart type changes only through updateViewWithStock: a tool bar's
// setNewChartType leaves the type, the content view and the registration.
TEST_F(ChartWidgetTest, SetNewChartTypeChangesNothing) {
  widget_->updateViewWithStock(stockA_, 2);
  auto* shown = widget_->chartContentView().get();
  const size_t logged = log_.size();
  const size_t registered = controller_->registered.size();
  // Covers another type of the same family, both minute types and 0.
  for (int type : {1, 3, 11, 0}) widget_->setNewChartType(type);
  EXPECT_EQ(widget_->type(), 2);
  EXPECT_EQ(widget_->chartContentView().get(), shown);
  // Types 1 and 11 did not even cause a minute view to be made.
  EXPECT_EQ(widget_->cachedMinuteView(), nullptr);
  EXPECT_EQ(log_.size(), logged);
  EXPECT_EQ(controller_->registered.size(), registered);
}

TEST_F(ChartWidgetTest, ToolBarButtonsSetTheirFlags) {
  widget_->updateViewWithStock(stockA_, 2);
  size_t from = log_.size();
  widget_->didClickedBtnCrossLineWithState(0);
  EXPECT_FALSE(widget_->showCrossDetailInfo());
  EXPECT_EQ(since(log_, from), std::vector<std::string>{"kline.setShowCrossInfoDetailWindow 0"});
  // Kind 1 is what the multiple-view preset sets. The log mark is taken after this call because
  // the setter itself forwards to the content view.
  widget_->setCrossLineInfoType(1);
  from = log_.size();
  widget_->didClickedBtnCrossLineWithState(1);  // a multiple view keeps its content view's flag
  // The widget's own flag turns on again although nothing is passed on, so the widget and its
  // content view may differ here.
  EXPECT_TRUE(widget_->showCrossDetailInfo());
  EXPECT_TRUE(since(log_, from).empty());
  widget_->didClickedBtnInfoMineWithState(1);
  EXPECT_TRUE(widget_->showInfoMine());
  widget_->didClickedBtnPriceLineWithState(1);
  EXPECT_TRUE(widget_->showPriceLine());
  EXPECT_TRUE(widget_->chartContentView()->showPriceLine());
}

// Settings made while a K-line chart is shown are stored in the widget without touching the view.
// The minute view receives them when it comes on screen.
TEST_F(ChartWidgetTest, HistoryMinuteSettingsReachOnlyTheMinuteViewOnScreen) {
  widget_->updateViewWithStock(stockA_, 2);
  size_t from = log_.size();
  widget_->setIsHistoryMinute(true);
  widget_->setDisplayHistoryMinuteTime(1234);
  EXPECT_TRUE(since(log_, from).empty());
  widget_->updateViewWithStock(stockA_, 1);
  from = log_.size();
  widget_->setDisplayHistoryMinuteTime(5678);
  const auto calls = since(log_, from);
  ASSERT_GE(calls.size(), 2u);
  // The time has to reach the view before updateWithTypeChanged, which would otherwise refresh it
  // with the old time.
  EXPECT_EQ(calls[0], "minute.setDisplayHistoryMinuteTime 5678");
  EXPECT_TRUE(contains(calls, "minute.updateWithTypeChanged"));
  EXPECT_TRUE(widget_->cachedMinuteView()->isHistoryMinute());
  EXPECT_TRUE(widget_->chartDataProtocolItem()->isHistoryMinute());
}

TEST_F(ChartWidgetTest, IndicatorGettersFollowTheKlineView) {
  // No view exists yet, so the getters answer from the widget's stored values, which the K-line
  // view then receives when it is made.
  widget_->setMainViewIndicatorType(11);
  widget_->setAryIndependentIndicatorType({2, 3});
  EXPECT_EQ(widget_->mainViewIndicatorType(), 11);
  EXPECT_EQ(widget_->aryIndependentIndicatorType(), (std::vector<int>{2, 3}));
  widget_->updateViewWithStock(stockA_, 2);
  auto kline = widget_->cachedKlineRootView();
  EXPECT_EQ(kline->mainViewIndicator(), 11);
  EXPECT_EQ(kline->aryIndependentIndicator(), (std::vector<int>{2, 3}));
  widget_->setMainViewIndicatorType(7);  // not an overlay: the view keeps its own
  EXPECT_EQ(widget_->mainViewIndicatorType(), 11);
  // The view keeps 5, 6, 8 and drops 4, while the widget stores all four. The getter therefore
  // changes its answer once the K-line view leaves the screen.
  widget_->setAryIndependentIndicatorType({4, 5, 6, 8});  // more than three: the last three
  EXPECT_EQ(widget_->aryIndependentIndicatorType(), (std::vector<int>{5, 6, 8}));
  widget_->updateViewWithStock(stockA_, 1);  // off screen: the stored list
  EXPECT_EQ(widget_->aryIndependentIndicatorType(), (std::vector<int>{4, 5, 6, 8}));
}

TEST_F(ChartWidgetTest, ContentViewFollowsTheFrameLessTheToolBar) {
  widget_->updateViewWithStock(stockA_, 2);
  widget_->setFrame({0, 0, 300, 150});
  EXPECT_EQ(widget_->chartContentView()->frame(), (Rect{0, 0, 300, 150}));
  // The bar's rect is worked out from the frame: 26 points high at the bottom of 150 gives y 124,
  // which is also the height left for the content.
  widget_->setToolBarView(std::make_shared<uikit::View>(widget_->defaultToolBarRect()));
  EXPECT_EQ(widget_->defaultToolBarRect(), (Rect{0, 124, 300, 26}));
  EXPECT_EQ(widget_->chartContentRect(), (Rect{0, 0, 300, 124}));
  // Called directly, so the test does not depend on when a layout pass would run.
  widget_->layoutSubviews();
  EXPECT_EQ(widget_->chartContentView()->frame(), (Rect{0, 0, 300, 124}));
}

// Uses chart data built from session tables and sets no logging factory, so the widget makes its
// own content views.
class ChartWidgetDataTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    stock_ = cachedStock(700, "00700", 1, 320000, 322000);
  }
  Tables tables_;
  std::shared_ptr<JQStock> stock_;
};

// Direction 1 moves to the next day that has data and 0 to the previous one. Where there is no
// such day, the time passed in comes back unchanged.
TEST_F(ChartWidgetDataTest, ShiftsBetweenTheDaysOfADayChart) {
  const auto days = weekdays(2021, 3, 1, 6);
  tables_.addSessions(2, days);
  auto data = filledChartData(tables_, 700, 2);
  CallLog log;
  auto controller = std::make_shared<FakeChartDataController>(&log);
  controller->data[{700, 2}] = data;
  auto widget = std::make_shared<JWQChartView>(Rect{0, 0, 320, 200});
  widget->setChartDataController(controller);
  widget->setDefaultViewParametersForiOSVertical();
  // Not a day chart on screen: the time itself.
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(1, hk(2021, 3, 2)), hk(2021, 3, 2));
  widget->updateViewWithStock(stock_, 2);
  const auto& index = data->arySectionIndex();
  // Guards the direct access to the second and third entries below.
  ASSERT_EQ(index.size(), days.size());
  const uint32_t first = index.front()->time(), second = index[1]->time(), last = index.back()->time();
  // Five hours into the second day, to show that a time is matched to the day containing it and
  // need not equal a section's start.
  const uint32_t middleOfSecond = second + 5 * 3600;
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(1, middleOfSecond), index[2]->time());
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(0, middleOfSecond), first);
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(0, first), first);  // none before the first day
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(1, last), last);    // none after the last
  EXPECT_EQ(widget->shiftKDayTimeWithDirection(1, hk(2020, 1, 1)), hk(2020, 1, 1));  // a day without data
}

TEST_F(ChartWidgetDataTest, RegistersWithARealControllerAndLetsGoWhenDestroyed) {
  // Clears chart data stored by earlier runs, so the three sections counted below come from this
  // test's own sessions.
  JQChartDataCacheStore::cleanupLocalData(false);
  tables_.addSessions(1, weekdays(2021, 3, 1, 3));
  JQChartDataController controller(tables_.source(), &engine().stores(),
                                   ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  // With the network reported as unreachable the fetch has nothing to wait for, which the spinner
  // check below relies on.
  controller.setNetworkReachable([] { return false; });
  controller.setSuspendTableRequester([](const std::shared_ptr<JQTimeTableSuspend>&) {});
  {
    // The widget lives in an inner block so that it is destroyed while the controller still exists
    // and its list of views can be checked afterwards.
    auto widget = std::make_shared<JWQChartView>(Rect{0, 0, 320, 200});
    widget->setChartDataController(JWQChartDataControlling::adapting(controller));
    widget->setDefaultViewParametersForiOSVertical();
    widget->updateViewWithStock(stock_, 11);
    ASSERT_EQ(controller.aryViewCtrl().size(), 1u);
    EXPECT_EQ(controller.aryViewCtrl().front(), widget->chartDataProtocolItem());
    const auto& data = widget->chartContentView()->chartData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->aryDataSections().size(), 3u);
    // No network: nothing to wait for, the latest days show at once.
    EXPECT_FALSE(widget->chartContentView()->isFetchingChartData());
    // One day gives 331 minutes: 151 from 09:30 to 12:00 and 180 from 13:01 to 16:00, both ends
    // included. Three days make 993 items.
    EXPECT_EQ(widget->chartContentView()->aryCachedVisibleItems().size(), 3u * 331u);
    // Registered already: the controller refuses the proxy a second time.
    EXPECT_EQ(controller.registerView(widget->chartDataProtocolItem()), nullptr);
  }
  EXPECT_TRUE(controller.aryViewCtrl().empty());
}

}  // namespace
