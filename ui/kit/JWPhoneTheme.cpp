#include "ui/kit/JWPhoneTheme.h"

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
  return shared;
}

Color JWPhoneTheme::colorForValue(float value) {
  if (value > kUnchangedBand) return currentTheme()->increaseColor();
  if (value < -kUnchangedBand) return currentTheme()->decreaseColor();
  return kUnchanged;
}

JWPhoneTheme::JWPhoneTheme() { setRedIncrease(true); }

void JWPhoneTheme::setRedIncrease(bool redIncrease) {
  redIncrease_ = redIncrease;
  increaseColor_ = redIncrease ? kRed : kGreen;
  decreaseColor_ = redIncrease ? kGreen : kRed;
  chartIncreaseColor_ = redIncrease ? kChartRed : kChartCyan;
  chartDecreaseColor_ = redIncrease ? kChartCyan : kChartRed;
}

void JWPhoneTheme::announceRedIncrease(bool redIncrease, Announce when) {
  if (when == Announce::IfChanged && redIncrease == redIncrease_) return;
  setRedIncrease(redIncrease);
  platform::NotificationCenter::defaultCenter().post(kJWNotificationThemeChanged);
}
