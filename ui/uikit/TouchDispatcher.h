#pragma once

// Turns fingers on the screen into touches: finds the topmost window and view
// under a new finger, hands each touch to the gesture recognisers of that view
// and its ancestors, then to the view, and arbitrates between recognisers.
// The host feeds it. Main thread only.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/uikit/Touch.h"

namespace uikit {

class GestureRecognizer;

class TouchDispatcher {
 public:
  using Finger = std::pair<int, Point>;  // an id the host keeps per finger, and a screen point

  static TouchDispatcher& instance();

  void dispatch(TouchPhase phase, const std::vector<Finger>& fingers);
  void touchBegan(int finger, Point screen) { dispatch(TouchPhase::Began, {{finger, screen}}); }
  void touchMoved(int finger, Point screen) { dispatch(TouchPhase::Moved, {{finger, screen}}); }
  void touchEnded(int finger, Point screen) { dispatch(TouchPhase::Ended, {{finger, screen}}); }
  void touchCancelled(int finger, Point screen) { dispatch(TouchPhase::Cancelled, {{finger, screen}}); }
  // A whole tap: down and up at one point.
  void tap(Point screen, int finger = 1);
  // A turn of the desktop's wheel that no view took, as a drag from `from`
  // to `to`. Turns too short to start a pan (a fine wheel, a touchpad) add
  // up until they make one, so that none lands as a tap; a turn the other
  // way, or across, starts afresh. The drag is one instant: it has no speed.
  void wheelDrag(int finger, Point from, Point to);

  std::size_t activeTouchCount() const { return active_.size(); }
  // Cancels every touch in flight (a window went away, the host lost focus),
  // and forgets wheel travel not yet dragged.
  void cancelAll();

  // Called by a recogniser that begins or recognises.
  void recognizerBegan(GestureRecognizer& recognizer);

 private:
  struct Active;
  TouchDispatcher();
  std::vector<std::shared_ptr<Active>> active_;
  std::vector<std::pair<int, std::shared_ptr<Active>>> byFinger_;
  double lastTapTime_ = -1;
  Point lastTapPoint_;
  int lastTapCount_ = 0;
  Point wheelRest_;                // wheel travel not yet dragged, screen points
  std::optional<double> instant_;  // the time every touch takes while set
};

}  // namespace uikit
