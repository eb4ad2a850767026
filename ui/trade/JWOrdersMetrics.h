#pragma once

// Colours and sizes shared by the order lists, records, details and the
// conditional-order list.

#include "ui/uikit/Color.h"
#include "ui/uikit/Palette.h"

namespace jworders {

inline uikit::Color screenBackground() { return uikit::palette::kScreenBackground; }
inline uikit::Color nameColor() { return uikit::palette::kNameYellow; }
inline uikit::Color buyColor() { return uikit::palette::kBuyBlue; }
inline uikit::Color sellColor() { return uikit::palette::kSellOrange; }
inline uikit::Color greyText() { return uikit::palette::kValueSilver; }
inline uikit::Color failedColor() { return uikit::palette::kAlertRed; }
inline uikit::Color lightTitle() { return uikit::palette::kEmphasisGrey; }
inline uikit::Color dimTitle() { return uikit::palette::kDimGrey; }
inline uikit::Color disabledTitle() { return uikit::palette::kSecondaryGrey; }
inline uikit::Color panelBackground() { return uikit::palette::kValueSilver; }
inline uikit::Color panelLine() { return uikit::palette::kSlateGrey; }
inline uikit::Color headerBackground() { return uikit::palette::kToolbarFill; }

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
