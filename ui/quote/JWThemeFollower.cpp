/*
 * Feeds the theme one flag, the inverse of the green-rise setting stored for the current user. The
 * constructor applies it once, then two observers read it afresh: a setting notice always
 * announces the result, a change of user ID only when the flag differs.
 */
#include "ui/quote/JWThemeFollower.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"

JWThemeFollower::JWThemeFollower(const std::shared_ptr<JQAppData>& data, JWPhoneTheme& theme)
    : data_(data), theme_(theme) {
  theme_.setRedIncrease(usersRedIncrease());
  settingObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification&) { onGreenIncreaseChange(); });
  // Without data there is no user to watch, but the setting observer above is already in place.
  if (!data) return;
  userObserver_ =
      data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kUserIDKey), platform::ObservingOptions::New,
                    [this](const platform::ObservedChange&) { onLoggedInUserChange(); });
}

JWThemeFollower::~JWThemeFollower() {
  // Both observers capture `this`, so they are dropped before the theme is touched for the last
  // time.
  settingObserver_.reset();
  userObserver_.reset();
  // The next follower (or none) starts from the default.
  theme_.setRedIncrease(true);
}

bool JWThemeFollower::usersRedIncrease() const {
  const auto data = data_.lock();
  return !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(data.get()), JWPhoneTheme::kGreenIncreaseUserKey);
}

void JWThemeFollower::onGreenIncreaseChange() {
  theme_.announceRedIncrease(usersRedIncrease(), JWPhoneTheme::Announce::Always);
}

void JWThemeFollower::onLoggedInUserChange() {
  theme_.announceRedIncrease(usersRedIncrease(), JWPhoneTheme::Announce::IfChanged);
}
