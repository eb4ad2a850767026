#pragma once

// Recognises two fingers moving apart or together. The scale is cumulative:
// the distance between the fingers over their distance when the pinch
// started (times the value last given to setScale).

#include "ui/uikit/GestureRecognizer.h"

namespace uikit {

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  // The change of distance, in points, before the pinch begins.
  static constexpr double kHysteresis = 5;

  using GestureRecognizer::GestureRecognizer;

  double scale() const { return scale_; }
  void setScale(double scale);
  // Scale a second over the last move.
  double velocity() const { return velocity_; }

 protected:
  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;
  void reset() override;

 private:
  double spread() const;
  double startSpread_ = 0;
  double base_ = 1;
  double scale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace uikit
