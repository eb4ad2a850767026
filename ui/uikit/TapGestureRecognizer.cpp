/*
 * Counts taps from fingers going down and up, failing on too much movement, a wrong number of
 * fingers or a late next tap. Between taps waiting_ reports that more may come while timeout_
 * runs, and reset clears the counters.
 */
#include "ui/uikit/TapGestureRecognizer.h"

#include <cmath>

#include "platform/MainQueue.h"
#include "ui/uikit/View.h"

namespace uikit {

void TapGestureRecognizer::fail() {
  timeout_.cancel();
  waiting_ = false;
  setState(State::Failed);
  // When the timeout fires no finger is down, so no touch end follows that could bring the reset.
  if (!hasTouches()) resetIfFinished();
}

void TapGestureRecognizer::touchesBegan(const TouchList&) {
  timeout_.cancel();
  waiting_ = false;
  if (numberOfTouches() > std::size_t(fingers_)) return fail();
  if (fingersSeen_ == 0) start_ = centroidInWindow();
  fingersSeen_ = std::max(fingersSeen_, numberOfTouches());
}

void TapGestureRecognizer::touchesMoved(const TouchList&) {
  const Point p = centroidInWindow();
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) fail();
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches) {
  const Point p = centroidInWindow();
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) return fail();
  if (numberOfTouches() > touches.size()) return;  // other fingers still down
  if (fingersSeen_ != std::size_t(fingers_)) return fail();
  // Zero lets the next tap take its own start point.
  fingersSeen_ = 0;
  if (++tapsDone_ >= taps_) {
    setState(Recognized);
    return;
  }
  // Wait for the next tap; none in time is a failure.
  waiting_ = true;
  // Weak, so a pending timeout does not keep a dropped recogniser alive.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timeout_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kMultiTapInterval), [weak] {
    if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) self->fail();
  });
}

void TapGestureRecognizer::reset() {
  timeout_.cancel();
  waiting_ = false;
  tapsDone_ = 0;
  fingersSeen_ = 0;
}

}  // namespace uikit
