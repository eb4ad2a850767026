#include "ui/quote/JWKLineController.h"

// Before Qt's headers, whose keyword macros would take the helpers' names.
#include "tests/ui/chart/ChartUiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "engine/core/JQStockSimple.h"
#include "engine/core/JQTicker.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWQMinuteView.h"
#include "ui/kit/JWSegment.h"
#include "ui/quote/JWChartLanscapeController.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWTransactionView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
using namespace quoteviewtest;
using namespace quotescreentest;

namespace {

class ChartPanelTest : public QuoteScreenTest {
 protected:
  void SetUp() override {
    QuoteScreenTest::SetUp();
    stock_ = makeStock(300, "QK300");
    quote_ = push(stock_);
    panel_ = quote_->chartPanel();
  }
  // The screen ends before the case's engine, as the program's screens do.
  void TearDown() override {
    panel_ = nullptr;
    quote_.reset();
    QuoteScreenTest::TearDown();
  }
  void giveTicks(int n) {
    JQStock::Tickers ticks;
    for (int i = 0; i < n; ++i) {
      auto t = std::make_shared<JQTicker>();
      t->setKey(uint32_t(i + 1));
      t->setPrice(10'000);
      t->setVolume(100);
      ticks.push_back(t);
    }
    stock_->setTickers(std::move(ticks));
    pump();
  }
  // A tap on the chart the panel shows.
  void tapChart() {
    const int type = panel_->chartType();
    View& chart = type == 1 || type == 11 ? *panel_->minuteView() : *panel_->klineView();
    advance(0.4);
    touches().tap(uitest::centreOnScreen(chart));
    pump();
  }
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JWQuoteController> quote_;
  JWKLineController* panel_ = nullptr;
};

TEST_F(ChartPanelTest, LoadingShowsTheIntradayChartBesideTheTicksWhileThereAreTicks) {
  EXPECT_EQ(panel_->chartType(), 1);
  EXPECT_EQ(panel_->segment()->selectedSegmentIndex(), 0);
  EXPECT_TRUE(panel_->klineView()->isHidden());
  EXPECT_FALSE(panel_->minuteView()->isHidden());
  EXPECT_EQ(panel_->minuteView()->stock(), stock_);
  EXPECT_EQ(panel_->transactionView()->stock(), stock_);
  EXPECT_EQ(panel_->minuteView()->frame().width(), 310) << "no ticks yet";
  EXPECT_TRUE(panel_->transactionView()->isHidden());
  giveTicks(3);
  EXPECT_EQ(panel_->minuteView()->frame(), (Rect{0, 35, 190, 150}));
  EXPECT_FALSE(panel_->transactionView()->isHidden());
  EXPECT_EQ(panel_->klineView()->stock(), stock_) << "the hidden K-line keeps its subscription";
}

TEST_F(ChartPanelTest, MinuteChoicesAndSegmentsSetTheTypeAndTheRootTitle) {
  Button& root = *panel_->minuteRootButton();
  panel_->onMinuteRootButton(&root);
  advance(0.45);
  EXPECT_EQ(panel_->minuteDropDown()->frame(), (Rect{250, 30, 70, 135}));  // open

  panel_->minuteButton(1)->sendActionsForControlEvents(ControlEventTouchUpInside);
  advance(0.45);
  EXPECT_EQ(panel_->chartType(), 6);
  EXPECT_EQ(root.titleForState(ControlStateNormal), "5分");
  EXPECT_EQ(root.titleColorForState(ControlStateNormal), Color::rgb(217, 217, 217));
  EXPECT_EQ(panel_->segment()->selectedSegmentIndex(), 0) << "the index stays, no segment shows selected";
  EXPECT_EQ(panel_->minuteDropDown()->frame(), (Rect{250, -135, 70, 135}));  // closed
  EXPECT_EQ(panel_->klineView()->type(), 6);
  EXPECT_FALSE(panel_->klineView()->isHidden());
  EXPECT_EQ(panel_->transactionView()->stock(), nullptr) << "ticks only in the intraday chart";
  EXPECT_EQ(panel_->minuteView()->stock(), nullptr);

  panel_->onMinuteRootButton(&root);
  advance(0.45);
  panel_->segment()->setSelectedSegmentIndex(2);  // 日K
  advance(0.45);
  EXPECT_EQ(panel_->chartType(), 2);
  EXPECT_EQ(panel_->minuteDropDown()->frame(), (Rect{250, -135, 70, 135}));  // closed
  EXPECT_EQ(root.titleForState(ControlStateNormal), "分钟");
  EXPECT_EQ(root.titleColorForState(ControlStateNormal), Color::rgb(112, 120, 139));

  const int before = charts_->registrations;
  panel_->segment()->setSelectedSegmentIndex(2);
  EXPECT_EQ(charts_->registrations, before) << "the type shown again reloads nothing";
  panel_->segment()->setSelectedSegmentIndex(1);
  EXPECT_EQ(panel_->chartType(), 11);
}

TEST_F(ChartPanelTest, ATapOpensTheLandscapeScreenAndTheBackButtonReturnsToTheTypeBefore) {
  panel_->segment()->setSelectedSegmentIndex(3);  // 周K
  advance(0.35);
  std::shared_ptr<View> rootView = root_->view();
  tapChart();
  auto landscape = panel_->landscapeController();
  ASSERT_TRUE(landscape);
  EXPECT_EQ(landscape->view()->superview(), window_.get());
  EXPECT_EQ(rootView->superview(), nullptr);
  EXPECT_TRUE(Screen::isStatusBarHidden());
  advance(0.55);
  EXPECT_TRUE(landscape->isShowing());
  EXPECT_EQ(panel_->klineView()->stock(), nullptr) << "the portrait chart gives up its subscription";
  EXPECT_EQ(landscape->stock(), stock_);
  EXPECT_EQ(landscape->chartAppearType(), 3);
  EXPECT_EQ(landscape->klineTypeSeg()->selectedSegmentIndex(), 2);
  EXPECT_EQ(landscape->chartView()->type(), 3);
  EXPECT_FALSE(landscape->indicatorTypesView()->isHidden());

  // Real landscape geometry: three areas turned a quarter turn.
  EXPECT_EQ(landscape->view()->frame(), (Rect{0, 0, 320, 480}));
  const auto near = [](const Rect& a, const Rect& b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 &&
           std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
  };
  EXPECT_TRUE(near(landscape->topView()->frame(), {275, 0, 45, 480}));
  EXPECT_TRUE(near(landscape->middleView()->frame(), {30, 0, 245, 480}));
  EXPECT_TRUE(near(landscape->bottomView()->frame(), {0, 0, 30, 480}));
  EXPECT_EQ(landscape->chartView()->frame().width(), 472);
  // The name reads along the long side: its first point is at the screen's top right.
  const Point nameOrigin = landscape->nameLabel()->convertPointToView({0, 0}, nullptr);
  EXPECT_NEAR(nameOrigin.x, 320 - 2, 1e-6);
  EXPECT_NEAR(nameOrigin.y, 8, 1e-6);

  landscape->klineTypeSeg()->setSelectedSegmentIndex(3);  // 月K
  EXPECT_EQ(landscape->chartView()->type(), 4);
  int posted = -1;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      JWChartLanscapeController::kNotifyResetChartViewRequest, nullptr,
      [&](const platform::Notification& n) { posted = int(n.userInfo.getInt64(kChartViewType).value_or(-1)); });
  landscape->backButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(posted, 3) << "the type it was opened with";
  EXPECT_EQ(rootView->superview(), window_.get());
  EXPECT_FALSE(JWChartLanscapeController::isExistSharedInstance());
  advance(0.55);
  EXPECT_EQ(landscape->view()->superview(), nullptr);
  EXPECT_FALSE(landscape->isShowing());
  EXPECT_EQ(landscape->chartView()->stock(), nullptr);
  EXPECT_EQ(panel_->chartType(), 3);
  EXPECT_EQ(panel_->klineView()->stock(), stock_);
  EXPECT_EQ(panel_->klineView()->type(), 3);
  EXPECT_FALSE(Screen::isStatusBarHidden());
}

// The index panel, opened over the screen, has a chart of its own: a tap on
// it is no tap on the screen's chart and opens no landscape chart of the
// screen's stock.
TEST_F(ChartPanelTest, ATapOnTheIndexPanelsChartOpensNoLandscapeChart) {
  auto index = JQAppData::shareInstance()->stockByCode(JWIndexController::kHengSengCode);
  if (!index) index = makeStock(301, JWIndexController::kHengSengCode, 6);
  JWIndexController& indexPanel = *quote_->indexPanel();
  advance(0.4);
  touches().tap(uitest::centreOnScreen(*indexPanel.expandButton()));
  advance(0.5);
  ASSERT_TRUE(indexPanel.isExpanded());
  ASSERT_NE(indexPanel.minuteChartView(), nullptr);
  ASSERT_EQ(indexPanel.minuteChartView()->stock(), index);
  advance(0.4);
  touches().tap(uitest::centreOnScreen(*indexPanel.minuteChartView()));
  advance(0.6);
  EXPECT_EQ(panel_->landscapeController(), nullptr);
  EXPECT_FALSE(Screen::isStatusBarHidden());

  // The screen's own chart still opens it, with the screen's stock.
  indexPanel.onChangeStatusButton(nullptr);
  advance(0.5);
  tapChart();
  auto landscape = panel_->landscapeController();
  ASSERT_TRUE(landscape);
  EXPECT_EQ(landscape->stock(), stock_);
  advance(0.55);
}

TEST_F(ChartPanelTest, LandscapeFromTheIntradayChartHidesTheIndicatorsAndAppliesThemOnLeavingIt) {
  tapChart();
  auto landscape = panel_->landscapeController();
  ASSERT_TRUE(landscape);
  advance(0.55);
  EXPECT_TRUE(landscape->indicatorTypesView()->isHidden());
  landscape->independantIndicatorSeg()->setSelectedSegmentIndex(1);  // MACD
  landscape->mainIndicatorSeg()->setSelectedSegmentIndex(1);         // BOLL
  landscape->klineTypeSeg()->setSelectedSegmentIndex(1);             // 日K
  EXPECT_FALSE(landscape->indicatorTypesView()->isHidden());
  EXPECT_EQ(landscape->chartView()->type(), 2);
  EXPECT_EQ(landscape->chartView()->mainViewIndicatorType(), 10);
  EXPECT_EQ(landscape->chartView()->aryIndependentIndicatorType(), std::vector<int>{2});

  // The indicator bar slides over the chart types and back.
  const Rect out = landscape->indicatorOutFrame();
  EXPECT_EQ(out.x(), 442);
  landscape->onIndicatorRootButton();
  advance(0.35);
  EXPECT_EQ(landscape->indicatorTypesView()->frame().x(), 48);
  EXPECT_FALSE(landscape->isKlineTypesViewAppear());
  landscape->onIndicatorRootButton();
  advance(0.35);
  EXPECT_EQ(landscape->indicatorTypesView()->frame().x(), 442);
  EXPECT_TRUE(landscape->isKlineTypesViewAppear());
  landscape->onBackButton();
  advance(0.55);
}

// On the desktop the window itself turns to landscape while the chart is
// shown, and a click lands on what the user sees there: the back button at
// the landscape window's top right corner.
TEST_F(ChartPanelTest, TheWindowTurnsToLandscapeWithTheChartAndBack) {
  HostWidget host({320, 480}, 1.0);
  const auto click = [&host](QPointF at) {
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, at, host.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(&host, &event);
    }
  };
  panel_->segment()->setSelectedSegmentIndex(3);  // 周K
  advance(0.35);
  EXPECT_FALSE(Screen::isDisplayTurned());
  tapChart();
  auto landscape = panel_->landscapeController();
  ASSERT_TRUE(landscape);
  EXPECT_TRUE(Screen::isDisplayTurned());
  EXPECT_EQ(host.width(), 480);
  EXPECT_EQ(host.height(), 320);
  advance(0.55);
  JWTipsView::removeAllTips();
  advance(2.5);
  JWTipsView::removeAllTips();
  advance(2.5);

