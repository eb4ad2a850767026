/*
 * Turns the distance between the first two touches, relative to a starting distance, into a
 * cumulative scale and its rate of change.
 */
#include "ui/uikit/PinchGestureRecognizer.h"

#include <cmath>

namespace uikit {

double PinchGestureRecognizer::spread() const {
  const auto& t = touches();
  if (t.size() < 2) return 0;
  const Point a = t[0]->locationInView(nullptr), b = t[1]->locationInView(nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(double scale) {
  // Later moves multiply this base by the spread relative to now: set 1 at 100 points apart, and
  // 150 gives 1.5.
  base_ = scale;
  scale_ = scale;
  startSpread_ = spread();
}

void PinchGestureRecognizer::touchesBegan(const TouchList& touches) {
  if (numberOfTouches() > 2) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
    return;
  }
  if (numberOfTouches() == 2) {
    startSpread_ = spread();
    lastTime_ = touches.front()->timestamp();
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchList& touches) {
  // A zero starting spread would make the division below meaningless.
  if (numberOfTouches() < 2 || startSpread_ <= 0) return;
  const double d = spread();
  const double next = base_ * d / startSpread_;
  const double t = touches.front()->timestamp();
  // Equal timestamps keep the previous velocity, avoiding a division by zero.
  if (t > lastTime_) velocity_ = (next - scale_) / (t - lastTime_);
  lastTime_ = t;
  scale_ = next;
  if (state() == State::Possible) {
    // The scale already includes the hysteresis when the pinch begins: 100 to 105 points starts at
    // 1.05, not 1.
    if (std::abs(d - startSpread_) >= kHysteresis) setState(State::Began);
    return;
  }
  if (state() == State::Began || state() == State::Changed) setState(State::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchList&) {
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  } else {
    setState(State::Failed);
  }
}

void PinchGestureRecognizer::reset() {
  startSpread_ = 0;
  base_ = scale_ = 1;
  velocity_ = 0;
}

}  // namespace uikit
