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
  uikit::Color chartMinutePriceLineColor0() const { return uikit::palette::kChartPriceLine; }
  uikit::Color chartMinuteAveragePriceLineColor0() const { return uikit::palette::kChartAverageLine; }

  // Drawing colours.
  uikit::Color chartViewDefaultBGColor() const { return uikit::palette::kChartBackground; }
  uikit::Color chartGridColor() const { return uikit::palette::kChartGrid; }
  uikit::Color chartSplitLineColor() const { return uikit::palette::kChartSplitLine; }
  uikit::Color chartSplitLineLightColor() const { return uikit::palette::kChartSplitLineLight; }
  uikit::Color chartSnapshotLineColor() const { return uikit::palette::kChartSnapshotLine; }
  uikit::Color chartSnapshotContentColor() const { return uikit::palette::kChartSnapshotContent; }
  uikit::Color chartSnapshotMaskColor() const { return uikit::palette::kChartSnapshotMask; }
  uikit::Color chartSnapshotMaskArrowColor() const { return uikit::palette::kChartSnapshotMaskArrow; }
  uikit::Color chartStatusBarColor() const { return uikit::palette::kScreenBackground; }
  uikit::Color chartRectStrokeColor() const { return uikit::palette::kChartRectStroke; }
  uikit::Color chartTimelineBarColor() const { return uikit::palette::kScreenBackground; }
  uikit::Color chartMinutePriceLineColor() const { return uikit::palette::kChartPriceLine; }
  uikit::Color chartMinuteAveragePriceLineColor() const { return uikit::palette::kChartAverageLine; }
  uikit::Color chartCrossInfoBGColor() const { return uikit::palette::kChartGrid.withAlpha(0.85); }
  uikit::Color chartCrossInfoRectColor() const { return uikit::palette::kChartValueBoxBorder.withAlpha(0.85); }
  uikit::Color chartCrossInfoLineColor() const { return uikit::palette::kChartCrossLine; }
  uikit::Color chartCurrentPriceLineColor() const { return uikit::palette::kChartCurrentPriceLine; }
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
