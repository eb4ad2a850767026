#pragma once

// The responder chain: a touch or key a responder does not handle goes to its
// next responder (a view's controller, else its superview; a controller's
// view's superview; the window; then nothing).

#include <string>

#include "ui/uikit/Touch.h"

namespace uikit {

// The desktop's keys as a responder sees them: Backtab is Shift+Tab;
// SelectAll and Paste are the desktop's shortcuts for them (Ctrl+A; Ctrl+V
// or Shift+Insert), a paste carrying the clipboard's text.
enum class Key { Character, Backspace, Enter, Left, Right, Escape, Tab, Backtab, SelectAll, Paste };

struct KeyPress {
  Key key = Key::Character;
  std::string text;  // UTF-8, for Character and Paste
  // Sent again by a key held down: a button or an alert that Return or
  // Space presses takes only the first press, so one held key never both
  // opens a question and answers it.
  bool autoRepeat = false;
};

class Responder {
 public:
  Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  virtual ~Responder();

  virtual Responder* nextResponder() const { return nullptr; }

  virtual void touchesBegan(const TouchList& touches);
  virtual void touchesMoved(const TouchList& touches);
  virtual void touchesEnded(const TouchList& touches);
  virtual void touchesCancelled(const TouchList& touches);

  // Keyboard input reaches the first responder only.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  virtual void keyPressed(const KeyPress& key);

  static Responder* firstResponder();

 protected:
  // Called when the first responder loses that role without being asked
  // (another took it, or it was destroyed).
  virtual void didResignFirstResponder() {}
};

}  // namespace uikit
