// The chart theme: one palette, rise and fall colours by the user's setting.

#include "ui/chart/JWTheme.h"

#include <gtest/gtest.h>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/UserDefaults.h"

using uikit::Color;

namespace {

// Expected colours are spelled out here instead of being read from the theme, so a changed palette
// value fails the checks below.
const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);

// The theme reference is taken once, before the setting changes, so the loop passes only if each
// getter looks the setting up when called; colours fixed on the object earlier would fail the "on"
// case.
TEST(ChartThemeTest, RiseAndFallColoursFollowSetting2002AtEveryRead) {
  const auto& theme = JWTheme::currentTheme();
  platform::UserDefaults::standardUserDefaults().removeObjectForKey(
      JQUserDefaults::userKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), JWTheme::kGreenIncreaseUserKey));
  struct Case {
    const char* name;
    // Empty means nothing is written for the case, which keeps a missing setting distinct from a
    // stored false.
    std::optional<bool> greenUp;
    Color up, down;
  };
  // "not stored" has to come first: it relies on the removal above, and the later cases write the
  // key. With "on", a rise is kGreen and a fall kRed.
  const Case cases[] = {{"not stored", std::nullopt, kRed, kGreen}, {"on", true, kGreen, kRed}, {"off", false, kRed, kGreen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.greenUp)
      JQUserDefaults::setBoolForUserKey(*c.greenUp, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                        JWTheme::kGreenIncreaseUserKey);
    EXPECT_EQ(JWTheme::isGreenIncrease(), c.greenUp.value_or(false));
    EXPECT_EQ(theme.chartValueIncreasedColor0(), c.up);
    EXPECT_EQ(theme.chartValueDecreasedColor0(), c.down);
    EXPECT_EQ(theme.chartValueIncreasedColor(), c.up);
    EXPECT_EQ(theme.chartValueDecreasedColor(), c.down);
    // The named red and green never move.
    EXPECT_EQ(theme.chartValueRedColor(), kRed);
    EXPECT_EQ(theme.chartValueGreenColor(), kGreen);
  }
  // The key stays stored as off, which reads the same as a missing one.
  JQUserDefaults::setBoolForUserKey(false, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JWTheme::kGreenIncreaseUserKey);
}

TEST(ChartThemeTest, OnePaletteOfFixedValues) {
  // Addresses are compared, so an equal copy would not pass.
  EXPECT_EQ(&JWTheme::currentTheme(), &JWTheme::currentTheme());
  const auto& t = JWTheme::currentTheme();
  EXPECT_EQ(t.chartFont(), uikit::Font::fontWithName("Helvetica", 9));
  EXPECT_EQ(t.chartHeaderFont().pointSize, 9);
  EXPECT_TRUE(t.chartBoldFont().bold);
  EXPECT_FALSE(t.chartFont().bold);
  EXPECT_EQ(t.chartViewDefaultBGColor(), Color::rgb(26, 28, 28));
  EXPECT_EQ(t.chartTimelineBarColor(), Color::rgb(30, 33, 39));
  EXPECT_EQ(t.chartCrossInfoBGColor(), Color::rgb(36, 39, 42, 0.85));
  EXPECT_EQ(t.chartCrossInfoRectColor(), Color::rgb(20, 20, 21, 0.85));
  EXPECT_EQ(t.chartCrossInfoLeftColumnTextColor0(), Color::rgb(112, 120, 139));
  const auto gradient = t.chartMinutePriceGradient();
  // ASSERT ends the test on a wrong size, before the indexing below could run past the end.
  ASSERT_EQ(gradient.size(), 2u);
  EXPECT_EQ(gradient[0].location, 0);
  EXPECT_EQ(gradient[0].color, Color::rgb(52, 131, 233, 0));
  EXPECT_EQ(gradient[1].location, 1);
  // Both stops share one RGB and only alpha differs, 0 to 0.4, so the gradient fades without
  // changing hue.
  EXPECT_EQ(gradient[1].color, Color::rgb(52, 131, 233, 0.4));
}

}  // namespace
