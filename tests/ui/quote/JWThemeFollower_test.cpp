#include "ui/quote/JWThemeFollower.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/DataParts.h"
#include "ui/kit/JWPhoneTheme.h"

using uikit::Color;

namespace {

const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);

class JWThemeFollowerTest : public ::testing::Test {
 protected:
  JWThemeFollowerTest() : previous_(platform::setMainQueue(main_)) {
    parts_.emplace();
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kJWNotificationThemeChanged, nullptr, [this](const platform::Notification&) { ++changes_; });
    changesToken_ = std::move(token);
  }
  ~JWThemeFollowerTest() override {
    JWPhoneTheme::currentTheme()->setRedIncrease(true);
    parts_->data().setUser(nullptr);
    main_->runUntilIdle();
    parts_.reset();
    main_->runUntilIdle();
    platform::setMainQueue(previous_);
  }

  void logIn(uint64_t userID) {
    auto user = std::make_shared<JQUserData>();
    user->setUserID(userID);
    parts_->data().setUser(user);
    main_->runUntilIdle();
  }
  static void storeGreenUp(uint64_t userID, bool on) {
    JQUserDefaults::setBoolForUserKey(on, userID, JWPhoneTheme::kGreenIncreaseUserKey);
  }

  std::shared_ptr<platform::PumpedMainQueue> main_ = platform::PumpedMainQueue::create();
  std::shared_ptr<platform::MainQueue> previous_;
  std::optional<testengine::DataParts> parts_;
  int changes_ = 0;
  platform::ObserverToken changesToken_;
};

// A user already logged in with green rises gets them as soon as the
// follower is made, and the default comes back when it goes.
TEST_F(JWThemeFollowerTest, TheLoggedInUsersSettingHoldsWhileTheFollowerLives) {
  constexpr uint64_t kTrader = 7101;
  storeGreenUp(kTrader, true);
  logIn(kTrader);
  auto* theme = JWPhoneTheme::currentTheme();
  ASSERT_TRUE(theme->redIncrease()) << "nobody follows the user yet";
  {
    JWThemeFollower follower(parts_->sharedData(), *theme);
    EXPECT_FALSE(theme->redIncrease());
    EXPECT_EQ(JWPhoneTheme::colorForValue(1), kGreen);
  }
  EXPECT_TRUE(theme->redIncrease());
  storeGreenUp(kTrader, false);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange);
  EXPECT_TRUE(theme->redIncrease()) << "a gone follower hears nothing";
  EXPECT_EQ(changes_, 0) << "making and dropping a follower is not a change the screens redraw for";
}

// The switch (or the settings download) changes the stored setting and posts
// its notice: the colours follow and the screens hear of it each time.
TEST_F(JWThemeFollowerTest, TheSettingsNoticeRereadsTheUsersSetting) {
  constexpr uint64_t kTrader = 7102;
  logIn(kTrader);
  JWThemeFollower follower(parts_->sharedData(), *JWPhoneTheme::currentTheme());
  for (const bool greenUp : {true, false, true}) {
    storeGreenUp(kTrader, greenUp);
    platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange);
    EXPECT_EQ(JWPhoneTheme::currentTheme()->redIncrease(), !greenUp);
    EXPECT_EQ(JWPhoneTheme::colorForValue(-1), greenUp ? kRed : kGreen);
  }
  EXPECT_EQ(changes_, 3);
  storeGreenUp(kTrader, false);
}

// Users log in and out in turn, each with the setting as the settings
// download left it on this machine (or none: a user who never touched the
// switch gets no change notice at login). Each login shows that user's own
// colours, without a restart.
TEST_F(JWThemeFollowerTest, EveryLoginReadsTheLoggedInUsersOwnSetting) {
  constexpr uint64_t kTrader = 7001, kDemo = 7002, kNewcomer = 7003;
  const std::map<uint64_t, bool> greenUp = {{kTrader, true}, {kDemo, false}};
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  for (const auto& [id, on] : greenUp)
    defaults.setBool(on, JQUserDefaults::userKey(id, JWPhoneTheme::kGreenIncreaseUserKey));
  JWPhoneTheme* theme = JWPhoneTheme::currentTheme();
  JWThemeFollower follower(parts_->sharedData(), *theme);
  ASSERT_TRUE(theme->redIncrease()) << "nobody logged in: the default";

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
      parts_->data().setUser(nullptr);
    } else if (step.sameUserObject && user) {
      user->setUserID(step.userID);
    } else {
      user = std::make_shared<JQUserData>();
      user->setUserID(step.userID);
      parts_->data().setUser(user);
    }
    main_->runUntilIdle();
    const auto stored = greenUp.find(step.userID);
    const bool expectRed = stored == greenUp.end() || !stored->second;
    if (expectRed != lastRed) ++flips;
    lastRed = expectRed;
    EXPECT_EQ(theme->redIncrease(), expectRed) << step.what;
    EXPECT_EQ(JWPhoneTheme::colorForValue(1), expectRed ? kRed : kGreen) << step.what;
    EXPECT_EQ(changes_, flips) << step.what << ": the screens hear of each change of colours once";
  }
}

}  // namespace
