#pragma once

// What the slide switch (JWSwith) and the sliding segment (JWMovingSeg)
// share: a button over the whole control that toggles the state, a knob that
// slides between its on and its off frame in 0.3 s, a title for each state,
// and one target with one action. The action is sent once per setOn, when the
// knob's animation ends (also when the state did not change), to the target
// registered at that moment, with the internal button as its sender. The
// animation keeps the control alive until it ends. Main thread only.

#include <memory>
#include <string>

#include "ui/kit/JWTargetAction.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JWKnobToggle : public uikit::View {
 public:
  static constexpr double kKnobDuration = 0.3;

  bool on() const { return on_; }
  // Stores the state and moves the knob, whether or not the state changed.
  void setOn(bool on);
  const std::string& onTitle() const { return onTitle_; }
  void setOnTitle(const std::string& title);
  const std::string& offTitle() const { return offTitle_; }
  void setOffTitle(const std::string& title);

  // One target and action (a second call replaces them); the control is
  // added to `view` unless it is already one of its subviews.
  void addTarget(std::weak_ptr<const void> target, JWTargetAction::Action action, uikit::View* view);
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*action)(uikit::View*), uikit::View* view) {
    targetAction_.set(target, action);
    addTo(view);
  }

  const uikit::Image& movingImage() const { return movingImage_; }
  virtual void setMovingImage(const uikit::Image& image) { movingImage_ = image; }
  const uikit::Image& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(const uikit::Image& image) { backgroundImage_ = image; }

  uikit::Button* button() const { return button_.get(); }
  uikit::ImageView* movingImageView() const { return movingImageView_.get(); }
  uikit::Label* onTitleLabel() const { return onTitleLabel_.get(); }
  uikit::Label* offTitleLabel() const { return offTitleLabel_.get(); }
  uikit::Rect onFrame() const { return onFrame_; }
  uikit::Rect offFrame() const { return offFrame_; }

  // The button's action: the opposite state.
  void onButton() { setOn(!on_); }

 protected:
  JWKnobToggle(const uikit::Rect& frame, const uikit::Rect& onFrame, const uikit::Rect& offFrame,
               const uikit::Image& movingImage, const uikit::Image& backgroundImage);
  // The knob has arrived (or its animation was overtaken): show the state and
  // send the action, in the order of the control.
  virtual void knobDidArrive() = 0;
  void sendAction() { targetAction_.send(button_.get()); }

 private:
  void addTo(uikit::View* view);

  std::shared_ptr<uikit::Button> button_;
  std::shared_ptr<uikit::ImageView> movingImageView_;
  std::shared_ptr<uikit::Label> onTitleLabel_;
  std::shared_ptr<uikit::Label> offTitleLabel_;
  uikit::Rect onFrame_;
  uikit::Rect offFrame_;
  bool on_ = true;
  std::string onTitle_;
  std::string offTitle_;
  uikit::Image movingImage_;
  uikit::Image backgroundImage_;
  JWTargetAction targetAction_;
  JWSelfGuard guard_;
};

// The login screen's switch between hidden and plain password entry: a round
// knob at the right (on) or left (off) end, and the title of the state shown.
class JWSwith : public JWKnobToggle {
 public:
  explicit JWSwith(const uikit::Rect& frame);

 protected:
  void knobDidArrive() override;
};

// The two-state toggle of the settings rows: the knob covers the left half
// (on) or the right half (off); the title under it is highlighted.
class JWMovingSeg : public JWKnobToggle {
 public:
  explicit JWMovingSeg(const uikit::Rect& frame);

  const uikit::Font& font() const { return font_; }
  void setFont(const uikit::Font& font);
  void setMovingImage(const uikit::Image& image) override;
  // Take effect at the end of the next knob animation.
  uikit::Color highlightColor() const { return highlightColor_; }
  void setHighlightColor(const uikit::Color& color) { highlightColor_ = color; }
  uikit::Color normalColor() const { return normalColor_; }
  void setNormalColor(const uikit::Color& color) { normalColor_ = color; }

 protected:
  void knobDidArrive() override;

 private:
  uikit::Font font_;
  uikit::Color highlightColor_;
  uikit::Color normalColor_;
};
