#pragma once

// The colours the screens share, named once for what they are in the
// program's dark look. A colour only one screen uses stays with that screen.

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
inline constexpr Color kControlGrey = Color::rgb(70, 76, 88);  // small bar buttons and field rims
inline constexpr Color kButtonBorder = Color::rgb(70, 76, 90);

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

}  // namespace uikit::palette
