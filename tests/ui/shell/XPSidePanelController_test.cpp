// The side-panel container on the manual clock: the slides and their
// timing, the bounce, the pan's threshold and when a pan may begin, the menu
// button, and the change notification.

#include "ui/shell/XPSidePanelController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/Window.h"

namespace {

using namespace uikit;

// The fixture puts a container on screen with a left panel fixed at 250 points and a navigation
// controller as its centre, and sets no right panel. Slides run on the manual clock, so a position
// changes when a test calls advance(). Each change notification adds one to posted_, which lets a
// test tell a pan that was undone from one that never began.
class SidePanelTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    container_ = std::make_shared<XPSidePanelController>();
    // Without a fixed width the panel would take 0.8 of the screen, 256 of 320 points; the
    // positions and the 0.2 s timing arithmetic below rest on 250.
    container_->leftFixedWidth = 250;
    left_ = std::make_shared<ViewController>();
    centerScreen_ = std::make_shared<ViewController>();
    container_->setLeftPanel(left_);
    container_->setCenterPanel(JWBaseNavController::initWithCoder(centerScreen_));
    window_ = std::make_shared<Window>(Screen::bounds());
    window_->setRootViewController(container_);
    window_->makeKeyAndVisible();
    // Observing starts after the window is shown, so whatever the set-up steps above post is not
    // counted and posted_ starts from zero for the test.
    changes_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySidePanelControllerChangeState, nullptr, [this](const platform::Notification&) { ++posted_; });
    advance(0.1);
  }
  void TearDown() override {
    // The observer's callback writes to this fixture, so it goes before the window and the base
    // class are torn down.
    changes_.reset();
    window_.reset();
    EngineUiTest::TearDown();
  }

  // Where the centre is drawn now (mid-animation included).
  double shownX() const {
    // The presentation state holds the place drawn at this instant, while frame() already gives
    // the end of a slide as soon as it starts. The left edge is derived from the centre point:
    // with the container 320 wide and slid to 250, 410 - 320 / 2 = 250.
    const auto& s = container_->centerPanelContainer()->presentationState();
    return s.center.x - s.bounds.width() / 2;
  }
  // A one-finger horizontal drag on the centre, released after `dx` points.
  void drag(double dx, double dy = 0, double fromX = 100) {
    const double y = 200;
    touches().touchBegan(1, {fromX, y});
    // Ten moves 10 ms apart make a drag of 0.1 s; drag(100) moves the finger 10 points a step. The
    // touch ends where the last move left it, so the release adds no distance.
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      advance(0.01);
      touches().touchMoved(1, {fromX + dx * i / steps, y + dy * i / steps});
    }
    touches().touchEnded(1, {fromX + dx, y + dy});
  }
  // Gives nullptr when the centre's first screen has no left item or when the item's view is not a
  // Button. The item keeps ownership, so the pointer must not be used after the item is replaced.
  Button* menuButton() {
    auto item = centerScreen_->navigationItem().leftBarButtonItem;
    return item ? dynamic_cast<Button*>(item->customView.get()) : nullptr;
  }

  std::shared_ptr<XPSidePanelController> container_;
  std::shared_ptr<ViewController> left_;
  std::shared_ptr<ViewController> centerScreen_;
  std::shared_ptr<Window> window_;
  platform::ObserverToken changes_;
  // Runs on through a whole test without being reset, so a later check either expects the running
  // total or compares with a value saved earlier.
  int posted_ = 0;
};

