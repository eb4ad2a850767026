/*
 * Tests the shared behaviour of the screen, table and navigation bases: title labels, rotation
 * answers, and sliding a controller's view in over the root screen and out again. The fixture puts
 * root_ into a key window, and presented views are looked for among the subviews of its view. The
 * tests step time by hand with advance(), and the slides are taken to last 0.4 s. Weak pointers
 * show when a controller or view is really released, which matters because owners may drop a
 * controller straight after dismissedSelf().
 */
#include "ui/kit/JWBaseViewController.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseTableViewController.h"
#include "ui/kit/JWSlideInPresentation.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

class BaseScreenTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Screen::bounds());
    root_ = std::make_shared<JWBaseViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<JWBaseViewController> root_;
};

TEST_F(BaseScreenTest, TitleLabelOfTheScreenBaseKeepsTheFirstTitle) {
  auto screen = std::make_shared<JWBaseViewController>();
  screen->setTitle("行情");
  // A non-owning pointer into titleView, so it is good only while the navigation item keeps that
  // same view.
  auto* label = dynamic_cast<Label*>(screen->navigationItem().titleView.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "行情");
  EXPECT_EQ(label->font(), Font::boldSystemFont(20));
  EXPECT_EQ(label->textColor(), Color::whiteColor());
  EXPECT_EQ(label->shadowColor(), Color::white(0, 0.5));
  EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
  EXPECT_TRUE(label->backgroundColor().isClear());
  EXPECT_GT(label->frame().width(), 0);  // sized to fit
  // The second title reaches navigationItem().title but not the label, so the two differ from here
  // on. The table base below does rewrite its label.
  screen->setTitle("交易");
  EXPECT_EQ(label->text(), "行情");
  EXPECT_EQ(screen->navigationItem().title, "交易");

  // A title view the screen installed itself stays.
  auto own = std::make_shared<JWBaseViewController>();
  auto custom = std::make_shared<View>();
  own->navigationItem().titleView = custom;
  own->setTitle("x");
  EXPECT_EQ(own->navigationItem().titleView, custom);
}

TEST_F(BaseScreenTest, TitleLabelOfTheTableBaseShowsTheLatestTitle) {
  auto table = std::make_shared<JWBaseTableViewController>();
  table->setTitle("设置");
  auto* label = dynamic_cast<Label*>(table->navigationItem().titleView.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textAlignment(), TextAlignment::Left);
  table->setTitle("关于");
  EXPECT_EQ(label->text(), "关于");
  // The same Label is reused: a new title changes its text and does not install another view.
  EXPECT_EQ(table->navigationItem().titleView.get(), label);
}

