/*
 * Reads and writes single parts of a view's frame and searches a view's direct children. Each
 * setter copies the frame, changes one part and sets the whole frame back, so the other parts keep
 * their values. Right and bottom are not stored but computed from origin and size.
 */
#include "ui/kit/JWFrameAdditions.h"

using uikit::Rect;

namespace jwframe {

namespace {
// Goes through setFrame once per change, so a view that overrides it sees each edit as a complete
// frame.
template <typename Change>
void change(uikit::View& v, Change&& how) {
  Rect f = v.frame();
  how(f);
  v.setFrame(f);
}
}  // namespace

uikit::Point frameOrigin(const uikit::View& v) { return v.frame().origin; }
void setFrameOrigin(uikit::View& v, uikit::Point origin) { change(v, [&](Rect& f) { f.origin = origin; }); }
uikit::Size frameSize(const uikit::View& v) { return v.frame().size; }
void setFrameSize(uikit::View& v, uikit::Size size) { change(v, [&](Rect& f) { f.size = size; }); }
double frameX(const uikit::View& v) { return v.frame().x(); }
void setFrameX(uikit::View& v, double x) { change(v, [&](Rect& f) { f.origin.x = x; }); }
double frameY(const uikit::View& v) { return v.frame().y(); }
void setFrameY(uikit::View& v, double y) { change(v, [&](Rect& f) { f.origin.y = y; }); }
double frameWidth(const uikit::View& v) { return v.frame().width(); }
// The origin stays, so the right edge moves: at x 250, going from width 50 to 80 moves it from 300
// to 330. Set the width before the right edge when both matter.
void setFrameWidth(uikit::View& v, double width) { change(v, [&](Rect& f) { f.size.width = width; }); }
double frameHeight(const uikit::View& v) { return v.frame().height(); }
void setFrameHeight(uikit::View& v, double height) { change(v, [&](Rect& f) { f.size.height = height; }); }
double frameRight(const uikit::View& v) { return v.frame().x() + v.frame().width(); }
// Moves the view without resizing it: a width of 50 and a right edge of 300 give x = 250.
void setFrameRight(uikit::View& v, double right) { change(v, [&](Rect& f) { f.origin.x = right - f.width(); }); }
double frameBottom(const uikit::View& v) { return v.frame().y() + v.frame().height(); }
void setFrameBottom(uikit::View& v, double bottom) { change(v, [&](Rect& f) { f.origin.y = bottom - f.height(); }); }

// Compares addresses among direct children only; a view nested deeper is not found.
bool containsSubView(const uikit::View& v, const uikit::View* subview) {
  for (const auto& child : v.subviews()) {
    if (child.get() == subview) return true;
  }
  return false;
}

bool containsSubViewOfClassType(const uikit::View& v, const std::type_info& type) {
  for (const auto& child : v.subviews()) {
    const uikit::View& view = *child;
    // Matches the child's exact runtime type, so an instance of a class derived from the one asked
    // for does not count.
    if (typeid(view) == type) return true;
  }
  return false;
}

}  // namespace jwframe
