/*
 * Holds the fixed layout numbers, colours and fonts for the watch list on a 320-point wide screen.
 * The figures depend on each other: the tall variants shift by the same amount, and the columns
 * and swipe buttons share edges, so changing one usually means changing its partners. Colours come
 * from the shared palette, and the inline constants are one object across all source files.
 */
#pragma once

// Metrics, colours and fonts of the watch list, its rows and value column,
// kept together so a look can change without touching logic. Made once per
// process and shared by every row.

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace watchliststyle {

using uikit::Color;
using uikit::Font;
using uikit::Rect;

inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kCaption = uikit::palette::kLabelGrey;
inline const Color kLightText = uikit::palette::kEmphasisGrey;

// The screen.
inline constexpr double kWidth = 320;
inline constexpr double kTableHeight = 391;
// Each tall value is 88 points more than its short one: 391 and 479 here, 366 and 454, 180 and 268
// below.
inline constexpr double kTallTableHeight = 479;
inline constexpr double kHeaderHeight = 36;
inline constexpr double kRowHeight = 52;
inline constexpr double kIndexMiniY = 366;
inline constexpr double kTallIndexMiniY = 454;
inline constexpr double kIndexMiniHeight = 50;
// The details panel and the mini bar end at the same y: 180 + 236 and 366 + 50 are both 416, and
// both tall forms end at 504.
inline constexpr double kIndexDetailsY = 180;
inline constexpr double kTallIndexDetailsY = 268;
inline constexpr double kIndexDetailsHeight = 236;
inline constexpr double kBannerHeight = 25;
inline constexpr double kBannerLabelX = 30;
inline constexpr double kRealtimeTitleInset = 150;
inline const Color kRealtimeTitle = uikit::palette::kLinkBlue;
inline const Font kRealtimeFont = Font::boldSystemFont(14);
inline const Font kBannerFont = Font::systemFont(13);
inline const Font kAddRowFont = Font::boldSystemFont(17);

// The column header: labels and the sort arrow.
inline constexpr double kNameLabelX = 10;
inline constexpr double kPriceLabelX = 120;
inline constexpr double kPriceLabelWidth = 100;
inline constexpr double kThirdLabelX = 230;
inline constexpr double kThirdLabelWidth = 80;
inline constexpr double kArrowNameX = 80;
// The arrow's 8 by 10 size matches the image painted for it, so it is drawn unstretched.
inline constexpr double kArrowWidth = 8;
inline constexpr double kArrowHeight = 10;
inline const Font kHeaderFont = Font::systemFont(13);

// The row.
inline const Color kName = uikit::palette::kNameYellow;
inline const Color kCode = uikit::palette::kLabelGrey;
inline const Font kNameFont = Font::boldSystemFont(16);
inline const Font kCodeFont = Font::systemFont(12);
inline const Font kPriceFont = Font::fontWithName("Helvetica-Bold", 18);
// At 0.7 the 18-point price font can shrink to 12.6 points.
inline constexpr double kPriceMinimumScale = 0.7;
inline constexpr double kFlashSeconds = 1.5;
inline constexpr double kButtonsSeconds = 0.3;
inline constexpr double kButtonWidth = 64;
inline constexpr double kButtonTitleInset = 20;
inline const Font kButtonFont = Font::fontWithName("STHeitiTC-Medium", 14);
// The shown positions step by the button width of 64, so delete, top and drag lie edge to edge
// from 128 to 320; the hidden position, 320, is just past the row's right edge.
inline constexpr double kDeleteShownX = 128;
inline constexpr double kTopShownX = 192;
inline constexpr double kDragShownX = 256;
inline constexpr double kHiddenX = 320;
// The code frame starts at y 28, where the name frame ends (6 + 22).
inline const Rect kNameFrame{30, 6, 110, 22};
inline const Rect kCodeFrame{30, 28, 110, 18};
inline const Rect kPriceFrame{130, 0, 92, 52};
// The two mark frames have the sizes of their painted images, 16 by 16 and 16 by 12.
inline const Rect kMarketFrame{8, 10, 16, 16};
inline const Rect kPositionFrame{8, 30, 16, 12};

// The value column.
inline constexpr double kValueX = 230;
inline constexpr double kValueWidth = 90;
inline const Color kValueText = Color::whiteColor();
inline const Color kValueNeutral = uikit::palette::kWatchNeutral;
inline const Color kValueRed = uikit::palette::kWatchRed;
inline const Color kValueGreen = uikit::palette::kWatchGreen;
inline const Font kValueFont = Font::boldSystemFont(15);

}  // namespace watchliststyle