TEST_F(SidePanelTest, TheMenuButtonSlidesTheCentreOverTwoTenthsOfASecondWithoutABounce) {
  Button* button = menuButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->tag(), XPSidePanelController::kMenuButtonTag);
  EXPECT_EQ(button->tag(), 67431);
  // The action is sent straight to the button, with no touch and no passing of time, so the slide
  // starts at this point of the clock and the times below count from here.
  button->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  EXPECT_EQ(posted_, 1) << "posted as the slide starts";
  // 250 points in 0.2 s is 1250 points a second, so 0.1 s gives 125. The tolerance of 6 points
  // allows for a little under 5 ms of frame rounding.
  advance(0.1);
  EXPECT_NEAR(shownX(), 125, 6) << "linear: half-way at half the time";
  // The next two steps bracket the end of the slide: at 0.198 s the centre must still be short of
  // 250, and at 0.202 s it must have arrived.
  advance(0.098);
  EXPECT_LT(shownX(), 250);
  advance(0.004);
  EXPECT_NEAR(shownX(), 250, 1e-6);
  EXPECT_EQ(Animator::runningCount(), 0u) << "no bounce after the button";
  EXPECT_FALSE(container_->leftPanelContainer()->isHidden());
  ASSERT_NE(container_->tapView(), nullptr);

  // A tap on the slid-aside centre brings it back over the full distance in 0.2 s.
  advance(0.4);
  // With the centre slid to 250, a strip from 250 to 320 is still on screen; x = 300 falls inside
  // it, where the tap view takes the touch.
  touches().tap({300, 200});
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_EQ(posted_, 2);
  advance(0.198);
  EXPECT_GT(shownX(), 0);
  advance(0.004);
  EXPECT_NEAR(shownX(), 0, 1e-6);
  EXPECT_EQ(Animator::runningCount(), 0u);
  EXPECT_EQ(container_->tapView(), nullptr);
  EXPECT_TRUE(container_->leftPanelContainer()->isHidden()) << "the side container hides once the centre is back";
}

TEST_F(SidePanelTest, AReleasedPanSlidesTheRestInItsShareOfTheTimeThenBounces) {
  // 100 points is well past the threshold of 48, so the release opens the panel. No time passes
  // after the release, which makes the loop below start at the first moment of the remaining
  // slide.
  drag(100);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  EXPECT_DOUBLE_EQ(container_->centerPanelContainer()->frame().x(), 250);
  // 150 of 250 points left: 0.12 s; then out to 261.25 in 0.1 s (ease-out)
  // and back in 0.1 s (ease-in). Each stage starts on the frame after the
  // previous one ended, so times hold to within a frame or two.
  double reached = -1, peak = 0, settled = -1;
  // The clock goes in 1 ms steps so that the arrival, the furthest point and the end of the last
  // animation can be caught separately. The -1 marks a moment not seen yet and would fail the
  // checks if it stayed.
  for (int ms = 1; ms <= 500; ++ms) {
    advance(0.001, 0.001);
    const double x = shownX();
    if (reached < 0 && x >= 249.99) reached = ms / 1000.0;
    peak = std::max(peak, x);
    if (settled < 0 && Animator::runningCount() == 0) settled = ms / 1000.0;
  }
  EXPECT_NEAR(reached, 0.12, 0.005);
  EXPECT_NEAR(peak, 261.25, 0.3);
  // 0.12 s of slide plus 0.1 s out and 0.1 s back is 0.32 s; the wider tolerance takes in the
  // frames lost between stages.
  EXPECT_NEAR(settled, 0.32, 0.04);
  EXPECT_NEAR(shownX(), 250, 1e-6);
  EXPECT_EQ(posted_, 1) << "one notification for the pan's show";
}

TEST_F(SidePanelTest, APanMustCoverFortyEightPointsOnA320PointScreen) {
  // The threshold of 48 points is 15 % of 320, so the numbers below hold for this width alone.
  ASSERT_DOUBLE_EQ(container_->view()->bounds().width(), 320);
  // One point short of the threshold: the pan does begin and moves the centre, but its release
  // returns to the state it started from.
  drag(47);
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_DOUBLE_EQ(shownX(), 0) << "slides back";
  drag(48);
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  EXPECT_DOUBLE_EQ(shownX(), 250);
  EXPECT_EQ(posted_, 2) << "the undone pan shows the centre again: that is a show too";
  // Closing by pan from the open state needs 48 points to the left.
  drag(-48, 0, 290);
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
}

