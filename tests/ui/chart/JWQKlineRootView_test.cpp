// The K-line root view: how the panes share the height, the drawing
// rectangles, switching panes and overlays, the zoom and fit steps, pinch
// and pan, the range kept per chart type, the intraday reserve, the throttle
// on recomputing indicators for pushed data and the 90 s hold after the user
// moved the range.

#include "ui/chart/JWQKlineRootView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/chart/JQChartDataSectionIndex.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQDataUpdateMarker.h"
#include "engine/core/JQAppData.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWQChartHeaderView.h"
#include "ui/chart/JWQCrossInfoWindow.h"
#include "ui/chart/JWQKlineMainView.h"
#include "ui/chart/JWQKlineSnapshotView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"
// After the chart helpers, whose names Qt's keyword macros would take.
#include "tests/ui/chart/KeptPictureCheck.h"

using namespace charttestui;
using uikit::Rect;

namespace {

class KlineRootViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    klinetest::useDefaultIndicatorSettings();
    stock_ = cachedStock(700, "00700", 1, 320000, 321000);
  }
  void TearDown() override {
    JQAppData::shareInstance()->setServerTime(std::nullopt);
    EngineUiTest::TearDown();
  }

  // A day K-line view of `width` points showing `days` days of data.
  std::shared_ptr<JWQKlineRootView> dayView(double width, int days, bool snapshot = false) {
    tables_.addSessions(2, weekdays(2019, 1, 7, days));
    data_ = filledChartData(tables_, 700, 2);
    auto view = std::make_shared<JWQKlineRootView>(Rect{0, 0, width, 300}, snapshot, false, 4);
    view->setStock(stock_);
    view->setType(2);
    view->setChartData(data_);
    return view;
  }

  static std::vector<int> paneTypes(const JWQKlineRootView& v) { return v.aryIndependentIndicator(); }

  Tables tables_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQChartData> data_;
};

// ---- layout ----

TEST_F(KlineRootViewTest, PanesShareTheHeightAboveTheTimeAxis) {
  // A = 550 points above the time axis.
  constexpr double H = 564, A = 550;
  for (bool strip : {false, true}) {
    for (int panes = 0; panes <= 3; ++panes) {
      SCOPED_TRACE(testing::Message() << panes << " panes, strip " << strip);
      JWQKlineRootView view(Rect{0, 0, 320, H}, strip, false, 3);
      for (int t = 1; t <= panes; ++t) view.toggleIndicatorType(t + 1);
      if (strip) view.toggleSnapshotView();
      ASSERT_EQ(view.aryTechAnalyseIndicatorView().size(), static_cast<size_t>(panes));
      const double U = 2.5 + panes + (strip ? 0.5 : 0);
      const double s = strip ? std::floor(A * 0.5 / U) : 0;
      const double h = A / U;
      EXPECT_EQ(view.klineMainView()->frame().origin, (uikit::Point{0, 0}));
      EXPECT_NEAR(view.klineMainView()->frame().height(), H - 14 - s - panes * h, 1e-9);
      EXPECT_EQ(view.klineMainView()->frame().width(), 320);
      // Each pane stands directly below the one before; the last ends at the time axis.
      double top = view.klineMainView()->frame().maxY();
      for (const auto& pane : view.aryTechAnalyseIndicatorView()) {
        EXPECT_NEAR(pane->frame().y(), top, 1e-9);
        EXPECT_NEAR(pane->frame().height(), h, 1e-9);
        EXPECT_EQ(pane->frame().width(), 320);
        top = pane->frame().maxY();
      }
      EXPECT_NEAR(top, H - 14 - s, 1e-9);
      if (strip) {
        EXPECT_EQ(view.snapshotView()->frame(), (Rect{0, H - s, 320, s}));
        EXPECT_TRUE(view.isSnapshotViewOn());
      }
    }
  }
  // Three panes, no strip: the main pane 2.5/5.5 of A, each pane 1/5.5.
  JWQKlineRootView three(Rect{0, 0, 320, H}, false, false, 4);
  three.toggleIndicatorType(2);
  three.toggleIndicatorType(3);
  EXPECT_NEAR(three.klineMainView()->frame().height(), 250, 1e-9);
  for (const auto& pane : three.aryTechAnalyseIndicatorView()) EXPECT_NEAR(pane->frame().height(), 100, 1e-9);
}

