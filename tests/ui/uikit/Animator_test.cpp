#include "ui/uikit/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/View.h"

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