TEST_F(SidePanelTest, APanBeginsOnlyHorizontallyTowardsAPanelAndOnTheFirstScreen) {
  // 60 points across would be enough to open the panel, so it is the 70 points down that rule this
  // pan out.
  drag(60, 70);  // more vertical than horizontal
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  drag(-100);  // no right panel
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_DOUBLE_EQ(shownX(), 0);
  auto* nav = dynamic_cast<NavigationController*>(container_->centerPanel().get());
  ASSERT_NE(nav, nullptr);
  // The push is not animated; the time after it lets the navigation settle, so that the next drag
  // is turned down because of the second screen and not because of a change under way.
  nav->pushViewController(std::make_shared<ViewController>(), false);
  advance(0.6);
  drag(100);
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible) << "two screens pushed: no pan";
  // An undone pan would post as well, so zero shows that none of the three pans began, which the
  // state checks alone could not tell.
  EXPECT_EQ(posted_, 0);
}

TEST_F(SidePanelTest, WidthsButtonsAndCentreChanges) {
  auto plain = std::make_shared<XPSidePanelController>();
  plain->view()->setFrame({0, 0, 320, 460});
  EXPECT_DOUBLE_EQ(plain->leftVisibleWidth(), 256) << "0.8 of 320 without a fixed width";

  // A screen with its own left item keeps it.
  auto own = std::make_shared<ViewController>();
  auto ownItem = std::make_shared<BarButtonItem>();
  own->navigationItem().leftBarButtonItem = ownItem;
  container_->setCenterPanel(JWBaseNavController::initWithCoder(own));
  EXPECT_EQ(own->navigationItem().leftBarButtonItem, ownItem);

  // Setting the same centre while the left panel is open closes the panel.
  container_->showLeftPanelAnimated(true);
  advance(0.3);
  ASSERT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  // Opening the panel has already posted, so the change is measured from here.
  const int before = posted_;
  container_->setCenterPanel(container_->centerPanel());
  // 0.2 s into the change the centre has not moved; by 0.5 s it has slid home, which shows that
  // the slide back waits for the change to finish.
  advance(0.2);
  EXPECT_DOUBLE_EQ(shownX(), 250) << "the centre stands still while the change runs";
  advance(0.3);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_DOUBLE_EQ(shownX(), 0);
  EXPECT_EQ(posted_, before + 1) << "the change's show of the centre posts once";
  // The lookup climbs from the screen through its navigation controller to the container. It looks
  // above the controller it is given and not at that controller itself, so the container yields
  // nullptr.
  EXPECT_EQ(sidePanelController(own.get()), container_.get());
  EXPECT_EQ(sidePanelController(container_.get()), nullptr);
}

// ---- the options the system leaves at their defaults ----

TEST_F(SidePanelTest, TheMultipleActiveStyleNarrowsTheCentreBesideThePanel) {
  container_->style = XPSidePanelController::StyleMultipleActive;
  container_->showLeftPanelAnimated(false);
  const Rect bounds = container_->view()->bounds();
  const double width = bounds.width();
  // The centre gives up the panel's width instead of sliding partly off screen: 320 - 250 leaves
  // it 70 points, beginning at x = 250.
  EXPECT_EQ(container_->centerPanelContainer()->frame(), (Rect{250, 0, width - 250, bounds.height()}));
  EXPECT_EQ(container_->leftPanelContainer()->frame().x(), 0);
  EXPECT_EQ(container_->leftPanelContainer()->frame().width(), 250);
  EXPECT_EQ(container_->tapView(), nullptr) << "both panels stay usable side by side";
  container_->showCenterPanelAnimated(true);
  advance(0.3);
  EXPECT_EQ(container_->centerPanelContainer()->frame().width(), width);
  // Once the centre has its full width back, the panel's right edge is at 0, so the panel lies
  // wholly to the left of the screen.
  EXPECT_EQ(container_->leftPanelContainer()->frame().maxX(), 0);
}

