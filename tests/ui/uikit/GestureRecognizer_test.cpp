/*
 * Drives synthetic touches through a window that holds a plain parent view and a recording child
 * view, then checks two results: the states the recognizers report and the touch callbacks the
 * child still receives. attach() hooks a recognizer to either view and appends the state at each
 * of its callbacks to states_, so one list collects the reports of all recognizers attached in a
 * test. Tests that depend on timing move the clock with advance() between touches. A recognizer
 * that fails adds nothing to states_, which is why many checks simply expect the list to be empty
 * or not to have grown.
 */
#include "ui/uikit/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/LongPressGestureRecognizer.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/PinchGestureRecognizer.h"
#include "ui/uikit/SwipeGestureRecognizer.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using State = GestureRecognizer::State;

namespace {

// A view that records what reaches it through the responder chain.
struct RecordingView : View {
  using View::View;
  std::vector<std::string> events;
  void touchesBegan(const TouchList&) override { events.push_back("began"); }
  void touchesMoved(const TouchList&) override { events.push_back("moved"); }
  void touchesEnded(const TouchList&) override { events.push_back("ended"); }
  void touchesCancelled(const TouchList&) override { events.push_back("cancelled"); }
};

class GestureTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    parent_ = std::make_shared<View>(Rect{0, 0, 320, 480});
    // Covers 50 to 250 on both axes, so the touches at {100, 100} land on this view while
    // recognizers attached to parent_ can still follow them.
    view_ = std::make_shared<RecordingView>(Rect{50, 50, 200, 200});
    window_->addSubview(parent_);
    parent_->addSubview(view_);
  }

  // Callers may drop the returned pointer, as some tests do, so the view has to keep the
  // recognizer alive. The callback captures the fixture and reads the state at the moment of the
  // report, before any later reset to Possible.
  template <typename R>
  std::shared_ptr<R> attach(View& to) {
    auto r = std::make_shared<R>([this](GestureRecognizer& g) { states_.push_back(g.state()); });
    to.addGestureRecognizer(r);
    return r;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<View> parent_;
  std::shared_ptr<RecordingView> view_;
  std::vector<State> states_;
};

