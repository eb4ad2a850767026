#pragma once

// A polygon path.

#include "ui/uikit/Path.h"

namespace jwpath {

// Moves to the first point, lines to the rest in order, closes the path.
void appendBezierPathWithPoints(uikit::Path& path, const uikit::Point* points, int count);

}  // namespace jwpath
