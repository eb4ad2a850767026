// A pan of the K-line chart on the screen: when the bars move by whole
// points and no pane's scale moves, the screen moves the panes' picture and
// redraws only the bars that came in, the edges and what stays put (time
// labels, legends, buttons); every frame must still be the one a whole
// redraw of the same state shows.

#include <gtest/gtest.h>

#include <numbers>

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"
// After the chart helpers, whose names Qt's keyword macros would take.
#include "tests/ui/chart/KeptPictureCheck.h"

using namespace charttestui;
using uikit::Rect;

namespace {

class KlinePanOnScreenTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    klinetest::useDefaultIndicatorSettings();
    stock_ = cachedStock(700, "00700", 1, 320000, 321000);
    tables_.addSessions(2, weekdays(2017, 1, 9, 900));
    data_ = filledChartData(tables_, 700, 2);
  }

  // Volume and MACD panes under the moving averages; turned a quarter (and
  // with the legends' headers) as the landscape chart is.
  std::shared_ptr<JWQKlineRootView> chartOnScreen(uikit::Window& window, bool turned) {
    const Rect frame{0, 0, turned ? 480.0 : 320.0, turned ? 320.0 : 460.0};
    auto view = std::make_shared<JWQKlineRootView>(frame, false, turned, 4);
    view->setStock(stock_);
    view->setType(2);
    view->setChartData(data_);
    view->setAryIndependentIndicator({1, 2});
    view->setMainViewIndicator(9);
    if (turned) {
      auto area = std::make_shared<uikit::View>(frame);
      area->setTransform(uikit::AffineTransform::rotation(std::numbers::pi / 2));
      area->setCenter({160, 240});
      area->addSubview(view);
      window.addSubview(area);
    } else {
      view->setFrame(frame.offsetBy(0, 20));
      window.addSubview(view);
    }
    return view;
  }

  Tables tables_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQChartData> data_;
};

struct PanStep {
  int direction;
  int32_t bars;
};

// Steps both ways and of several sizes, from the newest bars back into the
// history and forth again; the long ones bring in higher or lower prices,
// so the scales move on some steps and the whole chart is drawn there.
const std::vector<PanStep> kPanSteps{{-1, 1}, {-1, 2}, {-1, 3}, {1, 1},  {1, 2},  {-1, 60}, {-1, 1},
                                     {1, 4},  {1, 1},  {-1, 5}, {1, 30}, {-1, 1}, {1, 3}};

TEST_F(KlinePanOnScreenTest, EveryPanFrameIsTheWholeRedrawOfItsState) {
  for (const bool turned : {false, true}) {
    for (const double pitch : {2.0, 1.4}) {
      SCOPED_TRACE(testing::Message() << (turned ? "turned" : "upright") << ", pitch " << pitch);
      uikit::Window window(uikit::Screen::bounds());
      window.setBackgroundColor(uikit::Color::whiteColor());
      window.makeKeyAndVisible();
      auto view = chartOnScreen(window, turned);
      // Zoom steps give whole pitches; fitting a count gives any.
      view->setItemGeometry(pitch >= 2 ? pitch - 1 : pitch, pitch >= 2 ? 1 : 0, pitch);
      view->dataRangeItem()->updateRangeWithItemCount(view->fittingItemCount(), 0, 0, false);
      view->updateDisplayWithDataRangeUpdated();
      uikit::ScreenCompositor compositor(2);
      compositor.update();
      const double chartArea = view->bounds().width() * view->bounds().height();
      int moved = 0, whole = 0;
      for (size_t i = 0; i < kPanSteps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ASSERT_TRUE(view->shiftDataRangeWithDirection(kPanSteps[i].direction, kPanSteps[i].bars));
        const auto parts = compositor.update();
        // Smoothed lines cut at the edge of a part redrawn may come out a
        // level or so apart from the whole there.
        const uikit::Image reference = uikit::Window::screenImage(2);
        ASSERT_TRUE(reference.qimage());
        ASSERT_EQ(pixelsApart(compositor.frame(), *reference.qimage(), 3), 0u);
        ++(areaOf(parts) < chartArea / 2 ? moved : whole);
      }
      // The pans that keep every scale move the picture; at 1.4 points
      // apart the lines are drawn with points left out, which a moved
      // picture would not match, so all is drawn.
      // Turned, the chart is drawn whole for now.
      if (pitch == 2.0 && !turned) {
        EXPECT_GE(moved, 3);
      }
      if (pitch == 1.4 || turned) {
        EXPECT_EQ(moved, 0);
      }
      EXPECT_GT(whole, 0) << "no step moved a scale";
      view->removeFromSuperview();
    }
  }
}

}  // namespace