TEST_F(GestureTest, TapRecognisesAndCancelsTheViewsTouches) {
  auto tap = attach<TapGestureRecognizer>(*view_);
  touches().tap({100, 100});
  EXPECT_EQ(states_, std::vector<State>{GestureRecognizer::Recognized});
  // The touch reaches the view at once, since a tap is known only when the finger lifts. The view
  // then gets "cancelled" in place of "ended".
  EXPECT_EQ(view_->events, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(tap->state(), State::Possible);  // reset once the touches are gone

  tap->setCancelsTouchesInView(false);
  view_->events.clear();
  touches().tap({100, 100});
  EXPECT_EQ(view_->events, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, TapFailsAfterMovementAndTheViewKeepsItsTouches) {
  attach<TapGestureRecognizer>(*view_);
  touches().touchBegan(1, {100, 100});
  touches().touchMoved(1, {105, 105});  // 7 points: still a tap
  touches().touchMoved(1, {110, 105});  // 11 points: no longer
  // Lifted back at the starting point: the earlier 11 points have already failed the tap, and
  // returning does not revive it.
  touches().touchEnded(1, {100, 100});
  EXPECT_TRUE(states_.empty());
  EXPECT_EQ(view_->events, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  // The next tap is recognised again.
  touches().tap({100, 100});
  EXPECT_EQ(states_.size(), 1u);
}

TEST_F(GestureTest, DoubleTapNeedsTheSecondTapInTime) {
  auto tap = attach<TapGestureRecognizer>(*view_);
  tap->setNumberOfTapsRequired(2);
  touches().tap({100, 100});
  advance(0.2);
  // About 2 points from the first tap and 0.2 s after it, which still counts as the same place and
  // in time. The first tap alone reports nothing.
  touches().tap({102, 101});
  EXPECT_EQ(states_, std::vector<State>{GestureRecognizer::Recognized});

  states_.clear();
  touches().tap({100, 100});
  advance(0.4);  // past the interval: the first tap's gesture fails
  // Counts as the first tap of a new pair, so nothing is reported here either.
  touches().tap({100, 100});
  EXPECT_TRUE(states_.empty());
  EXPECT_EQ(tap->state(), State::Possible);
}

TEST_F(GestureTest, LongPressBeginsAtItsDelayAndNotBefore) {
  auto press = attach<LongPressGestureRecognizer>(*view_);
  press->setMinimumPressDuration(0.5);
  touches().touchBegan(1, {100, 100});
  advance(0.49, 0.49);
  EXPECT_EQ(press->state(), State::Possible);
  // Brings the total to exactly 0.5 s. The press begins through time alone, with no touch event to
  // trigger it.
  advance(0.01, 0.01);
  EXPECT_EQ(press->state(), State::Began);
  touches().touchMoved(1, {150, 100});  // moving after it began is part of it
  touches().touchEnded(1, {150, 100});
  EXPECT_EQ(states_, (std::vector<State>{State::Began, State::Changed, State::Ended}));
  // The view's touch is cancelled when the press begins, so the later move and lift do not reach
  // it.
  EXPECT_EQ(view_->events, (std::vector<std::string>{"began", "cancelled"}));

  // Moving too far first, or lifting early, fails it.
  states_.clear();
  touches().touchBegan(1, {100, 100});
  // 11 points before the delay is up fails the press, though 50 points after it began was only a
  // change. Waiting a full second with the finger down must not start it.
  touches().touchMoved(1, {100, 111});
  advance(1);
  touches().touchEnded(1, {100, 111});
  touches().touchBegan(1, {100, 100});
  advance(0.3);
  touches().touchEnded(1, {100, 100});
  // Waits past the delay after the early lift, to show that nothing left from that touch begins a
  // press later.
  advance(1);
  EXPECT_TRUE(states_.empty());
}

TEST_F(GestureTest, PanOnAnAncestorReportsTranslationFromTouchDown) {
  auto pan = attach<PanGestureRecognizer>(*parent_);
  std::vector<double> xs;
  // A second target beside the one from attach(). It reads the translation during each report, so
  // xs lines up with states_ entry by entry.
  pan->addTarget([&](GestureRecognizer&) { xs.push_back(pan->translationInView(parent_.get()).x); });
  touches().touchBegan(1, {100, 100});
  touches().touchMoved(1, {105, 100});  // within the hysteresis
  EXPECT_EQ(pan->state(), State::Possible);
  touches().touchMoved(1, {115, 100});
  touches().touchMoved(1, {160, 104});
  EXPECT_EQ(pan->translationInView(nullptr).y, 4);
  touches().touchEnded(1, {160, 104});
  EXPECT_EQ(states_, (std::vector<State>{State::Began, State::Changed, State::Ended}));
  // Measured from touch-down, with the hysteresis not subtracted: 115 - 100 = 15 when it begins,
  // 160 - 100 = 60 on the change, and the same 60 at the end.
  EXPECT_EQ(xs, (std::vector<double>{15, 60, 60}));
  EXPECT_EQ(pan->locationInView(nullptr), (Point{160, 104}));  // the last location stays readable
}

TEST_F(GestureTest, APanLiftedAfterHoldingStillEndsWithoutSpeed) {
  auto pan = attach<PanGestureRecognizer>(*parent_);
  std::vector<double> speeds;
  pan->addTarget([&](GestureRecognizer&) {
    if (pan->state() == State::Ended) speeds.push_back(pan->velocityInView(nullptr).y);
  });
  // Lifted while moving: the speed of the last move.
  touches().touchBegan(1, {100, 100});
  advance(1.0 / 60);
  touches().touchMoved(1, {100, 120});
  advance(1.0 / 60);
  touches().touchMoved(1, {100, 140});
  touches().touchEnded(1, {100, 140});
  // Held still for half a second first: none.
  touches().touchBegan(1, {100, 100});
  advance(1.0 / 60);
  touches().touchMoved(1, {100, 120});
  advance(1.0 / 60);
  touches().touchMoved(1, {100, 140});
  advance(0.5);
  touches().touchEnded(1, {100, 140});
  ASSERT_EQ(speeds.size(), 2u);
  // 20 points in 1/60 s is 1200 points per second.
  EXPECT_NEAR(speeds[0], 1200, 1);
  EXPECT_EQ(speeds[1], 0);
}

TEST_F(GestureTest, PinchReportsCumulativeScale) {
  auto pinch = attach<PinchGestureRecognizer>(*view_);
  std::vector<double> scales;
  pinch->addTarget([&](GestureRecognizer&) { scales.push_back(pinch->scale()); });
  // Both fingers go in one event, 100 points apart; that distance is the base for every scale
  // below.
  touches().dispatch(TouchPhase::Began, {{1, {100, 150}}, {2, {200, 150}}});
  touches().dispatch(TouchPhase::Moved, {{1, {75, 150}}, {2, {225, 150}}});
  touches().dispatch(TouchPhase::Moved, {{1, {50, 150}}, {2, {250, 150}}});
  touches().dispatch(TouchPhase::Moved, {{1, {125, 150}}, {2, {175, 150}}});
  touches().dispatch(TouchPhase::Ended, {{1, {125, 150}}, {2, {175, 150}}});
  ASSERT_EQ(scales.size(), 4u);
  // Distances of 150, 200 and 50 over the starting 100 give 1.5, 2.0 and 0.5. Taken against the
  // previous move, the last would be 0.25. The fourth entry comes from the Ended report.
  EXPECT_DOUBLE_EQ(scales[0], 1.5);
  EXPECT_DOUBLE_EQ(scales[1], 2.0);
  EXPECT_DOUBLE_EQ(scales[2], 0.5);
  EXPECT_EQ(states_.back(), State::Ended);
}

TEST_F(GestureTest, SwipeNeedsDirectionDistanceAndSpeed) {
  auto swipe = attach<SwipeGestureRecognizer>(*view_);
  swipe->setDirection(SwipeDirectionRight);
  // The time passes between touch-down and the single move, so it is the duration of the whole
  // stroke.
  auto stroke = [&](Point from, Point to, double seconds) {
    touches().touchBegan(1, from);
    advance(seconds, seconds > 0 ? seconds : 1);
    touches().touchMoved(1, to);
    touches().touchEnded(1, to);
  };
  stroke({60, 100}, {130, 110}, 0.1);
  EXPECT_EQ(states_.size(), 1u);
  stroke({130, 100}, {60, 100}, 0.1);  // leftwards
  stroke({60, 100}, {130, 160}, 0.1);  // too steep
  stroke({60, 100}, {130, 100}, 0.6);  // too slow
  stroke({60, 100}, {90, 100}, 0.1);   // too short
  // Still the one report from the first stroke: each of the other four breaks a single condition.
  EXPECT_EQ(states_.size(), 1u);
}

// Answers yes to both questions until a test flips a flag.
struct ScriptedDelegate : GestureRecognizerDelegate {
  bool receive = true;
  bool begin = true;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
};

TEST_F(GestureTest, DelegateKeepsTouchesAwayOrStopsTheStart) {
  auto tap = attach<TapGestureRecognizer>(*view_);
  ScriptedDelegate delegate;
  tap->setDelegate(&delegate);
  delegate.receive = false;
  touches().tap({100, 100});
  delegate.receive = true;
  delegate.begin = false;
  touches().tap({100, 100});
  EXPECT_TRUE(states_.empty());
  // Refused at either stage, the tap leaves the view's touches alone: both end normally and
  // neither is cancelled.
  EXPECT_EQ(view_->events, (std::vector<std::string>{"began", "ended", "began", "ended"}));
  // The delegate is a local that goes before the recognizer does, so it is detached first.
  tap->setDelegate(nullptr);
}

TEST_F(GestureTest, TheRecogniserThatBeginsFailsTheOthers) {
  auto press = attach<LongPressGestureRecognizer>(*view_);
  auto pan = attach<PanGestureRecognizer>(*parent_);
  touches().touchBegan(1, {100, 100});
  // No duration is set here, so 0.6 s has to cover the recognizer's default delay.
  advance(0.6);
  EXPECT_EQ(press->state(), State::Began);
  touches().touchMoved(1, {200, 100});  // would be a pan, but the press has the touch
  EXPECT_EQ(pan->state(), State::Failed);
  touches().touchEnded(1, {200, 100});
  // The failure lasts as long as the touch and is cleared when it lifts.
  EXPECT_EQ(pan->state(), State::Possible);
  EXPECT_EQ(states_, (std::vector<State>{State::Began, State::Changed, State::Ended}));
}

TEST_F(GestureTest, DisabledAndHiddenViewsPassTouchesOn) {
  auto tap = attach<TapGestureRecognizer>(*view_);
  tap->setEnabled(false);
  touches().tap({100, 100});
  EXPECT_TRUE(states_.empty());
  tap->setEnabled(true);
  view_->setHidden(true);
  touches().tap({100, 100});
  EXPECT_TRUE(states_.empty());
  view_->setHidden(false);
  // Both settings are back to normal, so this tap shows that neither left the recognizer stuck.
  touches().tap({100, 100});
  EXPECT_EQ(states_.size(), 1u);
}

}  // namespace
