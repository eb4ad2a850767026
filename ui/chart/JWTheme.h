#pragma once

// The fonts and colours of the chart views: one shared palette of fixed
// values (a dark chart look), and rise and fall colours that follow the
// logged-in user's setting 2002 (green for rises). The setting is read on
// every call, so a change shows at the next redraw without a notification.
//
// The phone toolkit kept text colours and drawing colours apart; here both
// are uikit colours, and the names keep the difference (a trailing 0 marks
// the text colours). Made once, never changed: safe to read from any thread,
// used by the chart views on the main thread.

#include <string>
#include <vector>

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Palette.h"

class JWTheme {
 public:
  // The user-defaults number of the rise-colour setting.
  static constexpr unsigned short kGreenIncreaseUserKey = 2002;

  static const JWTheme& currentTheme();
  // Rises green and falls red: the user's setting 2002, off when not stored.
  static bool isGreenIncrease();

  // Fonts.
  const uikit::Font& chartFont() const { return chartFont_; }
  const uikit::Font& chartHeaderFont() const { return chartHeaderFont_; }
  const uikit::Font& chartBoldFont() const { return chartBoldFont_; }
  // `font`, made smaller when `text` is wider than `width` (a point spare on
  // either side for the rounding of the glyphs): the desktop's stand-in for
  // Helvetica runs wider than the phone's, and a number cut short at the
  // edge would read as another number.
  static uikit::Font fontFitting(const uikit::Font& font, const std::string& text, double width);

  // Text colours.
  uikit::Color priceRedColor() const { return uikit::palette::kPriceRed; }
  uikit::Color priceGreenColor() const { return uikit::palette::kPriceGreen; }
  uikit::Color chartValueNormalColor0() const { return uikit::palette::kValueSilver; }
  uikit::Color chartCrossInfoLabelTextColor0() const { return uikit::palette::kValueSilver; }
  uikit::Color chartCrossInfoLeftColumnTextColor0() const { return uikit::palette::kSecondaryGrey; }
  uikit::Color chartMinutePriceLineColor0() const { return uikit::Color::rgb(52, 131, 233); }
  uikit::Color chartMinuteAveragePriceLineColor0() const { return uikit::Color::rgb(247, 139, 10); }

  // Drawing colours.
  uikit::Color chartViewDefaultBGColor() const { return uikit::Color::rgb(26, 28, 28); }
  uikit::Color chartGridColor() const { return uikit::Color::rgb(36, 39, 42); }
  uikit::Color chartSplitLineColor() const { return uikit::Color::rgb(38, 38, 38); }
  uikit::Color chartSplitLineLightColor() const { return uikit::Color::rgb(45, 45, 45); }
  uikit::Color chartSnapshotLineColor() const { return uikit::Color::rgb(210, 210, 210); }
  uikit::Color chartSnapshotContentColor() const { return uikit::Color::rgb(242, 242, 242); }
  uikit::Color chartSnapshotMaskColor() const { return uikit::Color::rgb(226, 226, 226); }
  uikit::Color chartSnapshotMaskArrowColor() const { return uikit::Color::rgb(167, 167, 167); }
  uikit::Color chartStatusBarColor() const { return uikit::palette::kScreenBackground; }
  uikit::Color chartRectStrokeColor() const { return uikit::Color::rgb(33, 36, 42); }
  uikit::Color chartTimelineBarColor() const { return uikit::palette::kScreenBackground; }
  uikit::Color chartMinutePriceLineColor() const { return uikit::Color::rgb(52, 131, 233); }
  uikit::Color chartMinuteAveragePriceLineColor() const { return uikit::Color::rgb(247, 139, 10); }
  uikit::Color chartCrossInfoBGColor() const { return uikit::Color::rgb(36, 39, 42, 0.85); }
  uikit::Color chartCrossInfoRectColor() const { return uikit::Color::rgb(20, 20, 21, 0.85); }
  uikit::Color chartCrossInfoLineColor() const { return uikit::Color::rgb(92, 175, 244); }
  uikit::Color chartCurrentPriceLineColor() const { return uikit::Color::rgb(238, 168, 78); }
  // The fill under the minute price line: transparent at the bottom.
  std::vector<uikit::GradientStop> chartMinutePriceGradient() const;

  // Computed on every read from the user's setting.
  uikit::Color chartValueIncreasedColor0() const { return isGreenIncrease() ? priceGreenColor() : priceRedColor(); }
  uikit::Color chartValueDecreasedColor0() const { return isGreenIncrease() ? priceRedColor() : priceGreenColor(); }
  uikit::Color chartValueRedColor() const { return priceRedColor(); }
  uikit::Color chartValueGreenColor() const { return priceGreenColor(); }
  uikit::Color chartValueIncreasedColor() const { return chartValueIncreasedColor0(); }
  uikit::Color chartValueDecreasedColor() const { return chartValueDecreasedColor0(); }
  uikit::Color chartValueNormalColor() const { return chartValueNormalColor0(); }
  uikit::Color chartCrossInfoLabelTextColor() const { return chartCrossInfoLabelTextColor0(); }

  JWTheme(const JWTheme&) = delete;
  JWTheme& operator=(const JWTheme&) = delete;

 private:
  JWTheme();

  uikit::Font chartFont_;
  uikit::Font chartHeaderFont_;
  uikit::Font chartBoldFont_;
};
