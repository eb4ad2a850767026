#include "ui/uikit/TextField.h"

#include <QString>

#include <algorithm>

#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr double kInset = 4;
const Color kPlaceholderColor = Color::rgb(112, 120, 139);

std::u32string toChars(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }
std::string toUtf8(const std::u32string& chars) { return QString::fromStdU32String(chars).toStdString(); }
}  // namespace

TextField::TextField() : TextField(Rect{}) {}
TextField::TextField(const Rect& frame) : Control(frame) {}

TextField::~TextField() {
  if (inputView_ && isFirstResponder()) inputView_->removeFromSuperview();
}

void TextField::setText(const std::string& text) {
  chars_ = toChars(text);
  text_ = toUtf8(chars_);  // invalid UTF-8 comes back repaired, never half a character
  selection_ = {chars_.size(), 0};
  setNeedsDisplay();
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

void TextField::setInputView(std::shared_ptr<View> view) {
  const bool shown = inputView_ && inputView_->superview();
  if (shown) inputView_->removeFromSuperview();
  inputView_ = std::move(view);
  if (shown) showInputView(true);
}

void TextField::setSelectedRange(TextRange range) {
  range.location = std::min(range.location, chars_.size());
  range.length = std::min(range.length, chars_.size() - range.location);
  selection_ = range;
  setNeedsDisplay();
}

void TextField::showInputView(bool show) {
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
  inputView_->setFrame({0, wb.height() - h, wb.width(), h});
  window->addSubview(inputView_);
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  selection_ = {chars_.size(), 0};
  showInputView(true);
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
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
  if (ending_) return;
  ending_ = true;
  showInputView(false);
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  setNeedsDisplay();
  ending_ = false;
}

void TextField::replaceSelection(const std::u32string& with, const std::string& utf8) {
  if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, selection_, utf8)) return;
  chars_.replace(selection_.location, selection_.length, with);
  text_ = toUtf8(chars_);
  selection_ = {selection_.location + with.size(), 0};
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
}

void TextField::insertText(const std::string& text) {
  if (!isFirstResponder() || text.empty()) return;
  const std::u32string chars = toChars(text);
  replaceSelection(chars, toUtf8(chars));
}

void TextField::deleteBackward() {
  if (!isFirstResponder()) return;
  if (selection_.length == 0) {
    if (selection_.location == 0) return;
    selection_ = {selection_.location - 1, 1};
  }
  replaceSelection({}, {});
}

void TextField::keyPressed(const KeyPress& key) {
  switch (key.key) {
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
      setSelectedRange({selection_.location > 0 ? selection_.location - 1 : 0, 0});
      break;
    case Key::Right: setSelectedRange({selection_.location + selection_.length + 1, 0}); break;
    case Key::Escape:
    case Key::Tab: resignFirstResponder(); break;
  }
}

void TextField::touchesEnded(const TouchList& touches) {
  Control::touchesEnded(touches);
  if (!touches.empty() && bounds().contains(touches.front()->locationInView(this))) becomeFirstResponder();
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

void TextField::drawRect(GraphicsContext& context, const Rect& rect) {
  const Rect box = rect.insetBy(kInset, 0);
  const double lineHeight = font_.lineHeight();
  const Rect line{box.x(), box.y() + (box.height() - lineHeight) / 2, box.width(), lineHeight};
  TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  style.lineBreak = LineBreakMode::Clip;
  const std::string shown = displayText();
  if (shown.empty()) {
    if (!placeholder_.empty()) drawPlaceholderInRect(context, box);
  } else {
    style.color = textColor_;
    context.drawText(shown, line, style);
  }
  if (!isFirstResponder()) return;
  // The caret after the text before it (left-aligned layout).
  const std::u32string before = secure_ ? std::u32string(selection_.location, U'●') : chars_.substr(0, selection_.location);
  const double x = line.x() + font_.sizeOfText(toUtf8(before)).width;
  context.setFillColor(Color::rgb(5, 140, 245));
  context.fillRect({std::min(x, line.maxX() - 2), line.y(), 2, lineHeight});
}

}  // namespace uikit
