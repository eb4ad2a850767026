/*
 * Builds outlines as a list of moves, lines, curves and closes. The ready-made shapes all reduce
 * to these few calls, and arcs and ellipses become cubic curves. current_ follows the pen, while
 * start_ remembers where the present subpath began so that close() can return there.
 */
#include "ui/uikit/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace uikit {

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
  // Half the shorter side is the limit: a 100 by 40 rectangle asked for 30 gets 20, making its
  // short ends semicircles.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) return rect(r);
  Path p;
  const double pi = std::numbers::pi;
  p.moveTo({r.minX() + radius, r.minY()});
  // Each arc first draws a line to its own start, which supplies the straight edges between
  // corners.
  p.addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
  p.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
  p.addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
  p.addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
  p.close();
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

void Path::moveTo(Point p) {
  elements_.push_back({Kind::MoveTo, p, {}, {}});
  current_ = start_ = p;
}

void Path::lineTo(Point p) {
  // A path must open with a move, so a first line only sets the starting point; the curves below
  // start at their first control point instead.
  if (elements_.empty()) return moveTo(p);
  elements_.push_back({Kind::LineTo, p, {}, {}});
  current_ = p;
}

void Path::quadTo(Point end, Point control) {
  if (elements_.empty()) moveTo(control);
  elements_.push_back({Kind::QuadTo, end, control, {}});
  current_ = end;
}

void Path::curveTo(Point end, Point control1, Point control2) {
  if (elements_.empty()) moveTo(control1);
  elements_.push_back({Kind::CurveTo, end, control1, control2});
  current_ = end;
}

void Path::addArc(Point c, double radius, double startAngle, double endAngle, bool clockwise) {
  // With y pointing down, "clockwise" on screen is increasing angle.
  double sweep = endAngle - startAngle;
  const double full = 2 * std::numbers::pi;
  // Whole turns are added until the sweep has the sign of the direction: clockwise from 3π/2 to 0
  // gives -3π/2, then π/2.
  if (clockwise) {
    while (sweep < 0) sweep += full;
  } else {
    while (sweep > 0) sweep -= full;
  }
  if (std::abs(sweep) > full) sweep = clockwise ? full : -full;
  const Point start{c.x + radius * std::cos(startAngle), c.y + radius * std::sin(startAngle)};
  if (elements_.empty()) {
    moveTo(start);
  } else {
    lineTo(start);
  }
  // Cubic segments of at most a quarter turn each.
  const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  // The small tolerance in the count stops rounding from splitting an exact quarter turn in two.
  const double step = sweep / segments;
  // Control point distance as a share of the radius, about 0.5523 for a quarter turn. It is
  // negative for a negative step, which turns the control points the other way.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a0 = startAngle;
  for (int i = 0; i < segments; ++i) {
    const double a1 = a0 + step;
    const Point p0{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
    const Point p3{c.x + radius * std::cos(a1), c.y + radius * std::sin(a1)};
    const Point c1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
    const Point c2{p3.x + k * radius * std::sin(a1), p3.y - k * radius * std::cos(a1)};
    curveTo(p3, c1, c2);
    a0 = a1;
  }
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addEllipse(const Rect& r) {
  const Point c{r.midX(), r.midY()};
  const double rx = r.width() / 2, ry = r.height() / 2;
  // An ellipse without width or height adds nothing, not even a move.
  if (rx <= 0 || ry <= 0) return;
  // The quarter-turn value of the k in addArc, scaled by each radius separately.
  constexpr double k = 0.5522847498;
  moveTo({c.x + rx, c.y});
  curveTo({c.x, c.y + ry}, {c.x + rx, c.y + k * ry}, {c.x + k * rx, c.y + ry});
  curveTo({c.x - rx, c.y}, {c.x - k * rx, c.y + ry}, {c.x - rx, c.y + k * ry});
  curveTo({c.x, c.y - ry}, {c.x - rx, c.y - k * ry}, {c.x - k * rx, c.y - ry});
  curveTo({c.x + rx, c.y}, {c.x + k * rx, c.y - ry}, {c.x + rx, c.y - k * ry});
  close();
}

void Path::close() {
  // Closing an empty or just closed path does nothing, so repeated calls leave one Close.
  if (elements_.empty() || elements_.back().kind == Kind::Close) return;
  elements_.push_back({Kind::Close, start_, {}, {}});
  current_ = start_;
}

void Path::addPolygon(const std::vector<Point>& points) {
  if (points.empty()) return;
  moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  close();
}

}  // namespace uikit
