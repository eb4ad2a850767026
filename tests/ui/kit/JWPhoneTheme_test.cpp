#include "ui/kit/JWPhoneTheme.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"

using uikit::Color;

namespace {

const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);
const Color kThemeSilver = Color::rgb(185, 188, 195);

void setGreenUp(bool on) {
  JQUserDefaults::setBoolForUserKey(on, JWPhoneTheme::kGreenIncreaseUserKey);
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

// Users log in and out in turn, each with the setting as the settings
// download left it on this machine (or none: a user who never touched the
// switch gets no change notice at login). Each login shows that user's own
// colours, without a restart.
TEST(JWPhoneThemeTest, EveryLoginReadsTheLoggedInUsersOwnSetting) {
  auto main = platform::PumpedMainQueue::create();
  auto previous = platform::setMainQueue(main);
  constexpr uint64_t kTrader = 7001, kDemo = 7002, kNewcomer = 7003;
  const std::map<uint64_t, bool> greenUp = {{kTrader, true}, {kDemo, false}};
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  for (const auto& [id, on] : greenUp)
    defaults.setBool(on, JQUserDefaults::userKey(id, JWPhoneTheme::kGreenIncreaseUserKey));
  JWPhoneTheme* theme = JWPhoneTheme::currentTheme();
  ASSERT_TRUE(theme->redIncrease()) << "nobody logged in: the default";
  int changes = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJWNotificationThemeChanged, nullptr, [&](const platform::Notification&) { ++changes; });

  struct Step {
    const char* what;
    uint64_t userID;      // 0: logged out
    bool sameUserObject;  // the login's reply changes the ID of the user being logged in
  };
  const Step steps[] = {
      {"trader logs in", kTrader, false},     {"logs out", 0, false},
      {"demo logs in", kDemo, false},         {"trader again", kTrader, false},
      {"newcomer logs in", kNewcomer, false}, {"the reply names trader", kTrader, true},
      {"and then demo", kDemo, true},
  };
  std::shared_ptr<JQUserData> user;
  bool lastRed = true;
  int flips = 0;
  for (const auto& step : steps) {
    if (step.userID == 0) {
      user.reset();
      JQAppData::shareInstance()->setUser(nullptr);
    } else if (step.sameUserObject && user) {
      user->setUserID(step.userID);
    } else {
      user = std::make_shared<JQUserData>();
      user->setUserID(step.userID);
      JQAppData::shareInstance()->setUser(user);
    }
    main->runUntilIdle();
    const auto stored = greenUp.find(step.userID);
    const bool expectRed = stored == greenUp.end() || !stored->second;
    if (expectRed != lastRed) ++flips;
    lastRed = expectRed;
    EXPECT_EQ(theme->redIncrease(), expectRed) << step.what;
    EXPECT_EQ(JWPhoneTheme::colorForValue(1), expectRed ? kRed : kGreen) << step.what;
    EXPECT_EQ(changes, flips) << step.what << ": the screens hear of each change of colours once";
  }
  JQAppData::shareInstance()->setUser(nullptr);
  main->runUntilIdle();
  platform::setMainQueue(previous);
}

}  // namespace
