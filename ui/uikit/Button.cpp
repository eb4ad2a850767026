/*
 * Keeps a button's titles, colours and images in maps keyed by control state bits and shows the
 * ones that fit the current state. A setter stores one entry and calls updateContent, which
 * resolves the state through lookup, fills the label and the image view, and asks for layout and
 * drawing. The background image is not pushed anywhere: drawRect looks it up afresh. Changes of
 * the enabled, selected or highlighted flag go through the base class first, because updateContent
 * reads them back through state(). Key presses end as the same touch-up-inside action a click
 * sends, or move or release the key focus.
 */
#include "ui/uikit/Button.h"

#include <algorithm>

#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/KeyFocus.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"

namespace uikit {

namespace {
// The ring of the button that has the keys: blue along its edge and a white
// line inside it, so it shows on every button, the blue ones included, on
// the dark screens and on the alerts' light boxes alike.
const Color kFocusRingColor = palette::kSelectionBlue;
const Color kFocusRingInnerColor = Color::whiteColor();
// The blue line covers 0 to 2 points in from the edge and the white one starts where it ends,
// covering 2 to 3.5.
constexpr double kFocusRingWidth = 2;
constexpr double kFocusRingInnerWidth = 1.5;
}  // namespace

Button::Button() : Button(Rect{}) {}

Button::Button(const Rect& frame) : Control(frame) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFont(15));
  // This colour lasts until the first updateContent, which sets it again from titleColors_, with
  // white as the fallback. The font, alignment and line break mode are not touched there, so what
  // an owner sets through titleLabel() stays.
  titleLabel_->setTextColor(Color::whiteColor());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  // Subviews are added on first layout: shared_from_this is not ready here.
}

// The exact combination of bits is tried first. Highlighted and selected is 1 | 4 = 5, so the
// search goes 5, 4, 0 and then `none`. Highlighted and disabled is 3, which goes straight to 0; an
// entry for disabled alone (2) is not consulted.
template <typename T>
T Button::lookup(const std::map<unsigned, T>& table, unsigned state, const T& none) {
  if (auto it = table.find(state); it != table.end()) return it->second;
  // Highlighted while selected falls back to selected, then to normal.
  if (state & ControlStateSelected) {
    if (auto it = table.find(ControlStateSelected); it != table.end()) return it->second;
  }
  if (auto it = table.find(ControlStateNormal); it != table.end()) return it->second;
  return none;
}

void Button::setTitle(const std::string& title, unsigned state) {
  // An empty title is still an entry, so a state given "" shows no title instead of falling back
  // to the normal one.
  titles_[state] = title;
  updateContent();
}
std::string Button::titleForState(unsigned state) const { return lookup(titles_, state, std::string()); }

void Button::setTitleColor(const Color& color, unsigned state) {
  titleColors_[state] = color;
  updateContent();
}
Color Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state, Color::whiteColor()); }

void Button::setTitleShadowColor(const Color& color, unsigned state) {
  shadowColors_[state] = color;
  updateContent();
}
Color Button::titleShadowColorForState(unsigned state) const { return lookup(shadowColors_, state, Color::clear()); }

void Button::setImage(const Image& image, unsigned state) {
  images_[state] = image;
  updateContent();
}
Image Button::imageForState(unsigned state) const { return lookup(images_, state, Image()); }

void Button::setBackgroundImage(const Image& image, unsigned state) {
  backgrounds_[state] = image;
  updateContent();
}
Image Button::backgroundImageForState(unsigned state) const { return lookup(backgrounds_, state, Image()); }

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  // The base call must come first: it sets the disabled bit that updateContent reads, and it
  // clears the highlight directly, without going through setHighlighted, so the updateContent
  // below also covers that change.
  Control::setEnabled(enabled);
  // A button that can no longer be pressed gives the keys up.
  if (!enabled && isFirstResponder()) resignFirstResponder();
  updateContent();
}

void Button::setTakesKeyFocus(bool takes) {
  takesKeyFocus_ = takes;
  // Clearing the flag affects later requests for focus; a focus already held has to be given up
  // here.
  if (!takes && isFirstResponder()) resignFirstResponder();
}

void Button::setShowsFocusRing(bool shows) {
  if (shows == showsFocusRing_) return;
  showsFocusRing_ = shows;
  setNeedsDisplay();
}

bool Button::canBecomeFirstResponder() const { return takesKeyFocus_ && isEnabled() && !isHidden(); }

bool Button::becomeFirstResponder() {
  // Noted before the base call, which may change the answer. The redraw is then asked for just
  // when the focus is newly gained and the ring has to appear.
  const bool was = isFirstResponder();
  if (!Control::becomeFirstResponder()) return false;
  if (!was) setNeedsDisplay();
  return true;
}

// showsFocusRing() depends on being first responder, so the ring would stay on screen without a
// redraw here.
void Button::didResignFirstResponder() { setNeedsDisplay(); }

