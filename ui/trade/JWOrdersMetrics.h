#pragma once

// Colours and sizes shared by the order lists, records, details and the
// conditional-order list.

#include "ui/uikit/Color.h"

namespace jworders {

inline uikit::Color screenBackground() { return uikit::Color::rgb(30, 33, 39); }
inline uikit::Color nameColor() { return uikit::Color::rgb(255, 204, 0); }
inline uikit::Color buyColor() { return uikit::Color::rgb(14, 117, 216); }
inline uikit::Color sellColor() { return uikit::Color::rgb(252, 115, 37); }
inline uikit::Color greyText() { return uikit::Color::rgb(185, 188, 195); }
inline uikit::Color failedColor() { return uikit::Color::rgb(255, 0, 0); }
inline uikit::Color lightTitle() { return uikit::Color::rgb(217, 217, 217); }
inline uikit::Color dimTitle() { return uikit::Color::rgb(112, 120, 135); }
inline uikit::Color disabledTitle() { return uikit::Color::rgb(112, 120, 139); }
inline uikit::Color panelBackground() { return uikit::Color::rgb(185, 188, 195); }
inline uikit::Color panelLine() { return uikit::Color::rgb(91, 96, 104); }
inline uikit::Color headerBackground() { return uikit::Color::rgb(46, 51, 62); }

// Where the second, third and fourth columns of the order and execution
// rows begin, as fractions of the row's width; the section headers put
// their headings over the same columns.
inline constexpr double kColumn2 = 0.30, kColumn3 = 0.52, kColumn4 = 0.76;

inline constexpr double kRowHeight = 44;
inline constexpr double kOpenRowHeight = 90;
inline constexpr double kOrderHeaderHeight = 27;
inline constexpr double kRecordsHeaderHeight = 30;
inline constexpr double kButtonTop = 52;
inline constexpr double kButtonHeight = 30;
// A name shrinks down to this scale before it is cut.
inline constexpr double kNameMinimumScale = 0.7;
// Quantities from here on are shown in the K/M/B form.
inline constexpr long long kCompactQuantity = 999'999;

}  // namespace jworders
