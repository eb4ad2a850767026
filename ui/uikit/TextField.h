#pragma once

// A one-line text field: it edits while first responder, fed by key presses
// from the host or by our own keyboards (insertText / deleteBackward), with a
// caret and a selection counted in characters, a placeholder, secure entry,
// the delegate's hooks, and a custom input view shown at the bottom of the
// window while editing. Main thread only.

#include <memory>
#include <string>

#include "ui/uikit/Control.h"

namespace uikit {

class TextField;

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // `range` in characters of the current text; `replacement` in UTF-8.
  virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public Control {
 public:
  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  // The text as shown: dots in place of characters when secure.
  std::string displayText() const;
  std::size_t length() const;

  // Not owned; the owner clears it before it goes.
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

  // The view that takes the place of the system keyboard while editing.
  const std::shared_ptr<View>& inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<View> view);

  bool isEditing() const { return isFirstResponder(); }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // What a keyboard calls.
  void insertText(const std::string& text);
  void deleteBackward();

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void keyPressed(const KeyPress& key) override;
  void touchesEnded(const TouchList& touches) override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 protected:
  void didResignFirstResponder() override;
  // Draws the placeholder of an empty field inside `rect`, the text area at
  // the field's full height; by default in grey, centred on one line.
  virtual void drawPlaceholderInRect(GraphicsContext& context, const Rect& rect);

 private:
  void replaceSelection(const std::u32string& with, const std::string& utf8);
  void showInputView(bool show);

  std::u32string chars_;
  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool secure_ = false;
  TextFieldDelegate* delegate_ = nullptr;
  std::shared_ptr<View> inputView_;
  TextRange selection_;
  bool ending_ = false;
};

}  // namespace uikit
