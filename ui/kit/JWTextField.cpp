/*
 * Draws the placeholders of two toolkit text fields at a height that depends on the system
 * version, and runs a third field that handles its own text, caret and input view. In that one a
 * tap leads to becomeFirstResponder, which sets the editing flag, starts the blink timer, shows
 * the input view and tells the delegate. Giving up the role comes back through
 * didResignFirstResponder to endEditing, which undoes this and tells the delegate again.
 */
#include "ui/kit/JWTextField.h"

#include "platform/MainQueue.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

const Color kPlaceholderGrey = palette::kSecondaryGrey;

// A backward search from position 0 can match only the first character, so "7.1" passes while
// "6.7" and an empty text do not.
bool isVersion7(const std::string& version) { return version.rfind('7', 0) == 0; }

void drawGreyPlaceholder(GraphicsContext& context, const std::string& placeholder, const Rect& rect, double offset) {
  if (placeholder.empty()) return;
  TextStyle style;
  style.font = Font::fontWithName("STHeitiTC-Medium", 14);
  style.color = kPlaceholderGrey;
  style.lineBreak = LineBreakMode::Clip;
  context.drawText(placeholder, rect.offsetBy(0, offset), style);
}

}  // namespace

double JWTextField::placeholderOffset(const std::string& systemVersion) { return isVersion7(systemVersion) ? 4 : 2; }

void JWTextField::drawPlaceholderInRect(GraphicsContext& context, const Rect& rect) {
  drawGreyPlaceholder(context, placeholder(), rect, placeholderOffset(jwSystemVersion()));
}

// Static, not virtual, so each class needs its own drawPlaceholderInRect to reach its own numbers:
// "7.0" gives 14 here and 4 in JWTextField, "6.1" gives 2 in both.
double JW44HeightTextField::placeholderOffset(const std::string& systemVersion) {
  return isVersion7(systemVersion) ? 14 : 2;
}

void JW44HeightTextField::drawPlaceholderInRect(GraphicsContext& context, const Rect& rect) {
  drawGreyPlaceholder(context, placeholder(), rect, placeholderOffset(jwSystemVersion()));
}

JWCustomInputViewTextField::JWCustomInputViewTextField(const Rect& frame)
    : View(frame),
      textColor_(palette::kValueSilver),
      placeholderColor_(palette::kDimGrey),
      font_(Font::fontWithName("Helvetica-Bold", 16)),
      placeholderFont_(Font::boldSystemFont(14)) {
  jwartwork::registerControlsArtwork();
}

JWCustomInputViewTextField::~JWCustomInputViewTextField() {
  // The window holds the input view as well, so it would stay on screen after the field has gone.
  // The delegate is not told on this path.
  if (editing_ && inputView_) inputView_->removeFromSuperview();
}

void JWCustomInputViewTextField::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}

void JWCustomInputViewTextField::setPlaceholder(const std::string& placeholder) {
  if (placeholder == placeholder_) return;
  placeholder_ = placeholder;
  setNeedsDisplay();
}

void JWCustomInputViewTextField::setTextColor(const Color& color) {
  if (color == textColor_) return;
  textColor_ = color;
  setNeedsDisplay();
}

void JWCustomInputViewTextField::setPlaceholderColor(const Color& color) {
  if (color == placeholderColor_) return;
  placeholderColor_ = color;
  setNeedsDisplay();
}

void JWCustomInputViewTextField::setInputView(std::shared_ptr<View> view) {
  // Worked out before the swap, while inputView_ is still the old view. A null replacement just
  // takes the old one down, as showInputView returns early without a view.
  const bool shown = editing_ && inputView_ && inputView_->superview();
  if (shown) inputView_->removeFromSuperview();
  inputView_ = std::move(view);
  if (shown) showInputView(true);
}

void JWCustomInputViewTextField::showInputView(bool show) {
  if (!inputView_) return;
  if (!show) {
    inputView_->removeFromSuperview();
    return;
  }
  Window* window = this->window();
  if (!window) window = Window::keyWindow();
  if (!window) return;
  const Rect wb = window->bounds();
  const double h = inputView_->frame().height();
  // Keeps the view's height and stretches it to the window's width: 216 points high in a window of
  // 320 by 480 gives (0, 264, 320, 216).
  inputView_->setFrame({0, wb.height() - h, wb.width(), h});
  window->addSubview(inputView_);
}

double JWCustomInputViewTextField::caretX() const {
  // The 5 is the left margin at which drawRect starts the text, so the two must change together; a
  // text 40 points wide puts the caret at 45.
  return text_.empty() ? 5 : 5 + font_.sizeOfText(text_).width;
}

bool JWCustomInputViewTextField::becomeFirstResponder() {
  // A second tap while editing must not start the timer again or repeat the delegate call.
  if (editing_) return true;
  if (!Responder::becomeFirstResponder()) return false;
  editing_ = true;
  indicateFlag_ = true;  // the caret shows at once, then blinks
  blink_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(kBlinkInterval),
                                      platform::Seconds(kBlinkInterval), [this] { refreshEditIndicator(); });
  showInputView(true);
  setNeedsDisplay();
  // Called last, when the editing state is complete, so a delegate that ends the editing from here
  // finds everything in place to undo.
  if (auto delegate = delegate_.lock()) delegate->customTextFieldDidBeganEditing(*this);
  return true;
}

bool JWCustomInputViewTextField::resignFirstResponder() {
  Responder::resignFirstResponder();  // ends the editing through didResignFirstResponder
  return true;
}

void JWCustomInputViewTextField::didResignFirstResponder() { endEditing(); }

void JWCustomInputViewTextField::endEditing() {
  // Lets the delegate hear of each end once. The flag is cleared before the calls below, so a
  // nested call returns here.
  if (!editing_) return;
  editing_ = false;
  indicateFlag_ = false;
  blink_.cancel();
  showInputView(false);
  setNeedsDisplay();
  if (auto delegate = delegate_.lock()) delegate->customTextFieldDidEndEditing(*this);
}

void JWCustomInputViewTextField::refreshEditIndicator() {
  if (!editing_) return;
  indicateFlag_ = !indicateFlag_;
  setNeedsDisplay();
}

// Touch-down does nothing; editing starts when the finger lifts.
void JWCustomInputViewTextField::touchesBegan(const TouchList&) {}

void JWCustomInputViewTextField::touchesEnded(const TouchList& touches) {
  // The empty check protects front(), and a finger that lifts outside the field starts nothing.
  if (!touches.empty() && bounds().contains(touches.front()->locationInView(this))) becomeFirstResponder();
}

void JWCustomInputViewTextField::drawRect(GraphicsContext& context, const Rect&) {
  if (!text_.empty()) {
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.lineBreak = LineBreakMode::Clip;
    const double width = bounds().width() - 5;
    context.drawText(text_, {5, 4, width > 0 ? width : 0, font_.lineHeight()}, style);
  }
  if (!editing_) return;
  if (indicateFlag_) context.drawImage(Image::named("input_indicate.png"), {caretX(), 4, 3, 15});
  // The placeholder shows only during editing. With no text the caret covers x 5 to 8, so starting
  // at 9 leaves a gap of one point.
  if (text_.empty()) {
    TextStyle style;
    style.font = placeholderFont_;
    style.color = placeholderColor_;
    style.lineBreak = LineBreakMode::Clip;
    context.drawText(placeholder_, {9, 4, 50, 15}, style);
  }
}
