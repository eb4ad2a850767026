#include "ui/kit/JWPhoneTheme.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "ui/uikit/Palette.h"

using uikit::Color;

namespace {
constexpr float kUnchangedBand = 0.00001f;

const Color kRed = uikit::palette::kPriceRed;
const Color kGreen = uikit::palette::kPriceGreen;
const Color kChartRed = uikit::palette::kChartRed;
const Color kChartCyan = uikit::palette::kChartCyan;
const Color kUnchanged = uikit::palette::kValueSilver;
}  // namespace

JWPhoneTheme* JWPhoneTheme::currentTheme() {
  static JWPhoneTheme* shared = [] {
    auto* theme = new JWPhoneTheme;  // lives for the process
    theme->setRedIncrease(
        !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), kGreenIncreaseUserKey));
    return theme;
  }();
  return shared;
}

Color JWPhoneTheme::colorForValue(float value) {
  if (value > kUnchangedBand) return currentTheme()->increaseColor();
  if (value < -kUnchangedBand) return currentTheme()->decreaseColor();
  return kUnchanged;
}

JWPhoneTheme::JWPhoneTheme() {
  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification&) { onGreenIncreaseChange(); });
  // The settings download announces only a changed setting: a user who never
  // touched it gets no notice at login, so the user's own value is read here.
  // Without an engine there is no user to follow.
  if (auto* data = JQAppData::shareInstance()) {
    userObserver_ =
        data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kUserIDKey), platform::ObservingOptions::New,
                      [this](const platform::ObservedChange&) { onLoggedInUserChange(); });
  }
}

JWPhoneTheme::~JWPhoneTheme() = default;

void JWPhoneTheme::setRedIncrease(bool redIncrease) {
  redIncrease_ = redIncrease;
  increaseColor_ = redIncrease ? kRed : kGreen;
  decreaseColor_ = redIncrease ? kGreen : kRed;
  chartIncreaseColor_ = redIncrease ? kChartRed : kChartCyan;
  chartDecreaseColor_ = redIncrease ? kChartCyan : kChartRed;
}

void JWPhoneTheme::onGreenIncreaseChange() {
  setRedIncrease(
      !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), kGreenIncreaseUserKey));
  platform::NotificationCenter::defaultCenter().post(kJWNotificationThemeChanged);
}

void JWPhoneTheme::onLoggedInUserChange() {
  const bool redIncrease =
      !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), kGreenIncreaseUserKey);
  if (redIncrease == redIncrease_) return;
  setRedIncrease(redIncrease);
  platform::NotificationCenter::defaultCenter().post(kJWNotificationThemeChanged);
}
