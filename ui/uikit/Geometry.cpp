/*
 * Holds the longer rectangle and affine transform calculations, all of them free of shared state.
 */
#include "ui/uikit/Geometry.h"

#include <algorithm>

namespace uikit {

Rect Rect::intersection(const Rect& o) const {
  const double x0 = std::max(minX(), o.minX());
  const double y0 = std::max(minY(), o.minY());
  const double x1 = std::min(maxX(), o.maxX());
  const double y1 = std::min(maxY(), o.maxY());
  // Rectangles that merely touch along an edge have no overlap and give the zero rectangle.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& o) const {
  // An empty rectangle adds nothing, so a default one does not stretch the union to the origin.
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  const double x0 = std::min(minX(), o.minX());
  const double y0 = std::min(minY(), o.minY());
  return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// With row vectors this is the product this × n. Scaling by 2 and then translating by 10 takes x =
// 3 to 16, not 26.
AffineTransform AffineTransform::concat(const AffineTransform& n) const {
  return {a * n.a + b * n.c,         a * n.b + b * n.d,         c * n.a + d * n.c,
          c * n.b + d * n.d,         tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

bool AffineTransform::invert(AffineTransform& out) const {
  const double det = a * d - b * c;
  // On failure `out` is left untouched, so the caller must check the result.
  if (det == 0 || !std::isfinite(det)) return false;
  out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  return true;
}

Rect AffineTransform::apply(const Rect& r) const {
  // All four corners are needed, since a rotation can make any of them the outermost.
  const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& q : p) {
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace uikit
