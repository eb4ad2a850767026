/*
 * Gives labels a fixed look at construction. Each preset passes PresetTag to the base, which then
 * skips its own styling, and calls its own setSelf() once the base is built. A preset therefore
 * keeps the background the storyboard gave it, where the plain base label ends up clear. Calling
 * setSelf() again later restores the preset's font and text colour and leaves the rest alone.
 */
#pragma once

// Text labels of the storyboards: the base clears its background; each
// preset fixes only a font and a text colour.

#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"

class JWLable : public uikit::Label {
 public:
  explicit JWLable(const uikit::Rect& frame = {});
  // The storyboard path: what the storyboard gives (its background) is set
  // first, then the style.
  JWLable(const uikit::Rect& frame, const uikit::Color& storyboardBackground);
  // Clear background.
  virtual void setSelf();

 protected:
  // Presets replace the base style: the base applies none of its own.
  struct PresetTag {};
  // Without the tag the base would clear the background before the preset's style is applied, and
  // the storyboard's colour would be lost.
  JWLable(const uikit::Rect& frame, PresetTag);
  JWLable(const uikit::Rect& frame, const uikit::Color& storyboardBackground, PresetTag);
};

class JWL_17_Sliver : public JWLable {
 public:
  // The qualified call names the version that runs: during construction a virtual call would not
  // reach a class derived from this one. Such a class has to call its own setSelf() in its
  // constructor.
  explicit JWL_17_Sliver(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_17_Sliver::setSelf(); }
  JWL_17_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_17_Sliver::setSelf();
  }
  // Does not call the base version, which would clear the background.
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(17));
    setTextColor(uikit::palette::kValueSilver);
  }
};

// Differs from JWL_17_Sliver in the text colour alone.
class JWL_17_White : public JWLable {
 public:
  explicit JWL_17_White(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_17_White::setSelf(); }
  JWL_17_White(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_17_White::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(17));
    setTextColor(uikit::palette::kEmphasisGrey);
  }
};

// Differs from JWL_17_Sliver in the font size alone.
class JWL_16_Sliver : public JWLable {
 public:
  explicit JWL_16_Sliver(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_16_Sliver::setSelf(); }
  JWL_16_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_16_Sliver::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(16));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWL_14_Sliver : public JWLable {
 public:
  explicit JWL_14_Sliver(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_14_Sliver::setSelf(); }
  JWL_14_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_14_Sliver::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(14));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWL_14_Gray : public JWLable {
 public:
  explicit JWL_14_Gray(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_14_Gray::setSelf(); }
  JWL_14_Gray(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_14_Gray::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(17));
    setTextColor(uikit::palette::kValueSilver);
  }
};

class JWL_12_Sliver : public JWLable {
 public:
  explicit JWL_12_Sliver(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_12_Sliver::setSelf(); }
  JWL_12_Sliver(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_12_Sliver::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(12));
    setTextColor(uikit::palette::kValueSilver);
  }
};

// Shares its font with JWL_12_Sliver and differs from it in the text colour alone.
class JWL_12_Gray : public JWLable {
 public:
  explicit JWL_12_Gray(const uikit::Rect& frame = {}) : JWLable(frame, PresetTag{}) { JWL_12_Gray::setSelf(); }
  JWL_12_Gray(const uikit::Rect& frame, const uikit::Color& storyboardBackground)
      : JWLable(frame, storyboardBackground, PresetTag{}) {
    JWL_12_Gray::setSelf();
  }
  void setSelf() override {
    setFont(uikit::Font::boldSystemFont(12));
    setTextColor(uikit::palette::kSecondaryGrey);
  }
};
