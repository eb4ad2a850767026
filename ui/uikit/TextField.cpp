/*
 * Edits one line of text as the first responder, fed by key presses, pastes and an input method.
 * Typed, deleted, pasted and committed text all goes through replaceSelection, where the delegate
 * may decline it; setText bypasses that. Text being composed is held apart in marked_ and merged
 * only for drawing, by shownChars, until it is committed or the field resigns. Gaining and losing
 * the first responder also shows and hides the input view, with keyboard notifications, and while
 * the field is first responder the input method is told of changes to text and selection.
 */
#include "ui/uikit/TextField.h"

#include <QString>

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/KeyFocus.h"
#include "ui/uikit/KeyboardNotifications.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr double kInset = 4;
const Color kPlaceholderColor = palette::kSecondaryGrey;
const Color kSelectionColor = palette::kSelectionBlue.withAlpha(0.35);
const Color kRefusalRimColor = palette::kAlertRed;
constexpr double kRefusalRimWidth = 1.5;
// Four sideways steps of a tenth of a second, ending where it began.
constexpr double kRefusalShakeOffset = 6;
constexpr double kRefusalShakeStep = 0.1;

// Positions and lengths in this class count code points, one char32_t each, not UTF-8 bytes: "é"
// is one position though it takes two bytes. Indexing text_ with them would cut characters apart.
std::u32string toChars(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }
std::string toUtf8(const std::u32string& chars) { return QString::fromStdU32String(chars).toStdString(); }

// The field taking over the first responder while the previous one resigns,
// so that an input view both share stays on screen.
TextField* gTextFieldTakingOver = nullptr;

void postTextFieldKeyboardChange(const TextField& field, const char* name, const Rect& begin, const Rect& end) {
  platform::NotificationCenter::defaultCenter().post(
      name, &field,
      {{UIKeyboardFrameBeginUserInfoKey, keyboardFrameValue(begin)},
       {UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(end)},
       {UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration}});
}
}  // namespace

TextField::TextField() : TextField(Rect{}) {}
TextField::TextField(const Rect& frame) : Control(frame) {}

// The window shares ownership of a shown input view, so it would stay on screen after the field is
// gone. The delegate is not told that editing ended on this path.
TextField::~TextField() {
  if (!isFirstResponder()) return;
  notifyInputMethod(Change::Ended);
  showInputView(false);
}

// Sets the text without asking the delegate or sending EditingChanged, drops any composition and
// puts the caret at the end.
void TextField::setText(const std::string& text) {
  chars_ = toChars(text);
  text_ = toUtf8(chars_);  // invalid UTF-8 comes back repaired, never half a character
  selection_ = {chars_.size(), 0};
  clearMarkedText();
  setNeedsDisplay();
  if (isFirstResponder()) notifyInputMethod(Change::Updated);
}

void TextField::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  setNeedsDisplay();
}
void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}
void TextField::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}
void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

std::size_t TextField::length() const { return chars_.size(); }

std::string TextField::displayText() const {
  if (!secure_) return text_;
  std::string dots;
  for (std::size_t i = 0; i < chars_.size(); ++i) dots += "●";
  return dots;
}

// Moves to -6, 6, -6 and back to 0, the steps starting at 0, 0.1, 0.2 and 0.3 seconds; keyframe
// times are fractions of the whole, hence 0.25 each. The lambdas hold a shared pointer to the
// field, so a field not owned by one does not shake.
void TextField::shakeForRefusal() {
  auto self = weak_from_this().lock();
  if (!self) return;
  const double steps[] = {-kRefusalShakeOffset, kRefusalShakeOffset, -kRefusalShakeOffset, 0};
  Animator::animateKeyframes(4 * kRefusalShakeStep, 0, [self, steps] {
    for (int i = 0; i < 4; ++i) {
      const double x = steps[i];
      Animator::addKeyframe(i * 0.25, 0.25, [self, x] { self->setTransform(AffineTransform::translation(x, 0)); });
    }
  });
}

void TextField::setShowsRefusal(bool shows) {
  if (shows == showsRefusal_) return;
  showsRefusal_ = shows;
  setBorderColor(kRefusalRimColor);
  setBorderWidth(shows ? kRefusalRimWidth : 0);
}

