// The floating cross-hair window: the one shared window the factory makes,
// how it moves between charts and clears its overlay, what the detail
// factory answers; and the overlay class's theme flag and attribute table.

#include "ui/chart/JWQCrossInfoWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQCrossInfoView.h"

using uikit::Point;
using uikit::Rect;
using uikit::Size;

namespace {

class CrossInfoWindowTest : public uitest::EngineUiTest {};

// The window is the process's: only a process that has made none yet shows
// that the detail factory makes none. The check runs in a fresh one.
void detailFactoryBeforeTheFirstWindow() {
  auto kline = std::make_shared<JWQChartAbstractView>(Rect{0, 0, 480, 240});
  const bool none =
      JWQCrossInfoWindow::crossLineDetailInfoWindowAttachToView(kline, {0, 0, 10, 10}, true, true) == nullptr;
  std::exit(none ? 0 : 1);
}

TEST_F(CrossInfoWindowTest, BeforeAnyFactoryCallThereIsNoWindowToHandOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(detailFactoryBeforeTheFirstWindow(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CrossInfoWindowTest, OneSharedWindowMovesBetweenChartsAndStartsEachWithAClearCrossHair) {
  auto kline = std::make_shared<JWQChartAbstractView>(Rect{0, 0, 480, 240});
  auto minute = std::make_shared<JWQChartAbstractView>(Rect{0, 0, 320, 200});

  auto window = JWQCrossInfoWindow::crossLineInfoWindowAttachToView(kline, {40, 14, 440, 212}, true);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->infoType(), 0);
  EXPECT_EQ(window->superview(), kline.get());
  EXPECT_EQ(window->attachToView(), kline);
  EXPECT_EQ(window->frame(), (Rect{40, 14, 440, 212}));
  const auto overlay = window->crossInfoView();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->superview(), window.get());
  EXPECT_EQ(overlay->frame(), (Rect{0, 0, 440, 212}));
  EXPECT_TRUE(overlay->backgroundColor().isClear());
  EXPECT_TRUE(overlay->showValueLabel() && overlay->showCrossLine() && overlay->showDots() && overlay->showDetailInfo());
  EXPECT_EQ(overlay->infoItem().infoType, 0);

  // A cross-hair drawn on the first chart...
  overlay->setCrossPoint({100, 80});
  overlay->setLeftValue("320.000");
  overlay->setBottomValue("2021/03/05/五");
  overlay->setLeftValueSize({40, 18});
  overlay->setBottomValueSize({70, 14});
  overlay->setDot1Y(50);
  overlay->setDot2Y(60);
  overlay->setRestrictedRectInScreen({1, 2, 3, 4});
  // ...is gone when the same window goes to the minute chart.
  auto again = JWQCrossInfoWindow::crossLineInfoWindowAttachToView(minute, {40, 0, 240, 186}, false);
  EXPECT_EQ(again, window);
  EXPECT_EQ(window->superview(), minute.get());
  EXPECT_TRUE(kline->subviews().empty());
  EXPECT_EQ(window->attachToView(), minute);
  EXPECT_EQ(window->frame(), (Rect{40, 0, 240, 186}));
  EXPECT_EQ(overlay->frame(), (Rect{0, 0, 240, 186}));
  EXPECT_EQ(overlay->infoItem().infoType, 1);
  EXPECT_EQ(overlay->crossPoint(), (Point{-10, -10}));
  EXPECT_FALSE(overlay->leftValue() || overlay->bottomValue() || overlay->rightValue());
  EXPECT_EQ(overlay->leftValueSize(), Size{});
  EXPECT_EQ(overlay->bottomValueSize(), Size{});
  EXPECT_EQ(overlay->dot1Y(), -10);
  EXPECT_EQ(overlay->dot2Y(), -10);
  EXPECT_EQ(overlay->restrictedRectInScreen(), Rect{});
  EXPECT_EQ(window->infoType(), 0) << "the window's own kind stays; the overlay's panel follows the chart";

  // The detail factory answers the same window, untouched.
  EXPECT_EQ(JWQCrossInfoWindow::crossLineDetailInfoWindowAttachToView(kline, {0, 0, 10, 10}, true, true), window);
  EXPECT_EQ(window->superview(), minute.get());
  EXPECT_EQ(window->frame(), (Rect{40, 0, 240, 186}));
  EXPECT_EQ(overlay->infoItem().infoType, 1);
}

TEST_F(CrossInfoWindowTest, NoViewToAttachToKeepsTheChartAndTheCrossHair) {
  auto chart = std::make_shared<JWQChartAbstractView>(Rect{0, 0, 320, 200});
  JWQCrossInfoWindow window({0, 0, 100, 100});
  window.setAttachToView(chart);
  EXPECT_EQ(window.attachToView(), chart);
  window.setAttachToView(nullptr);
  EXPECT_EQ(window.attachToView(), chart);

  // A window made by the factory keeps its overlay's point when nil comes.
  auto shared = JWQCrossInfoWindow::crossLineInfoWindowAttachToView(chart, {0, 0, 320, 200}, true);
  shared->crossInfoView()->setCrossPoint({12, 34});
  shared->setAttachToView(nullptr);
  EXPECT_EQ(shared->crossInfoView()->crossPoint(), (Point{12, 34}));
  EXPECT_EQ(shared->attachToView(), chart);
}

TEST_F(CrossInfoWindowTest, TheWindowStaysWhereItsFactoryPutIt) {
  auto chart = std::make_shared<JWQChartAbstractView>(Rect{0, 0, 320, 200});
  auto window = JWQCrossInfoWindow::crossLineInfoWindowAttachToView(chart, {40, 0, 240, 186}, true);
  window->updateDetailInfoWindowPositionInRect({0, 0, 10, 10});
  window->updateDetailInfoWindowPositionInRect({40, 14, 400, 100});
  EXPECT_EQ(window->frame(), (Rect{40, 0, 240, 186}));
  EXPECT_EQ(window->crossInfoView()->frame(), (Rect{0, 0, 240, 186}));
}

TEST_F(CrossInfoWindowTest, TheAttributeTableOffersNothing) {
  // The overlay styles its texts from the chart theme: the table offers nothing.
  for (int32_t type : {0, 1, 2}) {
    EXPECT_FALSE(JWQCrossInfoView::textLabelAttributesWithType(type)) << type;
    EXPECT_FALSE(JWQCrossInfoView::rightColumnTextAttributesWithType(type)) << type;
  }
  EXPECT_FALSE(JWQCrossInfoView::headerTextAttributes());
  EXPECT_FALSE(JWQCrossInfoView::leftColumnTextAttributes());
}

}  // namespace
