#pragma once

// The images of the keyboards, text fields, segments, switches, picker and
// popup buttons, and the order tickets' fold button, painted in code and
// registered by name with the image catalogue. Safe to call more than once.

#include "ui/uikit/Image.h"

namespace jwartwork {

void registerControlsArtwork();

// The same picture with the same caps: what the controls' image setters
// compare before they act.
inline bool isSameImage(const uikit::Image& a, const uikit::Image& b) {
  return a.qimage() == b.qimage() && a.scale() == b.scale() && a.leftCapWidth() == b.leftCapWidth() &&
         a.topCapHeight() == b.topCapHeight();
}

}  // namespace jwartwork
