#pragma once

// What an input method needs of a view that takes typed text. The host widget
// forwards the platform's input-method events (pre-edit text, committed text)
// to the first responder through this interface and answers the input
// method's questions (caret rectangle, surrounding text) from it, so Chinese
// can be typed into every text input. Positions and lengths count characters
// (Unicode code points); text is UTF-8. Main thread only.

#include <cstddef>
#include <functional>
#include <string>

#include "ui/uikit/Geometry.h"

namespace uikit {

class View;

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class TextInput {
 public:
  virtual ~TextInput();

  // The text the input method may read around the caret (without any pre-edit
  // text); empty while the input hides what is typed.
  virtual std::string textInputText() const = 0;
  // The selection in characters of that text; an empty range is the caret.
  virtual TextRange textInputSelection() const = 0;
  // Typed text hidden from view (a password): the input method should stay out.
  virtual bool textInputIsSecure() const = 0;

  // Pre-edit text, shown in place of the selection and not yet part of the
  // text; `cursor` counts characters into it. Empty ends the pre-edit and
  // leaves the text and selection as they were.
  virtual void setMarkedText(const std::string& text, std::size_t cursor) = 0;
  virtual const std::string& markedText() const = 0;
  // Committed text: replaces `range` of the text (the selection when the
  // input method names no other range), ends the pre-edit and puts the caret
  // after the new text. The input's own checks (its delegate) still apply.
  virtual void commitText(TextRange range, const std::string& text) = 0;

  // The caret (after the pre-edit cursor while there is pre-edit text) in the
  // coordinates of textInputView().
  virtual Rect caretRect() const = 0;
  virtual View& textInputView() = 0;

  // The host's listener: told when an input begins or ends taking text, and
  // when its text, selection or pre-edit changes, so the input method can ask
  // again. One listener (the host widget); empty removes it.
  enum class Change { Began, Updated, Ended };
  using Listener = std::function<void(TextInput& input, Change change)>;
  static void setListener(Listener listener);

 protected:
  // Implementations call this on each of the changes above.
  void notifyInputMethod(Change change);
};

}  // namespace uikit
