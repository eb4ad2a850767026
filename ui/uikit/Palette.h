#pragma once

// Every colour the screens draw, named once for what it is in the program's
// dark look; the style tables and the artwork use these names and write no
// colour out again (scripts/check-colours.py holds it). Colours read from the
// theme files are data and stay where they are read. Each is written one way:
// Color::rgb with components out of 255 (a fraction of 255 where the colour
// was picked as one) and an alpha where it is not opaque.

#include "ui/uikit/Color.h"

namespace uikit::palette {

// Backgrounds and fills, darkest first.
inline constexpr Color kKeyEdge = Color::rgb(18, 20, 24);           // rims of keys and sunken panels
inline constexpr Color kFieldFill = Color::rgb(20, 22, 27);         // search and code fields
inline constexpr Color kScreenBackground = Color::rgb(30, 33, 39);  // screens and table rows
inline constexpr Color kRowShade = Color::rgb(34, 37, 44);          // every other row; a pressed row
inline constexpr Color kStripBackground = Color::rgb(36, 39, 47);   // the index ticker strip
inline constexpr Color kBarBackground = Color::rgb(38, 42, 50);     // tool bars and header strips
inline constexpr Color kKeyFill = Color::rgb(40, 43, 51);           // the letter keypad and its dark keys
inline constexpr Color kPanelBackground = Color::rgb(40, 43, 52);   // the number keypad and the ticket's panels
inline constexpr Color kInsetFill = Color::rgb(44, 48, 57);         // drop-downs, password fields, grid lines
inline constexpr Color kToolbarFill = Color::rgb(46, 51, 62);       // order list headers and picker bars
inline constexpr Color kHeaderBackground = Color::rgb(47, 50, 59);  // the menu's header, the underlying strip
inline constexpr Color kRaisedFill = Color::rgb(52, 57, 68);        // top of the bar gradients
inline constexpr Color kMenuRow = Color::rgb(55, 58, 67);           // menu and action-sheet rows
inline constexpr Color kButtonHighlight = Color::rgb(62, 68, 82);   // top of the dark button gradients

// Lines and borders.
inline constexpr Color kFormLine = Color::rgb(58, 63, 75);     // borders and rules of the account forms
inline constexpr Color kStripLine = Color::rgb(62, 67, 79);    // the index strip's rule
inline constexpr Color kControlGrey = Color::rgb(70, 76, 88);  // small bar buttons, field and button rims

// Text greys, dimmest first.
inline constexpr Color kSlateGrey = Color::rgb(91, 96, 104);
inline constexpr Color kDimGrey = Color::rgb(112, 120, 135);        // times, letter keys, quiet placeholders
inline constexpr Color kSecondaryGrey = Color::rgb(112, 120, 139);  // secondary text and placeholders
inline constexpr Color kPaleTitleGrey = Color::rgb(167, 172, 184);  // titles of the sharing screens' bar buttons
inline constexpr Color kLabelGrey = Color::rgb(179, 184, 196);      // back-button titles, stock codes, captions
inline constexpr Color kValueSilver = Color::rgb(185, 188, 195);    // values and unchanged prices
inline constexpr Color kEmphasisGrey = Color::rgb(217, 217, 217);   // emphasis and bright titles

// Meanings.
inline constexpr Color kPriceRed = Color::rgb(224, 53, 0);     // rises, unless the user shows rises green
inline constexpr Color kPriceGreen = Color::rgb(55, 164, 15);  // falls, unless the user shows rises green
inline constexpr Color kNameYellow = Color::rgb(255, 204, 0);  // stock and issue names
inline constexpr Color kBuyBlue = Color::rgb(14, 117, 216);
inline constexpr Color kSellOrange = Color::rgb(252, 115, 37);
inline constexpr Color kLinkBlue = Color::rgb(23, 87, 161);     // links and actions within a list
inline constexpr Color kAccentBlue = Color::rgb(66, 153, 254);  // links of the account forms
inline constexpr Color kSelectionBlue = Color::rgb(5, 140, 245);
inline constexpr Color kAlertRed = Color::rgb(255, 0, 0);  // errors, failures, matched search text
inline constexpr Color kDestructiveRed = Color::rgb(205, 52, 52);
inline constexpr Color kSuccessGreen = Color::rgb(98, 192, 98);
inline constexpr Color kGuideOrange = Color::rgb(227, 78, 6);  // the guide's start button
inline constexpr Color kGainAmber = Color::rgb(252, 176, 64);  // a day's gain on the sharing card

// Black and white over what lies beneath.
inline constexpr Color kBlack25 = Color::rgb(0, 0, 0, 0.25);
inline constexpr Color kBlack30 = Color::rgb(0, 0, 0, 0.3);
inline constexpr Color kBlack35 = Color::rgb(0, 0, 0, 0.35);
inline constexpr Color kBlack40 = Color::rgb(0, 0, 0, 0.4);  // veils under sheets and progress
inline constexpr Color kBlack50 = Color::rgb(0, 0, 0, 0.5);  // title shadows
inline constexpr Color kBlack62 = Color::rgb(0, 0, 0, 0.62);
inline constexpr Color kBlack65 = Color::rgb(0, 0, 0, 0.65);
inline constexpr Color kBlack75 = Color::rgb(0, 0, 0, 0.75);
inline constexpr Color kBlack80 = Color::rgb(0, 0, 0, 0.8);
inline constexpr Color kWhite12 = Color::rgb(255, 255, 255, 0.12);  // glints on buttons and tiles
inline constexpr Color kWhite25 = Color::rgb(255, 255, 255, 0.25);
inline constexpr Color kWhite35 = Color::rgb(255, 255, 255, 0.35);
inline constexpr Color kWhite50 = Color::rgb(255, 255, 255, 0.5);
inline constexpr Color kWhite80 = Color::rgb(255, 255, 255, 0.8);
inline constexpr Color kHalfGrey = Color::rgb(127.5, 127.5, 127.5);  // pickers, rings, unlit register hints

// The toolkit.
inline constexpr Color kHairline = Color::rgb(12, 14, 16);  // cell separators, the order type list's rules
inline constexpr Color kDeepEdge = Color::rgb(10, 11, 13);
inline constexpr Color kButtonEdge = Color::rgb(20, 22, 26);
inline constexpr Color kPickerTop = Color::rgb(22, 24, 29);
inline constexpr Color kSegmentTrack = Color::rgb(26, 28, 34);
inline constexpr Color kSegmentOffBottom = Color::rgb(28, 31, 37);
inline constexpr Color kCalendarSelectedBox = Color::rgb(36, 38, 46);
inline constexpr Color kSunkenFill = Color::rgb(36, 40, 48);  // progress panels, quantity boxes
inline constexpr Color kDeepSlate = Color::rgb(37, 40, 46);   // view titles, the order type list
inline constexpr Color kDarkCard = Color::rgb(40, 44, 52);    // navigation bar tint, issue cards
inline constexpr Color kActiveRowFill = Color::rgb(0.18 * 255, 0.19 * 255, 0.23 * 255);
inline constexpr Color kPopupTop = Color::rgb(48, 52, 62);
inline constexpr Color kMutedFill = Color::rgb(52, 56, 66);  // title strips, missing pictures
inline constexpr Color kSegmentOnBottom = Color::rgb(54, 59, 70);
inline constexpr Color kDarkKeyTop = Color::rgb(56, 60, 71);
inline constexpr Color kCalendarDimText = Color::rgb(62, 66, 67);  // week days and days out of range
inline constexpr Color kGreyKnobBottom = Color::rgb(62, 67, 78);
inline constexpr Color kSheetCancel = Color::rgb(70, 74, 84);  // an action sheet's cancel row, avatar ground
inline constexpr Color kSegmentOnTop = Color::rgb(72, 78, 92);
inline constexpr Color kButtonShine = Color::rgb(76, 82, 96);
inline constexpr Color kGreyKnobTop = Color::rgb(84, 90, 104);
inline constexpr Color kPickerGlassRule = Color::rgb(92, 102, 124);
inline constexpr Color kGreyKeyBottom = Color::rgb(120, 126, 138);
inline constexpr Color kKnobBottom = Color::rgb(140, 146, 158);
inline constexpr Color kCalendarNeighbourText = Color::rgb(142, 150, 162);
inline constexpr Color kReorderGrip = Color::rgb(150, 150, 150);
inline constexpr Color kLightSlate = Color::rgb(150, 156, 168);  // grey keys, chart tool marks
inline constexpr Color kGraySelection = Color::rgb(160, 160, 160);
inline constexpr Color kSectionHeader = Color::rgb(160, 168, 180);
inline constexpr Color kKnobTop = Color::rgb(200, 204, 212);
inline constexpr Color kFinishEdge = Color::rgb(12, 48, 92);
inline constexpr Color kBlueKeyEdge = Color::rgb(16, 40, 80);
inline constexpr Color kBlueKeyBottom = Color::rgb(27, 84, 164);
inline constexpr Color kBlueKeyTop = Color::rgb(45, 118, 208);
inline constexpr Color kCloseShadow = Color::rgb(0.125 * 255, 0.2734375 * 255, 0.5546875 * 255);
inline constexpr Color kPickerGlass = Color::rgb(0.35 * 255, 0.55 * 255, 0.9 * 255, 0.18);
inline constexpr Color kSalverGreen = Color::rgb(0, 255, 0);

// Alerts.
inline constexpr Color kAlertBox = Color::rgb(223, 235, 252);
inline constexpr Color kAlertTitleBar = Color::rgb(192, 208, 231);
inline constexpr Color kAlertTitle = Color::rgb(60, 77, 117);  // titles and typed passwords
inline constexpr Color kAlertMessage = Color::rgb(99, 109, 132);
inline constexpr Color kAlertEmail = Color::rgb(58, 106, 219);
inline constexpr Color kTickBlue = Color::rgb(10, 90, 170);
inline constexpr Color kTickGrey = Color::rgb(140, 150, 170);
inline constexpr Color kAlertIconRim = Color::rgb(160, 172, 196);
inline constexpr Color kStarGold = Color::rgb(255, 214, 92);
inline constexpr Color kResultGrey = Color::rgb(190, 194, 200);
inline constexpr Color kAlertGreenMiddle = Color::rgb(56, 150, 60);
inline constexpr Color kAlertGreenBottom = Color::rgb(38, 118, 44);
inline constexpr Color kAlertRedTop = Color::rgb(232, 86, 74);
inline constexpr Color kAlertRedMiddle = Color::rgb(192, 42, 36);
inline constexpr Color kAlertRedBottom = Color::rgb(150, 28, 24);
inline constexpr Color kAlertRedDownTop = Color::rgb(192, 52, 44);
inline constexpr Color kAlertRedDownMiddle = Color::rgb(160, 30, 26);
inline constexpr Color kAlertRedDownBottom = Color::rgb(130, 20, 18);
inline constexpr Color kAlertGreyTop = Color::rgb(164, 172, 186);
inline constexpr Color kAlertGreyMiddle = Color::rgb(122, 130, 146);
inline constexpr Color kAlertGreyBottom = Color::rgb(98, 106, 122);
inline constexpr Color kAlertBlueTop = Color::rgb(46, 146, 236);
inline constexpr Color kAlertBlueBottom = Color::rgb(10, 88, 168);
inline constexpr Color kAlertOrangeTop = Color::rgb(255, 146, 78);
inline constexpr Color kAlertOrangeBottom = Color::rgb(196, 86, 22);

// Charts.
inline constexpr Color kChartBackground = Color::rgb(26, 28, 28);
inline constexpr Color kChartValueBoxBorder = Color::rgb(20, 20, 21);
inline constexpr Color kChartRectStroke = Color::rgb(33, 36, 42);
inline constexpr Color kChartGrid = Color::rgb(36, 39, 42);
inline constexpr Color kChartSplitLine = Color::rgb(38, 38, 38);
inline constexpr Color kChartSplitLineLight = Color::rgb(45, 45, 45);  // also the ticks' frame
inline constexpr Color kChartSnapshotMaskArrow = Color::rgb(167, 167, 167);
inline constexpr Color kChartSnapshotLine = Color::rgb(210, 210, 210);
inline constexpr Color kChartSnapshotMask = Color::rgb(226, 226, 226);
inline constexpr Color kChartSnapshotContent = Color::rgb(242, 242, 242);
inline constexpr Color kChartValueBoxFill = Color::rgb(14, 63, 104);
inline constexpr Color kChartPriceLine = Color::rgb(52, 131, 233);
inline constexpr Color kChartAverageLine = Color::rgb(247, 139, 10);
inline constexpr Color kChartCrossLine = Color::rgb(92, 175, 244);
inline constexpr Color kChartCurrentPriceLine = Color::rgb(238, 168, 78);
inline constexpr Color kChartRed = Color::rgb(219, 98, 93);  // chart rises, unless the user shows rises green
inline constexpr Color kChartCyan = Color::rgb(0.59375 * 255, 255, 255);

// Quotes and the watch list.
inline constexpr Color kQuoteSeparator = Color::rgb(24, 26, 31);
inline constexpr Color kBidBackground = Color::rgb(33, 42, 50);
inline constexpr Color kBidFirstBackground = Color::rgb(36, 51, 71);
inline constexpr Color kAskBackground = Color::rgb(43, 40, 39);
inline constexpr Color kAskFirstBackground = Color::rgb(54, 45, 37);
inline constexpr Color kBidShare = Color::rgb(46, 64, 88);
inline constexpr Color kAskShare = Color::rgb(81, 67, 54);
inline constexpr Color kStripTop = Color::rgb(46, 51, 61);
inline constexpr Color kStripRule = Color::rgb(60, 66, 78);
inline constexpr Color kWarrantRule = Color::rgb(90, 96, 110);
inline constexpr Color kQuoteMark = Color::rgb(92, 99, 112);
inline constexpr Color kWatchNeutral = Color::rgb(92, 99, 105);
inline constexpr Color kWatchRed = Color::rgb(166, 52, 0);
inline constexpr Color kWatchGreen = Color::rgb(43, 114, 18);
inline constexpr Color kTouchHighlight = Color::rgb(28, 90, 147);
inline constexpr Color kRedFlash = Color::rgb(243, 46, 56, 0.3);
inline constexpr Color kGreenFlash = Color::rgb(151, 211, 33, 0.3);
inline constexpr Color kAccentOrange = Color::rgb(255, 162, 0);
inline constexpr Color kHongKongMark = Color::rgb(168, 60, 40);
inline constexpr Color kUSBlue = Color::rgb(40, 90, 168);  // the US market's mark and tag
inline constexpr Color kTopButton = Color::rgb(32, 96, 170);
inline constexpr Color kDeleteButton = Color::rgb(196, 52, 40);
inline constexpr Color kWebLink = Color::rgb(90, 160, 230);

// The menu, the forms and the sharing screens.
inline constexpr Color kMenuIconDark = Color::rgb(14, 16, 19);
inline constexpr Color kMoreSeparator = Color::rgb(18, 19, 22);
inline constexpr Color kMoreBandLine = Color::rgb(0.07 * 255, 0.07 * 255, 0.08 * 255);
inline constexpr Color kMoreBandFill = Color::rgb(0.09 * 255, 0.097 * 255, 0.109 * 255);
inline constexpr Color kMoreBandTopLine = Color::rgb(0.13 * 255, 0.15 * 255, 0.16 * 255);
inline constexpr Color kMenuHeaderFill = Color::rgb(40, 42, 51);  // also the chosen menu row
inline constexpr Color kTodayButton = Color::rgb(46, 50, 60);
inline constexpr Color kMenuBarTop = Color::rgb(47, 51, 61);
inline constexpr Color kMenuIconFill = Color::rgb(66, 72, 85);
inline constexpr Color kMenuHeaderLine = Color::rgb(67, 71, 80);
inline constexpr Color kDisabledTitle = Color::rgb(90, 94, 104);
inline constexpr Color kIconGrey = Color::rgb(130, 136, 150);
inline constexpr Color kMenuHeaderText = Color::rgb(231, 234, 241);
inline constexpr Color kPaper = Color::rgb(250, 246, 240);
inline constexpr Color kMenuBlue = Color::rgb(3, 129, 205);  // the chosen menu row's bar, setting buttons
inline constexpr Color kFailureRed = Color::rgb(227, 60, 50);
inline constexpr Color kHongKongRed = Color::rgb(222, 41, 16);
inline constexpr Color kUSRed = Color::rgb(191, 10, 48);
inline constexpr Color kUSNavy = Color::rgb(0, 40, 104);
inline constexpr Color kTodayLoss = Color::rgb(0, 160, 233);
inline constexpr Color kTodayTrades = Color::rgb(213, 163, 233);
inline constexpr Color kSunYellow = Color::rgb(255, 230, 120);
inline constexpr Color kSkyBlue = Color::rgb(200, 235, 255);

// New issues.
inline constexpr Color kIssueDarkFill = Color::rgb(14, 16, 20);
inline constexpr Color kCardRim = Color::rgb(58, 64, 76);
inline constexpr Color kCardBand = Color::rgb(222, 227, 235);
inline constexpr Color kIssueBadgeTop = Color::rgb(236, 84, 60);
inline constexpr Color kIssueBadgeBottom = Color::rgb(200, 45, 25);
inline constexpr Color kIssueBadgeEdge = Color::rgb(150, 30, 16);

// Orders, the ticket and positions.
inline constexpr Color kOrdersMark = Color::rgb(60, 64, 72);  // the hide chevron, calendar key rims
inline constexpr Color kOrderTabBottom = Color::rgb(52, 58, 70);
inline constexpr Color kOrderTabTop = Color::rgb(70, 78, 94);
inline constexpr Color kCalendarKeyBottom = Color::rgb(76, 82, 92);
inline constexpr Color kCalendarKeyTop = Color::rgb(98, 104, 116);
inline constexpr Color kPauseBottom = Color::rgb(84, 90, 102);
inline constexpr Color kPauseTop = Color::rgb(120, 126, 140);
inline constexpr Color kCancelTop = Color::rgb(236, 110, 50);
inline constexpr Color kCancelBottom = Color::rgb(200, 80, 30);
inline constexpr Color kDeleteTop = Color::rgb(200, 60, 50);
inline constexpr Color kDeleteBottom = Color::rgb(160, 36, 30);
inline constexpr Color kResumeTop = Color::rgb(60, 150, 70);
inline constexpr Color kResumeBottom = Color::rgb(36, 112, 48);
inline constexpr Color kTicketBuyRed = Color::rgb(200, 40, 40);
inline constexpr Color kTicketSellGreen = Color::rgb(40, 150, 70);
inline constexpr Color kSellDisabledTitle = Color::rgb(112, 120, 129);
inline constexpr Color kPositionNeutral = Color::rgb(185, 185, 185);
inline constexpr Color kCash = Color::rgb(58, 145, 246);
inline constexpr Color kStockValue = Color::rgb(189, 242, 113);

}  // namespace uikit::palette
