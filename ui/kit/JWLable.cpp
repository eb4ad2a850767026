/*
 * Constructs the base label: the public constructors end by clearing the background, while the
 * PresetTag ones leave it as given, for a derived class to apply its own style.
 */
#include "ui/kit/JWLable.h"

JWLable::JWLable(const uikit::Rect& frame) : uikit::Label(frame) { JWLable::setSelf(); }

JWLable::JWLable(const uikit::Rect& frame, const uikit::Color& storyboardBackground) : uikit::Label(frame) {
  setBackgroundColor(storyboardBackground);
  JWLable::setSelf();
}

JWLable::JWLable(const uikit::Rect& frame, PresetTag) : uikit::Label(frame) {}

JWLable::JWLable(const uikit::Rect& frame, const uikit::Color& storyboardBackground, PresetTag)
    : uikit::Label(frame) {
  setBackgroundColor(storyboardBackground);
}

void JWLable::setSelf() { setBackgroundColor(uikit::Color::clear()); }
