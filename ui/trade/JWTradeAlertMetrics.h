#pragma once

// The metrics, colours and durations of the trade screens' alerts, the
// trade-password entry and the order confirmation, beside the alert's own
// (ui/kit/JWAlertViewMetrics.h; points, seconds).

#include <cstddef>

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace jwalert {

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

}  // namespace jwalert
