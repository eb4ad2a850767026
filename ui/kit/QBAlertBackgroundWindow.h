#pragma once

// The window that dims the application behind the alerts (level 1998, just
// under the alerts' own windows): a radial shade darkening towards the edges
// (style 0) or a flat half-transparent black (style 1). One for all alerts.

#include "ui/uikit/Window.h"

class QBAlertBackgroundWindow : public uikit::Window {
 public:
  static constexpr double kLevel = 1998;

  QBAlertBackgroundWindow(const uikit::Rect& frame, int style);

  int style() const { return style_; }
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  int style_;
};
