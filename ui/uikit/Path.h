#pragma once

// A path of lines, curves, arcs and closed shapes in points, built the way the
// toolkit's bezier paths are; backends turn it into their own paths.

#include <vector>

#include "ui/uikit/Geometry.h"

namespace uikit {

class Path {
 public:
  enum class Kind { MoveTo, LineTo, QuadTo, CurveTo, Close };
  struct Element {
    Kind kind;
    Point p1, p2, p3;  // end point first; control points after it
  };

  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double radius);
  static Path ellipse(const Rect& r);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point end, Point control);
  void curveTo(Point end, Point control1, Point control2);
  // An arc around `centre` from `startAngle` to `endAngle` (radians, y down),
  // joined to the current point by a line.
  void addArc(Point centre, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addEllipse(const Rect& r);
  void close();
  // Moves to the first point, lines to the others in order, closes the path.
  void addPolygon(const std::vector<Point>& points);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  Point currentPoint() const { return current_; }

 private:
  std::vector<Element> elements_;
  Point current_;
  Point start_;
};

}  // namespace uikit
