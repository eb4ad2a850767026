#pragma once

// A one-line text field: it edits while first responder, fed by key presses
// from the host, by an input method through the host (pre-edit and committed
// text, as a TextInput) or by our own keyboards (insertText / deleteBackward),
// with a caret and a selection counted in characters, a placeholder, secure
// entry, the delegate's hooks, and a custom input view shown at the bottom of
// the window while editing. The desktop's keys: Ctrl+A selects the whole
// text, a paste replaces the selection, Tab and Shift+Tab go to the next and
// previous field (with none, up the responder chain), Escape leaves the
// field. A key the field's owner refuses is told where it was typed: the
// field shakes, and keeps a red rim while the owner holds the refusal.
// Main thread only.

#include <memory>
#include <string>

#include "ui/uikit/Control.h"
#include "ui/uikit/TextInput.h"

namespace uikit {

class TextField;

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

class TextField : public Control, public TextInput {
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

  // A refused key: the field shakes sideways, as the trade-password prompt
  // does on a wrong password.
  void shakeForRefusal();
  // The red rim of a field whose owner holds a refused key.
  bool showsRefusal() const { return showsRefusal_; }
  void setShowsRefusal(bool shows);

  // The view that takes the place of the system keyboard while editing.
  const std::shared_ptr<View>& inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<View> view);

  bool isEditing() const { return isFirstResponder(); }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // What a keyboard calls.
  void insertText(const std::string& text);
  void deleteBackward();
  // The desktop's paste: the first line of `text` in place of the selection,
  // judged whole by the delegate like an input method's committed text.
  void paste(const std::string& text);

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void keyPressed(const KeyPress& key) override;
  void touchesEnded(const TouchList& touches) override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

  // TextInput. Pre-edit text still pending when editing ends is committed.
  std::string textInputText() const override;
  TextRange textInputSelection() const override { return selection_; }
  bool textInputIsSecure() const override { return secure_; }
  void setMarkedText(const std::string& text, std::size_t cursor) override;
  const std::string& markedText() const override { return markedUtf8_; }
  void commitText(TextRange range, const std::string& text) override;
  Rect caretRect() const override;
  View& textInputView() override { return *this; }

 protected:
  void didResignFirstResponder() override;
  // Draws the placeholder of an empty field inside `rect`, the text area at
  // the field's full height; by default in grey, centred on one line.
  virtual void drawPlaceholderInRect(GraphicsContext& context, const Rect& rect);

 private:
  // The line the text sits on, in bounds coordinates.
  Rect textLine() const;
  // The characters as drawn: the text with the pre-edit text in place of the
  // selection (dots when secure).
  std::u32string shownChars() const;
  // Where the first shown character starts, for the alignment.
  double textStartX(const Rect& line, const std::u32string& shown) const;
  void replaceSelection(const std::u32string& with, const std::string& utf8);
  void showInputView(bool show);
  void clearMarkedText();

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
  std::u32string marked_;
  std::string markedUtf8_;
  std::size_t markedCursor_ = 0;
  bool ending_ = false;
  bool showsRefusal_ = false;
};

}  // namespace uikit