  // The name reads from the top left of the landscape window.
  const Point name = landscape->nameLabel()->convertPointToView({1, 1}, nullptr);
  const QPointF shown = host.placement().toWidget.map(QPointF(name.x, name.y));
  EXPECT_NEAR(shown.x(), 8 + 1, 1e-6);
  EXPECT_NEAR(shown.y(), 2 + 1, 1e-6);

  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      JWChartLanscapeController::kNotifyResetChartViewRequest, nullptr, [&](const platform::Notification&) { ++posted; });
  click({480 - 31, 13});  // "返回", at the top right as the user sees it
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(Screen::isDisplayTurned());
  EXPECT_EQ(host.width(), 320);
  EXPECT_EQ(host.height(), 480);
  advance(0.55);
  EXPECT_EQ(panel_->klineView()->stock(), stock_);
}

// The six figures share the second line up to the back button's column:
// none stands under "返回", and every caption shows its whole text.
TEST_F(ChartPanelTest, TheLandscapeFiguresStandLeftOfTheBackButton) {
  tapChart();
  auto landscape = panel_->landscapeController();
  ASSERT_TRUE(landscape);
  advance(0.55);
  const double buttonLeft = landscape->backButton()->frame().minX();
  for (Label* value : {landscape->highLabel(), landscape->lowLabel(), landscape->openPriceLabel(),
                       landscape->closePriceLabel(), landscape->volumnLabel(), landscape->turnoverLabel()}) {
    EXPECT_LE(value->frame().maxX(), buttonLeft) << value->text();
    EXPECT_GT(value->frame().width(), 30);
    EXPECT_GE(value->frame().minY(), landscape->backButton()->frame().maxY());
  }
  int captions = 0;
  for (const auto& v : landscape->topView()->subviews()) {
    auto* caption = dynamic_cast<Label*>(v.get());
    if (!caption || caption->text().find(':') == std::string::npos) continue;
    ++captions;
    EXPECT_LE(caption->frame().maxX(), buttonLeft) << caption->text();
    EXPECT_GE(caption->frame().width(), caption->font().sizeOfText(caption->text()).width) << caption->text();
  }
  EXPECT_EQ(captions, 6);
  landscape->onBackButton();
  advance(0.55);
}

