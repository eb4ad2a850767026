#pragma once

// The look of the IPO screens in one place: colours, fonts, frames and the
// fixed captions of the rows. Frames are in points of the 320-point screen.

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Palette.h"

namespace jwipo {

// ---- colours
inline uikit::Color screenBackground() { return uikit::palette::kScreenBackground; }
inline uikit::Color lightText() { return uikit::palette::kEmphasisGrey; }
inline uikit::Color captionText() { return uikit::palette::kSecondaryGrey; }
inline uikit::Color issueNameColor() { return uikit::palette::kLinkBlue; }
inline uikit::Color admissionColor() { return uikit::palette::kNameYellow; }
inline uikit::Color recordNameColor() { return uikit::palette::kNameYellow; }
inline uikit::Color stepReachedColor() { return uikit::palette::kLinkBlue; }
inline uikit::Color stepPendingColor() { return uikit::palette::kSecondaryGrey; }
// The card behind every row: a light band across its top, a dark body.
inline uikit::Color cardBand() { return uikit::palette::kCardBand; }
inline uikit::Color cardBody() { return uikit::palette::kDarkCard; }
inline uikit::Color cardRim() { return uikit::palette::kCardRim; }
inline constexpr double kCardBandHeight = 30;

// ---- subscription screen
inline constexpr double kStockRowHeight = 123;
inline const uikit::Rect kRecordButtonFrame{190, 7, 45, 25};
inline constexpr double kQuantRowHeight = 30;
inline constexpr double kQuantTitleHeight = 35;
// The quantity list: 320 wide, this high, resting this far down the content.
inline constexpr double kQuantListHeight = 288;
inline constexpr double kQuantListHeightTall = 376;
inline constexpr double kQuantListRestY = 416;  // minus its height
inline constexpr double kQuantListRestYTall = 504;
inline constexpr double kQuantListHiddenY = 480;
inline constexpr double kQuantListHiddenYTall = 568;
inline constexpr double kQuantListSlide = 0.3;
inline constexpr double kRefreshDoneDelay = 1.0;

// Row of an issue.
inline const uikit::Rect kStockCardFrame{5, 4, 310, 115};
inline const uikit::Rect kStockNameFrame{15, 8, 215, 22};
inline const uikit::Rect kStockNameButtonFrame{5, 4, 310, 30};
inline const uikit::Rect kProspectusHintFrame{230, 8, 75, 22};
inline const uikit::Rect kAdmissionCaptionFrame{15, 38, 50, 20};
inline const uikit::Rect kAdmissionFrame{65, 38, 130, 20};
inline const uikit::Rect kLotSizeFrame{0, 39, 110, 18};  // x follows the admission text
inline const uikit::Rect kEndTimeCaptionFrame{15, 61, 50, 20};
inline const uikit::Rect kEndTimeFrame{65, 61, 140, 20};
inline const uikit::Rect kPublishTimeCaptionFrame{15, 84, 50, 20};
inline const uikit::Rect kPublishTimeFrame{65, 84, 140, 20};
inline const uikit::Rect kSubscribedCaptionFrame{205, 61, 45, 20};
inline const uikit::Rect kSubscribedFrame{251, 61, 60, 20};
inline const uikit::Rect kEditButtonFrame{160, 84, 70, 28};
inline const uikit::Rect kRightButtonFrame{238, 84, 70, 28};
inline constexpr double kLotSizeGap = 5;

// Row of a quantity: where the three texts are drawn.
inline const uikit::Point kQuantPoint{30, 5};
inline const uikit::Point kCurrencyPoint{130, 5};
inline const uikit::Point kCostPoint{180, 5};

// ---- records screen
inline constexpr double kRecordRowHeight = 177;
inline constexpr double kRemovableRecordRowHeight = 130;
inline constexpr double kNoDataRowHeight = 44;
inline const uikit::Rect kRecordNameFrame{15, 8, 290, 22};
inline const uikit::Rect kRecordCaptionFrames[] = {{15, 38, 60, 18}, {15, 58, 60, 18}, {15, 78, 60, 18}, {15, 98, 60, 18}};
inline const uikit::Rect kNoticeDateFrame{75, 38, 160, 18};
inline const uikit::Rect kBoardDateFrame{75, 58, 160, 18};
inline const uikit::Rect kQuantCostFrame{75, 78, 235, 18};
inline const uikit::Rect kStateFrame{75, 98, 150, 18};
inline const uikit::Rect kRecordButtonInRowFrame{238, 92, 70, 28};
inline const uikit::Rect kProcessFrame{0, 124, 320, 50};
// The progress bar's steps.
inline constexpr double kStepX = 9;
inline constexpr double kStepPitch = 78;
inline constexpr double kStepY = 5;
inline constexpr double kStepWidth = 70;
inline constexpr double kStepHeight = 40;
inline constexpr double kConnectorHeight = 2;

}  // namespace jwipo