void TextField::setInputView(std::shared_ptr<View> view) {
  if (view == inputView_) return;
  // Noted before the swap: the old view has to be hidden while inputView_ still points to it, and
  // a new one appears only if the old one was on screen.
  const bool shown = isFirstResponder() && inputView_ && inputView_->superview();
  if (shown) showInputView(false);
  inputView_ = std::move(view);
  if (shown) showInputView(true);
}

void TextField::setSelectedRange(TextRange range) {
  range.location = std::min(range.location, chars_.size());
  // Runs after the location is clamped, so the subtraction cannot wrap below zero: with 5
  // characters {3, 9} becomes {3, 2}.
  range.length = std::min(range.length, chars_.size() - range.location);
  selection_ = range;
  setNeedsDisplay();
  if (isFirstResponder()) notifyInputMethod(Change::Updated);
}

void TextField::showInputView(bool show) {
  if (!inputView_) return;
  if (!show) {
    View* host = inputView_->superview();
    if (!host) return;
    if (gTextFieldTakingOver && gTextFieldTakingOver != this && gTextFieldTakingOver->inputView_ == inputView_) return;
    const Rect shown = inputView_->frame();
    // The frame and host are read before the removal because the notification needs them. In a
    // host 480 high a view 216 high sits at y 264 and is reported as ending at 480, just below the
    // bottom edge.
    inputView_->removeFromSuperview();
    postTextFieldKeyboardChange(*this, UIKeyboardWillHideNotification, shown,
                                shown.offsetBy(0, host->bounds().height() - shown.origin.y));
    return;
  }
  Window* window = this->window();
  if (!window) window = Window::keyWindow();
  if (!window) return;
  const Rect wb = window->bounds();
  const double h = inputView_->frame().height();
  const Rect shown{0, wb.height() - h, wb.width(), h};
  const bool arriving = inputView_->superview() != window;
  inputView_->setFrame(shown);
  if (!arriving) return;  // handed over from the previous field: it never left
  window->addSubview(inputView_);
  postTextFieldKeyboardChange(*this, UIKeyboardWillShowNotification, Rect{0, wb.height(), wb.width(), h}, shown);
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  // Saved and put back rather than cleared, so that a field taking over inside another's takeover
  // leaves the outer one in place. The mark must be set before the call below, during which the
  // previous field may resign and look at it.
  TextField* const before = gTextFieldTakingOver;
  gTextFieldTakingOver = this;
  const bool became = Responder::becomeFirstResponder();
  gTextFieldTakingOver = before;
  if (!became) return false;
  selection_ = {chars_.size(), 0};
  notifyInputMethod(Change::Began);
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  // After the delegate has set itself up, as the will-show arrives after the
  // editing began.
  if (isFirstResponder()) showInputView(true);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  Responder::resignFirstResponder();
  return true;
}

void TextField::didResignFirstResponder() {
  // Keeps the ending from running twice if the delegate or an action handler leads back here.
  if (ending_) return;
  ending_ = true;
  // Text still being composed stays, as if the input method had committed it.
  if (!marked_.empty()) {
    // Copied first, since clearMarkedText empties both members. The delegate may still decline
    // this text, in which case it is lost.
    const std::u32string chars = marked_;
    const std::string utf8 = markedUtf8_;
    clearMarkedText();
    replaceSelection(chars, utf8);
  }
  notifyInputMethod(Change::Ended);
  showInputView(false);
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  setNeedsDisplay();
  ending_ = false;
}

// The one place where edits reach chars_ and text_, which must stay in step. A decline by the
// delegate leaves text and selection untouched. Otherwise the caret lands after the new text:
// replacing {2, 3} with one character gives {3, 0}. Callers clear the marked text first, or
// shownChars would lay it over the new selection.
void TextField::replaceSelection(const std::u32string& with, const std::string& utf8) {
  if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, selection_, utf8)) return;
  chars_.replace(selection_.location, selection_.length, with);
  text_ = toUtf8(chars_);
  selection_ = {selection_.location + with.size(), 0};
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
  if (isFirstResponder()) notifyInputMethod(Change::Updated);
}

void TextField::insertText(const std::string& text) {
  if (!isFirstResponder() || text.empty()) return;
  clearMarkedText();
  const std::u32string chars = toChars(text);
  replaceSelection(chars, toUtf8(chars));
}

