#pragma once

// Colours and fonts of the positions, position panel and account screens,
// in one place so a look changes without touching their logic.

#include "ui/uikit/Color.h"

namespace positionstyle {

inline const uikit::Color kBackground = uikit::Color::rgb(30, 33, 39);
inline const uikit::Color kCaption = uikit::Color::rgb(112, 120, 139);
inline const uikit::Color kLightText = uikit::Color::rgb(217, 217, 217);
inline const uikit::Color kNeutral = uikit::Color::rgb(185, 185, 185);
inline const uikit::Color kStockName = uikit::Color::rgb(255, 204, 0);
inline const uikit::Color kAccountCaption = uikit::Color::rgb(179, 184, 196);
inline const uikit::Color kCash = uikit::Color::rgb(58, 145, 246);
inline const uikit::Color kStockValue = uikit::Color::rgb(189, 242, 113);
inline const uikit::Color kNetValue = uikit::Color::rgb(255, 204, 0);
inline const uikit::Color kSell = uikit::Color::rgb(252, 115, 37);
inline const uikit::Color kRealtimeLink = uikit::Color::rgb(23, 87, 161);
inline const uikit::Color kPanelBackground = uikit::Color::rgb(38, 42, 50);

}  // namespace positionstyle