TEST_F(KlineRootViewTest, DrawingRectanglesWithAndWithoutHeadersAndStrip) {
  struct Case {
    bool strip, bar, infoMine;
    Rect graph, timeline, crossInfo;
  };
  // 320 × 300, labels on the left (margin 40), the volume pane on; the
  // strip gets 0.5 / 4 of 286 points, 35 when truncated.
  const Case cases[] = {
      {false, false, false, {40, 14, 280, 286}, {40, 0, 280, 14}, {0, 0, 320, 300}},
      {false, true, false, {40, 14, 280, 272}, {40, 0, 280, 14}, {0, 0, 320, 286}},
      {false, true, true, {40, 14, 280, 272}, {40, 0, 280, 14}, {0, 0, 320, 274}},
      {true, false, false, {40, 49, 280, 251}, {40, 35, 280, 14}, {0, 35, 320, 265}},
      {true, true, false, {40, 49, 280, 237}, {40, 35, 280, 14}, {0, 35, 320, 251}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.strip << " bar " << c.bar << " mine " << c.infoMine);
    JWQKlineRootView view(Rect{0, 0, 320, 300}, c.strip, c.bar, 4);
    if (c.strip) view.toggleSnapshotView();
    view.setShowInfoMine(c.infoMine);
    EXPECT_EQ(view.graphRect(), c.graph);
    EXPECT_EQ(view.timelineRect(), c.timeline);
    EXPECT_EQ(view.crossInfoDrawRect(), c.crossInfo);
    // Landscape panes carry a header; portrait ones none.
    EXPECT_EQ(view.klineMainView()->headerView() != nullptr, c.bar);
    EXPECT_EQ(view.aryTechAnalyseIndicatorView().front()->headerView() != nullptr, c.bar);
  }
}

// ---- choosing indicators ----

