/*
 * Styles number labels while they are constructed: the ordinary constructors apply the base style,
 * and the PresetTag ones leave styling to the derived constructor.
 */
#include "ui/kit/JWNumberLabel.h"

JWNumberLabel::JWNumberLabel(const uikit::Rect& frame) : uikit::Label(frame) { JWNumberLabel::setSelf(); }

JWNumberLabel::JWNumberLabel(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
    : uikit::Label(frame) {
  setBackgroundColor(storyboardBackground);
  // Runs after the storyboard colour is set, so the clear background wins here.
  JWNumberLabel::setSelf();
}

JWNumberLabel::JWNumberLabel(const uikit::Rect& frame, PresetTag) : uikit::Label(frame) {}

JWNumberLabel::JWNumberLabel(const uikit::Rect& frame, const uikit::Color& storyboardBackground, PresetTag)
    : uikit::Label(frame) {
  setBackgroundColor(storyboardBackground);
}

void JWNumberLabel::setSelf() {
  setBackgroundColor(uikit::Color::clear());
  setAdjustsFontSizeToFitWidth(true);
  setMinimumScaleFactor(0.7);
}
