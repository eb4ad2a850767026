/*
 * Checks a navigation controller that goes back by dragging the screen to the right. A push stores
 * a picture of the screen being covered; a drag or an animated pop slides the navigation view away
 * over that picture, and the stack is popped only when the slide ends. The rule tested throughout
 * is one picture for each screen below the top, whichever call changes the stack. Touches and
 * clock are driven by hand, so tests can look in the middle of a slide.
 */
#include "ui/kit/JWPanNavController.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// A page is one flat colour, so a single pixel of a stored picture tells which page it shows.
struct Page : ViewController {
  explicit Page(Color c) : colour(c) {}
  void loadView() override {
    auto v = std::make_shared<View>(Rect{0, 0, 320, 416});
    v->setBackgroundColor(colour);
    setView(v);
  }
  Color colour;
};

// A field that holds the keyboard while it is first responder.
struct Field : View {
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
};

class PanNavTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Screen::bounds());
    nav_ = std::make_shared<JWBaseNavController>(std::make_shared<Page>(Color::rgb(255, 0, 0)));
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    pump();
  }
  void pushSecond() {
    nav_->pushViewController(std::make_shared<Page>(Color::rgb(0, 0, 255)), false);
    pump();
  }
  // A drag from x 40 whose pan begins at x 51 (past the pan's 10-point
  // threshold), then moves to `to` and lifts there.
  void drag(double to, bool lift = true) {
    // With lift false the finger stays down, and the test must end or cancel touch 1 itself. The
    // small change in y leaves the sideways distance alone: drag(60) moves the view by exactly 60.
    touches().touchBegan(1, {40, 200});
    touches().touchMoved(1, {51, 200});
    touches().touchMoved(1, {51 + to, 203});
    if (lift) touches().touchEnded(1, {51 + to, 203});
  }
  double navX() const { return nav_->view()->frame().x(); }

  std::shared_ptr<Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
};

TEST_F(PanNavTest, PushKeepsAPictureOfTheCoveredScreen) {
  pushSecond();
  ASSERT_EQ(nav_->screenShotList().size(), 1u);
  const Image& shot = nav_->screenShotList().front();
  EXPECT_EQ(shot.size(), (Size{320, 460}));
  EXPECT_EQ(shot.scale(), 2);
  // The picture has two pixels to a point, so this pixel is point (50, 200), well inside the page.
  // Red proves that it was taken before the blue page covered the root.
  EXPECT_EQ(uitest::rgbAt(shot, 100, 400), (uitest::Rgb{255, 0, 0}));  // the root screen under the bar
}

TEST_F(PanNavTest, DragFollowsTheFingerWithParallaxAndClamps) {
  pushSecond();
  drag(60, false);
  EXPECT_TRUE(nav_->isMoving());
  EXPECT_EQ(nav_->startPoint().x, 51);
  EXPECT_DOUBLE_EQ(navX(), 60);
  ASSERT_NE(nav_->lastScreenShotView(), nullptr);
  // The picture trails at 0.65 of the distance left: -169 at 60, -208 at 0, and 0 once the view
  // has moved the full 320.
  EXPECT_DOUBLE_EQ(nav_->lastScreenShotView()->frame().x(), (60 - 320) * 0.65);
  EXPECT_EQ(nav_->lastScreenShotView()->frame().height(), nav_->view()->bounds().height());
  EXPECT_FALSE(nav_->backGroundView()->isHidden());
  EXPECT_EQ(nav_->backGroundView()->superview(), window_.get());

  // The finger is 31 left of the start, and then 349 right of it below. The view stops at 0 and at
  // 320.
  touches().touchMoved(1, {20, 200});  // left of the start
  EXPECT_EQ(navX(), 0);
  EXPECT_DOUBLE_EQ(nav_->lastScreenShotView()->frame().x(), -208);
  touches().touchMoved(1, {400, 200});  // beyond the screen
  EXPECT_EQ(navX(), 320);
  EXPECT_DOUBLE_EQ(nav_->lastScreenShotView()->frame().x(), 0);
  // A cancelled touch returns the view even from 320, far past the distance at which lifting the
  // finger would pop.
  touches().touchCancelled(1, {400, 200});
  advance(0.3);
  EXPECT_EQ(navX(), 0);
  EXPECT_FALSE(nav_->isMoving());
  EXPECT_TRUE(nav_->backGroundView()->isHidden());
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

TEST_F(PanNavTest, ReleaseAtExactlyOneHundredSpringsBack) {
  pushSecond();
  // The limit is exclusive: exactly 100 springs back, and the next test shows 100.5 popping. Both
  // slides end at 0.3 seconds.
  drag(100);
  advance(0.29);
  EXPECT_TRUE(nav_->isMoving());
  advance(0.01);
  EXPECT_FALSE(nav_->isMoving());
  EXPECT_EQ(navX(), 0);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_EQ(nav_->screenShotList().size(), 1u);
}

TEST_F(PanNavTest, ReleaseAtOneHundredAndAHalfPops) {
  pushSecond();
  drag(100.5);
  advance(0.15);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);  // still sliding
  // The model is already at its goal, so the presentation state is read. The centre was 160 +
  // 100.5 = 260.5 at release and must have moved further right.
  EXPECT_GT(nav_->view()->presentationState().center.x, 160 + 100.5);
  advance(0.15);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(nav_->screenShotList().empty());
  EXPECT_EQ(navX(), 0);
  EXPECT_FALSE(nav_->isMoving());
}

