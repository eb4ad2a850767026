#pragma once

// The picture the screen keeps, brought up to date only where views asked
// for it, against the same screen drawn whole at the same scale: a part
// left out of a redraw, or drawn differently there, shows as pixels apart.

#include <QImage>

#include <cstdlib>
#include <vector>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

namespace charttestui {

// Pixels of `kept` whose colour differs from `whole`'s by more than `tolerance` in a channel.
inline size_t pixelsApart(const QImage& kept, const QImage& whole, int tolerance = 2) {
  if (kept.size() != whole.size()) return size_t(kept.width()) * size_t(kept.height()) + 1;
  size_t apart = 0;
  for (int y = 0; y < kept.height(); ++y) {
    for (int x = 0; x < kept.width(); ++x) {
      const QRgb a = kept.pixel(x, y), b = whole.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
          std::abs(qBlue(a) - qBlue(b)) > tolerance) {
        ++apart;
      }
    }
  }
  return apart;
}

inline size_t keptApartFromWhole(const uikit::ScreenCompositor& compositor) {
  const uikit::Image whole = uikit::Window::screenImage(compositor.scale());
  return whole.qimage() ? pixelsApart(compositor.frame(), *whole.qimage()) : size_t(-1);
}

inline double areaOf(const std::vector<uikit::Rect>& parts) {
  double area = 0;
  for (const auto& p : parts) area += p.width() * p.height();
  return area;
}

}  // namespace charttestui