// On the 480-point screen the two root buttons keep their titles a point
// off their right edge; on the taller screen they do not.
TEST_F(ChartPanelTest, TheRootButtonsTitleInsetOnTheShortScreen) {
  const EdgeInsets onePoint{0, 0, 0, 1};
  auto shortScreen = std::make_shared<JWChartLanscapeController>();
  shortScreen->view();
  EXPECT_EQ(shortScreen->chartTypeRootButton()->titleEdgeInsets(), onePoint);
  EXPECT_EQ(shortScreen->indicatorRootButton()->titleEdgeInsets(), onePoint);
  Screen::setBounds({320, 568});
  auto tallScreen = std::make_shared<JWChartLanscapeController>();
  tallScreen->view();
  Screen::setBounds({320, 480});
  EXPECT_EQ(tallScreen->chartTypeRootButton()->titleEdgeInsets(), EdgeInsets{});
  EXPECT_EQ(tallScreen->indicatorRootButton()->titleEdgeInsets(), EdgeInsets{});
}

TEST(LandscapeFigures, SegmentIndexesAndPriceTexts) {
  const std::pair<int, int> indexes[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {10, 4}, {6, 5},
                                         {7, 6}, {8, 7}, {9, 8}, {11, 1}, {5, 1}, {0, 1}};
  for (auto [type, index] : indexes) EXPECT_EQ(JWChartLanscapeController::segmentIndexForChartType(type), index) << type;

  auto stock = std::make_shared<JQStock>();
  const auto quote = [&](uint32_t lastClose, uint32_t price) {
    stock->setLastClosePrice(lastClose);
    stock->setPrice(price);
    stock->updatePercent();
    return JWChartLanscapeController::priceTexts(*stock);
  };
  EXPECT_EQ(quote(1'000'000, 1'234'567), (std::array<std::string, 3>{"1234.57", "+234.567", "+23.457%"}));
  EXPECT_EQ(quote(1'000'000, 999'999)[0], "999.999");
  EXPECT_EQ(quote(1'000'000, 900'000)[1], "-100.000");
  stock->setStockType(6);
  EXPECT_EQ(quote(17'350'000, 17'500'300), (std::array<std::string, 3>{"17500.3", "+150.3", "+0.87%"}));
}

// ---- dragging and wheeling the charts

// A quote screen whose charts are handed years of day K-lines and a day of
// minutes, as the chart cache hands them over.
class ChartHistoryTest : public QuoteScreenTest {
 protected:
  void SetUp() override {
    QuoteScreenTest::SetUp();
    stock_ = charttestui::cachedStock(7'700'000'301ull, "QD301", 1, 320'000, 324'600);
    tables_.addSessions(2, charttestui::weekdays(2018, 1, 8, 600));
    tables_.addSessions(1, charttestui::weekdays(2021, 3, 1, 5));
    charts_->data[{stock_->ID(), 2}] = charttestui::filledChartData(tables_, stock_->ID(), 2);
    charts_->data[{stock_->ID(), 1}] = charttestui::filledChartData(tables_, stock_->ID(), 1);
  }
  // The day K-line on the quote screen: its content view.
  JWQChartContentView& dayKLine(JWQuoteController& quote) {
    quote.chartPanel()->segment()->setSelectedSegmentIndex(2);  // 日K
    advance(0.35);
    return *quote.chartPanel()->klineView()->chartContentView();
  }
  // A drag across the chart, in steps as a finger moves.
  void dragAcross(Point from, double by) {
    touches().touchBegan(1, from);
    for (int i = 1; i <= 10; ++i) {
      touches().touchMoved(1, {from.x + by * i / 10, from.y});
      advance(1.0 / 60);
    }
    touches().touchEnded(1, {from.x + by, from.y});
    advance(1.0);
  }
  static uint32_t lastShown(const JWQChartContentView& chart) {
    const auto& items = chart.aryCachedVisibleItems();
    return items.empty() || !items.back() ? 0 : items.back()->time();
  }
  charttestui::Tables tables_;
  std::shared_ptr<JQStock> stock_;
};

// The way back (a rightward drag on a screen opened without a list) and the
// switch to the next stock (leftward, with a list) are drags of the screen;
// begun on a K-line chart, the drag moves the chart and leaves the screen.
TEST_F(ChartHistoryTest, ASidewaysDragOnTheKLinePansTheChartNotTheScreen) {
  auto other = charttestui::cachedStock(7'700'000'302ull, "QD302", 1, 100'000, 101'000);
  user_->setWatchStocks({stock_, other});
  struct Case {
    const char* what;
    int from;
    double by;
  } cases[] = {{"opened without a list, dragged right", 0, 150},
               {"opened from the watch list, dragged left", 10, -150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto quote = push(stock_, c.from);
    JWQChartContentView& chart = dayKLine(*quote);
    ASSERT_FALSE(chart.aryCachedVisibleItems().empty());
    if (c.by < 0) chart.shiftDataRangeWithDirection(-1, 200);  // room to drag towards newer bars
    const uint32_t before = lastShown(chart);
    const auto stacked = nav_->viewControllers().size();
    dragAcross(uitest::centreOnScreen(chart), c.by);
    EXPECT_EQ(nav_->viewControllers().size(), stacked) << "the screen stays";
    EXPECT_EQ(nav_->viewControllers().back(), quote);
    EXPECT_EQ(quote->stock(), stock_) << "no switch to another stock";
    EXPECT_EQ(nav_->view()->frame().x(), 0);
    if (c.by > 0) {
      EXPECT_LT(lastShown(chart), before) << "older bars came in from the left";
    } else {
      EXPECT_GT(lastShown(chart), before) << "newer bars came in from the right";
    }
    nav_->popViewControllerAnimated(false);
    advance(0.5);
  }
}

// The desktop's wheel over a chart: turned away it zooms in (fewer, wider
// bars), towards the user out; turned sideways (or with Shift) it pans; over
// the intraday chart, which does not pan, it shows more or fewer days.
TEST_F(ChartHistoryTest, TheWheelZoomsAndPansTheChartsOnTheDesktop) {
  HostWidget host({320, 480}, 1.0);
  const auto wheel = [&host](Point at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF p(at.x, at.y);
    QWheelEvent event(p, host.mapToGlobal(p), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&host, &event);
  };
  auto quote = push(stock_);
  JWQChartContentView& intraday = *quote->chartPanel()->minuteView()->chartContentView();
  auto* minute = dynamic_cast<JWQMinuteView*>(&intraday);
  ASSERT_TRUE(minute);
  EXPECT_EQ(minute->currentDisplayDayCount(), 1);
  wheel(uitest::centreOnScreen(intraday), {0, -120});
  EXPECT_EQ(minute->currentDisplayDayCount(), 2) << "towards the user: more days";
  wheel(uitest::centreOnScreen(intraday), {0, 120});
  EXPECT_EQ(minute->currentDisplayDayCount(), 1);
  EXPECT_EQ(nav_->viewControllers().back(), quote);

  JWQChartContentView& chart = dayKLine(*quote);
  const Point at = uitest::centreOnScreen(chart);
  const size_t shown = chart.aryCachedVisibleItems().size();
  wheel(at, {0, 120});
  const size_t zoomedIn = chart.aryCachedVisibleItems().size();
  EXPECT_LT(zoomedIn, shown) << "away from the user: fewer, wider bars";
  wheel(at, {0, -120});
  wheel(at, {0, -120});
  EXPECT_GT(chart.aryCachedVisibleItems().size(), zoomedIn) << "towards the user: more bars";

  const uint32_t newest = lastShown(chart);
  wheel(at, {0, 120}, Qt::ShiftModifier);
  const uint32_t panned = lastShown(chart);
  EXPECT_LT(panned, newest) << "with Shift the picture follows the wheel as a drag: older bars come in";
  wheel(at, {-120, 0});
  EXPECT_GT(lastShown(chart), panned) << "a sideways turn pans back";
  EXPECT_EQ(quote->tableView()->contentOffset().y, 0) << "the page stays where it was";
  EXPECT_EQ(nav_->viewControllers().back(), quote);
}

// Turned to landscape, the wheel still zooms and pans the chart the user
// sees, whichever way the desktop turns it: the picture follows a sideways
// turn as it follows a drag across the turned window (to the right, older
// bars come in from the left).
TEST_F(ChartHistoryTest, TheWheelZoomsAndPansTheLandscapeChart) {
  HostWidget host({320, 480}, 1.0);
  auto quote = push(stock_);
  dayKLine(*quote);
  platform::Dictionary info;
  info.set(kChartViewType, 2u);
  info.set(kChartViewStockKey, stock_);
  platform::NotificationCenter::defaultCenter().post(kNotifyChartViewTapped, nullptr, std::move(info));
  auto landscape = quote->chartPanel()->landscapeController();
  ASSERT_TRUE(landscape);
  advance(0.55);
  JWTipsView::removeAllTips();
  advance(2.5);
  JWTipsView::removeAllTips();
  ASSERT_TRUE(Screen::isDisplayTurned());
  JWQChartContentView& chart = *landscape->chartView()->chartContentView();
  const size_t shown = chart.aryCachedVisibleItems().size();
  ASSERT_GT(shown, 0u);
  // The chart's middle as the turned window shows it.
  const Point mid = uitest::centreOnScreen(chart);
  const QPointF p = host.placement().toWidget.map(QPointF(mid.x, mid.y));
  const auto wheel = [&](QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(p, host.mapToGlobal(p), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&host, &event);
  };
  wheel({0, 120}, {}, Qt::NoModifier);
  EXPECT_LT(chart.aryCachedVisibleItems().size(), shown) << "away from the user: fewer, wider bars";

  struct Turn {
    const char* what;
    QPoint angle, pixels;
    Qt::KeyboardModifiers modifiers;
    bool older;  // the picture moves right: older bars come in
  } turns[] = {
      {"the wheel away from the user with Shift", {0, 120}, {}, Qt::ShiftModifier, true},
      {"the wheel towards the user with Shift", {0, -120}, {}, Qt::ShiftModifier, false},
      {"a tilt one way", {120, 0}, {}, Qt::NoModifier, true},
      {"a tilt the other way", {-120, 0}, {}, Qt::NoModifier, false},
      {"a touchpad's stroke one way", {160, 0}, {40, 0}, Qt::NoModifier, true},
      {"a touchpad's stroke the other way", {-160, 0}, {-40, 0}, Qt::NoModifier, false},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    const uint32_t before = lastShown(chart);
    const size_t count = chart.aryCachedVisibleItems().size();
    wheel(t.angle, t.pixels, t.modifiers);
    if (t.older) {
      EXPECT_LT(lastShown(chart), before);
    } else {
      EXPECT_GT(lastShown(chart), before);
    }
    EXPECT_EQ(chart.aryCachedVisibleItems().size(), count) << "a pan, not a zoom";
  }
  EXPECT_TRUE(Screen::isDisplayTurned()) << "the landscape screen stays";
  landscape->onBackButton();
  advance(0.55);
}

}  // namespace
