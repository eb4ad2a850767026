/*
 * Picks the colours of rises and falls from one stored flag, redIncrease_. The colours are worked
 * out on each call, so a screen that has already painted must ask again after the theme
 * notification.
 */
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

// Both comparisons are strict, so a value exactly on the band's edge is silver, and so is NaN,
// which fails both.
Color JWPhoneTheme::colorForValue(float value) {
  if (value > kUnchangedBand) return currentTheme()->increaseColor();
  if (value < -kUnchangedBand) return currentTheme()->decreaseColor();
  return kUnchanged;
}

Color JWPhoneTheme::increaseColor() const { return redIncrease_ ? kRed : kGreen; }
Color JWPhoneTheme::decreaseColor() const { return redIncrease_ ? kGreen : kRed; }
Color JWPhoneTheme::chartIncreaseColor() const { return redIncrease_ ? kChartRed : kChartCyan; }
Color JWPhoneTheme::chartDecreaseColor() const { return redIncrease_ ? kChartCyan : kChartRed; }

void JWPhoneTheme::announceRedIncrease(bool redIncrease, Announce when) {
  // After a silent setRedIncrease with the same value, IfChanged finds no difference and posts
  // nothing.
  if (when == Announce::IfChanged && redIncrease == redIncrease_) return;
  redIncrease_ = redIncrease;
  // Posted after the flag is stored, so an observer asking for colours gets the new ones.
  platform::NotificationCenter::defaultCenter().post(kJWNotificationThemeChanged);
}
