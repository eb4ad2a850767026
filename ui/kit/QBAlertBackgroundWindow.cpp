/*
 * Draws the shade behind alerts in one of two styles; any other style value draws nothing.
 */
#include "ui/kit/QBAlertBackgroundWindow.h"
#include "ui/uikit/Palette.h"

#include <algorithm>

using namespace uikit;

QBAlertBackgroundWindow::QBAlertBackgroundWindow(const Rect& frame, int style) : Window(frame), style_(style) {
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  setOpaque(false);
  setWindowLevel(kLevel);
}

void QBAlertBackgroundWindow::drawRect(GraphicsContext& context, const Rect& rect) {
  const Rect b = bounds();
  switch (style_) {
    case 0: {
      // Clear at the centre, three-quarters black at the shorter side's
      // distance and beyond.
      context.save();
      context.clipToRect(rect);
      // The radius is the shorter side, so in a 320 by 480 window the corners, about 288 from the
      // centre, reach nine tenths of the full shade.
      context.drawRadialGradient({{0, Color::clear()}, {1, palette::kBlack75}}, {b.midX(), b.midY()},
                                 std::min(b.width(), b.height()));
      context.restore();
      break;
    }
    case 1:
      context.setFillColor(palette::kBlack50);
      context.fillRect(rect);
      break;
    default: break;
  }
}
