#pragma once

// Gesture recognisers as the toolkit has them: attached to a view, they see
// the touches that begin on that view or inside it before the view does, and
// turn them into a state machine with actions. A recogniser that begins (or
// recognises) makes the others on the same touches fail, unless its delegate
// lets them run together, and cancels the view's touches when
// cancelsTouchesInView is set. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/Touch.h"

namespace uikit {

class GestureRecognizer;
class View;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
  static constexpr State Recognized = State::Ended;
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer();

  // Actions run on every reported state: Began, Changed, Ended (Recognized)
  // and Cancelled.
  void addTarget(Action action);
  State state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  // The recogniser's own condition to begin, asked before its delegate (a
  // scroll view's pan asks whether its view can take the drag).
  void setBeginCondition(std::function<bool()> condition) { beginCondition_ = std::move(condition); }
  // Not owned; the owner clears it before it goes.
  GestureRecognizerDelegate* delegate() const { return delegate_; }
  void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }

  // The centroid of the current touches (or of the last ones, once they ended).
  Point locationInView(const View* view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }

  // For the touch dispatcher.
  void dispatchBegan(const TouchList& touches);
  void dispatchMoved(const TouchList& touches);
  void dispatchEnded(const TouchList& touches);
  void dispatchCancelled(const TouchList& touches);
  bool hasTouches() const { return !touches_.empty(); }
  void resetIfFinished();
  // Forced to fail because another recogniser won the touches.
  void failFromOutside();

 protected:
  virtual void touchesBegan(const TouchList& touches) = 0;
  virtual void touchesMoved(const TouchList& touches) = 0;
  virtual void touchesEnded(const TouchList& touches) = 0;
  virtual void touchesCancelled(const TouchList& touches);
  // Back to Possible; subclasses forget their gesture.
  virtual void reset() {}
  // True while Possible with no touches but still deciding (a second tap).
  virtual bool waitsAfterTouches() const { return false; }
  // Moves the state machine; Began or Ended from Possible first asks the
  // delegate whether to begin.
  void setState(State state);
  const TouchList& touches() const { return touches_; }
  Point centroidInWindow() const;

 private:
  friend class View;
  View* view_ = nullptr;
  State state_ = State::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  GestureRecognizerDelegate* delegate_ = nullptr;
  std::function<bool()> beginCondition_;
  std::vector<Action> actions_;
  TouchList touches_;
  Point lastCentroid_;
};

}  // namespace uikit