TEST_F(KlineRootViewTest, TogglingPanesAndOverlays) {
  JWQKlineRootView view(Rect{0, 0, 320, 400}, false, false, 4);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{1}));  // the volume pane comes with the view
  view.toggleIndicatorType(2);
  view.toggleIndicatorType(3);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{1, 2, 3}));
  // A fourth pane drops the topmost and goes to the bottom.
  view.toggleIndicatorType(8);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{2, 3, 8}));
  EXPECT_EQ(view.aryHeightUnitOfIndicatorView().size(), 3u);
  // A pane already shown goes away.
  view.toggleIndicatorType(3);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{2, 8}));
  EXPECT_EQ(view.aryHeightUnitOfIndicatorView().size(), 2u);
  // Types outside 1 to 12 and 0 change nothing.
  view.toggleIndicatorType(0);
  view.toggleIndicatorType(13);
  view.toggleIndicatorType(-1);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{2, 8}));

  // Overlays: a second toggle switches it off, another type replaces it.
  view.toggleIndicatorType(10);
  EXPECT_EQ(view.mainViewIndicator(), 10);
  view.toggleIndicatorType(9);
  EXPECT_EQ(view.mainViewIndicator(), 9);
  EXPECT_EQ(view.arySelectedIndicatorType(), (std::vector<int>{2, 8, 9}));
  view.toggleIndicatorType(9);
  EXPECT_EQ(view.mainViewIndicator(), 0);
  EXPECT_EQ(view.arySelectedIndicatorType(), (std::vector<int>{2, 8}));
  // A pane type is no overlay.
  view.setMainViewIndicator(12);
  view.setMainViewIndicator(3);
  EXPECT_EQ(view.mainViewIndicator(), 12);

  // A list: every pane off, then each listed type toggled; a doubled type
  // goes on and off again, more than three keep the last three.
  view.setAryIndependentIndicator({4, 5, 4});
  EXPECT_EQ(paneTypes(view), (std::vector<int>{5}));
  view.setAryIndependentIndicator({1, 2, 3, 6, 7});
  EXPECT_EQ(paneTypes(view), (std::vector<int>{3, 6, 7}));
  view.setAryIndependentIndicator({});
  EXPECT_TRUE(paneTypes(view).empty());
  EXPECT_NEAR(view.klineMainView()->frame().height(), 400 - 14, 1e-9);

  // The close button of a pane removes it; a missing pane is ignored.
  view.setAryIndependentIndicator({2, 7});
  view.indicatorViewDidClickedCloseButton(view.aryTechAnalyseIndicatorView().front().get());
  view.indicatorViewDidClickedCloseButton(nullptr);
  EXPECT_EQ(paneTypes(view), (std::vector<int>{7}));

  EXPECT_EQ(&JWQKlineRootView::aryAllIndicatorType(), &JWQKlineRootView::aryAllIndicatorType());
  EXPECT_EQ(JWQKlineRootView::aryAllIndicatorType(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // A stock-detail host starts without the volume pane.
  EXPECT_TRUE(paneTypes(JWQKlineRootView(Rect{0, 0, 320, 400}, false, false, 3)).empty());
}

// The legend of the candle pane shows what the overlay is, and nothing once
// the overlay is switched off: no title and no line names left behind.
TEST_F(KlineRootViewTest, LegendLeavesWithTheOverlay) {
  JWQKlineRootView view(Rect{0, 0, 480, 240}, false, true, 4);
  const auto header = std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(view.klineMainView()->headerView());
  ASSERT_TRUE(header);
  const auto shownTexts = [&] {
    std::vector<std::string> texts;
    for (const auto& field : header->subviews()) {
      auto* label = dynamic_cast<uikit::Label*>(field.get());
      if (label && label->superview() && !label->isHidden() && !label->text().empty()) texts.push_back(label->text());
    }
    return texts;
  };
  const auto shows = [&](const std::string& text) {
    const auto texts = shownTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  view.toggleIndicatorType(12);
  EXPECT_TRUE(shows("SAR(4,2,20)"));
  EXPECT_TRUE(shows("BB:"));
  view.toggleIndicatorType(12);  // switched off
  EXPECT_EQ(view.mainViewIndicator(), 0);
  EXPECT_FALSE(shows("SAR(4,2,20)"));
  EXPECT_FALSE(shows("BB:"));
  view.toggleIndicatorType(9);
  EXPECT_FALSE(shows("BB:"));
  EXPECT_TRUE(shows("MA5:"));
  view.toggleIndicatorType(9);
  EXPECT_FALSE(shows("MA5:"));
  EXPECT_FALSE(shows("MA60:"));
}

// ---- cross-hair ----

TEST_F(KlineRootViewTest, CrossHairValuesAndDetailRecord) {
  auto view = dayView(160, 100);  // 20 items; 300 high
  view->toggleIndicatorType(3);
  view->toggleIndicatorType(2);
  ASSERT_EQ(paneTypes(*view), (std::vector<int>{1, 3, 2}));
  // 286 points over 5.5 units: main 0-130, VOL 130-182, KDJ 182-234, MACD 234-286.
  view->beginChartCrossInfoSessionWithType(0);
  const auto overlay = view->crossInfoView();
  ASSERT_TRUE(overlay);
  const auto& items = view->aryCachedVisibleItems();
  struct Case {
    double y;
    int decimals;
  };
  const Case cases[] = {{60, 3}, {170, 3}, {220, 2}, {270, 3}};
  for (const auto& c : cases) {
    view->updateCrossInfoOfItemAtIndex(5, c.y);
    ASSERT_TRUE(overlay->leftValue()) << c.y;
    const auto& text = *overlay->leftValue();
    EXPECT_EQ(text.size() - text.find('.') - 1, static_cast<size_t>(c.decimals)) << c.y << ": " << text;
    EXPECT_FALSE(overlay->rightValue());
    EXPECT_EQ(overlay->leftValueSize(), (uikit::Size{40, 18}));
  }
  // The x of the item; the detail record with the previous item's close.
  EXPECT_DOUBLE_EQ(overlay->crossPoint().x, 40 + view->aryItemCenterX()[5]);
  EXPECT_EQ(overlay->infoItem().time, items[5]->time());
  EXPECT_EQ(overlay->infoItem().lastClosePrice, items[4]->price());
  EXPECT_FALSE(view->isCrossInfoOnLatestItem());
  // The first visible item is its own previous close; the last is the latest.
  view->updateCrossInfoOfItemAtIndex(0, 60);
  EXPECT_EQ(overlay->infoItem().lastClosePrice, items[0]->price());
  view->updateCrossInfoOfItemAtIndex(19, -1);
  EXPECT_TRUE(view->isCrossInfoOnLatestItem());
  EXPECT_EQ(view->currentCrossInfoItemTime(), items[19]->time());
  // Out of range: nothing changes. The end: the point goes away.
  view->updateCrossInfoOfItemAtIndex(20, 60);
  view->updateCrossInfoOfItemAtIndex(-3, 60);
  EXPECT_EQ(view->currentCrossInfoItemTime(), items[19]->time());
  view->updateCrossInfoOfItemAtIndex(JWQChartContentView::kNoItem, -1);
  EXPECT_EQ(overlay->crossPoint(), (uikit::Point{-1, -1}));
  EXPECT_FALSE(view->isCrossInfoOnLatestItem());
}

// The legends of the candle pane and of each indicator pane show the values
// of the item under the cross-hair, and are cleared when it goes.
TEST_F(KlineRootViewTest, LegendsShowTheValuesUnderTheCrossHair) {
  tables_.addSessions(2, weekdays(2019, 1, 7, 100));
  data_ = filledChartData(tables_, 700, 2);
  // Upright, and turned a quarter as the landscape chart is.
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "upright");
    auto view = std::make_shared<JWQKlineRootView>(Rect{0, 0, turned ? 568.0 : 320.0, 300}, false, true, 4);
    view->setStock(stock_);
    view->setType(2);
    view->setChartData(data_);
    view->toggleIndicatorType(9);  // MA on the candles
    view->toggleIndicatorType(3);  // KDJ pane
    uikit::Window window(uikit::Screen::bounds());
    window.setBackgroundColor(uikit::Color::whiteColor());
    window.makeKeyAndVisible();
    if (turned) {
      auto area = std::make_shared<uikit::View>(Rect{0, 0, 568, 300});
      area->setTransform(uikit::AffineTransform::rotation(std::numbers::pi / 2));
      area->setCenter({160, 284});
      area->addSubview(view);
      window.addSubview(area);
    } else {
      window.addSubview(view);
    }
    uikit::ScreenCompositor compositor(2);
    compositor.update();
    view->beginChartCrossInfoSessionWithType(0);
    std::vector<std::shared_ptr<JWQChartIndicatorHeaderView>> headers;
    headers.push_back(std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(view->klineMainView()->headerView()));
    for (const auto& pane : view->aryTechAnalyseIndicatorView())
      headers.push_back(std::dynamic_pointer_cast<JWQChartIndicatorHeaderView>(pane->headerView()));
    ASSERT_EQ(headers.size(), 3u);
    const auto values = [](const JWQChartIndicatorHeaderView& h) {
      std::vector<std::string> texts;
      for (const auto& f : h.aryButtonDetailLabel()) texts.push_back(f->text());
      return texts;
    };
    const auto index = static_cast<int32_t>(view->aryCachedVisibleItems().size()) - 5;
    view->updateCrossInfoOfItemAtIndex(index, 60);
    // On the screen: the overlay and the values, drawn where the screen asks.
    compositor.update();
    EXPECT_EQ(keptApartFromWhole(compositor), 0u);
    for (const auto& h : headers) {
      ASSERT_TRUE(h);
      const auto texts = values(*h);
      ASSERT_FALSE(texts.empty());
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_FALSE(texts[i].empty()) << i;
        const auto& field = h->aryButtonDetailLabel()[i];
        EXPECT_TRUE(field->superview() && !field->isHidden());
        EXPECT_GT(field->frame().width(), 20) << i;
      }
    }
    view->updateCrossInfoOfItemAtIndex(JWQChartContentView::kNoItem, -1);
    for (const auto& h : headers)
      for (const auto& t : values(*h)) EXPECT_EQ(t, "");
    compositor.update();
    EXPECT_EQ(keptApartFromWhole(compositor), 0u);
  }
}

