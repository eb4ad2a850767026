// The progress overlay: one at a time, above the notices and below the
// alerts; it swallows every tap but its close button's, which ends it and
// says so in the status bar.

#include "ui/kit/JWHUDWindow.h"

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"
#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/uikit/Button.h"

using namespace uikit;
using alerttest::tap;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

// Puts an application window with a large button behind the overlay, so that a tap falling through
// is counted in behindTaps_. The overlay, the alert queue and the status bar are shared between
// tests, so TearDown clears all three before it lets the window go.
class HUDTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // The application's screen with a button under the overlay's middle.
    app_ = std::make_shared<Window>(Screen::bounds());
    app_->setBackgroundColor(Color::rgb(30, 33, 39));
    // Spans y 120 to 360 while the panel spans 140 to 340, which leaves a strip of 20 points
    // showing above and below the panel.
    behind_ = std::make_shared<Button>(Rect{60, 120, 200, 240});
    behind_->setBackgroundColor(Color::rgb(200, 60, 60));
    behind_->addTarget([this](Control&) { ++behindTaps_; }, ControlEventTouchUpInside);
    app_->addSubview(behind_);
    app_->makeKeyAndVisible();
  }
  void TearDown() override {
    // sharedOverlay() makes an overlay if there is none, so this also works after a test that has
    // already ended its own.
    JWHUDWindow::sharedOverlay()->dismiss();
    JWAlertView::clearSharedQueue();
    JWStatusBarWindow::hide();
    advance(6.0, 0.05);
    app_.reset();
    EngineUiTest::TearDown();
  }

  std::shared_ptr<Window> app_;
  std::shared_ptr<Button> behind_;
  int behindTaps_ = 0;
};

TEST_F(HUDTest, OneOverlayAtATimeMadeHiddenAndLaidOutAsAPanel) {
  auto hud = JWHUDWindow::sharedOverlay();
  EXPECT_EQ(JWHUDWindow::sharedOverlay(), hud);
  EXPECT_TRUE(JWHUDWindow::existHUD());
  EXPECT_TRUE(hud->isHidden());
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_EQ(hud->frame(), Screen::bounds());
  EXPECT_EQ(hud->windowLevel(), kWindowLevelStatusBar + 3);
  // Centred on a 320 by 480 screen: (320 - 220) / 2 = 50 and (480 - 200) / 2 = 140. The frames
  // below are relative to this panel, whose middle is (110, 100).
  EXPECT_EQ(hud->contentView()->frame(), (Rect{50, 140, 220, 200}));
  EXPECT_EQ(hud->titleLabel()->frame(), (Rect{5, 20, 210, 20}));
  EXPECT_EQ(hud->tipsLabel()->frame(), (Rect{5, 160, 210, 20}));
  EXPECT_EQ(hud->closeButton()->frame(), (Rect{170, 15, 31, 31}));
  EXPECT_EQ(hud->activityIndicator()->center(), (Point{110, 100}));
  // Above the notices, below the alerts.
  EXPECT_GT(hud->windowLevel(), JWStatusBarWindow::kLevel);
  EXPECT_LT(hud->windowLevel(), 1998);

  hud->setTitle("港股行情状态");
  hud->setTipsMessage("正在切换");
  hud->show();
  EXPECT_FALSE(hud->isHidden());
  EXPECT_TRUE(hud->isKeyWindow());
  EXPECT_TRUE(hud->activityIndicator()->isAnimating());
  const int spoke = hud->activityIndicator()->leadingSpoke();
  advance(0.1);
  EXPECT_NE(hud->activityIndicator()->leadingSpoke(), spoke) << "the wheel turns";

  // A new title shows at once, also while shown.
  hud->setTitle("美股行情状态");
  EXPECT_EQ(hud->titleLabel()->text(), "美股行情状态");
  EXPECT_EQ(hud->tipsLabel()->text(), "正在切换");

  std::weak_ptr<JWHUDWindow> weak = hud;
  hud->dismiss();
  // After dismiss() the test's own reference is the last one, so the overlay goes at once, without
  // a pump.
  hud.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(JWHUDWindow::existHUD());
  EXPECT_TRUE(app_->isKeyWindow()) << "the key window goes back to the application";
  auto fresh = JWHUDWindow::sharedOverlay();
  EXPECT_EQ(fresh->title(), "");
  EXPECT_EQ(fresh->titleLabel()->text(), "");
  EXPECT_EQ(fresh->tipsLabel()->text(), "");
}

