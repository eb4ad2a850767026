#pragma once

// Colours and fonts of the positions, position panel and account screens,
// in one place so a look changes without touching their logic.

#include "ui/uikit/Color.h"
#include "ui/uikit/Palette.h"

namespace positionstyle {

inline const uikit::Color kBackground = uikit::palette::kScreenBackground;
inline const uikit::Color kCaption = uikit::palette::kSecondaryGrey;
inline const uikit::Color kLightText = uikit::palette::kEmphasisGrey;
inline const uikit::Color kNeutral = uikit::palette::kPositionNeutral;
inline const uikit::Color kStockName = uikit::palette::kNameYellow;
inline const uikit::Color kAccountCaption = uikit::palette::kLabelGrey;
inline const uikit::Color kCash = uikit::palette::kCash;
inline const uikit::Color kStockValue = uikit::palette::kStockValue;
inline const uikit::Color kNetValue = uikit::palette::kNameYellow;
inline const uikit::Color kSell = uikit::palette::kSellOrange;
inline const uikit::Color kRealtimeLink = uikit::palette::kLinkBlue;
inline const uikit::Color kPanelBackground = uikit::palette::kBarBackground;

}  // namespace positionstyle
