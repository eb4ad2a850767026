#pragma once

// The alert's metrics, colours, durations and button pictures in one place
// (points, seconds; colours on the 0 to 255 scale).

#include <cstddef>

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace jwalert {

inline constexpr double kAlertWindowLevel = 1999;

// The box.
inline constexpr double kBoxWidth = 280;
inline constexpr double kTitleBarHeight = 50;
inline constexpr double kButtonAreaHeight = 67;  // 10 above the buttons, 44 of button, 13 below
inline constexpr double kButtonHeight = 44;
inline constexpr double kButtonGap = 10;
inline const uikit::Rect kTitleFrame{0, 15, 280, 20};
inline const uikit::Rect kTitleBarFrame{0, 0, 280, 50};
inline const uikit::Rect kTitleBarStripFrame{0, 30, 280, 20};
inline const uikit::Color kBoxColor = uikit::Color::rgb(223, 235, 252);
inline const uikit::Color kTitleBarColor = uikit::Color::rgb(192, 208, 231);
inline const uikit::Color kTitleColor = uikit::Color::rgb(60, 77, 117);
inline const uikit::Color kMessageColor = uikit::Color::rgb(99, 109, 132);

// Middle areas by content style.
inline constexpr double kMessageMiddleHeight = 90;
inline const uikit::Rect kMessageFrame{20, 20, 240, 70};
inline constexpr double kEmailMiddleHeight = 90;
inline const uikit::Rect kEmailMessageFrame{20, 20, 240, 20};
inline const uikit::Rect kEmailAddressFrame{20, 50, 240, 20};
inline const uikit::Color kEmailAddressColor = uikit::Color::rgb(58, 106, 219);

// Trade password.
inline constexpr double kPasswordMiddleHeight = 68;
inline const uikit::Rect kPasswordBoxFrame{20, 19, 240, 44};
inline const uikit::Rect kPasswordFieldFrame{30, 29, 220, 22};
inline constexpr double kKeyboardLiftTall = -40;
inline constexpr double kKeyboardLiftShort = -100;
inline constexpr double kLiftDuration = 0.2;
// Keys kept for the field while the alert rises: far more than anyone types
// in that time.
inline constexpr std::size_t kMaxKeysWhileRising = 256;
inline constexpr double kShakeStepDuration = 0.1;
inline constexpr double kShakeOffset = 20;

// Order confirmation.
inline constexpr double kOrderMiddleHeight = 190;
inline constexpr double kOrderFirmBoxHeight = 30;
inline constexpr double kOrderRowTop = 18;
inline constexpr double kOrderRowPitch = 30;
inline constexpr double kOrderCaptionX = 20;
inline constexpr double kOrderCaptionWidth = 42;
inline constexpr double kOrderValueX = 64;
inline constexpr double kOrderValueWidth = 200;
inline constexpr double kOrderRowHeight = 20;
inline const uikit::Color kSellColor = uikit::palette::kSellOrange;
inline const uikit::Color kBuyColor = uikit::palette::kBuyBlue;
inline const uikit::Rect kOrderFirmButtonFrame{25, 300, 30, 30};
inline const uikit::Rect kOrderFirmLabelFrame{60, 305, 150, 20};

// Transitions.
inline constexpr double kBackgroundFade = 0.3;
inline constexpr double kSlideDuration = 0.3;
inline constexpr double kFadeOutDuration = 0.25;
inline constexpr double kBounceInDuration = 0.5;
inline constexpr double kBounceOutDuration = 0.35;
inline constexpr double kDropInDuration = 0.4;
inline constexpr double kDropOutDuration = 0.3;

// Button backgrounds by button type; an unknown type looks like the default.
struct ButtonImages {
  const char* normal;
  const char* highlighted;
};
inline const ButtonImages& buttonImages(int type) {
  static const ButtonImages table[] = {
      {"btn_green.png", "btn_green.png"},
      {"QBAlertView.bundle/button-destructive", "QBAlertView.bundle/button-destructive-d"},
      {"btn_normal.png", "btn_normal.png"},
      {"btn_buy.png", "btn_buy.png"},
      {"btn_sell.png", "btn_sell.png"},
  };
  return type >= 0 && type < 5 ? table[type] : table[0];
}

}  // namespace jwalert
