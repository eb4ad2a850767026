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
  static auto* shared = new JWPhoneTheme;  // lives for the process
  // The colours are those of the current engine's user: read again when
  // another engine is current (a test makes one a case).
  if (shared->followCurrentEngine())
    shared->setRedIncrease(
        !JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), kGreenIncreaseUserKey));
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
}

bool JWPhoneTheme::followCurrentEngine() {
  auto* data = JQAppData::shareInstance();
  if (followedOnce_ && data == followed_.lock().get()) return false;
  followedOnce_ = true;
  userObserver_.reset();
  followed_.reset();
  // Without an engine there is no user to follow.
  if (!data) return true;
  followed_ = data->shared_from_this();
  // The settings download announces only a changed setting: a user who never
  // touched it gets no notice at login, so the user's own value is read here.
  userObserver_ =
      data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kUserIDKey), platform::ObservingOptions::New,
                    [this](const platform::ObservedChange&) { onLoggedInUserChange(); });
  return true;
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
