/*
 * Runs the state machine of a gesture recogniser. The dispatch methods keep the list of touches
 * and the last centroid, and pass events on to the touches handlers while the gesture is still
 * live. State changes made through setState may be vetoed at the start, are announced to the
 * TouchDispatcher, and then call the actions. A finished recogniser ignores further events until
 * resetIfFinished finds no touches left and returns it to Possible.
 */
#include "ui/uikit/GestureRecognizer.h"

#include <algorithm>

#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

namespace uikit {

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // Sent before the touches are dropped, so the actions can still ask for the location. The
    // return to Possible below writes state_ directly and calls no action.
    if (state_ == State::Began || state_ == State::Changed) setState(State::Cancelled);
    touches_.clear();
    state_ = State::Possible;
    reset();
  }
}

Point GestureRecognizer::centroidInWindow() const {
  // Once the touches are gone, the last known centroid keeps locationInView meaningful.
  if (touches_.empty()) return lastCentroid_;
  Point sum;
  for (const auto& t : touches_) {
    const Point p = t->locationInView(nullptr);
    sum.x += p.x, sum.y += p.y;
  }
  return {sum.x / double(touches_.size()), sum.y / double(touches_.size())};
}

Point GestureRecognizer::locationInView(const View* view) const {
  const Point inWindow = centroidInWindow();
  return view ? view->convertPointFromView(inWindow, nullptr) : inWindow;
}

void GestureRecognizer::setState(State state) {
  // A gesture starts either by Began or by going straight from Possible to Ended, as one with a
  // single result does; both pass the same conditions.
  const bool starting = state_ == State::Possible && (state == State::Began || state == State::Ended);
  if (starting) {
    // Either the condition or the delegate can refuse. The recogniser then fails without telling
    // the dispatcher or calling an action.
    if ((beginCondition_ && !beginCondition_()) || (delegate_ && !delegate_->gestureRecognizerShouldBegin(*this))) {
      state_ = State::Failed;
      return;
    }
  }
  state_ = state;
  // Announced after state_ is set and before the actions run, so the dispatcher hears of the start
  // first.
  if (starting) TouchDispatcher::instance().recognizerBegan(*this);
  if (state == State::Possible || state == State::Failed) return;
  // The actions may drop the last owner of this recogniser (a screen closes).
  auto keep = weak_from_this().lock();
  // A copy, because an action may add further targets while the loop runs.
  auto actions = actions_;
  for (auto& action : actions) action(*this);
}

void GestureRecognizer::failFromOutside() {
  // A gesture already under way or finished keeps its state.
  if (state_ == State::Possible) state_ = State::Failed;
}

void GestureRecognizer::dispatchBegan(const TouchList& touches) {
  if (!enabled_) return;
  for (const auto& t : touches) {
    // Touches are recorded even after the gesture has failed or ended, because resetIfFinished
    // waits for the list to empty. One already listed is not added twice, which would skew the
    // centroid.
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
  }
  lastCentroid_ = centroidInWindow();
  if (state_ == State::Failed || state_ == State::Cancelled || state_ == State::Ended) return;
  touchesBegan(touches);
}

void GestureRecognizer::dispatchMoved(const TouchList& touches) {
  if (!enabled_) return;
  lastCentroid_ = centroidInWindow();
  if (state_ == State::Failed || state_ == State::Cancelled || state_ == State::Ended) return;
  touchesMoved(touches);
}

void GestureRecognizer::dispatchEnded(const TouchList& touches) {
  if (!enabled_) return;
  lastCentroid_ = centroidInWindow();
  const bool live = !(state_ == State::Failed || state_ == State::Cancelled || state_ == State::Ended);
  if (live) touchesEnded(touches);
  // Removed after the handler has run, so that it still sees the lifted touches in the list and in
  // the centroid.
  std::erase_if(touches_, [&](auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
}

void GestureRecognizer::dispatchCancelled(const TouchList& touches) {
  if (!enabled_) return;
  const bool live = !(state_ == State::Failed || state_ == State::Cancelled || state_ == State::Ended);
  if (live) touchesCancelled(touches);
  std::erase_if(touches_, [&](auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
}

void GestureRecognizer::touchesCancelled(const TouchList&) {
  // A gesture that has begun reports Cancelled to its actions; one that has not begun fails
  // silently.
  if (state_ == State::Began || state_ == State::Changed) {
    setState(State::Cancelled);
  } else {
    setState(State::Failed);
  }
}

void GestureRecognizer::resetIfFinished() {
  if (!touches_.empty()) return;
  if (state_ == State::Began || state_ == State::Changed) return;  // e.g. a two-tap wait; it ends itself
  // Still undecided with no touches left: its progress is cleared, unless it waits for more, in
  // which case the next check leaves it alone.
  if (state_ == State::Possible && !waitsAfterTouches()) {
    reset();
    return;
  }
  if (state_ == State::Possible) return;
  // Failed, Cancelled and Ended arrive here and become ready for the next gesture, without calling
  // the actions.
  state_ = State::Possible;
  reset();
}

}  // namespace uikit
