#pragma once

// A spinning wheel of twelve spokes, as the platform's large white activity
// indicator: 37 × 37 points, turning one spoke every twelfth of a second
// while animating, hidden while stopped. Main thread only.

#include "platform/Timer.h"
#include "ui/uikit/View.h"

class JWActivityIndicatorView : public uikit::View {
 public:
  static constexpr double kSize = 37;
  static constexpr int kSpokes = 12;

  // Centred on `centre`.
  explicit JWActivityIndicatorView(uikit::Point centre);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The spoke drawn brightest, 0 to 11.
  int leadingSpoke() const { return step_; }

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  bool animating_ = false;
  int step_ = 0;
  platform::Timer timer_;  // dropped with the view
};
