/*
 * Checks which colour the theme gives a rise, a fall or a flat value, and when a switch of the
 * red-for-rise convention is posted to observers. Both cases work on the one object that
 * currentTheme() hands out, so the fixture puts the default back after each. The first case
 * depends on that, since it reads the default before it sets anything.
 */
#include "ui/kit/JWPhoneTheme.h"

#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"

using uikit::Color;

namespace {

const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);
const Color kThemeSilver = Color::rgb(185, 188, 195);

// Leaves the shared colours on the default, whatever a case did.
class JWPhoneThemeTest : public ::testing::Test {
 protected:
  void TearDown() override { JWPhoneTheme::currentTheme()->setRedIncrease(true); }
};

TEST_F(JWPhoneThemeTest, ColoursFollowTheValueAndTheConvention) {
  auto* theme = JWPhoneTheme::currentTheme();
  EXPECT_TRUE(theme->redIncrease()) << "red rises until a user says otherwise";
  struct Case {
    float value;
    Color redUp;
  };
  const Case cases[] = {
      {0.000005f, kThemeSilver},
      {0.00001f, kThemeSilver},
      {-0.00001f, kThemeSilver},
      {0, kThemeSilver},
      {0.00002f, kRed},
      {-0.00002f, kGreen},
      {12.5f, kRed},
      {-3, kGreen},
  };
  // The flat band includes its edge: 0.00001 is still silver, while 0.00002 is red and -0.00002
  // green.
  for (const auto& c : cases) EXPECT_EQ(JWPhoneTheme::colorForValue(c.value), c.redUp) << c.value;

  theme->setRedIncrease(false);
  EXPECT_EQ(JWPhoneTheme::colorForValue(0.00002f), kGreen);
  EXPECT_EQ(JWPhoneTheme::colorForValue(-0.00002f), kRed);
  EXPECT_EQ(JWPhoneTheme::colorForValue(0.000005f), kThemeSilver);
  EXPECT_EQ(theme->chartIncreaseColor(), (Color{0.59375, 1, 1, 1}));
  EXPECT_EQ(theme->chartDecreaseColor(), Color::rgb(219, 98, 93));
}

TEST_F(JWPhoneThemeTest, TheScreensHearOfAnAnnouncedConvention) {
  auto* theme = JWPhoneTheme::currentTheme();
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJWNotificationThemeChanged, nullptr, [&](const platform::Notification&) { ++posted; });
  using A = JWPhoneTheme::Announce;
  struct Step {
    bool redIncrease;
    A when;
    int postedAfter;
  };
  // Red already means a rise at the start, so the first step posts nothing. The switch to false
  // posts once, Always posts even without a change, and the repeated IfChanged leaves the count at
  // 2.
  const Step steps[] = {
      {true, A::IfChanged, 0},  {false, A::IfChanged, 1}, {false, A::Always, 2},
      {false, A::IfChanged, 2}, {true, A::Always, 3},
  };
  for (const auto& s : steps) {
    theme->announceRedIncrease(s.redIncrease, s.when);
    EXPECT_EQ(theme->redIncrease(), s.redIncrease);
    EXPECT_EQ(theme->increaseColor(), s.redIncrease ? kRed : kGreen);
    EXPECT_EQ(posted, s.postedAfter);
  }
  theme->setRedIncrease(false);
  EXPECT_EQ(posted, 3) << "a quiet change tells nobody";
}

}  // namespace