TEST_F(PanNavTest, AnimatedPopReturnsNothingAndPopsAfterTheSlide) {
  pushSecond();
  // The screen leaves the stack only after the 0.4 second slide, so there is nothing to return
  // yet. Callers must not take null to mean that the pop was refused.
  EXPECT_EQ(nav_->popViewControllerAnimated(true), nullptr);
  advance(0.39);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  advance(0.01);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(nav_->screenShotList().empty());
  EXPECT_TRUE(nav_->backGroundView()->isHidden());

  // The back action is the same slide.
  pushSecond();
  nav_->handleBackButton();
  advance(0.4);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(PanNavTest, NonAnimatedPopTrimsTheListAndOneScreenIgnoresPans) {
  pushSecond();
  EXPECT_NE(nav_->popViewControllerAnimated(false), nullptr);
  EXPECT_TRUE(nav_->screenShotList().empty());  // no picture of a screen that is gone

  // One screen: the pan gets no touches and the animated pop does nothing.
  drag(200);
  advance(0.5);
  EXPECT_FALSE(nav_->isMoving());
  EXPECT_EQ(nav_->popViewControllerAnimated(true), nullptr);
  advance(0.5);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(nav_->screenShotList().empty());
}

TEST_F(PanNavTest, PushPushPopToRootLeavesNoPictureAndTheNextPushOne) {
  pushSecond();
  nav_->pushViewController(std::make_shared<Page>(Color::rgb(0, 255, 0)), true);
  advance(0.4);
  ASSERT_EQ(nav_->screenShotList().size(), 2u);
  EXPECT_EQ(nav_->popToRootViewControllerAnimated(true).size(), 2u);
  // The list is trimmed at once, before the animation ends, so a push right afterwards cannot meet
  // old pictures.
  EXPECT_TRUE(nav_->screenShotList().empty());
  advance(0.4);
  nav_->pushViewController(std::make_shared<Page>(Color::rgb(0, 0, 255)), true);
  advance(0.4);
  ASSERT_EQ(nav_->screenShotList().size(), 1u);
  // The one picture is of the root, so a drag back shows the root beneath.
  EXPECT_EQ(uitest::rgbAt(nav_->screenShotList().front(), 100, 400), (uitest::Rgb{255, 0, 0}));
}

TEST_F(PanNavTest, EveryPopKeepsOnePicturePerScreenBelowTheTop) {
  // Holds every page strongly, so pages that were popped stay alive and pages[1] can be pushed
  // again at the end.
  std::vector<std::shared_ptr<ViewController>> pages{nav_->viewControllers().front()};
  for (int i = 0; i < 4; ++i) {
    pages.push_back(std::make_shared<Page>(Color::rgb(0, 0, 60 * i)));
    nav_->pushViewController(pages.back(), false);
    pump();
  }
  ASSERT_EQ(nav_->screenShotList().size(), 4u);
  // Three screens remain, pages 0 to 2, and so two pictures.
  nav_->popToViewController(pages[2].get(), false);
  EXPECT_EQ(nav_->screenShotList().size(), 2u);
  nav_->setViewControllers({pages[0]}, false);
  EXPECT_TRUE(nav_->screenShotList().empty());
  // A drag back with the list in step: the backdrop shows the screen below.
  nav_->pushViewController(pages[1], false);
  pump();
  EXPECT_EQ(nav_->screenShotList().size(), 1u);
}

TEST_F(PanNavTest, APushTheStackRefusesAddsNoPicture) {
  pushSecond();
  ASSERT_EQ(nav_->screenShotList().size(), 1u);
  const auto top = nav_->viewControllers().back();
  // Covers the top screen again, null, and a screen lower in the stack. The count staying at 1
  // shows that a refused push leaves no extra picture behind.
  nav_->pushViewController(top, true);  // already on the stack
  nav_->pushViewController(nullptr, true);
  nav_->pushViewController(nav_->viewControllers().front(), false);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_EQ(nav_->screenShotList().size(), 1u);
}

TEST_F(PanNavTest, PanEndsEditingFirstEvenWithOneScreen) {
  auto field = std::make_shared<Field>(Rect{0, 0, 10, 10});
  nav_->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  PanGestureRecognizer pan;
  // Called directly with a fresh recognizer, because with one screen a real drag would never reach
  // the handler. Editing must end even when no slide can start.
  nav_->handlePanGes(pan);
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(PanNavTest, NavigationBaseRotationAndBackground) {
  EXPECT_FALSE(nav_->shouldAutorotate());
  // 2 is 1 << 1, the mask form of orientation 1, which the preferred orientation below returns.
  EXPECT_EQ(nav_->supportedInterfaceOrientations(), 2);
  for (int o = 1; o <= 4; ++o) EXPECT_FALSE(nav_->shouldAutorotateToInterfaceOrientation(o));
  EXPECT_EQ(nav_->preferredInterfaceOrientationForPresentation(), 1);  // the top screen's answer
  auto fromStoryboard = JWBaseNavController::initWithCoder(std::make_shared<ViewController>());
  // Only the storyboard path sets this colour; the controller made in code keeps black.
  EXPECT_EQ(fromStoryboard->view()->backgroundColor(), Color::rgb(30, 33, 39));
  EXPECT_EQ(nav_->view()->backgroundColor(), Color::black());  // made in code: the platform's
}

}  // namespace
