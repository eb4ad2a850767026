#pragma once

// A finger on the screen: one Touch object per finger for the whole of its
// contact, updated in place as it moves. Locations are kept in window
// coordinates and converted on request.

#include <memory>
#include <vector>

#include "ui/uikit/Geometry.h"

namespace uikit {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
 public:
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  double timestamp() const { return timestamp_; }
  // The view hit when the touch began; it keeps the touch for its whole life.
  View* view() const;
  Window* window() const { return window_; }
  // In `inView`'s bounds coordinates; window coordinates for nullptr.
  Point locationInView(const View* inView) const;
  Point previousLocationInView(const View* inView) const;

 private:
  friend class TouchDispatcher;
  TouchPhase phase_ = TouchPhase::Began;
  int tapCount_ = 1;
  double timestamp_ = 0;
  std::weak_ptr<View> view_;
  Window* window_ = nullptr;
  Point location_;
  Point previous_;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

}  // namespace uikit
