/*
 * Tests a button that reports vertical finger movement to a delegate once dragging is enabled, and
 * a view that lets touches through a rectangular hole. The fixture puts a 60 by 60 button at (100,
 * 100) in a window, counts its taps in taps_ and records delegate calls in drag_. Touches are
 * given in window coordinates, while beginPoint() and the hole use the coordinates of their own
 * view.
 */
#include "ui/kit/JWDriftingButton.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// Keeps the order of the calls in log and the distances in offsets, so each can be compared as a
// whole.
struct Drag : JWDriftingButtonDelegate {
  std::vector<std::string> log;
  std::vector<Point> offsets;
  void driftingButtonDidBeginDrag(JWDriftingButton&) override { log.push_back("begin"); }
  void draggingWithOffSet(JWDriftingButton&, Point offset) override {
    log.push_back("drag");
    offsets.push_back(offset);
  }
  void driftingButtonDidEndDrag(JWDriftingButton&) override { log.push_back("end"); }
};

class DriftTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    button_ = std::make_shared<JWDriftingButton>(Rect{100, 100, 60, 60});
    drag_ = std::make_shared<Drag>();
    button_->setDelegate(drag_);
    button_->addTarget([this](Control&) { ++taps_; }, ControlEventTouchUpInside);
    window_->addSubview(button_);
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<JWDriftingButton> button_;
  std::shared_ptr<Drag> drag_;
  int taps_ = 0;
};

TEST_F(DriftTest, WithoutDraggingItIsAPlainButton) {
  EXPECT_FALSE(button_->enableDrag());
  touches().touchBegan(1, {120, 120});
  touches().touchMoved(1, {120, 140});
  touches().touchEnded(1, {120, 140});
  EXPECT_EQ(taps_, 1);
  EXPECT_TRUE(drag_->log.empty());
}

TEST_F(DriftTest, ReportsOnlyTheVerticalDistanceFromWhereTheFingerLanded) {
  button_->setEnableDrag(true);
  touches().touchBegan(1, {120, 110});
  EXPECT_EQ(button_->beginPoint(), (Point{20, 10}));
  touches().touchMoved(1, {120, 140});
  touches().touchMoved(1, {150, 110});
  touches().touchMoved(1, {110, 95});
  touches().touchEnded(1, {110, 95});
  EXPECT_EQ(drag_->log, (std::vector<std::string>{"begin", "drag", "drag", "drag", "end"}));
  // Each offset is measured from the landing point at y 110, not from the previous move: 140 gives
  // 30, 110 gives 0 and 95 gives -15. A purely sideways move is still reported, as zero.
  EXPECT_EQ(drag_->offsets, (std::vector<Point>{{0, 30}, {0, 0}, {0, -15}}));
  EXPECT_EQ(button_->beginPoint(), (Point{}));
  EXPECT_EQ(button_->offSet(), (Point{0, -15}));
  // The finger lifts at y 95, 5 points above the top edge the button was given, and still counts
  // as a tap.
  EXPECT_EQ(taps_, 1);  // still a button
}

TEST_F(DriftTest, AGoneDelegateHearsNothing) {
  button_->setEnableDrag(true);
  drag_.reset();
  touches().touchBegan(1, {120, 110});
  touches().touchMoved(1, {120, 130});
  touches().touchEnded(1, {120, 130});
  EXPECT_EQ(button_->offSet(), (Point{0, 20}));
}

TEST_F(DriftTest, HoleyViewPassesTouchesThroughItsHoleOnly) {
  auto holey = std::make_shared<JWHoleyView>(Rect{0, 50, 320, 300});
  EXPECT_EQ(holey->holeFrame(), (Rect{0, 0, 320, 300}));
  window_->addSubview(holey);
  touches().tap({120, 120});  // a new holey view is all hole
  EXPECT_EQ(taps_, 1);

  holey->setHoleFrame({});
  touches().tap({120, 120});  // no hole: it takes the touch
  EXPECT_EQ(taps_, 1);
  EXPECT_EQ(window_->hitTest({120, 120}), holey.get());

  // The holey view starts at window y 50, so this hole spans 90 to 170 both ways in the window,
  // clear of the button's 100 to 160.
  holey->setHoleFrame({90, 40, 80, 80});  // around the button
  touches().tap({120, 120});
  EXPECT_EQ(taps_, 2);
  EXPECT_EQ(window_->hitTest({200, 120}), holey.get());  // just outside the hole
  struct Case {
    Point p;
    bool inside;
  };
  // Apart from the hole, only the top edge limits the view: points far right, left or below count
  // as inside. The hole's right edge, 90 + 80 = 170, is no longer part of the hole.
  const Case cases[] = {{{10, -1}, false}, {{10, 0}, true}, {{400, 10}, true}, {{10, 900}, true}, {{-5, 10}, true},
                        {{100, 60}, false}, {{170, 60}, true}};
  for (const auto& c : cases) EXPECT_EQ(holey->pointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
}

}  // namespace