TEST_F(BaseScreenTest, RotationAnswers) {
  EXPECT_FALSE(root_->shouldAutorotate());
  // As in UIKit this is a mask, 1 << 1 = 2, while the preferred orientation below is the plain
  // value 1. The per-orientation question also accepts 2, so it is wider than the mask.
  EXPECT_EQ(root_->supportedInterfaceOrientations(), 2);
  EXPECT_EQ(root_->preferredInterfaceOrientationForPresentation(), 1);
  EXPECT_TRUE(root_->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_TRUE(root_->shouldAutorotateToInterfaceOrientation(2));
  EXPECT_FALSE(root_->shouldAutorotateToInterfaceOrientation(3));
  EXPECT_FALSE(root_->shouldAutorotateToInterfaceOrientation(4));
}

TEST_F(BaseScreenTest, SlideOutTargetsByScreenHeight) {
  struct Case {
    double height;
    Rect target;
  };
  // The target is one of two fixed frames and is not computed from the height: 481 gives y 568,
  // not 481. In both frames the height is 20 less than y.
  for (const Case& c : {Case{480, {0, 480, 320, 460}}, Case{568, {0, 568, 320, 548}}, Case{481, {0, 568, 320, 548}}}) {
    Screen::setBounds({320, c.height});
    EXPECT_EQ(jwslide::dismissedFrame(), c.target) << c.height;
  }
}

TEST_F(BaseScreenTest, SlideInOverTheRootAndOutThroughTheBottom) {
  Screen::setBounds({320, 568});
  auto editor = std::make_shared<JWBaseViewController>();
  // The first frame is where the slide starts, just below the 568-point screen; the second is
  // where it rests, from y 20 down to 20 + 548 = 568.
  editor->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  EXPECT_EQ(editor->view()->superview(), root_->view().get());
  // The model frame holds the end position at once; only the presentation state travels.
  EXPECT_EQ(editor->view()->frame(), (Rect{0, 20, 320, 548}));
  advance(0.2);
  const double midway = editor->view()->presentationState().center.y;
  // Half the height is 274, so the centre goes from 568 + 274 = 842 to 20 + 274 = 294 and must lie
  // strictly between them at 0.2 s.
  EXPECT_GT(midway, 20 + 274);
  EXPECT_LT(midway, 568 + 274);
  advance(0.2);
  EXPECT_EQ(editor->view()->presentationState(), editor->view()->modelState());

  editor->dismissedSelf();
  EXPECT_EQ(editor->view()->frame(), (Rect{0, 568, 320, 548}));
  // Stepping 0.39 and then 0.01 pins the removal to the end of the slide: still attached just
  // before 0.4 s, gone at 0.4 s.
  advance(0.39);
  EXPECT_NE(editor->view()->superview(), nullptr);
  advance(0.01);
  EXPECT_EQ(editor->view()->superview(), nullptr);  // the screen base removes its view

  // The navigation base removes its view too, and lives through the slide
  // when its owner lets go of it right after asking.
  auto nav = std::make_shared<JWBaseNavController>(std::make_shared<JWBaseViewController>());
  nav->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  advance(0.4);
  std::weak_ptr<JWBaseNavController> weakNav = nav;
  // Held strongly so that the view's superview and frame can still be read once the controller has
  // gone.
  std::shared_ptr<View> navView = nav->view();
  nav->dismissedSelf();
  nav.reset();
  advance(0.39);
  EXPECT_FALSE(weakNav.expired()) << "kept until the slide ends";
  EXPECT_EQ(navView->superview(), root_->view().get());
  advance(0.01);
  EXPECT_EQ(navView->superview(), nullptr);
  EXPECT_EQ(navView->frame(), (Rect{0, 568, 320, 548}));
  // The release is checked only after a pump, so it may come later than the removal of the view.
  pump();
  EXPECT_TRUE(weakNav.expired()) << "and let go after";
}

TEST_F(BaseScreenTest, ASlidOutScreenLetGoOfAtOnceStillLeavesTheRootScreen) {
  // As the share panel closes its editor: slide out, then let go.
  Screen::setBounds({320, 568});
  const std::size_t before = root_->view()->subviews().size();
  auto nav = std::make_shared<JWBaseNavController>(std::make_shared<JWBaseViewController>());
  nav->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  advance(0.4);
  // Weak this time, because a strong reference here would keep the view alive and the expiry
  // checks at the end could not pass.
  std::weak_ptr<View> navView = nav->view();
  nav->dismissedSelf();
  nav.reset();
  auto screen = std::make_shared<JWBaseViewController>();
  screen->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  advance(0.4);
  std::weak_ptr<View> screenView = screen->view();
  screen->dismissedSelf();
  screen.reset();
  // The screen's view slides on after its controller is gone.
  ASSERT_FALSE(screenView.expired());
  EXPECT_EQ(screenView.lock()->superview(), root_->view().get());
  advance(0.4);
  EXPECT_EQ(root_->view()->subviews().size(), before);
  EXPECT_TRUE(navView.expired());
  EXPECT_TRUE(screenView.expired());
}

TEST_F(BaseScreenTest, AViewSlidInAgainDuringItsSlideOutStays) {
  Screen::setBounds({320, 568});
  auto nav = std::make_shared<JWBaseNavController>(std::make_shared<JWBaseViewController>());
  nav->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  advance(0.4);
  nav->dismissedSelf();
  // The second slide-in starts halfway through the slide-out. The advance(0.4) after it runs past
  // the moment the first slide would have ended, so a removal left over from that slide would show
  // up as a missing superview.
  advance(0.2);
  nav->bePresentedAsModalViewControllerBeginFrame({0, 568, 320, 548}, {0, 20, 320, 548});
  advance(0.4);
  EXPECT_EQ(nav->view()->superview(), root_->view().get());
  EXPECT_EQ(nav->view()->frame(), (Rect{0, 20, 320, 548}));
}

TEST_F(BaseScreenTest, DismissingAScreenNeverSlidInOnlyMovesItsView) {
  auto screen = std::make_shared<JWBaseViewController>();
  screen->dismissedSelf();
  advance(0.4);
  // The view gets the frame for a 480-point screen although it never had a superview; there is
  // nothing to detach it from.
  EXPECT_EQ(screen->view()->frame(), (Rect{0, 480, 320, 460}));
  EXPECT_EQ(screen->view()->superview(), nullptr);
}

TEST_F(BaseScreenTest, PlainNavigationControllerRotatesAsItsTopScreen) {
  auto nav = std::make_shared<NavigationController>(std::make_shared<JWBaseViewController>());
  EXPECT_FALSE(nav->shouldAutorotate());
  EXPECT_EQ(nav->supportedInterfaceOrientations(), 2);
  // The answer follows whichever screen is on top at the time: the plain ViewController pushed
  // here turns it from false to true.
  nav->pushViewController(std::make_shared<ViewController>(), false);
  EXPECT_TRUE(nav->shouldAutorotate());
}

}  // namespace