void TextField::deleteBackward() {
  if (!isFirstResponder()) return;
  clearMarkedText();
  if (selection_.length == 0) {
    if (selection_.location == 0) {
      // Nothing to delete; the delegate still hears the key, as an owner
      // holding a refused key takes it back with it.
      if (delegate_) delegate_->textFieldShouldChangeCharactersInRange(*this, selection_, {});
      return;
    }
    // The character before the caret is selected so that replaceSelection removes it: a caret at 3
    // becomes {2, 1}, and after the deletion {2, 0}.
    const TextRange caret = selection_;
    const std::u32string before = chars_;
    selection_ = {caret.location - 1, 1};
    const TextRange widened = selection_;
    replaceSelection({}, {});
    // Declined, and nothing else changed meanwhile: the caret stays a caret,
    // so the next key does not type over the character before it.
    if (selection_ == widened && chars_ == before) {
      selection_ = caret;
      setNeedsDisplay();
    }
    return;
  }
  replaceSelection({}, {});
}

void TextField::keyPressed(const KeyPress& key) {
  switch (key.key) {
    // A line break counts as Return, and other control characters are dropped. The first byte is
    // compared as unsigned because a UTF-8 lead byte such as 0xC3 would be negative in a signed
    // char and be dropped as well.
    case Key::Character:
      if (key.text == "\n" || key.text == "\r") {
        if (delegate_) delegate_->textFieldShouldReturn(*this);
      } else if (!key.text.empty() && static_cast<unsigned char>(key.text[0]) >= 0x20) {
        insertText(key.text);
      }
      break;
    case Key::Backspace: deleteBackward(); break;
    case Key::Enter:
      if (delegate_) delegate_->textFieldShouldReturn(*this);
      break;
    case Key::Left:
      // Positions are unsigned, so zero is tested before subtracting. Moving right needs no test,
      // as setSelectedRange clamps to the end.
      setSelectedRange({selection_.location > 0 ? selection_.location - 1 : 0, 0});
      break;
    case Key::Right: setSelectedRange({selection_.location + selection_.length + 1, 0}); break;
    case Key::SelectAll:
      clearMarkedText();
      setSelectedRange({0, chars_.size()});
      break;
    case Key::Paste: paste(key.text); break;
    case Key::Tab:
    case Key::Backtab:
      // With no other field to go to, the field keeps the keys, and what
      // holds it may move a focus of its own (an alert's buttons).
      if (!keyfocus::moveFocus(*this, key.key == Key::Tab)) Responder::keyPressed(key);
      break;
    case Key::Escape:
      // Leaves the field, and what holds it may answer too (an alert cancels).
      resignFirstResponder();
      Responder::keyPressed(key);
      break;
  }
}

void TextField::paste(const std::string& text) {
  if (!isFirstResponder()) return;
  // One line: what follows the first line break stays behind.
  const std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.empty()) return;
  clearMarkedText();
  // Judged whole by the delegate, as an input method's committed text is.
  const std::u32string chars = toChars(line);
  replaceSelection(chars, toUtf8(chars));
}

void TextField::touchesEnded(const TouchList& touches) {
  Control::touchesEnded(touches);
  if (!touches.empty() && bounds().contains(touches.front()->locationInView(this))) becomeFirstResponder();
}

// A secure field gives the input method an empty string in place of its characters.
std::string TextField::textInputText() const { return secure_ ? std::string() : text_; }

void TextField::clearMarkedText() {
  if (marked_.empty()) return;
  marked_.clear();
  markedUtf8_.clear();
  markedCursor_ = 0;
  setNeedsDisplay();
}

// Stores the composition without touching chars_ or asking the delegate; it is judged when
// committed. An empty text ends the composition, and the cursor counts from the start of the
// marked text.
void TextField::setMarkedText(const std::string& text, std::size_t cursor) {
  if (!isFirstResponder()) return;
  marked_ = toChars(text);
  markedUtf8_ = toUtf8(marked_);
  markedCursor_ = std::min(cursor, marked_.size());
  setNeedsDisplay();
  notifyInputMethod(Change::Updated);
}