TEST_F(SidePanelTest, PushedSidePanelsMoveWithTheCentre) {
  container_->pushesSidePanels = true;
  container_->showLeftPanelAnimated(true);
  advance(0.1);
  const double midway = shownX();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 250);
  advance(0.2);
  EXPECT_EQ(container_->centerPanelContainer()->frame().x(), 250);
  // The panel's left edge is the centre's left edge less the panel's width: 250 - 250 = 0 when
  // open, and 0 - 250 = -250 when closed.
  EXPECT_EQ(container_->leftPanelContainer()->frame().x(), 0) << "its right edge at the centre's left";
  container_->showCenterPanelAnimated(false);
  EXPECT_EQ(container_->leftPanelContainer()->frame().x(), -250);
}

TEST_F(SidePanelTest, WithoutOverpanningAPanStopsAtTheVisibleWidth) {
  container_->allowLeftOverpan = false;
  // The touches are sent by hand instead of through drag() because the frame has to be read while
  // the finger is still down, before the release starts a slide.
  touches().touchBegan(1, {20, 200});
  for (int i = 1; i <= 10; ++i) {
    advance(0.01);
    touches().touchMoved(1, {20 + 29.0 * i, 200});
  }
  EXPECT_EQ(container_->centerPanelContainer()->frame().x(), 250) << "290 points dragged, 250 moved";
  touches().touchEnded(1, {310, 200});
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  // From the open panel, a further drag right moves nothing.
  drag(40, 0, 260);
  advance(0.05);
  EXPECT_EQ(shownX(), 250);
  advance(0.5);
  // With overpanning (the default) the centre follows the finger past it.
  container_->showCenterPanelAnimated(false);
  // The same 290-point drag is repeated with the limit lifted, so the difference between 250 and
  // 290 comes from this setting alone.
  container_->allowLeftOverpan = true;
  touches().touchBegan(1, {20, 200});
  for (int i = 1; i <= 10; ++i) {
    advance(0.01);
    touches().touchMoved(1, {20 + 29.0 * i, 200});
  }
  EXPECT_EQ(container_->centerPanelContainer()->frame().x(), 290);
  touches().touchEnded(1, {310, 200});
  advance(0.5);
}

TEST_F(SidePanelTest, ResizingAndUnloadingTheLeftPanel) {
  container_->shouldResizeLeftPanel = true;
  container_->canUnloadLeftPanel = true;
  container_->showLeftPanelAnimated(false);
  ASSERT_TRUE(left_->isViewLoaded());
  EXPECT_EQ(left_->view()->superview(), container_->leftPanelContainer().get());
  EXPECT_EQ(left_->view()->frame().width(), 250);
  container_->showCenterPanelAnimated(true);
  // The panel's view stays in place while the centre slides over it, so the time must run past the
  // 0.2 s slide before the view is gone.
  advance(0.3);
  EXPECT_EQ(left_->view()->superview(), nullptr) << "unloaded once the centre is back";
  container_->canUnloadLeftPanel = false;
  container_->showLeftPanelAnimated(false);
  container_->showCenterPanelAnimated(false);
  EXPECT_EQ(left_->view()->superview(), container_->leftPanelContainer().get()) << "kept by default";
}

