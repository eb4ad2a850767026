#include "ui/kit/JWPhoneTheme.h"

#include <gtest/gtest.h>

#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/NotificationCenter.h"

using uikit::Color;

namespace {

const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);
const Color kThemeSilver = Color::rgb(185, 188, 195);

void setGreenUp(bool on) {
  JQUserDefaults::setBoolForUserKey(on, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JWPhoneTheme::kGreenIncreaseUserKey);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange);
}

TEST(JWPhoneThemeTest, ColoursFollowTheValueAndTheUsersSetting) {
  setGreenUp(false);
  struct Case {
    float value;
    Color redUp;
  };
  const Case cases[] = {
      {0.000005f, kThemeSilver}, {0.00001f, kThemeSilver}, {-0.00001f, kThemeSilver}, {0, kThemeSilver},
      {0.00002f, kRed},     {-0.00002f, kGreen}, {12.5f, kRed},        {-3, kGreen},
  };
  for (const auto& c : cases) EXPECT_EQ(JWPhoneTheme::colorForValue(c.value), c.redUp) << c.value;

  setGreenUp(true);
  EXPECT_EQ(JWPhoneTheme::colorForValue(0.00002f), kGreen);
  EXPECT_EQ(JWPhoneTheme::colorForValue(-0.00002f), kRed);
  EXPECT_EQ(JWPhoneTheme::colorForValue(0.000005f), kThemeSilver);
  EXPECT_FALSE(JWPhoneTheme::currentTheme()->redIncrease());
  EXPECT_EQ(JWPhoneTheme::currentTheme()->chartIncreaseColor(), (Color{0.59375, 1, 1, 1}));
  EXPECT_EQ(JWPhoneTheme::currentTheme()->chartDecreaseColor(), Color::rgb(219, 98, 93));
  setGreenUp(false);
}

TEST(JWPhoneThemeTest, SettingChangePostsThemeChangedOnce) {
  JWPhoneTheme::currentTheme();
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJWNotificationThemeChanged, nullptr, [&](const platform::Notification&) { ++posted; });
  setGreenUp(true);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(JWPhoneTheme::currentTheme()->increaseColor(), kGreen);
  EXPECT_EQ(JWPhoneTheme::currentTheme()->decreaseColor(), kRed);
  setGreenUp(false);
  EXPECT_EQ(posted, 2);
  EXPECT_TRUE(JWPhoneTheme::currentTheme()->redIncrease());
}

}  // namespace
