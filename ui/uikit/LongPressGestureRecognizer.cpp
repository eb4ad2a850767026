/*
 * Turns touches and a one-shot timer into a long press. The finger that completes the required
 * count records the centre of the touches and starts the timer; if the timer fires while the press
 * still stands, pressed moves the state to Began. Moves and lifts lead to Failed before that, and
 * to Changed and Ended after it.
 */
#include "ui/uikit/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/MainQueue.h"

namespace uikit {

void LongPressGestureRecognizer::touchesBegan(const TouchList&) {
  if (numberOfTouches() > std::size_t(fingers_)) {
    timer_.cancel();
    // An extra finger fails a press that is still waiting, but cancels one that has already begun.
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
    return;
  }
  if (numberOfTouches() < std::size_t(fingers_)) return;
  start_ = centroidInWindow();
  // Held weakly, so a waiting timer neither keeps the recogniser alive nor calls one that is gone.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(duration_), [weak] {
    if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) self->pressed();
  });
}

void LongPressGestureRecognizer::pressed() {
  // Checked again because the state or the number of fingers may have changed since the timer was
  // set.
  if (state() == State::Possible && numberOfTouches() == std::size_t(fingers_)) setState(State::Began);
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&) {
  if (state() == State::Possible) {
    const Point p = centroidInWindow();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > movement_) {
      timer_.cancel();
      setState(State::Failed);
    }
    return;
  }
  if (state() == State::Began || state() == State::Changed) setState(State::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&) {
  timer_.cancel();
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  } else {
    setState(State::Failed);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList& touches) {
  timer_.cancel();
  GestureRecognizer::touchesCancelled(touches);
}

void LongPressGestureRecognizer::reset() { timer_.cancel(); }

}  // namespace uikit
