#pragma once

// Windows by level: every window is the root of a view tree shown on the
// screen; higher levels draw above and take touches first. The normal
// windows sit below the simulated status bar, the status-bar and alert levels
// above it. A window starts hidden until made visible. Main thread only.

#include <memory>
#include <vector>

#include "ui/uikit/View.h"

namespace uikit {

class ViewController;

inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

class Window : public View {
 public:
  explicit Window(const Rect& frame);
  ~Window() override;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // Puts the controller's view into the window, filling it.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  static Window* keyWindow();
  // The application's own window (the delegate's window): the one set, else
  // the first normal-level window made.
  static Window* applicationWindow();
  static void setApplicationWindow(Window* window);

  // Every window, lowest level first (equal levels in the order made).
  static std::vector<Window*> windows();
  // The topmost visible window with a view under the point, if any.
  static Window* windowAtScreenPoint(Point screen);
  Point convertFromScreen(Point screen) const;

  // Lays out and draws every visible window and the status bar, in screen points.
  static void renderScreen(GraphicsContext& context);
  static Image screenImage(double scale);

  void layoutSubviews() override;

 private:
  double level_ = kWindowLevelNormal;
  std::shared_ptr<ViewController> root_;
};

}  // namespace uikit
