// The side-panel container on the manual clock: the slides and their
// timing, the bounce, the pan's threshold and when a pan may begin, the menu
// button, and the change notification.

#include "ui/shell/XPSidePanelController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Window.h"

namespace {

using namespace uikit;

class SidePanelTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    container_ = std::make_shared<XPSidePanelController>();
    container_->leftFixedWidth = 250;
    left_ = std::make_shared<ViewController>();
    centerScreen_ = std::make_shared<ViewController>();
    container_->setLeftPanel(left_);
    container_->setCenterPanel(JWBaseNavController::initWithCoder(centerScreen_));
    window_ = std::make_shared<Window>(Screen::bounds());
    window_->setRootViewController(container_);
    window_->makeKeyAndVisible();
    changes_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySidePanelControllerChangeState, nullptr, [this](const platform::Notification&) { ++posted_; });
    advance(0.1);
  }
  void TearDown() override {
    changes_.reset();
    window_.reset();
    UiTest::TearDown();
  }

  // Where the centre is drawn now (mid-animation included).
  double shownX() const {
    const auto& s = container_->centerPanelContainer()->presentationState();
    return s.center.x - s.bounds.width() / 2;
  }
  // A one-finger horizontal drag on the centre, released after `dx` points.
  void drag(double dx, double dy = 0, double fromX = 100) {
    const double y = 200;
    touches().touchBegan(1, {fromX, y});
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      advance(0.01);
      touches().touchMoved(1, {fromX + dx * i / steps, y + dy * i / steps});
    }
    touches().touchEnded(1, {fromX + dx, y + dy});
  }
  Button* menuButton() {
    auto item = centerScreen_->navigationItem().leftBarButtonItem;
    return item ? dynamic_cast<Button*>(item->customView.get()) : nullptr;
  }

  std::shared_ptr<XPSidePanelController> container_;
  std::shared_ptr<ViewController> left_;
  std::shared_ptr<ViewController> centerScreen_;
  std::shared_ptr<Window> window_;
  platform::ObserverToken changes_;
  int posted_ = 0;
};

TEST_F(SidePanelTest, TheMenuButtonSlidesTheCentreOverTwoTenthsOfASecondWithoutABounce) {
  Button* button = menuButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->tag(), XPSidePanelController::kMenuButtonTag);
  EXPECT_EQ(button->tag(), 67431);
  button->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  EXPECT_EQ(posted_, 1) << "posted as the slide starts";
  advance(0.1);
  EXPECT_NEAR(shownX(), 125, 6) << "linear: half-way at half the time";
  advance(0.098);
  EXPECT_LT(shownX(), 250);
  advance(0.004);
  EXPECT_NEAR(shownX(), 250, 1e-6);
  EXPECT_EQ(Animator::runningCount(), 0u) << "no bounce after the button";
  EXPECT_FALSE(container_->leftPanelContainer()->isHidden());
  ASSERT_NE(container_->tapView(), nullptr);

  // A tap on the slid-aside centre brings it back over the full distance in 0.2 s.
  advance(0.4);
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
  drag(100);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateLeftVisible);
  EXPECT_DOUBLE_EQ(container_->centerPanelContainer()->frame().x(), 250);
  // 150 of 250 points left: 0.12 s; then out to 261.25 in 0.1 s (ease-out)
  // and back in 0.1 s (ease-in). Each stage starts on the frame after the
  // previous one ended, so times hold to within a frame or two.
  double reached = -1, peak = 0, settled = -1;
  for (int ms = 1; ms <= 500; ++ms) {
    advance(0.001, 0.001);
    const double x = shownX();
    if (reached < 0 && x >= 249.99) reached = ms / 1000.0;
    peak = std::max(peak, x);
    if (settled < 0 && Animator::runningCount() == 0) settled = ms / 1000.0;
  }
  EXPECT_NEAR(reached, 0.12, 0.005);
  EXPECT_NEAR(peak, 261.25, 0.3);
  EXPECT_NEAR(settled, 0.32, 0.04);
  EXPECT_NEAR(shownX(), 250, 1e-6);
  EXPECT_EQ(posted_, 1) << "one notification for the pan's show";
}

TEST_F(SidePanelTest, APanMustCoverFortyEightPointsOnA320PointScreen) {
  ASSERT_DOUBLE_EQ(container_->view()->bounds().width(), 320);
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
  drag(60, 70);  // more vertical than horizontal
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  drag(-100);  // no right panel
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_DOUBLE_EQ(shownX(), 0);
  auto* nav = dynamic_cast<NavigationController*>(container_->centerPanel().get());
  ASSERT_NE(nav, nullptr);
  nav->pushViewController(std::make_shared<ViewController>(), false);
  advance(0.6);
  drag(100);
  advance(0.5);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible) << "two screens pushed: no pan";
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
  const int before = posted_;
  container_->setCenterPanel(container_->centerPanel());
  advance(0.2);
  EXPECT_DOUBLE_EQ(shownX(), 250) << "the centre stands still while the change runs";
  advance(0.3);
  EXPECT_EQ(container_->state(), XPSidePanelController::StateCenterVisible);
  EXPECT_DOUBLE_EQ(shownX(), 0);
  EXPECT_EQ(posted_, before + 1) << "the change's show of the centre posts once";
  EXPECT_EQ(sidePanelController(own.get()), container_.get());
  EXPECT_EQ(sidePanelController(container_.get()), nullptr);
}

}  // namespace
