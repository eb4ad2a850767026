#pragma once

// Recognises taps: the required number of fingers down and up, the required
// number of times, without moving further than the allowed distance and with
// at most the multi-tap interval between taps.

#include "platform/Timer.h"
#include "ui/uikit/GestureRecognizer.h"

namespace uikit {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kAllowableMovement = 10;
  static constexpr double kMultiTapInterval = 0.35;

  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int taps) { taps_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int fingers) { fingers_ = fingers < 1 ? 1 : fingers; }

 protected:
  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;
  void reset() override;
  bool waitsAfterTouches() const override { return waiting_; }

 private:
  void fail();
  int taps_ = 1;
  int fingers_ = 1;
  int tapsDone_ = 0;
  std::size_t fingersSeen_ = 0;
  bool waiting_ = false;
  Point start_;
  platform::Timer timeout_;
};

}  // namespace uikit
