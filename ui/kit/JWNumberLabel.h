#pragma once

// Number labels of the storyboards: the base clears its background and
// shrinks its font to fit (down to 0.7); each preset fixes only a font and a
// text colour, so presets do not shrink.

#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"

class JWNumberLabel : public uikit::Label {
 public:
  explicit JWNumberLabel(const uikit::Rect& frame = {});
  // The storyboard path: what the storyboard gives (its background) is set
  // first, then the style.
  JWNumberLabel(const uikit::Rect& frame, const uikit::Color& storyboardBackground);
  // Clear background; the font shrinks to fit the width, down to 0.7.
  virtual void setSelf();

 protected:
  // Presets replace the base style: the base applies none of its own.
  struct PresetTag {};
  JWNumberLabel(const uikit::Rect& frame, PresetTag);
  JWNumberLabel(const uikit::Rect& frame, const uikit::Color& storyboardBackground, PresetTag);
};

class JWLN_16_Sliver_Bold : public JWNumberLabel {
 public:
  explicit JWLN_16_Sliver_Bold(const uikit::Rect& frame = {}) : JWNumberLabel(frame, PresetTag{}) { JWLN_16_Sliver_Bold::setSelf(); }
  JWLN_16_Sliver_Bold(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWNumberLabel(frame, storyboardBackground, PresetTag{}) {
    JWLN_16_Sliver_Bold::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::fontWithName("Helvetica-Bold", 16));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWLN_14_Sliver_Bold : public JWNumberLabel {
 public:
  explicit JWLN_14_Sliver_Bold(const uikit::Rect& frame = {}) : JWNumberLabel(frame, PresetTag{}) { JWLN_14_Sliver_Bold::setSelf(); }
  JWLN_14_Sliver_Bold(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWNumberLabel(frame, storyboardBackground, PresetTag{}) {
    JWLN_14_Sliver_Bold::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::fontWithName("Helvetica-Bold", 14));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWLN_14_Sliver : public JWNumberLabel {
 public:
  explicit JWLN_14_Sliver(const uikit::Rect& frame = {}) : JWNumberLabel(frame, PresetTag{}) { JWLN_14_Sliver::setSelf(); }
  JWLN_14_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWNumberLabel(frame, storyboardBackground, PresetTag{}) {
    JWLN_14_Sliver::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::fontWithName("Helvetica-Regular", 14));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWLN_12_Sliver : public JWNumberLabel {
 public:
  explicit JWLN_12_Sliver(const uikit::Rect& frame = {}) : JWNumberLabel(frame, PresetTag{}) { JWLN_12_Sliver::setSelf(); }
  JWLN_12_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWNumberLabel(frame, storyboardBackground, PresetTag{}) {
    JWLN_12_Sliver::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::fontWithName("Helvetica-Regular", 12));
    setTextColor(uikit::palette::kValueSilver);
  }
};