// A host's floating detail window is told of each move and stays where the
// host put it; the overlay carries the cross-hair as without one. The panes
// offer no matched value texts of their own.
TEST_F(KlineRootViewTest, ACrossHairWithAFloatingDetailWindow) {
  auto view = dayView(160, 100);
  auto window = JWQCrossInfoWindow::crossLineInfoWindowAttachToView(view, {40, 14, 120, 272}, true);
  view->setCrossInfoDetailWindow(window);
  view->beginChartCrossInfoSessionWithType(0);
  const auto overlay = view->crossInfoView();
  ASSERT_TRUE(overlay);
  view->updateCrossInfoOfItemAtIndex(5, 60);
  EXPECT_DOUBLE_EQ(overlay->crossPoint().x, 40 + view->aryItemCenterX()[5]);
  EXPECT_EQ(overlay->infoItem().time, view->aryCachedVisibleItems()[5]->time());
  EXPECT_EQ(window->frame(), (Rect{40, 14, 120, 272}));
  EXPECT_EQ(window->superview(), view.get());
  view->endChartCrossInfoSession();

  for (const auto& pane : view->aryTechAnalyseIndicatorView()) {
    EXPECT_FALSE(pane->matchedLeftValueAtPoint({60, 20}));
    EXPECT_FALSE(pane->matchedRightValueAtPoint({60, 20}));
  }
  EXPECT_FALSE(view->klineMainView()->matchedLeftValueAtPoint({60, 60}));
  EXPECT_FALSE(view->klineMainView()->matchedRightValueAtPoint({60, 60}));
}

// ---- zoom, fit, pinch and pan ----

TEST_F(KlineRootViewTest, ZoomStepsKeepWidthsBetweenOneAndTwentyOne) {
  JWQKlineRootView view(Rect{0, 0, 320, 300}, false, false, 4);
  view.setItemGeometry(5, 1, 6);
  std::vector<double> outs;
  while (view.updateItemWidthWithType(0)) outs.push_back(view.itemDisplayWidth());
  EXPECT_EQ(outs, (std::vector<double>{3, 1}));
  EXPECT_EQ(view.itemGap(), 1);
  EXPECT_EQ(view.itemWidth(), 2);
  std::vector<double> ins;
  while (view.updateItemWidthWithType(1)) ins.push_back(view.itemDisplayWidth());
  EXPECT_EQ(ins, (std::vector<double>{1.5, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21}));
  EXPECT_EQ(view.itemGap(), 1);
  EXPECT_EQ(view.itemWidth(), 22);
  // From 2.5 one step in reaches 3.5, made odd by whole points: 3.
  view.setItemGeometry(2.5, 0, 2.5);
  EXPECT_TRUE(view.updateItemWidthWithType(1));
  EXPECT_EQ(view.itemDisplayWidth(), 3);
  EXPECT_EQ(view.itemGap(), 1);
}

