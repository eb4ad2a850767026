#pragma once

// Metrics, colours and fonts of the quote views, kept together so a look can
// change without touching logic. Colours are made once per process and shared
// by every row and cell.

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace quotestyle {

using uikit::Color;
using uikit::Font;
using uikit::Rect;

// Shared palette of the quote screens.
inline const Color kScreenBackground = uikit::palette::kScreenBackground;
inline const Color kCaption = uikit::palette::kSecondaryGrey;
inline const Color kNeutral = uikit::palette::kValueSilver;
inline const Color kLightText = uikit::palette::kEmphasisGrey;
inline const Color kCodeText = uikit::palette::kLabelGrey;

// The order book and its rows.
namespace sprite {
inline constexpr int kRowsPerSide = 10;
inline constexpr double kRowHeight = 23.4;
inline constexpr double kClearDelay = 1.0;  // seconds a flash or highlight shows
inline const Color kBidFirstBackground = uikit::palette::kBidFirstBackground;
inline const Color kBidBackground = uikit::palette::kBidBackground;
inline const Color kAskFirstBackground = uikit::palette::kAskFirstBackground;
inline const Color kAskBackground = uikit::palette::kAskBackground;
inline const Color kFirstTitle = uikit::palette::kEmphasisGrey;
inline const Color kTitle = uikit::palette::kValueSilver;
inline const Color kVolume = uikit::palette::kValueSilver;
inline const Color kTouchHighlight = uikit::palette::kTouchHighlight;
inline const Color kRedFlash = uikit::palette::kRedFlash;
inline const Color kGreenFlash = uikit::palette::kGreenFlash;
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
inline const Color kBid = uikit::palette::kBidShare;
inline const Color kAsk = uikit::palette::kAskShare;
inline const Color kText = Color::whiteColor();
inline const Font kFont = Font::boldSystemFont(12);
inline constexpr double kBidTextX = 5, kAskTextInset = 50, kTextY = 2;
}  // namespace strength

// The key-figure grid.
namespace grid {
inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kLabel = uikit::palette::kSecondaryGrey;
inline const Color kValue = uikit::palette::kValueSilver;
inline const Font kLabelFont = Font::fontWithName("Helvetica-Bold", 12);
inline const Font kValueFont = Font::boldSystemFont(12);
inline const Font kDateFont = Font::boldSystemFont(11);
inline constexpr double kLeft = 7, kColumnStep = 103, kRowStep = 17;
inline constexpr double kValueOffset = 45, kLabelGap = 2;
// Room kept between a value and the next column; how far a value may shrink.
inline constexpr double kValueGap = 3, kValueMinimumScale = 0.7;
}  // namespace grid

// The details tab.
namespace details {
inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kBuyQueueBackground = uikit::palette::kBidBackground;
inline const Color kAskQueueBackground = uikit::palette::kAskBackground;
inline const Color kBrokerText = uikit::palette::kValueSilver;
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
inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kFrame = uikit::palette::kChartSplitLineLight;
inline const Color kCaption = uikit::palette::kSecondaryGrey;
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
inline const Color kMoreTitle = uikit::palette::kLinkBlue;
inline const Font kMoreFont = Font::boldSystemFont(16);
inline const Color kTitle = uikit::palette::kValueSilver;
inline const Color kTime = uikit::palette::kDimGrey;
inline const Font kTitleFont = Font::fontWithName("Helvetica", 14);
inline const Font kTimeFont = Font::systemFont(12);
}  // namespace news

// The navigation-bar price title.
namespace title {
inline const Font kCodeFont = Font::fontWithName("STHeitiTC-Medium", 13);
inline const Font kPriceFont = Font::boldSystemFont(12);
inline constexpr double kColumnShare = 0.33, kThirdColumnAt = 0.66, kMinimumScale = 0.8;
}  // namespace title

// The index panel: the ticker strip (collapsed) and the expanded panel. Frames
// are in the panel's own view; the panel's top 25 points pass touches through
// but for the tab at their right.
namespace indexpanel {
inline constexpr double kStepInterval = 5.0;    // seconds between ticker steps
inline constexpr double kStepDuration = 0.2;    // one ticker step's slide
inline constexpr double kResizeDuration = 0.3;  // expanding or collapsing
inline constexpr double kCollapsedHeight = 50, kExpandedHeight = 236;
inline const Rect kHole{0, 0, 270, 25};
inline const Rect kTab{270, 0, 50, 25};
inline const Rect kMiniView{0, 0, 320, kCollapsedHeight};
inline const Rect kStrip{0, 25, 320, 25};
inline const Rect kContainer{0, 0, 290, 25};  // in the strip
inline const Rect kTickerWaiting{0, 25, 290, 25};
inline const Rect kTickerShowing{0, 0, 290, 25};
inline const Rect kTickerGone{0, -25, 290, 25};
inline const Rect kDetailsView{0, 0, 320, kExpandedHeight};
inline const Rect kDetailsBackground{0, 25, 320, kExpandedHeight - 25};
inline const Rect kSegment{0, 25.5, 280, 24};
inline const Rect kChartSeed{0, 0, 290, 25};  // the chart's frame before it is sized to its holder
inline const Rect kSalver{4, 54, 200, 178};
inline const Rect kRightView{206, 50, 114, 186};
// Inside the right view.
inline const Rect kPrice{6, 4, 100, 22};
// The change from the left, the percent to the right edge (right-aligned),
// so the two never run together.
inline const Rect kChange{4, 26, 56, 16};
inline const Rect kPercent{60, 26, 52, 16};
inline constexpr double kFirstRowY = 46, kRowStep = 17, kBreadthGap = 4;
inline constexpr double kCaptionX = 6, kCaptionWidth = 34, kValueX = 40, kValueWidth = 66;
inline const Color kStripBackground = uikit::palette::kStripBackground;
inline const Color kStripLine = uikit::palette::kStripLine;
inline const Color kCaption = uikit::palette::kSecondaryGrey;
inline const Color kValue = uikit::palette::kValueSilver;
inline const Font kPriceFont = Font::fontWithName("Helvetica-Bold", 18);
inline const Font kChangeFont = Font::fontWithName("Helvetica-Bold", 11);
inline const Font kCaptionFont = Font::fontWithName("STHeitiTC-Medium", 11);
inline const Font kValueFont = Font::boldSystemFont(11);
inline const Font kSegmentFont = Font::boldSystemFont(13);

// One ticker line, 290 × 25.
namespace line {
inline const Rect kName{10, 3, 60, 19};
inline const Rect kPrice{80, 4, 100, 19};
inline const Rect kChange{160, 4, 59, 19};
inline const Rect kPercent{220, 4, 50, 19};
inline const Color kNameColor = uikit::palette::kLabelGrey;
inline const Font kNameFont = Font::boldSystemFont(14);
inline const Font kNumberFont = Font::fontWithName("Helvetica-Bold", 14);
}  // namespace line
}  // namespace indexpanel

// The mini quote panels of the order tickets: a minute chart on the left and
// a column 100 points wide on the right.
namespace miniquote {
inline constexpr double kColumnWidth = 100, kMargin = 5, kPriceBlockHeight = 45;
inline constexpr double kCaptionInset = 95, kValueInset = 56, kPercentInset = 55;
inline constexpr double kChangeY = 25;
inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kText = uikit::palette::kValueSilver;
inline const Font kPriceFont = Font::boldSystemFont(15);
inline const Font kChangeFont = Font::boldSystemFont(12);
inline const Font kCaptionFont = Font::fontWithName("STHeitiTC-Medium", 11);
inline const Font kValueFont = Font::boldSystemFont(11);
}  // namespace miniquote

// The compact order book of the Hong Kong ticket.
namespace subsprite {
inline const Rect kStrength{0, 0, 320, 20};
inline const Rect kSprite{0, 20, 320, 120};
}  // namespace subsprite

// The trade-ticks panel beside the minute chart.
namespace transaction {
inline constexpr double kTableHeight = 150;
inline constexpr double kRowHeight = 22;
inline constexpr int kPage = 100;  // ticks a page of older ticks brings
inline const Color kBackground = uikit::palette::kScreenBackground;
inline const Color kTime = uikit::palette::kSecondaryGrey;
inline const Font kFont = Font::systemFont(11);
inline constexpr double kTimeX = 2, kPriceX = 37, kTextY = 3;
inline const Rect kVolume{72, 3, 35, 21};
inline constexpr double kArrowX = 109, kArrowY = 6;
}  // namespace transaction

// The stock search's result rows.
namespace search {
inline const Color kBase = uikit::palette::kValueSilver;
inline const Color kMatch = uikit::palette::kAlertRed;
inline const Color kHadAdd = uikit::palette::kLabelGrey;
inline const Font kFont = Font::boldSystemFont(14);
inline constexpr double kCodeX = 10, kNameX = 100, kTextY = 10, kCodeWidth = 85, kNameWidth = 180;
inline constexpr double kRowHeight = 44;
inline const Rect kAddButton{276, 5, 34, 34};
inline const Rect kHadAddLabel{250, 0, 62, kRowHeight};
inline const Font kHadAddFont = Font::boldSystemFont(13);
inline const Rect kHeaderTitle{10, 0, 300, 30};
inline const Font kHeaderFont = Font::boldSystemFont(13);
}  // namespace search

// The warrant underlying strip.
namespace underlying {
inline constexpr double kHeight = 30;
inline const Color kBackground = uikit::palette::kHeaderBackground;
inline const Color kName = uikit::palette::kValueSilver;
inline const Font kNameFont = Font::fontWithName("STHeitiTC-Medium", 14);
inline const Font kNumberFont = Font::boldSystemFont(13);
inline constexpr double kTextY = 7, kNameX = 10, kNameWidth = 100, kPriceX = 120, kChangeX = 190, kPercentX = 260;
}  // namespace underlying

}  // namespace quotestyle
