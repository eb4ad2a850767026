#include "ui/uikit/Screen.h"

namespace uikit {

namespace {
// Main thread only.
Size gSize{320, 480};
double gScale = 2;
bool gStatusBarHidden = false;
}  // namespace

Rect Screen::bounds() { return {{0, 0}, gSize}; }
void Screen::setBounds(Size size) {
  if (size.width > 0 && size.height > 0) gSize = size;
}
double Screen::scale() { return gScale; }
void Screen::setScale(double scale) {
  if (scale > 0) gScale = scale;
}
Rect Screen::applicationFrame() {
  if (gStatusBarHidden) return bounds();
  return {0, kStatusBarHeight, gSize.width, gSize.height - kStatusBarHeight};
}
bool Screen::isStatusBarHidden() { return gStatusBarHidden; }
void Screen::setStatusBarHidden(bool hidden) { gStatusBarHidden = hidden; }

}  // namespace uikit
