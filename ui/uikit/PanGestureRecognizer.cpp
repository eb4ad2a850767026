/*
 * Turns the movement of the touches' centroid into a translation and a speed, both held in window
 * coordinates and converted to a view only when asked for. Touch-down sets the zero point, each
 * move refreshes the speed and may advance the state, and the lift decides between Ended and
 * Failed.
 */
#include "ui/uikit/PanGestureRecognizer.h"

#include <cmath>

#include "ui/uikit/View.h"

namespace uikit {

namespace {
double touchTime(const TouchList& touches) { return touches.empty() ? 0 : touches.front()->timestamp(); }
}  // namespace

// Maps both the origin and the tip and subtracts, so the view's offset cancels and only effects
// such as scale remain. A null view means window coordinates.
Point PanGestureRecognizer::vectorInView(Point v, const View* view) const {
  if (!view) return v;
  const Point a = view->convertPointFromView({0, 0}, nullptr);
  const Point b = view->convertPointFromView(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  const Point p = centroidInWindow();
  return vectorInView({p.x - start_.x, p.y - start_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  // Back to window coordinates through the inverse of the view's mapping.
  Point inWindow = translation;
  if (view) {
    const Point a = view->convertPointToView({0, 0}, nullptr);
    const Point b = view->convertPointToView(translation, nullptr);
    inWindow = {b.x - a.x, b.y - a.y};
  }
  const Point p = centroidInWindow();
  // Moves the zero point, not the fingers: with the centroid at (120, 80), a translation of (20,
  // 0) puts start_ at (100, 80).
  start_ = {p.x - inWindow.x, p.y - inWindow.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocity_, view); }

void PanGestureRecognizer::touchesBegan(const TouchList& touches) {
  if (numberOfTouches() > std::size_t(maxTouches_)) {
    // Too many fingers fail the gesture only before it begins; a running pan carries on.
    if (state() == State::Possible) setState(State::Failed);
    return;
  }
  start_ = last_ = centroidInWindow();
  lastTime_ = touchTime(touches);
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches) {
  const Point p = centroidInWindow();
  const double t = touchTime(touches);
  // Equal timestamps would divide by zero, so the former speed stays.
  if (t > lastTime_) velocity_ = {(p.x - last_.x) / (t - lastTime_), (p.y - last_.y) / (t - lastTime_)};
  last_ = p;
  lastTime_ = t;
  if (state() == State::Possible) {
    if (numberOfTouches() < std::size_t(minTouches_)) return;
    // A move of (6, 8) measures exactly 10 and begins the pan.
    if (std::hypot(p.x - start_.x, p.y - start_.y) < kHysteresis) return;
    setState(State::Began);
    return;
  }
  if (state() == State::Began || state() == State::Changed) setState(State::Changed);
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches) {
  if (numberOfTouches() > touches.size()) return;  // fingers left on the screen keep the pan going
  // No move arrives while a finger rests: its last speed is long gone.
  if (touchTime(touches) - lastTime_ > kStillBeforeLift) velocity_ = {};
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  } else {
    setState(State::Failed);
  }
}

void PanGestureRecognizer::reset() {
  velocity_ = {};
  lastTime_ = 0;
}

}  // namespace uikit
