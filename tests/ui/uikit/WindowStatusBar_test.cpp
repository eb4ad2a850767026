// The stand-in status bar shows the machine's local time and is redrawn when
// the minute turns.

#include "ui/uikit/Window.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <ctime>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/View.h"

using namespace uikit;

namespace {

class StatusBarClockTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The manual clock starts at 2021-01-01 00:00:00 UTC; read it in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static QImage barPicture() {
    const QImage screen = *Window::screenImage(2).qimage();
    return screen.copy(0, 0, screen.width(), int(2 * Screen::kStatusBarHeight));
  }
};

TEST_F(StatusBarClockTest, ShowsTheMachinesTimeAndTurnsWithTheMinute) {
  Window window(Screen::bounds());
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  window.makeKeyAndVisible();
  const QImage midnight = barPicture();
  (void)takeRedrawRequest();

  // Within the minute the bar stays as it is, and nobody asks for it.
  advance(50, 1.0);
  EXPECT_EQ(barPicture(), midnight);
  const RedrawRequest quiet = takeRedrawRequest();
  EXPECT_TRUE(!quiet.everything && quiet.areas.empty());

  // The minute turns: the bar is asked for again, and shows another time.
  advance(15, 1.0);
  const RedrawRequest turned = takeRedrawRequest();
  ASSERT_FALSE(turned.everything);
  ASSERT_EQ(turned.areas.size(), 1u);
  EXPECT_EQ(turned.areas[0], (Rect{0, 0, Screen::bounds().width(), Screen::kStatusBarHeight}));
  EXPECT_NE(barPicture(), midnight);

  // Noon is not midnight: the bar is no fixed picture.
  advance(12 * 3600 - 65, 60);
  const QImage noon = barPicture();
  EXPECT_NE(noon, midnight);
  advance(12 * 3600, 60);
  EXPECT_EQ(barPicture(), midnight) << "the next midnight reads as the first";
}

}  // namespace
