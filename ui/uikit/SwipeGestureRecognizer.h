#pragma once

// Recognises a quick stroke in one of the allowed directions: far enough
// along it, not too far across it, within a short time.

#include "ui/uikit/GestureRecognizer.h"

namespace uikit {

enum SwipeDirection : unsigned {
  SwipeDirectionRight = 1 << 0,
  SwipeDirectionLeft = 1 << 1,
  SwipeDirectionUp = 1 << 2,
  SwipeDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 50;
  static constexpr double kMaximumDuration = 0.5;

  using GestureRecognizer::GestureRecognizer;

  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int fingers) { fingers_ = fingers < 1 ? 1 : fingers; }

 protected:
  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;

 private:
  void check(const TouchList& touches, bool lifting);
  unsigned direction_ = SwipeDirectionRight;
  int fingers_ = 1;
  Point start_;
  double startTime_ = 0;
};

}  // namespace uikit