TEST_F(KlineRootViewTest, FittingTheRangeCount) {
  struct Case {
    double graphWidth;
    int32_t count;
    double display, gap, pitch;
  };
  const Case cases[] = {
      {280, 350, 0.8, 0, 0.8},  // below one point: no gap
      {280, 175, 1.6, 0, 1.6},
      {220, 50, 3.4, 1.0, 4.4},
      {260, 50, 3.2, 2.0, 5.2},  // 4.2 has an even whole part
      {300, 10, 21, 1, 22},      // 30 is capped to 22
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.graphWidth << " / " << c.count);
    auto view = dayView(c.graphWidth + 40, 400);
    ASSERT_GE(view->dataRangeItem()->updateRangeWithItemCount(c.count, 0, 0, false), 1);
    ASSERT_EQ(view->dataRangeItem()->sectionRangeItemCount(), c.count);
    EXPECT_TRUE(view->updateItemWidthWithType(2));
    EXPECT_NEAR(view->itemDisplayWidth(), c.display, 1e-9);
    EXPECT_NEAR(view->itemGap(), c.gap, 1e-9);
    EXPECT_NEAR(view->itemWidth(), c.pitch, 1e-9);
  }
}

TEST_F(KlineRootViewTest, ZoomOutStopsWhenEveryItemIsShown) {
  auto view = dayView(320, 20);  // 20 items fit 46 times over
  const auto& range = view->dataRangeItem();
  EXPECT_EQ(range->sectionRangeItemCount(), 20);
  view->setItemGeometry(21, 1, 22);  // 12 fit: fewer than the 20 in the range
  EXPECT_FALSE(view->updateItemWidthWithType(0));
  EXPECT_EQ(view->itemDisplayWidth(), 21);
  // Zooming in still works and the buttons keep the newest item at the right.
  view->setItemGeometry(5, 1, 6);
  view->zoomIn();
  EXPECT_EQ(view->itemDisplayWidth(), 7);
  EXPECT_EQ(range->endSectionIndexItemIndex(), 19);
}

TEST_F(KlineRootViewTest, PanMovesByWholeItemsUpToTheEnds) {
  auto view = dayView(160, 100);  // 120-point graph: 20 items of 6 points
  const auto& range = view->dataRangeItem();
  ASSERT_EQ(range->sectionRangeItemCount(), 20);
  ASSERT_EQ(range->endSectionIndexItemIndex(), 99);
  // The newest item is shown: no pan towards newer items.
  EXPECT_FALSE(view->shiftDataRangeWithDirection(1, 3));
  EXPECT_TRUE(view->shiftDataRangeWithDirection(-1, 5));
  EXPECT_EQ(range->endSectionIndexItemIndex(), 94);
  EXPECT_EQ(range->sectionRangeItemCount(), 20);
  EXPECT_TRUE(view->shiftDataRangeWithDirection(1, 100 - 1 - 2));  // more than is left: up to the end
  EXPECT_EQ(range->endSectionIndexItemIndex(), 99);
  // Two older items left: a pan of three moves by two.
  const auto& index = data_->arySectionIndex();
  range->updateRangeWithItemCount(20, index[2]->time(), 0, true);
  ASSERT_EQ(range->startSectionIndexItemIndex(), 2);
  EXPECT_TRUE(view->shiftDataRangeWithDirection(-1, 3));
  EXPECT_EQ(range->startSectionIndexItemIndex(), 0);
  EXPECT_EQ(range->endSectionIndexItemIndex(), 19);
  EXPECT_FALSE(view->shiftDataRangeWithDirection(-1, 1));
  // No step, no direction, or a step of the whole index: nothing.
  EXPECT_FALSE(view->shiftDataRangeWithDirection(1, 0));
  EXPECT_FALSE(view->shiftDataRangeWithDirection(0, 2));
  EXPECT_FALSE(view->shiftDataRangeWithDirection(1, 100));
  // The view shows what the range selects.
  EXPECT_EQ(view->aryCachedVisibleItems().front()->time(), index[0]->time());
}

TEST_F(KlineRootViewTest, PinchKeepsTheItemUnderTheFingers) {
  auto view = dayView(160, 100);  // 20 items of 6 points, indexes 80 to 99
  const auto& range = view->dataRangeItem();
  // The fingers over the fifth visible item (index 84): it stays a quarter in.
  const double x = 40 + 6 * 4 + 3;
  view->zoomSessionStartAtCenterPoint({x, 100});
  EXPECT_EQ(view->zoomCenterIndexItemIndex(), 84);
  EXPECT_DOUBLE_EQ(view->zoomCenterIndexPercent(), 5.0 / 20);
  // Twice the width: 6 × 2 = 12 → 120 / 13 = 9 items, 2 of them left of the centre.
  view->zoomSessionChangedWithScale(2);
  EXPECT_EQ(range->sectionRangeItemCount(), 9);
  EXPECT_EQ(range->startSectionIndexItemIndex(), 82);
  EXPECT_EQ(view->appliedScaleFactor(), 2);
  EXPECT_NEAR(view->itemWidth(), 120.0 / 9, 1e-9);
  // Fingers closing below the applied scale but to more items than shown: zoom out.
  // 3 points → 30 items from 7 left of the centre (77), which would run
  // past the newest item: the range stops there.
  view->zoomSessionChangedWithScale(0.5);
  EXPECT_EQ(range->sectionRangeItemCount(), 30);
  EXPECT_EQ(range->endSectionIndexItemIndex(), 99);
  view->zoomSessionEnd();
  EXPECT_EQ(view->appliedScaleFactor(), 1);
  // Outside the items the pinch changes nothing.
  view->zoomSessionStartAtCenterPoint({-50, 100});
  EXPECT_EQ(view->zoomCenterIndexItemIndex(), JWQChartContentView::kNoItem);
  view->zoomSessionChangedWithScale(3);
  EXPECT_EQ(range->sectionRangeItemCount(), 30);
}

