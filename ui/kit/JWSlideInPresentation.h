#pragma once

// The slide-in and slide-out that the screen and navigation bases share: a
// controller's view slides in over the application window's root screen from
// a begin frame, and leaves through the bottom of the screen.

#include <functional>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/View.h"

namespace jwslide {

inline constexpr double kDuration = 0.4;

// x 0, y H, 320 × h: H is 568 on a screen taller than 480 points, else 480;
// h is 548 or 460.
uikit::Rect dismissedFrame();

void slideIn(const std::shared_ptr<uikit::View>& view, const uikit::Rect& beginFrame, const uikit::Rect& toFrame,
             std::function<void()> whenDone);
void slideOut(const std::shared_ptr<uikit::View>& view, std::function<void()> whenDone);

}  // namespace jwslide
