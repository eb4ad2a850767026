/*
 * Builds the one shared theme on first use, reads the rise-colour choice from the user's defaults
 * and shrinks fonts to fit narrow labels.
 */
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Palette.h"

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"

const JWTheme& JWTheme::currentTheme() {
  // A function-local static: made once, also when first asked from two threads.
  static const JWTheme* shared = new JWTheme;  // lives for the process
  return *shared;
}

bool JWTheme::isGreenIncrease() {
  return JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()), kGreenIncreaseUserKey);
}

JWTheme::JWTheme()
    : chartFont_(uikit::Font::fontWithName("Helvetica", 9)),
      chartHeaderFont_(uikit::Font::fontWithName("Helvetica", 9)),
      chartBoldFont_(uikit::Font::fontWithName("Helvetica-Bold", 9)) {}

std::vector<uikit::GradientStop> JWTheme::chartMinutePriceGradient() const {
  return {{0, uikit::palette::kChartPriceLine.withAlpha(0)}, {1, uikit::palette::kChartPriceLine.withAlpha(0.4)}};
}

uikit::Font JWTheme::fontFitting(const uikit::Font& font, const std::string& text, double width) {
  const double room = width - 2;
  const double needed = font.sizeOfText(text).width;
  // Written as negations so that a NaN width also leaves the font unchanged.
  if (!(room > 0) || !(needed > room)) return font;
  // Scales in proportion: 9 points needing 60 in a width of 47 gives 9 * 45 / 60 = 6.75. Below the
  // floor of 5 points, text may still overrun.
  return font.withSize(std::max(5.0, font.pointSize * room / needed));
}
