#include "ui/uikit/Animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

class AnimatorTest : public uitest::UiTest {};

double shownX(const View& v) { return v.presentationState().center.x - v.presentationState().bounds.width() / 2; }

TEST_F(AnimatorTest, ModelChangesAtOnceWhileTheScreenMovesOnTheClock) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  int completions = 0;
  bool finishedFlag = false;
  Animator::animate(1.0, 0, {AnimationCurve::Linear}, [&] { v->setFrame({200, 0, 100, 100}); },
                    [&](bool finished) { ++completions, finishedFlag = finished; });
  EXPECT_EQ(v->frame().x(), 200);  // the model is already there
  EXPECT_EQ(shownX(*v), 0);
  advance(0.5);
  EXPECT_NEAR(shownX(*v), 100, 1e-3);
  EXPECT_EQ(completions, 0);
  advance(0.5);
  EXPECT_EQ(shownX(*v), 200);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(finishedFlag);
  EXPECT_EQ(Animator::runningCount(), 0u);
}

TEST_F(AnimatorTest, CurvesAndDelays) {
  EXPECT_NEAR(Animator::ease(AnimationCurve::EaseInOut, 0.5), 0.5, 1e-3);
  EXPECT_LT(Animator::ease(AnimationCurve::EaseIn, 0.25), 0.25);
  EXPECT_GT(Animator::ease(AnimationCurve::EaseOut, 0.25), 0.25);
  EXPECT_EQ(Animator::ease(AnimationCurve::EaseInOut, 1), 1);

  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  Animator::animate(0.4, 0.2, {AnimationCurve::Linear}, [&] { v->setAlpha(0); });
  advance(0.2);
  EXPECT_NEAR(v->presentationState().alpha, 1, 1e-3);  // waiting out the delay
  advance(0.2);
  EXPECT_NEAR(v->presentationState().alpha, 0.5, 1e-3);
  advance(0.2);
  EXPECT_EQ(v->presentationState().alpha, 0);
}

// The eased fraction lies on the timing curve: every point of the curve,
// walked along its parameter, is a progress the ease maps to its height.
TEST_F(AnimatorTest, EasedFractionsLieOnTheTimingCurve) {
  struct Case {
    AnimationCurve curve;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {{AnimationCurve::EaseIn, 0.42, 0, 1, 1},
                        {AnimationCurve::EaseOut, 0, 0, 0.58, 1},
                        {AnimationCurve::EaseInOut, 0.42, 0, 0.58, 1}};
  for (const auto& c : cases) {
    double previous = 0;
    for (int i = 0; i <= 1000; ++i) {
      const double s = i / 1000.0, u = 1 - s;
      const double x = 3 * u * u * s * c.x1 + 3 * u * s * s * c.x2 + s * s * s;
      const double y = 3 * u * u * s * c.y1 + 3 * u * s * s * c.y2 + s * s * s;
      const double eased = Animator::ease(c.curve, x);
      EXPECT_NEAR(eased, y, 1e-9) << int(c.curve) << " at " << s;
      EXPECT_GE(eased, previous - 1e-12) << int(c.curve) << " at " << s;  // never turns back
      previous = eased;
    }
  }
  for (double t : {-0.5, 0.0, 0.3, 1.0, 2.0})
    EXPECT_EQ(Animator::ease(AnimationCurve::Linear, t), std::clamp(t, 0.0, 1.0));
}

TEST_F(AnimatorTest, CompletionsRunInTheOrderTheAnimationsEnd) {
  auto a = std::make_shared<View>(), b = std::make_shared<View>();
  std::vector<std::string> order;
  Animator::animate(0.3, [&] { a->setAlpha(0); }, [&](bool) { order.push_back("long"); });
  Animator::animate(0.1, [&] { b->setAlpha(0); }, [&](bool) { order.push_back("short"); });
  Animator::animate(0.3, [] {}, [&](bool) { order.push_back("long, made later"); });
  Animator::animate(0, [] {}, [&](bool) { order.push_back("instant"); });
  EXPECT_TRUE(order.empty());  // never from inside animate()
  advance(0.3);
  EXPECT_EQ(order, (std::vector<std::string>{"instant", "short", "long", "long, made later"}));
}

TEST_F(AnimatorTest, ANewAnimationStartsFromWhatIsShown) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  Animator::animate(1.0, 0, {AnimationCurve::Linear}, [&] { v->setFrame({100, 0, 10, 10}); });
  advance(0.5);
  Animator::animate(1.0, 0, {AnimationCurve::Linear, true}, [&] { v->setFrame({0, 0, 10, 10}); });
  EXPECT_NEAR(shownX(*v), 50, 1e-3);
  advance(0.5);
  EXPECT_NEAR(shownX(*v), 25, 1e-3);
  // A plain change ends the animation on the spot.
  v->setFrame({300, 0, 10, 10});
  EXPECT_EQ(shownX(*v), 300);
  advance(1);
  EXPECT_EQ(shownX(*v), 300);
}

