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
inline const uikit::Color kBoxColor = uikit::palette::kAlertBox;
inline const uikit::Color kTitleBarColor = uikit::palette::kAlertTitleBar;
inline const uikit::Color kTitleColor = uikit::palette::kAlertTitle;
inline const uikit::Color kMessageColor = uikit::palette::kAlertMessage;

// Middle areas by content style.
inline constexpr double kMessageMiddleHeight = 90;
inline const uikit::Rect kMessageFrame{20, 20, 240, 70};
inline constexpr double kEmailMiddleHeight = 90;
inline const uikit::Rect kEmailMessageFrame{20, 20, 240, 20};
inline const uikit::Rect kEmailAddressFrame{20, 50, 240, 20};
inline const uikit::Color kEmailAddressColor = uikit::palette::kAlertEmail;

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
