/*
 * Compares the centroid of the touches with the place and time recorded when they began. Moves and
 * lifts run the same check, which decides as soon as the stroke is long and straight enough and
 * gives up once it takes too long.
 */
#include "ui/uikit/SwipeGestureRecognizer.h"

#include <cmath>

namespace uikit {

void SwipeGestureRecognizer::touchesBegan(const TouchList& touches) {
  if (numberOfTouches() > std::size_t(fingers_)) {
    setState(State::Failed);
    return;
  }
  start_ = centroidInWindow();
  startTime_ = touches.front()->timestamp();
}

void SwipeGestureRecognizer::check(const TouchList& touches, bool lifting) {
  if (touches.front()->timestamp() - startTime_ > kMaximumDuration) {
    setState(State::Failed);
    return;
  }
  const Point p = centroidInWindow();
  const double dx = p.x - start_.x, dy = p.y - start_.y;
  const bool horizontal = std::abs(dx) >= std::abs(dy);
  unsigned moved = 0;
  double along = 0, across = 0;
  if (horizontal) {
    moved = dx > 0 ? SwipeDirectionRight : SwipeDirectionLeft;
    along = std::abs(dx), across = std::abs(dy);
  } else {
    moved = dy > 0 ? SwipeDirectionDown : SwipeDirectionUp;
    along = std::abs(dy), across = std::abs(dx);
  }
  const bool enoughFingers = numberOfTouches() == std::size_t(fingers_);
  // A stroke 60 along and 30 across passes; 60 along and 31 across waits for more movement, and
  // only a lift or the time limit fails it.
  if (along >= kMinimumDistance && across <= along / 2 && enoughFingers) {
    setState((direction_ & moved) ? Recognized : State::Failed);
    return;
  }
  if (lifting) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchList& touches) { check(touches, false); }
void SwipeGestureRecognizer::touchesEnded(const TouchList& touches) { check(touches, true); }

}  // namespace uikit