void Button::keyPressed(const KeyPress& key) {
  const bool press = key.key == Key::Enter || (key.key == Key::Character && key.text == " ");
  if (press) {
    // A held key's repeats press nothing more.
    if (!key.autoRepeat && isEnabled()) sendActionsForControlEvents(ControlEventTouchUpInside);
    // Enter and Space stop here even when they sent nothing, as with a repeat or a disabled
    // button, so they do not reach the next responder.
    return;
  }
  switch (key.key) {
    case Key::Tab:
    case Key::Backtab:
      // When no move of focus takes place, the key goes on to the base handling instead of being
      // lost.
      if (!keyfocus::moveFocus(*this, key.key == Key::Tab)) Responder::keyPressed(key);
      return;
    case Key::Escape:
      // Leaves the button, and what holds it may answer too.
      resignFirstResponder();
      Responder::keyPressed(key);
      return;
    default: Responder::keyPressed(key); return;
  }
}

// Drawn after the subviews so that the title and image cannot cover the ring.
void Button::drawOverSubviews(GraphicsContext& context, const Rect&) {
  if (!showsFocusRing()) return;
  auto stroke = [&](const Color& color, double inset, double width) {
    // A stroke is centred on its path, so the path sits half a width further in than the stroke's
    // outer edge. For the white line that is 2 + 0.75 = 2.75, which makes the stroke span 2 to
    // 3.5.
    const Rect ring = bounds().insetBy(inset + width / 2, inset + width / 2);
    // A very small button loses the inner line first: at 5 points wide the blue path is 3 wide,
    // while the white one would be 5 - 5.5, below zero, and is skipped.
    if (ring.isEmpty()) return;
    context.setStrokeColor(color);
    context.setLineWidth(width);
    // The radius shrinks by the same distance as the path, which keeps the curves concentric. With
    // a corner radius of 2 the blue path gets 1 and the white one, at -0.75, is held at 0.
    context.strokePath(Path::roundedRect(ring, std::max(0.0, cornerRadius() - inset - width / 2)));
  };
  stroke(kFocusRingColor, 0, kFocusRingWidth);
  stroke(kFocusRingInnerColor, kFocusRingWidth, kFocusRingInnerWidth);
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  updateContent();
}
void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateContent();
}

// Everything that can alter what the current state shows must end here. Layout is requested as
// well as drawing because a different title or image changes the sizes that layoutSubviews
// centres.
void Button::updateContent() {
  const unsigned s = state();
  titleLabel_->setText(titleForState(s));
  titleLabel_->setTextColor(titleColorForState(s));
  titleLabel_->setShadowColor(titleShadowColorForState(s));
  imageView_->setImage(imageForState(s));
  setNeedsLayout();
  setNeedsDisplay();
}

// Image then title, side by side and centred in the content rectangle; each
// then moved by its own insets.
void Button::layoutSubviews() {
  // Checked on each layout, so the subviews are added once and put back if something else has
  // removed them.
  if (titleLabel_->superview() != this) addSubview(titleLabel_);
  if (imageView_->superview() != this) addSubview(imageView_);
  const Rect content = bounds().inset(contentInsets_);
  const Image image = imageForState(state());
  const Size imageSize = image.size();
  const bool hasTitle = !titleLabel_->text().empty();
  Size titleSize = hasTitle ? titleLabel_->font().sizeOfText(titleLabel_->text()) : Size{};
  // The image keeps its full width and the title gets what is left, down to zero. In a content
  // width of 100, a 30 wide image cuts a 90 wide title to 70, and the label then truncates it in
  // the middle.
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  const double total = imageSize.width + titleSize.width;
  const double x = content.midX() - total / 2;
  // The image's insets shrink its frame as well as shifting it, unlike the title's below.
  imageView_->setFrame(Rect{x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height}.inset(imageInsets_));
  imageView_->setHidden(image.isNull());
  // The title keeps its size and moves by half the difference of opposite insets: left 10 and
  // right 0 shift it 5 points to the right, and equal insets leave it in place.
  Rect titleRect{x + imageSize.width, content.midY() - titleSize.height / 2, titleSize.width, titleSize.height};
  // Insets narrow the title's area: left and right move it as the toolkit does.
  titleRect = titleRect.offsetBy((titleInsets_.left - titleInsets_.right) / 2, (titleInsets_.top - titleInsets_.bottom) / 2);
  titleLabel_->setFrame(titleRect);
  titleLabel_->setHidden(!hasTitle);
}

void Button::drawRect(GraphicsContext& context, const Rect& rect) {
  const Image background = backgroundImageForState(state());
  if (!background.isNull()) context.drawImage(background, rect);
}

// The offered size is ignored. A 20 wide image and a 50 wide title with content insets of 10 on
// each side need 90, and a wider background image raises that to its own width. The title and
// image insets do not count.
Size Button::sizeThatFits(Size) const {
  const Size imageSize = imageForState(state()).size();
  const std::string title = titleForState(state());
  const Size titleSize = title.empty() ? Size{} : titleLabel_->font().sizeOfText(title);
  Size s{imageSize.width + titleSize.width, std::max(imageSize.height, titleSize.height)};
  const Size background = backgroundImageForState(state()).size();
  s.width = std::max(s.width + contentInsets_.left + contentInsets_.right, background.width);
  s.height = std::max(s.height + contentInsets_.top + contentInsets_.bottom, background.height);
  return s;
}

}  // namespace uikit
