#pragma once

// Recognises a drag: Began once the fingers have moved past a small distance,
// Changed with every move, Ended when they lift. Translation counts from
// where the fingers went down (or from the last setTranslation).

#include "ui/uikit/GestureRecognizer.h"

namespace uikit {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10;
  // A finger held still this long before it lifts leaves with no speed.
  static constexpr double kStillBeforeLift = 0.1;

  using GestureRecognizer::GestureRecognizer;

  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n < 1 ? 1 : n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n < 1 ? 1 : n; }

  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points a second, in the view's coordinates, over the last move; none
  // once the fingers lifted after holding still.
  Point velocityInView(const View* view) const;

 protected:
  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;
  void reset() override;

 private:
  Point vectorInView(Point windowVector, const View* view) const;
  int minTouches_ = 1;
  int maxTouches_ = 1 << 20;
  Point start_;      // window coordinates, where translation is zero
  Point last_;
  Point velocity_;   // window points a second
  double lastTime_ = 0;
};

}  // namespace uikit
