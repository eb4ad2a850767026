#pragma once

// The shell's metrics and colours in one table, so a look can change without
// touching the screens' logic.

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace shellmetrics {

inline const uikit::Color kScreenBackground = uikit::palette::kScreenBackground;
inline const uikit::Color kSilver = uikit::palette::kValueSilver;
inline const uikit::Color kLightGrey = uikit::palette::kEmphasisGrey;
inline const uikit::Color kGrey = uikit::palette::kSecondaryGrey;
inline const uikit::Color kDropDownFill = uikit::palette::kInsetFill;

// First-run guide.
inline constexpr int kGuidePages = 4;
inline constexpr double kGuidePageWidth = 320;
inline const uikit::Color kGuideButtonTitle = uikit::palette::kGuideOrange;
inline constexpr double kGuideButtonX = 990;
inline constexpr double kGuideButtonYTall = 488;
inline constexpr double kGuideButtonYShort = 400;
inline const uikit::Size kGuideButtonSize{260, 40};
inline constexpr double kGuidePageControlHeight = 16;
inline constexpr double kGuidePageControlBottom = 40;  // below the start button, above the 20 points the status bar pushes off the screen
inline constexpr double kGuideFadeDelay = 0.2;
inline constexpr double kGuideFadeDuration = 0.7;
inline constexpr double kGuideScrollUnlockDelay = 0.7;

// Login screen (below its navigation bar).
inline const uikit::Rect kLoginPanel{10, 20, 300, 140};
// In the panel: the two rows of the form.
inline const uikit::Rect kUserNameField{12, 10, 246, 34};
inline const uikit::Rect kHistoryButton{262, 10, 30, 34};
inline const uikit::Rect kPasswordField{12, 60, 200, 34};
inline const uikit::Rect kSecureSwitch{225, 65, 67, 24};
inline constexpr double kFormSeparatorY = 52;
inline const uikit::Rect kProcessView{12, 104, 276, 28};
inline const uikit::Rect kLoginButton{20, 176, 280, 40};
inline const uikit::Rect kOpenPlatformLabel{20, 236, 280, 20};
inline const uikit::Rect kQQButton{60, 264, 90, 34};
inline const uikit::Rect kSinaButton{170, 264, 90, 34};
inline const uikit::Rect kRegisterLabel{40, 320, 150, 20};
inline const uikit::Rect kRegisterButton{190, 315, 90, 30};
inline const uikit::Rect kHistoryView{20, 55, 280, 108};
inline constexpr double kHistoryRowHeight = 36;
inline const uikit::Color kRegisterTitle = uikit::palette::kAccentBlue;
inline constexpr double kProcessCornerRadius = 5.0;

// Account row of the drop-down.
inline const uikit::Rect kAccountLabel{12, 0, 220, 36};
inline const uikit::Rect kAccountDeleteButton{244, 3, 30, 30};

}  // namespace shellmetrics
