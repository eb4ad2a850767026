#pragma once

// Metrics, colours and fonts of the quote views, kept together so a look can
// change without touching logic. Colours are made once per process and shared
// by every row and cell.

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Geometry.h"

namespace quotestyle {

using uikit::Color;
using uikit::Font;
using uikit::Rect;

// Shared palette of the quote screens.
inline const Color kScreenBackground = Color::rgb(30, 33, 39);
inline const Color kCaption = Color::rgb(112, 120, 139);
inline const Color kNeutral = Color::rgb(185, 188, 195);
inline const Color kLightText = Color::rgb(217, 217, 217);
inline const Color kCodeText = Color::rgb(179, 184, 196);

// The order book and its rows.
namespace sprite {
inline constexpr int kRowsPerSide = 10;
inline constexpr double kRowHeight = 23.4;
inline constexpr double kClearDelay = 1.0;  // seconds a flash or highlight shows
inline const Color kBidFirstBackground = Color::rgb(36, 51, 71);
inline const Color kBidBackground = Color::rgb(33, 42, 50);
inline const Color kAskFirstBackground = Color::rgb(54, 45, 37);
inline const Color kAskBackground = Color::rgb(43, 40, 39);
inline const Color kFirstTitle = Color::rgb(217, 217, 217);
inline const Color kTitle = Color::rgb(185, 188, 195);
inline const Color kVolume = Color::rgb(185, 188, 195);
inline const Color kTouchHighlight = Color::rgb(28, 90, 147);
inline const Color kRedFlash = Color::rgb(243, 46, 56, 0.3);
inline const Color kGreenFlash = Color::rgb(151, 211, 33, 0.3);
inline const Font kFont = Font::systemFont(12);
inline const Font kBoldFont = Font::boldSystemFont(12);
inline const Font kFirstTitleFont = Font::boldSystemFont(13);

// Cells of a row of width w and height h.
inline Rect titleCell(double h) { return {0, 0, 30, h}; }
inline Rect priceCell(double h) { return {30, 0, 45, h}; }
inline Rect volumeCell(double h) { return {75, 0, 47, h}; }
inline Rect volumeTextBox(double h) { return {75, 5, 45, h}; }
inline Rect countCell(double w, double h) { return {122, 0, w - 122, h}; }
inline Rect countTextBox(double h) { return {124, 5, 20, h}; }
inline constexpr double kTitleX = 2, kPriceX = 32, kTextY = 5;
inline constexpr double kOpenParenX = 122, kCloseParenX = 144;
}  // namespace sprite

// The bid and ask strength bar.
namespace strength {
inline const Color kBid = Color::rgb(46, 64, 88);
inline const Color kAsk = Color::rgb(81, 67, 54);
inline const Color kText = Color::whiteColor();
inline const Font kFont = Font::boldSystemFont(12);
inline constexpr double kBidTextX = 5, kAskTextInset = 50, kTextY = 2;
}  // namespace strength

// The key-figure grid.
namespace grid {
inline const Color kBackground = Color::rgb(30, 33, 39);
inline const Color kLabel = Color::rgb(112, 120, 139);
inline const Color kValue = Color::rgb(185, 188, 195);
inline const Font kLabelFont = Font::fontWithName("Helvetica-Bold", 12);
inline const Font kValueFont = Font::boldSystemFont(12);
inline const Font kDateFont = Font::boldSystemFont(11);
inline constexpr double kLeft = 7, kColumnStep = 103, kRowStep = 17;
inline constexpr double kValueOffset = 45, kLabelGap = 2;
}  // namespace grid

// The details tab.
namespace details {
inline const Color kBackground = Color::rgb(30, 33, 39);
inline const Color kBuyQueueBackground = Color::rgb(33, 42, 50);
inline const Color kAskQueueBackground = Color::rgb(43, 40, 39);
inline const Color kBrokerText = Color::rgb(185, 188, 195);
inline const Font kBrokerFont = Font::systemFont(12);
inline const Font kTitleFont = Font::boldSystemFont(13);
inline const Rect kViewFrame{0, 0, 320, 522};
inline const Rect kStrengthFrame{5, 26, 310, 20};
inline const Rect kSpriteShortFrame{5, 46, 310, 117};
inline const Rect kSpriteLongFrame{5, 46, 310, 234};
inline const Rect kTickerShortFrame{0, 280, 320, 240};
inline const Rect kTickerLongFrame{0, 163, 320, 357};
inline const Rect kBuySpriteTitle{10, 4, 120, 18};
inline const Rect kAskSpriteTitle{165, 4, 100, 18};
inline const Rect kSwitchButton{281, 1, 34, 24};
inline const Rect kBuyQueueTitle{10, 2, 140, 18};
inline const Rect kAskQueueTitle{165, 2, 140, 18};
inline const Rect kBuyTable{5, 21, 155, 336};
inline const Rect kAskTable{160, 21, 155, 336};
inline constexpr double kTableHeightFor10 = 215;
inline constexpr double kTableHeightFor5 = 336;
inline constexpr double kBrokerRowHeight = 18;
inline constexpr double kBrokerTextX = 7, kBrokerNameX = 48, kBrokerTextY = 3;
inline constexpr double kSwitchDuration = 0.3;
}  // namespace details

// The ticks grid.
namespace ticks {
inline constexpr int kRowsPerColumn = 5;
inline const Color kBackground = Color::rgb(30, 33, 39);
inline const Color kFrame = Color::rgb(45, 45, 45);
inline const Color kCaption = Color::rgb(112, 120, 139);
inline constexpr double kFrameWidth = 0.5;
inline constexpr double kWindowBefore = 160, kWindowAfter = 480;
inline constexpr double kTimeX = 3, kPriceX = 38, kTypeX = 88, kVolumeX = 83, kArrowX = 142, kTextY = 2;
inline constexpr double kVolumeBoxWidth = 60, kVolumeBoxHeight = 21;
}  // namespace ticks

// The news list.
namespace news {
inline constexpr int kEmbeddedRows = 11;
inline constexpr double kRowHeight = 44;
inline constexpr int kTitleWidthUnits = 37;  // a title reaching this many units is cut
inline const Rect kTable{0, 0, 320, 484};
inline const Rect kMoreButton{0, 484, 320, 35};
inline constexpr double kFullListHeight = 416, kFullListHeightTall = 504;
inline const Color kMoreTitle = Color::rgb(23, 87, 161);
inline const Font kMoreFont = Font::boldSystemFont(16);
inline const Color kTitle = Color::rgb(185, 188, 195);
inline const Color kTime = Color::rgb(112, 120, 135);
inline const Font kTitleFont = Font::fontWithName("Helvetica", 14);
inline const Font kTimeFont = Font::systemFont(12);
}  // namespace news

// The navigation-bar price title.
namespace title {
inline const Font kCodeFont = Font::fontWithName("STHeitiTC-Medium", 13);
inline const Font kPriceFont = Font::boldSystemFont(12);
inline constexpr double kColumnShare = 0.33, kThirdColumnAt = 0.66, kMinimumScale = 0.8;
}  // namespace title

}  // namespace quotestyle
