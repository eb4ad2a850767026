#pragma once

// Recognises a finger held still for the minimum press duration (measured on
// the platform clock): Began then, Changed as it moves, Ended when it lifts.
// Moving too far before then, or lifting early, fails it.

#include "platform/Timer.h"
#include "ui/uikit/GestureRecognizer.h"

namespace uikit {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double minimumPressDuration() const { return duration_; }
  void setMinimumPressDuration(double seconds) { duration_ = seconds > 0 ? seconds : 0; }
  double allowableMovement() const { return movement_; }
  void setAllowableMovement(double points) { movement_ = points; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int fingers) { fingers_ = fingers < 1 ? 1 : fingers; }

 protected:
  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;
  void touchesCancelled(const TouchList& touches) override;
  void reset() override;

 private:
  void pressed();
  double duration_ = 0.5;
  double movement_ = 10;
  int fingers_ = 1;
  Point start_;
  platform::Timer timer_;
};

}  // namespace uikit
