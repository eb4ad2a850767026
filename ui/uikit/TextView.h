#pragma once

// A multi-line text view: the text wraps at word boundaries (inside a word
// too long for a line, and between CJK characters, at any character), hard
// line breaks start new lines, and the view scrolls so the caret stays in
// sight while typing. It edits while first responder, fed by key presses
// from the host, by an input method through the host (pre-edit and committed
// text, as a TextInput) or by our own keyboards (insertText / deleteBackward),
// with a placeholder while empty. Positions count characters. Main thread only.

#include <string>
#include <vector>

#include "ui/uikit/Font.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TextInput.h"

namespace uikit {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  // `range` in characters of the current text; `replacement` in UTF-8.
  virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string&) { return true; }
  virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
 public:
  TextView();
  explicit TextView(const Rect& frame);
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  std::size_t length() const { return chars_.size(); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);

  // Not owned; the owner clears it before it goes.
  TextViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

  bool isEditing() const { return isFirstResponder(); }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // What a keyboard calls.
  void insertText(const std::string& text);
  void deleteBackward();
  // The desktop's paste, in place of the selection (the delegate judges it whole).
  void paste(const std::string& text);

  // The shown text (with any pre-edit text) as laid out: each line's first
  // character and its characters, without the break that ends it.
  struct Line {
    std::size_t start = 0;
    std::u32string chars;
  };
  const std::vector<Line>& lines() const;
  // Scrolls the least needed to bring the caret fully into view.
  void scrollCaretToVisible();

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void keyPressed(const KeyPress& key) override;
  void touchesEnded(const TouchList& touches) override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  void layoutSubviews() override;

  // TextInput. Pre-edit text still pending when editing ends is committed.
  std::string textInputText() const override { return text_; }
  TextRange textInputSelection() const override { return selection_; }
  bool textInputIsSecure() const override { return false; }
  void setMarkedText(const std::string& text, std::size_t cursor) override;
  const std::string& markedText() const override { return markedUtf8_; }
  void commitText(TextRange range, const std::string& text) override;
  Rect caretRect() const override;
  View& textInputView() override { return *this; }

 protected:
  void didResignFirstResponder() override;

 private:
  std::u32string shownChars() const;
  // The line holding shown position `pos` and the x of `pos` in it.
  std::size_t lineOf(std::size_t pos) const;
  double xOf(const Line& line, std::size_t pos) const;
  std::size_t positionAt(Point p) const;
  void textChanged();
  void replaceSelection(const std::u32string& with);
  void clearMarkedText();

  std::u32string chars_;
  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  bool editable_ = true;
  TextViewDelegate* delegate_ = nullptr;
  TextRange selection_;
  std::u32string marked_;
  std::string markedUtf8_;
  std::size_t markedCursor_ = 0;
  bool ending_ = false;
  mutable std::vector<Line> lines_;
  mutable bool linesValid_ = false;
  mutable double laidOutWidth_ = -1;
};

}  // namespace uikit
