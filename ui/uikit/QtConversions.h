#pragma once

// Conversions between the toolkit's value types and Qt's, for the backends.

#include <QColor>
#include <QImage>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Geometry.h"

namespace uikit {

inline QPointF toQt(Point p) { return {p.x, p.y}; }
inline QRectF toQt(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QColor toQt(const Color& c) {
  auto clamp = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
  return QColor::fromRgbF(float(clamp(c.red)), float(clamp(c.green)), float(clamp(c.blue)), float(clamp(c.alpha)));
}
inline QTransform toQt(const AffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }
inline AffineTransform fromQt(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }
inline Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QFont toQFont(const Font& font);
// Gives an image 72 dots per inch, so that fonts drawn on it measure in points.
void setPointDpi(QImage& image);
// The device every text measurement uses (72 dots per inch); main thread only.
QPaintDevice* measureDevice();

}  // namespace uikit