// ---- ranges kept per chart type ----

TEST_F(KlineRootViewTest, ASavedRangeComesBackWithItsWidthsUnlessTheyAreOutOfBounds) {
  struct Case {
    double display, gap, pitch;
    double wantDisplay, wantGap, wantPitch;
  };
  const Case cases[] = {
      {7, 1, 8, 7, 1, 8},
      {0.8, 0, 0.8, 5, 1, 6},  // pitch below 1
      {21, 2, 23, 5, 1, 6},    // pitch above 21
      {0, 1, 1, 5, 1, 6},      // no display width
      {5, 6, 6, 5, 1, 6},      // gap not below the pitch
      {7, 0, 6, 5, 1, 6},      // display wider than the pitch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << "/" << c.gap << "/" << c.pitch);
    auto view = dayView(160, 100);
    ASSERT_TRUE(view->shiftDataRangeWithDirection(-1, 10));
    view->setItemGeometry(c.display, c.gap, c.pitch);
    view->saveChartDataSectionRangeItem();
    view->setChartData(data_);
    EXPECT_EQ(view->itemDisplayWidth(), c.wantDisplay);
    EXPECT_EQ(view->itemGap(), c.wantGap);
    EXPECT_EQ(view->itemWidth(), c.wantPitch);
    // It ends where it ended, with the count that fits the width.
    EXPECT_EQ(view->dataRangeItem()->endSectionIndexItemIndex(), 89);
    EXPECT_EQ(view->dataRangeItem()->sectionRangeItemCount(), static_cast<int32_t>(120 / c.wantPitch));
  }
  // Nothing saved: the default widths and the newest items.
  auto fresh = dayView(160, 100);
  fresh->setItemGeometry(9, 1, 10);
  fresh->setChartData(data_);
  EXPECT_EQ(fresh->itemWidth(), 6);
  EXPECT_EQ(fresh->dataRangeItem()->endSectionIndexItemIndex(), 99);
}

// ---- the intraday reserve ----

class KlineIntradayTest : public KlineRootViewTest {
 protected:
  // The widget as the view asks it: the end of the latest minute session.
  class Owner : public JWQChartContentViewDelegate {
   public:
    explicit Owner(uint32_t latestMinute) : latestMinute_(latestMinute) {}
    bool fetchChartDataIfNeeded() override { return false; }
    bool fetchSnapshotDataIfNeeded() override { return false; }
    uint32_t latestMinuteTimeForMarket(uint8_t) override { return latestMinute_; }

   private:
    uint32_t latestMinute_;
  };

  // Five-minute bars of one trading day (66 slots), the last `future` still to come.
  std::shared_ptr<JWQKlineRootView> intradayView(size_t future, uint32_t latestMinute) {
    tables_.addSessions(6, {{2021, 3, 1}});
    data_ = filledChartData(tables_, 700, 6, 320000, future);
    owners_.push_back(std::make_unique<Owner>(latestMinute));
    auto view = std::make_shared<JWQKlineRootView>(Rect{0, 0, 160, 300}, false, false, 4);
    view->setChartDelegate(owners_.back().get());
    view->setStock(stock_);
    view->setType(6);
    view->setChartData(data_);
    return view;
  }

  std::vector<std::unique_ptr<Owner>> owners_;
};

TEST_F(KlineIntradayTest, DuringTheSessionAQuarterStaysEmptyAfterwardsTheNewestIsAtTheRight) {
  // 13:30: 36 bars done (30 in the morning, 6 after lunch), 30 to come.
  JQAppData::shareInstance()->setServerTime(hk(2021, 3, 1, 13, 30));
  auto during = intradayView(30, hk(2021, 3, 1, 16, 0));
  const auto& index = data_->arySectionIndex();
  ASSERT_EQ(index.size(), 66u);
  const auto& r = during->dataRangeItem();
  // 20 items fit; 20 - 15 = 5 of them are slots still to come.
  EXPECT_EQ(r->sectionRangeItemCount(), 20);
  EXPECT_EQ(r->endSectionIndexItemIndex(), 35 + 5);
  EXPECT_EQ(during->aryCachedVisibleItems()[14]->itemType(), JQChartDataItemTypeNormal);
  EXPECT_EQ(during->aryCachedVisibleItems()[15]->itemType(), JQChartDataItemTypeFuture);

  // The same day after the close: the newest bars at the right edge.
  JQAppData::shareInstance()->setServerTime(hk(2021, 3, 1, 18, 0));
  auto after = intradayView(0, hk(2021, 3, 1, 16, 0));
  EXPECT_EQ(after->dataRangeItem()->endSectionIndexItemIndex(), 65);
  EXPECT_EQ(after->dataRangeItem()->sectionRangeItemCount(), 20);

  // A day chart keeps no reserve.
  auto day = dayView(160, 100);
  EXPECT_EQ(day->dataRangeItem()->endSectionIndexItemIndex(), 99);
}

