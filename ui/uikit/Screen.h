#pragma once

// The phone's main screen: its size in points (320 × 480 or 320 × 568) and
// its scale in pixels a point. The host sets them.

#include <functional>

#include "platform/ObserverToken.h"
#include "ui/uikit/Geometry.h"

namespace uikit {

class Screen {
 public:
  static constexpr double kStatusBarHeight = 20;

  static Rect bounds();
  static void setBounds(Size size);
  static double scale();
  static void setScale(double scale);
  // True for the 568-point screen: taller than 480 points.
  static bool isTall() { return bounds().height() > 480; }
  // The simulated status bar is drawn above the normal-level windows.
  // The screen below the status bar (all of it when the bar is hidden).
  static Rect applicationFrame();
  static bool isStatusBarHidden();
  static void setStatusBarHidden(bool hidden);
  // Called with the new state whenever the status bar's hidden state
  // changes (and once at once when `initial`), until the token is dropped.
  [[nodiscard]] static platform::ObserverToken observeStatusBarHidden(std::function<void(bool hidden)> callback,
                                                                      bool initial = false);

  // A screen that draws itself turned a quarter turn clockwise (the
  // landscape chart) asks for the display to be turned while it shows: the
  // host then shows the phone's picture a quarter turn the other way, in a
  // landscape window, so that it stands upright, and turns its input back.
  // The view tree keeps its portrait geometry either way.
  static bool isDisplayTurned();
  static void setDisplayTurned(bool turned);
  [[nodiscard]] static platform::ObserverToken observeDisplayTurned(std::function<void(bool turned)> callback,
                                                                    bool initial = false);
};

}  // namespace uikit
