/*
 * Decides which window and responder hear the keys and moves the first responder from field to
 * field. frontWindow picks the window and keyTarget the responder in it. collect gathers the
 * candidates of a view tree, textInputsInReadingOrder drops those outside the window and sorts the
 * rest, and moveFocus and focusFirst offer the focus along that list until a view accepts it.
 * Nothing is kept between calls, so the returned pointers are good only while their views live.
 */
#include "ui/uikit/KeyFocus.h"

#include <algorithm>
#include <cmath>

#include "ui/uikit/Button.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TextInput.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace uikit::keyfocus {

namespace {

constexpr double kInvisibleAlpha = 0.01;

bool shownAndTakingTouches(const View& view) {
  return !view.isHidden() && view.alpha() > kInvisibleAlpha && view.isUserInteractionEnabled();
}

// Shown, taking touches and touchable along the whole chain up to the window.
bool reachable(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    if (!shownAndTakingTouches(*v)) return false;
  }
  // A view tree that is not in a window is unreachable, however visible its views are.
  return view.window() != nullptr;
}

// Half a point of slack on each side lets a frame that is slightly off through rounding still
// count as covering the screen.
bool coversScreen(const Window& window) {
  const Rect screen = Screen::bounds();
  const Rect frame = window.frame();
  return frame.x() <= screen.x() + 0.5 && frame.y() <= screen.y() + 0.5 && frame.maxX() >= screen.maxX() - 0.5 &&
         frame.maxY() >= screen.maxY() - 0.5;
}

bool takesKeys(View& view) {
  if (dynamic_cast<TextInput*>(&view)) return true;
  const auto* button = dynamic_cast<Button*>(&view);
  return button && button->takesKeyFocus();
}

// Walks parents before children, so the result is in tree order. A hidden, faded or touch-disabled
// view cuts off everything under it, while a view that merely does not take keys itself still has
// its children searched.
void collect(View& view, std::vector<View*>& into) {
  if (!shownAndTakingTouches(view)) return;
  if (takesKeys(view) && view.canBecomeFirstResponder() && !view.bounds().isEmpty()) into.push_back(&view);
  for (const auto& child : view.subviews()) collect(*child, into);
}

struct Placed {
  View* view;
  Rect inWindow;
};

}  // namespace

Window* frontWindow() {
  // Walked from the back of the list: the last window that qualifies wins, and smaller windows in
  // front of it are passed over.
  const auto all = Window::windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Window* w = *it;
    if (shownAndTakingTouches(*w) && coversScreen(*w)) return w;
  }
  return nullptr;
}

Responder* keyTarget() {
  Responder* first = Responder::firstResponder();
  Window* front = frontWindow();
  if (!front) return first;
  if (auto* view = dynamic_cast<View*>(first); view && view->window() == front) return first;
  // The view is fetched only if it is already loaded, so looking for a key target does not load a
  // screen.
  if (const auto& root = front->rootViewController(); root && root->isViewLoaded()) return root->view().get();
  return front;
}

std::vector<View*> textInputsInReadingOrder(View& root) {
  std::vector<View*> found;
  collect(root, found);
  std::vector<Placed> placed;
  Window* window = root.window();
  const Rect visible = window ? window->bounds() : Rect{};
  for (View* v : found) {
    const Rect r = v->convertRectToView(v->bounds(), nullptr);
    // Scrolled or slid out of the window: not there for the user.
    if (window && !r.intersects(visible)) continue;
    placed.push_back({v, r});
  }
  // Tree order breaks ties, so the order never depends on the sort.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    // Whole points let fields of one row with slightly different tops count as level: 99.8 and
    // 100.2 both round to 100, and x decides. Comparing rounded values also keeps the order
    // consistent, which a "nearly equal" test would not.
    const double ay = std::round(a.inWindow.y()), by = std::round(b.inWindow.y());
    if (ay != by) return ay < by;
    return std::round(a.inWindow.x()) < std::round(b.inWindow.x());
  });
  std::vector<View*> ordered;
  ordered.reserve(placed.size());
  for (const auto& p : placed) ordered.push_back(p.view);
  return ordered;
}

bool moveFocus(View& from, bool forward) {
  Window* window = from.window();
  if (!window) return false;
  const auto inputs = textInputsInReadingOrder(*window);
  if (inputs.empty()) return false;
  const auto at = std::find(inputs.begin(), inputs.end(), &from);
  const std::size_t count = inputs.size();
  // From a field not in the list (hidden meanwhile), Tab starts at either end.
  std::size_t index = at == inputs.end() ? (forward ? count - 1 : 0) : std::size_t(at - inputs.begin());
  for (std::size_t step = 1; step <= count; ++step) {
    // With three fields and index 0, forward tries 1, 2, 0 and backward 2, 1, 0. Adding count
    // before subtracting keeps the unsigned value from wrapping below zero.
    const std::size_t next = forward ? (index + step) % count : (index + count - step % count) % count;
    View* candidate = inputs[next];
    // Reaching the starting field again means a full round in which no other entry took the keys.
    if (candidate == &from) return false;
    if (!reachable(*candidate)) continue;
    if (candidate->becomeFirstResponder()) return true;
  }
  return false;
}

bool focusFirst(Window& window, bool forward) {
  auto inputs = textInputsInReadingOrder(window);
  if (!forward) std::reverse(inputs.begin(), inputs.end());
  for (View* v : inputs) {
    if (v->becomeFirstResponder()) return true;
  }
  return false;
}

}  // namespace uikit::keyfocus
