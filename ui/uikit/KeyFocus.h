#pragma once

// Where the desktop's keys go and where Tab moves them. On the phone a field
// hands the keyboard on with its own key and a finger reaches every field; on
// the desktop Tab and Shift+Tab move between the text inputs a user can see
// and the buttons that take the key focus (Button::setTakesKeyFocus), in
// reading order (top to bottom, then left to right), and keys never reach a
// screen that a covering window (an alert, a progress overlay) hides, as
// touches never do. Main thread only.

#include <vector>

namespace uikit {

class Responder;
class View;
class Window;

namespace keyfocus {

// The root of a covering window that keeps a key focus of its own among its
// parts (an alert's buttons), without taking the first responder from the
// screen below: Tab and Shift+Tab that reach it move that focus.
class KeyFocusOwner {
 public:
  virtual ~KeyFocusOwner() = default;
  // False when it has nothing to move the focus to.
  virtual bool moveKeyFocus(bool forward) = 0;
};

// The topmost shown window that covers the whole screen and takes touches:
// the screen the user deals with now. Null when there is none.
Window* frontWindow();

// Who hears a key now: the first responder while it sits in the front
// window (or no front window exists), else the front window's own root view,
// whose responder chain may answer it (an alert's Escape).
Responder* keyTarget();

// The text inputs under `root` a user can see and enter, and the buttons
// there that take the key focus, in reading order.
std::vector<View*> textInputsInReadingOrder(View& root);

// Tab (forward) or Shift+Tab from `from`: the next text input (or focusable
// button) of its window in reading order, wrapping round, takes the keys. False when no other one
// took them (`from` keeps them).
bool moveFocus(View& from, bool forward);

// Tab with nothing taking keys: the first (forward) or last text input of
// `window` takes them. False when none did.
bool focusFirst(Window& window, bool forward);

}  // namespace keyfocus

}  // namespace uikit