TEST_F(AnimatorTest, KeyframesPlayInTurn) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool done = false;
  Animator::animateKeyframes(
      1.0, 0,
      [&] {
        Animator::addKeyframe(0, 0.5, [&] { v->setFrame({100, 0, 10, 10}); });
        Animator::addKeyframe(0.5, 0.5, [&] { v->setFrame({100, 100, 10, 10}); });
      },
      [&](bool) { done = true; });
  advance(0.25);
  EXPECT_NEAR(v->presentationState().center.x, 55, 1e-3);
  EXPECT_NEAR(v->presentationState().center.y, 5, 1e-3);
  advance(0.5);
  EXPECT_NEAR(v->presentationState().center.x, 105, 1e-3);
  EXPECT_NEAR(v->presentationState().center.y, 55, 1e-3);
  advance(0.25);
  EXPECT_TRUE(done);
  EXPECT_EQ(v->presentationState(), v->modelState());
}

TEST_F(AnimatorTest, DisabledAnimationsApplyAtOnceAndStillComplete) {
  Animator::setAnimationsEnabled(false);
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool done = false;
  Animator::animate(5, [&] { v->setFrame({100, 0, 10, 10}); }, [&](bool) { done = true; });
  EXPECT_EQ(shownX(*v), 100);
  EXPECT_FALSE(done);
  pump();
  EXPECT_TRUE(done);
  Animator::setAnimationsEnabled(true);
}

TEST_F(AnimatorTest, ADroppedViewEndsItsAnimationQuietly) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool done = false;
  Animator::animate(0.5, [&] { v->setAlpha(0); }, [&](bool) { done = true; });
  v.reset();
  advance(0.5);
  EXPECT_TRUE(done);
}

}  // namespace

// Frames are counted by the animator's own frame machinery; a frame "shows
// something new" when the presentation of the animated view changed.
TEST_F(AnimatorTest, ASlowFadeStepsFewerFramesThanAMoveAndBothStopWhenOver) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto fading = std::make_shared<View>(Rect{0, 0, 100, 40});
  fading->setAlpha(0);
  auto moving = std::make_shared<View>(Rect{0, 60, 100, 40});
  window->addSubview(fading);
  window->addSubview(moving);

  // A second and a half, as the watch list's price flash runs.
  const auto fadeFramesBefore = Animator::framesStepped();
  Animator::animate(1.5, [&] { fading->setAlpha(1); });
  std::set<double> alphas;
  double shown = 0, largestStep = 0;
  for (int frame = 0; frame < 90; ++frame) {
    advance(1.0 / 60);
    const double alpha = fading->presentationState().alpha;
    alphas.insert(alpha);
    largestStep = std::max(largestStep, alpha - shown);
    shown = alpha;
    if (frame == 44) {
      // Halfway through the time, the eased fade is about halfway through its change.
      EXPECT_NEAR(alpha, 0.5, 0.07);
    }
  }
  // Sixteen equal steps, one a frame at most: none so small that the
  // picture does not change, none larger than a sixteenth.
  EXPECT_EQ(alphas.size(), 17u);
  EXPECT_LE(largestStep, 1.0 / 16 + 1e-9);
  EXPECT_LE(Animator::framesStepped() - fadeFramesBefore, 20u);
  EXPECT_EQ(fading->presentationState().alpha, 1);
  EXPECT_FALSE(Animator::isTicking());
  EXPECT_EQ(clock_->pendingCount(), 0u);  // no frame, no completion left behind

  const auto framesBefore = Animator::framesStepped();
  Animator::animate(1.5, [&] { moving->setFrame({200, 60, 100, 40}); });
  std::set<double> xs;
  for (int frame = 0; frame < 90; ++frame) {
    advance(1.0 / 60);
    xs.insert(shownX(*moving));
  }
  EXPECT_GE(xs.size(), 85u);  // a move shows every frame
  EXPECT_GE(Animator::framesStepped() - framesBefore, 85u);
  EXPECT_FALSE(Animator::isTicking());
  EXPECT_EQ(clock_->pendingCount(), 0u);

  // Over, nothing ticks: seconds later no frame has been stepped.
  const auto framesAfter = Animator::framesStepped();
  advance(5);
  EXPECT_EQ(Animator::framesStepped(), framesAfter);
}

TEST_F(AnimatorTest, FadesOfOneLengthStepOnTheSameFrames) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  std::vector<std::shared_ptr<View>> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back(std::make_shared<View>(Rect{0, 40.0 * i, 100, 40}));
    rows.back()->setAlpha(0);
    window->addSubview(rows.back());
  }
  // Six rows flash a few frames apart, as pushes reach them.
  const auto framesBefore = Animator::framesStepped();
  for (auto& row : rows) {
    Animator::animate(1.5, [&] { row->setAlpha(1); });
    advance(1.0 / 60);
  }
  advance(2);
  // One frame for each row's start, then the fades' shared steps: not six rows' worth.
  EXPECT_LE(Animator::framesStepped() - framesBefore, 6u + 40u);
  for (auto& row : rows) EXPECT_EQ(row->presentationState().alpha, 1);
  EXPECT_FALSE(Animator::isTicking());
}

