/*
 * Runs two-state controls whose knob slides between two frames. A tap on the button that fills the
 * control calls setOn with the opposite state; setOn stores it at once and animates the knob, and
 * the completion calls knobDidArrive. There each subclass updates its titles and sends the action,
 * JWSwith sending first and JWMovingSeg last. Both read the stored state, not the value the
 * animation was started with.
 */
#include "ui/kit/JWKnobToggle.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

const Color kTitleGrey = palette::kSecondaryGrey;

// Called while the base constructor's arguments are evaluated, before any constructor body runs,
// so the artwork is registered here, ahead of its lookup.
Image knobArtwork(const char* name) {
  jwartwork::registerControlsArtwork();
  return Image::named(name).stretchableImage(10, 10);
}

}  // namespace

JWKnobToggle::JWKnobToggle(const Rect& frame, const Rect& onFrame, const Rect& offFrame, const Image& movingImage,
                           const Image& backgroundImage)
    : View(frame), onFrame_(onFrame), offFrame_(offFrame), movingImage_(movingImage), backgroundImage_(backgroundImage) {
  const Rect b = bounds();
  button_ = std::make_shared<Button>(b);
  button_->addTarget(guard_.wrap(this, [this](Control&) { onButton(); }), ControlEventTouchUpInside);
  addSubview(button_);
  movingImageView_ = std::make_shared<ImageView>(movingImage);
  // Matches on_, which starts true; no action is sent for this first state.
  movingImageView_->setFrame(onFrame_);
  // The knob lies above the button and must let taps through to it.
  movingImageView_->setUserInteractionEnabled(false);
  addSubview(movingImageView_);
  onTitleLabel_ = std::make_shared<Label>();
  onTitleLabel_->setBackgroundColor(Color::clear());
  addSubview(onTitleLabel_);
  offTitleLabel_ = std::make_shared<Label>();
  offTitleLabel_->setBackgroundColor(Color::clear());
  addSubview(offTitleLabel_);
}

void JWKnobToggle::setOn(bool on) {
  on_ = on;
  // Keeps the control until the knob arrives; a control not shared-owned is
  // simply left alone once it has gone.
  auto keep = weak_from_this().lock();
  std::weak_ptr<int> alive = guard_.token();
  AnimationOptions options;
  // A knob turned back in mid-slide moves on from where it is seen instead of jumping to an end
  // first.
  options.beginFromCurrentState = true;
  // Both blocks read on_ when they run, so a completion that comes after a later setOn shows the
  // later state.
  Animator::animate(
      kKnobDuration, 0, options, [this] { movingImageView_->setFrame(on_ ? onFrame_ : offFrame_); },
      [this, keep, alive](bool) {
        if (!alive.expired()) knobDidArrive();
      });
}

void JWKnobToggle::setOnTitle(const std::string& title) {
  // Compared with the stored title, not the label: text set directly on the label is not replaced
  // by setting the same title again.
  if (title == onTitle_) return;
  onTitle_ = title;
  onTitleLabel_->setText(title);
}

void JWKnobToggle::setOffTitle(const std::string& title) {
  if (title == offTitle_) return;
  offTitle_ = title;
  offTitleLabel_->setText(title);
}

void JWKnobToggle::addTarget(std::weak_ptr<const void> target, JWTargetAction::Action action, View* view) {
  targetAction_.set(std::move(target), std::move(action));
  addTo(view);
}

void JWKnobToggle::addTo(View* view) {
  // Adding needs a shared_ptr to this control, so one that is not shared-owned stays unadded. With
  // a null view the control stays where it is and only the target is registered.
  auto self = weak_from_this().lock();
  if (self && view && superview() != view) view->addSubview(self);
}

// For a frame of 60 by 28 the knob is 26 square, its left edge at 60 - 28 + 1 = 33 when on and at
// 1 when off, one point clear of the edges.
JWSwith::JWSwith(const Rect& frame)
    : JWKnobToggle(frame, {frame.width() - frame.height() + 1, 1, frame.height() - 2, frame.height() - 2},
                   {1, 1, frame.height() - 2, frame.height() - 2}, knobArtwork("login_sec_round.png"),
                   knobArtwork("login_sec_bg.png")) {
  const double w = frame.width(), h = frame.height();
  button()->setBackgroundImage(backgroundImage(), ControlStateNormal);
  Label* onLabel = onTitleLabel();
  onLabel->setFrame({10, 4, w, h});
  onLabel->setTextAlignment(TextAlignment::Left);
  onLabel->setFont(Font::fontWithName("STHeitiTC-Medium", 13));
  onLabel->setTextColor(kTitleGrey);
  Label* offLabel = offTitleLabel();
  offLabel->setFrame({0, 0, w - 10, h});
  offLabel->setTextAlignment(TextAlignment::Right);
  offLabel->setFont(Font::fontWithName("STHeitiTC-Medium", 11));
  offLabel->setTextColor(kTitleGrey);
  offLabel->setHidden(true);
  setOnTitle("ON");
  setOffTitle("OFF");
}

// The action goes first; if it calls setOn, on() below already gives the new state.
void JWSwith::knobDidArrive() {
  sendAction();
  onTitleLabel()->setHidden(!on());
  offTitleLabel()->setHidden(on());
}

// The knob is half the width: for 100 by 30 it covers x 0 to 50 when on and 50 to 100 when off.
// The base gets an empty background image, as the button is given its own below.
JWMovingSeg::JWMovingSeg(const Rect& frame)
    : JWKnobToggle(frame, {0, 0, frame.width() / 2, frame.height()},
                   {frame.width() / 2, 0, frame.width() / 2, frame.height()}, knobArtwork("moving_seg_mov_gray.png"),
                   {}),
      font_(Font::boldSystemFont(15)),
      highlightColor_(palette::kEmphasisGrey),
      normalColor_(kTitleGrey) {
  const Image background = Image::named("moving_seg_bg.png").stretchableImage(20, 20);
  button()->setBackgroundImage(background, ControlStateNormal);
  button()->setBackgroundImage(background, ControlStateHighlighted);
  Label* onLabel = onTitleLabel();
  onLabel->setFrame(onFrame());
  onLabel->setTextAlignment(TextAlignment::Center);
  onLabel->setFont(font_);
  onLabel->setTextColor(highlightColor_);
  Label* offLabel = offTitleLabel();
  offLabel->setFrame(offFrame());
  offLabel->setTextAlignment(TextAlignment::Center);
  offLabel->setFont(font_);
  offLabel->setTextColor(normalColor_);
}

void JWMovingSeg::setFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  onTitleLabel()->setFont(font);
  offTitleLabel()->setFont(font);
}

void JWMovingSeg::setMovingImage(const Image& image) {
  if (jwartwork::isSameImage(image, movingImage())) return;
  JWKnobToggle::setMovingImage(image);
  movingImageView()->setImage(image);
}

// The titles are recoloured before the action goes out, so its target finds them up to date.
void JWMovingSeg::knobDidArrive() {
  onTitleLabel()->setTextColor(on() ? highlightColor_ : normalColor_);
  offTitleLabel()->setTextColor(on() ? normalColor_ : highlightColor_);
  sendAction();
}
