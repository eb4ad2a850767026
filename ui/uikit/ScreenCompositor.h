#pragma once

// The screen's picture, kept from frame to frame and brought up to date
// with what was asked to be redrawn since (View::setNeedsDisplay names a
// view's part of the screen; a view that moves, fades, shows, hides, comes
// or goes names the parts its tree left and reached; a window's changes ask
// for all of it). A part is redrawn by drawing the windows clipped to it
// over black, as a whole frame starts, skipping the views whose drawing lies
// wholly outside it and has not moved since, so the picture stays the one a
// whole redraw would make. A part may move first (a chart's pan): what
// moved is not drawn again. A view whose tree's new drawing reaches beyond
// the part redrawn for it has that reach redrawn too.
// Main thread only.

#include <QImage>

#include <optional>
#include <vector>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/Image.h"

namespace uikit {

class ScreenCompositor {
 public:
  // `scale`: pixels a point.
  explicit ScreenCompositor(double scale);

  double scale() const { return scale_; }
  // Redraws what was asked for; returns the parts redrawn (screen points),
  // the whole screen for a whole redraw, nothing when nothing was asked.
  std::vector<Rect> update();
  // The next update redraws everything.
  void invalidate() { stale_ = true; }

  // The picture as of the last update (device pixels at the scale).
  const QImage& frame() const { return frame_; }
  Image frameImage() const { return Image(frame_, scale_); }

 private:
  void redrawAll();
  void redraw(const Rect& part);
  // Moves the picture of `area` by `offset` (screen points); false when
  // that is not whole pixels inside the picture (nothing moved).
  bool movePicture(const Rect& area, Point offset);

  double scale_;
  QImage frame_;
  bool stale_ = true;
  Size screenSize_;
  bool statusBarHidden_ = false;
};

}  // namespace uikit