// A push reaches its rows a moment apart, within a frame: their flashes
// start together, step on the same frames and end together, on one wakeup.
TEST_F(AnimatorTest, FadesBegunWithinAFrameStartAndEndTogether) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  std::vector<std::shared_ptr<View>> rows;
  std::vector<double> ends;
  const auto seconds = [&] { return std::chrono::duration<double>(clock_->monotonicNow().time_since_epoch()).count(); };
  const auto framesBefore = Animator::framesStepped();
  for (int i = 0; i < 6; ++i) {
    rows.push_back(std::make_shared<View>(Rect{0, 40.0 * i, 100, 40}));
    rows.back()->setAlpha(0);
    window->addSubview(rows.back());
    Animator::animate(
        1.5, [&] { rows.back()->setAlpha(1); }, [&](bool) { ends.push_back(seconds()); });
    advance(0.002, 0.002);
  }
  advance(1.4);
  advance(0.2, 0.001);  // each completion is seen at its own millisecond
  ASSERT_EQ(ends.size(), 6u);
  EXPECT_EQ(*std::min_element(ends.begin(), ends.end()), *std::max_element(ends.begin(), ends.end()));
  // The six fades' sixteen steps, not six times as many.
  EXPECT_LE(Animator::framesStepped() - framesBefore, 6u + 20u);
  for (auto& row : rows) EXPECT_EQ(row->presentationState().alpha, 1);
}

// A fade turned back halfway fades from what it shows, in steps as large
// as a whole fade's, not sixteen finer ones.
TEST_F(AnimatorTest, AFadeTurnedBackHalfwayStepsNoFinerThanAWholeOne) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto row = std::make_shared<View>(Rect{0, 0, 100, 40});
  row->setAlpha(0);
  window->addSubview(row);
  Animator::animate(1.5, [&] { row->setAlpha(1); });
  advance(0.75);
  const double halfway = row->presentationState().alpha;
  ASSERT_GT(halfway, 0.3);
  ASSERT_LT(halfway, 0.7);
  Animator::animate(1.5, [&] { row->setAlpha(0); });
  std::vector<double> alphas{halfway};
  for (int frame = 0; frame < 100; ++frame) {
    advance(1.0 / 60);
    if (row->presentationState().alpha != alphas.back()) alphas.push_back(row->presentationState().alpha);
  }
  EXPECT_EQ(row->presentationState().alpha, 0);
  EXPECT_LE(alphas.size(), 10u);
  for (std::size_t i = 1; i < alphas.size(); ++i) EXPECT_GE(alphas[i - 1] - alphas[i], 1.0 / 16 - 0.02) << i;
}

TEST_F(AnimatorTest, AnAnimationOffTheScreenStepsNoFramesYetShowsTheClocksValue) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto holder = std::make_shared<View>(Rect{0, 0, 320, 480});  // a screen another one covers: out of the window
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  holder->addSubview(v);
  bool done = false;
  auto toTheRight = [&] { v->setFrame({100, 0, 10, 10}); };
  Animator::animate(1.0, 0, {AnimationCurve::Linear}, toTheRight, [&](bool) { done = true; });
  const auto framesBefore = Animator::framesStepped();
  advance(0.5);
  EXPECT_FALSE(Animator::isTicking());
  EXPECT_LE(Animator::framesStepped() - framesBefore, 1u);
  EXPECT_EQ(clock_->pendingCount(), 1u);  // the completion only
  EXPECT_NEAR(shownX(*v), 50, 1e-3);      // read, it is where the clock has it

  // Back on the screen mid-way, frames step again until it arrives.
  window->addSubview(holder);
  EXPECT_TRUE(Animator::isTicking());
  advance(0.25);
  EXPECT_NEAR(shownX(*v), 75, 1e-3);
  EXPECT_GE(Animator::framesStepped() - framesBefore, 14u);
  advance(0.25);
  EXPECT_TRUE(done);
  EXPECT_EQ(shownX(*v), 100);
  EXPECT_FALSE(Animator::isTicking());

  // A hidden view is off the screen too; shown again, it ticks again.
  v->setHidden(true);
  Animator::animate(1.0, 0, {AnimationCurve::Linear}, [&] { v->setFrame({0, 0, 10, 10}); });
  advance(0.5);
  EXPECT_FALSE(Animator::isTicking());
  v->setHidden(false);
  EXPECT_TRUE(Animator::isTicking());
  advance(1.0 / 60);
  EXPECT_NEAR(v->presentationStateAsSet().center.x - 5, 50 - 100.0 / 60, 1e-3);
  advance(0.5);
  EXPECT_FALSE(Animator::isTicking());
}