TEST_F(HUDTest, TapsOutsideTheCloseButtonReachNothing) {
  auto hud = JWHUDWindow::sharedOverlay();
  hud->setTitle("港股行情状态");
  hud->show();
  // All three points lie over the button behind: one on the panel, one above it at y 130 and one
  // below it at y 350. The overlay must take taps outside its panel too.
  for (Point p : {Point{160, 240}, Point{80, 130}, Point{100, 350}}) touches().tap(p);
  pump();
  EXPECT_EQ(behindTaps_, 0);
  EXPECT_FALSE(hud->isHidden());
  EXPECT_TRUE(JWHUDWindow::existHUD());
}

TEST_F(HUDTest, TheCloseButtonEndsTheOverlayAndSaysSoInTheStatusBar) {
  auto hud = JWHUDWindow::sharedOverlay();
  hud->setTitle("港股行情状态");
  hud->setTipsMessage("正在切换");
  hud->show();
  advance(0.2);
  // Drawn at two pixels per point, hence the factor 2 in the sample positions below.
  const Image screen = Window::screenImage(2);
  EXPECT_TRUE(screen.writePng((testsupport::freshFolder("hud") / "switching.png").string()));
  // The dark panel over the red button behind, clear round it.
  const Rgb panel = rgbAt(screen, 2 * 60, 2 * 300);
  EXPECT_LT(panel.r, 90) << panel;
  // This point is on the button but above the panel's top at 140, so its colour must come through
  // unchanged; the overlay does not dim its surroundings.
  EXPECT_EQ(rgbAt(screen, 2 * 61, 2 * 125), (Rgb{200, 60, 60}));
  int title = 0;
  // The title label in screen points: x from 50 + 5 = 55 to 265, y from 140 + 20 = 160 to 180.
  // Counting near-grey pixels avoids depending on exact glyph shapes.
  for (int y = 2 * 160; y < 2 * 180; ++y) {
    for (int x = 2 * 55; x < 2 * 265; ++x) title += uitest::near(rgbAt(screen, x, y), {217, 217, 217}, 12);
  }
  EXPECT_GT(title, 20) << "the title in light grey";

  std::weak_ptr<JWHUDWindow> weak = hud;
  // Worked out while hud is still held. The button's corner is at (50 + 170, 140 + 15) = (220,
  // 155), so the tap lands at (235.5, 170.5), which is also over the button behind.
  const Rect close = hud->closeButton()->convertRectToView(hud->closeButton()->bounds(), nullptr);
  hud.reset();
  touches().tap({close.midX(), close.midY()});
  // Right after the tap the overlay may still be alive, but then it must be hidden; only after the
  // pump must it be gone.
  if (auto still = weak.lock()) {
    EXPECT_TRUE(still->isHidden());
  }
  pump();
  EXPECT_TRUE(weak.expired()) << "released once the tap has been delivered";
  EXPECT_FALSE(JWHUDWindow::existHUD());
  EXPECT_EQ(behindTaps_, 0);
  const auto& bar = JWStatusBarWindow::sharedOverlay();
  EXPECT_EQ(bar->messageLabel(0)->text(), "取消行情切换");
  EXPECT_EQ(bar->messageLabel(0)->tag(), 1);
}

TEST_F(HUDTest, AnAlertLiesAboveTheOverlay) {
  auto hud = JWHUDWindow::sharedOverlay();
  hud->show();
  auto alert = std::make_shared<JWAlertView>("提示", "切换失败");
  alert->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, nullptr);
  alert->show();
  pump();
  EXPECT_EQ(Window::windowAtScreenPoint({160, 240}), alert->alertWindow().get());
  tap(*alert->buttons()[0]);
  // Time for the alert to leave; the same point then belongs to the overlay again, which shows
  // that it stayed up underneath.
  advance(0.6);
  EXPECT_EQ(Window::windowAtScreenPoint({160, 240}), hud.get());
}

}  // namespace