TEST_F(SidePanelTest, HidingTheCentreLeavesTheOpenPanelTheWholeScreen) {
  // With the centre showing, the request is ignored; hiding it then would leave no panel on
  // screen.
  container_->setCenterPanelHidden(true, true, 0.2);
  EXPECT_FALSE(container_->centerPanelHidden()) << "only while a side panel is open";
  container_->shouldResizeLeftPanel = true;
  container_->showLeftPanelAnimated(false);
  // Holding the view here keeps it alive after it is taken out of the container, so its superview
  // can still be checked.
  const auto centreView = container_->centerPanel()->view();
  container_->setCenterPanelHidden(true, true, 0.2);
  // The flag and the visible width change at once, while the container is hidden and the centre's
  // view removed when the 0.2 s slide ends: not yet at 0.1 s, done at 0.25 s.
  EXPECT_TRUE(container_->centerPanelHidden());
  EXPECT_EQ(container_->leftVisibleWidth(), container_->view()->bounds().width());
  advance(0.1);
  EXPECT_FALSE(container_->centerPanelContainer()->isHidden()) << "still sliding out";
  advance(0.15);
  EXPECT_TRUE(container_->centerPanelContainer()->isHidden());
  EXPECT_EQ(centreView->superview(), nullptr);
  EXPECT_EQ(left_->view()->frame().width(), container_->view()->bounds().width());

  // The centre comes back beside the open panel; the centre's show unhides it too.
  container_->setCenterPanelHidden(false);
  EXPECT_FALSE(container_->centerPanelContainer()->isHidden());
  EXPECT_EQ(centreView->superview(), container_->centerPanelContainer().get());
  EXPECT_EQ(container_->centerPanelContainer()->frame().x(), 250);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  // Showing the centre must undo the hiding completely: clear the flag, put the view back into its
  // container and return it to x = 0.
  container_->setCenterPanelHidden(true);
  advance(0.05);
  container_->showCenterPanelAnimated(false);
  EXPECT_FALSE(container_->centerPanelHidden());
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_EQ(centreView->superview(), container_->centerPanelContainer().get());
  EXPECT_EQ(container_->centerPanelContainer()->frame().x(), 0);
}

TEST_F(SidePanelTest, OnlyTheShownPanelsListScrollsToTheTopAndRotationFollowsIt) {
  auto centreList = std::make_shared<ScrollView>(Rect{0, 0, 320, 300});
  centerScreen_->view()->addSubview(centreList);
  auto leftList = std::make_shared<ScrollView>(Rect{0, 0, 250, 300});
  left_->view()->addSubview(leftList);
  // The flag moves with the shown panel: opening the panel turns it on for the left list and off
  // for the centre's, and going back reverses both.
  container_->showLeftPanelAnimated(false);
  EXPECT_TRUE(leftList->scrollsToTop());
  EXPECT_FALSE(centreList->scrollsToTop());
  container_->showCenterPanelAnimated(false);
  EXPECT_TRUE(centreList->scrollsToTop());
  EXPECT_FALSE(leftList->scrollsToTop());

  // The visible panel decides: the kit's navigation keeps to portrait.
  EXPECT_FALSE(container_->shouldAutorotateToInterfaceOrientation(InterfaceOrientationLandscapeLeft));
  // With delegation off, the container answers for itself and allows the landscape that the
  // centre's navigation refuses.
  container_->shouldDelegateAutorotateToVisiblePanel = false;
  EXPECT_TRUE(container_->shouldAutorotateToInterfaceOrientation(InterfaceOrientationLandscapeLeft));
}

// The slid-aside centre casts a soft shadow onto the menu beside it.
TEST_F(SidePanelTest, TheCentreCastsASoftShadowOntoThePanel) {
  EXPECT_EQ(container_->centerPanelContainer()->shadowRadius(), 10);
  left_->view()->setBackgroundColor(Color::rgb(200, 200, 200));
  centerScreen_->view()->setBackgroundColor(Color::rgb(30, 33, 39));
  container_->showLeftPanelAnimated(false);
  advance(0.05);
  // The picture is taken at two pixels a point, hence the doubled coordinates in the lookup. The
  // centre's edge is at 250, so 249 is the point right beside it and 230 lies 20 points off,
  // beyond the shadow's visible reach.
  const Image screen = Window::screenImage(2);
  const auto at = [&](double x) { return uitest::rgbAt(screen, int(x * 2), 300 * 2); };
  EXPECT_LT(at(249).r + 60, at(230).r) << "dark right beside the centre";
  EXPECT_LT(at(249).r, at(244).r);
  EXPECT_TRUE(uitest::near(at(230), {200, 200, 200}, 3)) << "the menu's own colour further off";
}

}  // namespace
