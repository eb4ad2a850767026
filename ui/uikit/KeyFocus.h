#pragma once

// Where the desktop's keys go and where Tab moves them. On the phone a field
// hands the keyboard on with its own key and a finger reaches every field; on
// the desktop Tab and Shift+Tab move between the text inputs a user can see,
// in reading order (top to bottom, then left to right), and keys never reach
// a screen that a covering window (an alert, a progress overlay) hides, as
// touches never do. Main thread only.

#include <vector>

namespace uikit {

class Responder;
class View;
class Window;

namespace keyfocus {

// The topmost shown window that covers the whole screen and takes touches:
// the screen the user deals with now. Null when there is none.
Window* frontWindow();

// Who hears a key now: the first responder while it sits in the front
// window (or no front window exists), else the front window's own root view,
// whose responder chain may answer it (an alert's Escape).
Responder* keyTarget();

// The text inputs under `root` a user can see and enter, in reading order.
std::vector<View*> textInputsInReadingOrder(View& root);

// Tab (forward) or Shift+Tab from `from`: the next text input of its window
// in reading order, wrapping round, takes the keys. False when no other one
// took them (`from` keeps them).
bool moveFocus(View& from, bool forward);

// Tab with nothing taking keys: the first (forward) or last text input of
// `window` takes them. False when none did.
bool focusFirst(Window& window, bool forward);

}  // namespace keyfocus

}  // namespace uikit