void TextField::commitText(TextRange range, const std::string& text) {
  if (!isFirstResponder()) return;
  clearMarkedText();
  range.location = std::min(range.location, chars_.size());
  range.length = std::min(range.length, chars_.size() - range.location);
  const std::u32string chars = toChars(text);
  // An empty text with an empty range only ends the composition, so the delegate is not asked
  // about a change that changes nothing.
  if (!chars.empty() || range.length > 0) {
    selection_ = range;
    replaceSelection(chars, toUtf8(chars));
  }
  // Sent here too because replaceSelection reports nothing when the delegate declines, yet the
  // marked text is gone.
  notifyInputMethod(Change::Updated);
}

void TextField::drawPlaceholderInRect(GraphicsContext& context, const Rect& rect) {
  const double lineHeight = font_.lineHeight();
  TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  style.lineBreak = LineBreakMode::Clip;
  style.color = kPlaceholderColor;
  context.drawText(placeholder_, {rect.x(), rect.y() + (rect.height() - lineHeight) / 2, rect.width(), lineHeight}, style);
}

Rect TextField::textLine() const {
  const Rect box = bounds().insetBy(kInset, 0);
  const double lineHeight = font_.lineHeight();
  return {box.x(), box.y() + (box.height() - lineHeight) / 2, box.width(), lineHeight};
}

// Builds what is on screen: the marked text stands in for the selection, and a secure field shows
// one dot per character. The count is the same with or without dots, so positions in the real text
// also fit the shown text.
std::u32string TextField::shownChars() const {
  std::u32string shown = chars_;
  if (!marked_.empty()) shown.replace(selection_.location, selection_.length, marked_);
  if (secure_) shown.assign(shown.size(), U'●');
  return shown;
}

// Has to agree with how drawText aligns, or caret and selection drift from the glyphs. For a line
// from 4 to 104 and text 40 wide, centred text starts at 34 and right-aligned text at 64.
double TextField::textStartX(const Rect& line, const std::u32string& shown) const {
  if (alignment_ == TextAlignment::Left) return line.x();
  const double width = font_.sizeOfText(toUtf8(shown)).width;
  return alignment_ == TextAlignment::Center ? line.x() + (line.width() - width) / 2 : line.maxX() - width;
}

Rect TextField::caretRect() const {
  const Rect line = textLine();
  const std::u32string shown = shownChars();
  // While composing, the caret sits inside the marked text: a selection at 2 with the cursor at 3
  // puts it at 5.
  const std::size_t caret = std::min(selection_.location + (marked_.empty() ? 0 : markedCursor_), shown.size());
  const double x = textStartX(line, shown) + font_.sizeOfText(toUtf8(shown.substr(0, caret))).width;
  // Held 2 short of the line's right end, so the caret stays visible when the text is wider than
  // the field.
  return {std::min(x, line.maxX() - 2), line.y(), 2, line.height()};
}

void TextField::drawRect(GraphicsContext& context, const Rect&) {
  const Rect line = textLine();
  TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  style.lineBreak = LineBreakMode::Clip;
  const std::u32string shown = shownChars();
  if (isFirstResponder() && selection_.length > 0 && marked_.empty()) {
    // The selection (Ctrl+A) shows behind its characters.
    const double start = textStartX(line, shown);
    const double from = start + font_.sizeOfText(toUtf8(shown.substr(0, selection_.location))).width;
    const double to = start + font_.sizeOfText(toUtf8(shown.substr(0, selection_.end()))).width;
    context.setFillColor(kSelectionColor);
    context.fillRect({from, line.y(), std::min(to, line.maxX()) - from, line.height()});
  }
  // Tests the shown text, not chars_, so the placeholder gives way as soon as composing starts.
  if (shown.empty()) {
    if (!placeholder_.empty()) drawPlaceholderInRect(context, bounds().insetBy(kInset, 0));
  } else {
    style.color = textColor_;
    context.drawText(toUtf8(shown), line, style);
  }
  if (!marked_.empty()) {
    // The pre-edit text is underlined, as input methods expect.
    const double start = textStartX(line, shown);
    const double from = start + font_.sizeOfText(toUtf8(shown.substr(0, selection_.location))).width;
    const double to = start + font_.sizeOfText(toUtf8(shown.substr(0, selection_.location + marked_.size()))).width;
    context.setFillColor(textColor_);
    context.fillRect({from, line.maxY() - 1, to - from, 1});
  }
  if (!isFirstResponder()) return;
  context.setFillColor(palette::kSelectionBlue);
  context.fillRect(caretRect());
}

}  // namespace uikit
