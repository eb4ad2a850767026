#include "ui/chart/JWTheme.h"

#include "engine/core/JQUserDefaults.h"

const JWTheme& JWTheme::currentTheme() {
  // A function-local static: made once, also when first asked from two threads.
  static const JWTheme* shared = new JWTheme;  // lives for the process
  return *shared;
}

bool JWTheme::isGreenIncrease() { return JQUserDefaults::boolForUserKey(kGreenIncreaseUserKey); }

JWTheme::JWTheme()
    : chartFont_(uikit::Font::fontWithName("Helvetica", 9)),
      chartHeaderFont_(uikit::Font::fontWithName("Helvetica", 9)),
      chartBoldFont_(uikit::Font::fontWithName("Helvetica-Bold", 9)) {}

std::vector<uikit::GradientStop> JWTheme::chartMinutePriceGradient() const {
  return {{0, uikit::Color::rgb(52, 131, 233, 0)}, {1, uikit::Color::rgb(52, 131, 233, 0.4)}};
}
