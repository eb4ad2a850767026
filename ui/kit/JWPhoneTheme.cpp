#include "ui/kit/JWPhoneTheme.h"

#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/NotificationCenter.h"

using uikit::Color;

namespace {
constexpr float kUnchangedBand = 0.00001f;

const Color kRed = Color::rgb(224, 53, 0);
const Color kGreen = Color::rgb(55, 164, 15);
const Color kChartRed = Color::rgb(219, 98, 93);
const Color kChartCyan{0.59375, 1.0, 1.0, 1};
const Color kUnchanged = Color::rgb(185, 188, 195);
}  // namespace

JWPhoneTheme* JWPhoneTheme::currentTheme() {
  static JWPhoneTheme* shared = [] {
    auto* theme = new JWPhoneTheme;  // lives for the process
    theme->setRedIncrease(!JQUserDefaults::boolForUserKey(kGreenIncreaseUserKey));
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
  setRedIncrease(!JQUserDefaults::boolForUserKey(kGreenIncreaseUserKey));
  platform::NotificationCenter::defaultCenter().post(kJWNotificationThemeChanged);
}