// ---- recomputing indicators for pushed data ----

TEST_F(KlineRootViewTest, PushedDataRecomputesAtMostEveryFiveSecondsUnlessAMinuteStarts) {
  auto view = dayView(160, 30);
  auto& markers = view->dataRangeItem()->dicIndicatorUpdateMarker();
  data_->setDataSectionUpdatedTime(0);
  EXPECT_TRUE(view->shouldUpdateIndicatorForType(2, 1000));  // never computed
  auto marker = std::make_shared<JQDataUpdateMarker>();
  const uint32_t t = 1'600'000'040;  // 20 s into a minute
  marker->setDataUpdatedTime(t);
  markers[2] = marker;
  const uint32_t boundary = t + 40;  // the next minute starts here
  struct Case {
    uint32_t marked, pushed;
    bool due;
  };
  const Case cases[] = {
      {t, t, false},                      // not after the last computation
      {t, t - 10, false},                 // older
      {t, t + 3, false},                  // 3 s later, same minute
      {t, t + 5, false},                  // 5 s is not over 5 s
      {t, t + 6, true},                   // over 5 s
      {boundary - 2, boundary + 1, true}, // 3 s later, crossing a minute
      {boundary - 4, boundary - 1, false},
      {0xFFFFFFFFu - 2, 0xFFFFFFFFu, false},  // the clock's end does not wrap
  };
  for (const auto& c : cases) {
    marker->setDataUpdatedTime(c.marked);
    EXPECT_EQ(view->shouldUpdateIndicatorForType(2, c.pushed), c.due) << c.marked << " → " << c.pushed;
  }
  // Sections updated since the last computation: always due.
  marker->setDataUpdatedTime(t);
  data_->setDataSectionUpdatedTime(t + 1);
  EXPECT_TRUE(view->shouldUpdateIndicatorForType(2, t));
}

TEST_F(KlineRootViewTest, IndicatorValuesAreRecomputedOnlyWhenTheDataChanged) {
  auto view = dayView(160, 60);
  view->toggleIndicatorType(2);  // MACD: computed once when switched on
  const auto& markers = view->dataRangeItem()->dicIndicatorUpdateMarker();
  ASSERT_TRUE(markers.count(2));
  EXPECT_FALSE(view->updateIndicatorWithType(2, false));
  EXPECT_TRUE(view->updateIndicatorWithType(2, true));
  EXPECT_FALSE(view->updateIndicatorWithType(0, true));
  // The items carry the values the pane draws.
  EXPECT_TRUE(view->aryCachedVisibleItems().back()->dicIndicatorItems().count(2));
}

// ---- pushed data and the 90 s hold ----

class KlinePushTest : public KlineIntradayTest {
 protected:
  // A push that updated item j of the last section.
  void push(uint32_t j) {
    auto& last = *data_->aryDataSections().back();
    last.setSubscribedUpdatedLastOldItem(last.aryItems()[j]);
    last.setSubscribedDataUpdateRange({j, 1});
  }
};

TEST_F(KlinePushTest, APushDoesNotMoveARangeTheUserMovedWithinNinetySeconds) {
  const uint32_t open = hk(2021, 3, 1, 13, 30);
  JQAppData::shareInstance()->setServerTime(open);
  auto view = intradayView(30, hk(2021, 3, 1, 16, 0));
  const auto& r = view->dataRangeItem();
  ASSERT_EQ(r->endSectionIndexItemIndex(), 40);
  ASSERT_TRUE(view->shiftDataRangeWithDirection(-1, 10));
  ASSERT_EQ(r->endSectionIndexItemIndex(), 30);
  // The newest bar (35) changes 60 s later: the range stays where the user put it.
  JQAppData::shareInstance()->setServerTime(open + 60);
  push(35);
  view->didFetchSubscribeChartData();
  EXPECT_EQ(r->endSectionIndexItemIndex(), 30);
  EXPECT_EQ(view->lastTimeAdjustDataRange(), open);
  // 91 s after the pan: back to the intraday placement.
  JQAppData::shareInstance()->setServerTime(open + 91);
  view->didFetchSubscribeChartData();
  EXPECT_EQ(r->endSectionIndexItemIndex(), 40);
  EXPECT_EQ(view->lastTimeAdjustDataRange(), open + 91);
}

