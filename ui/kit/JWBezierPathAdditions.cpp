/*
 * Appends a closed polygon to a path; with null points or a count below 1 the path stays
 * untouched.
 */
#include "ui/kit/JWBezierPathAdditions.h"

namespace jwpath {

void appendBezierPathWithPoints(uikit::Path& path, const uikit::Point* points, int count) {
  if (!points || count < 1) return;
  path.moveTo(points[0]);
  for (int i = 1; i < count; ++i) path.lineTo(points[i]);
  path.close();
}

}  // namespace jwpath