TEST_F(KlinePushTest, PushesOutsideTheVisibleItemsOrBeforeTheRangeIsComputedRecomputeNothing) {
  const uint32_t open = hk(2021, 3, 1, 13, 30);
  JQAppData::shareInstance()->setServerTime(open);
  auto view = intradayView(30, hk(2021, 3, 1, 16, 0));
  view->toggleIndicatorType(2);
  const auto& r = view->dataRangeItem();
  auto& markers = r->dicIndicatorUpdateMarker();
  ASSERT_TRUE(markers.count(2));
  const auto before = markers[2];
  // Visible are items 21 to 40 of the day's one section.
  ASSERT_EQ(r->endSectionOffset(), 40);
  // Long after the last range change and computation: both would be due.
  JQAppData::shareInstance()->setServerTime(open + 600);
  clock_->advance(std::chrono::seconds(600));

  // Before the visible items.
  push(5);
  view->didFetchSubscribeChartData();
  EXPECT_EQ(markers[2], before);
  EXPECT_EQ(r->endSectionOffset(), 40);
  // After the range's end: the range is placed again (two more bars are
  // due by 13:40, so it ends two later) and still ends before item 45.
  push(45);
  view->didFetchSubscribeChartData();
  EXPECT_EQ(markers[2], before);
  EXPECT_EQ(r->endSectionOffset(), 42);
  // A range whose offsets are not computed yet shows nothing of the push
  // (the user moved it a moment ago, so it stays).
  view->shiftDataRangeWithDirection(-1, 1);
  r->setEndSectionOffset(JQChartDataSectionRangeItem::kNotComputed);
  push(30);
  view->didFetchSubscribeChartData();
  EXPECT_EQ(markers[2], before);
  EXPECT_EQ(r->endSectionOffset(), JQChartDataSectionRangeItem::kNotComputed);

  // Visible and due: recomputed with force (13:50, placed to end at 44).
  JQAppData::shareInstance()->setServerTime(open + 1200);
  clock_->advance(std::chrono::seconds(600));
  view->didFetchSubscribeChartData();
  EXPECT_EQ(r->endSectionOffset(), 44);
  EXPECT_NE(markers[2], before);
}

// On the screen a push that moves the newest bar within the scale redraws
// the columns of that bar and its neighbours in each pane it changes, and a
// bar beyond the scale redraws the panes whose scale moved; either way the
// screen then shows what a whole redraw shows.
TEST_F(KlineRootViewTest, APushRedrawnInPlaceShowsWhatAWholeRedrawShows) {
  uikit::Screen::setBounds({320, 480});
  auto view = dayView(320, 300);
  view->setFrame({0, 20, 320, 420});
  view->setAryIndependentIndicator({1, 2});
  view->setMainViewIndicator(9);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::Color::whiteColor());
  window.makeKeyAndVisible();
  window.addSubview(view);
  uikit::ScreenCompositor compositor(2);
  compositor.update();
  auto& last = *data_->aryDataSections().back();
  auto bar = std::dynamic_pointer_cast<JQKLineItem>(last.aryItems().back());
  ASSERT_TRUE(bar);
  const auto push = [&](uint32_t close) {
    // Long enough after the last push that every pane's indicator is due
    // again (a pane not due keeps its drawing until it is).
    clock_->advance(std::chrono::seconds(6));
    bar->setPrice(close);
    last.setSubscribedUpdatedLastOldItem(bar);
    last.setSubscribedDataUpdateRange({static_cast<uint32_t>(last.aryItems().size() - 1), 1});
    view->didFetchSubscribeChartData();
  };
  const double chartArea = view->bounds().width() * view->bounds().height();
  // Within the bar's own range: the scale stays.
  push((bar->openPrice() + bar->lowestPrice()) / 2);
  auto parts = compositor.update();
  ASSERT_FALSE(parts.empty());
  EXPECT_LT(areaOf(parts), chartArea / 10) << "columns, not the chart";
  EXPECT_EQ(keptApartFromWhole(compositor), 0u);
  // Far above everything shown: the main pane's scale and labels move.
  bar->setHighestPrice(view->klineMainView()->highestValue() + 20000);
  push(bar->highestPrice());
  parts = compositor.update();
  EXPECT_GE(areaOf(parts), view->klineMainView()->bounds().width() * view->klineMainView()->bounds().height());
  EXPECT_EQ(keptApartFromWhole(compositor), 0u);
  // A pan by one bar and back.
  ASSERT_TRUE(view->shiftDataRangeWithDirection(-1, 1));
  compositor.update();
  EXPECT_EQ(keptApartFromWhole(compositor), 0u);
  ASSERT_TRUE(view->shiftDataRangeWithDirection(1, 1));
  compositor.update();
  EXPECT_EQ(keptApartFromWhole(compositor), 0u);
  view->removeFromSuperview();
}

}  // namespace
