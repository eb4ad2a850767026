#pragma once

// The base view of every chart view. It draws in a flipped space (origin at
// the bottom left, y growing upwards), as the chart geometry is written, and
// keeps the area invalidated since the last draw so that subclasses can skip
// parts outside it (needsToDrawRect). Text is drawn in the view's own
// top-left space: drawTextUnflipped steps out of the flip and back.
//
// The host keeps the picture and repaints only the parts asked for: while a
// draw runs, the invalidated area is the part of the view the host repaints
// (all of it outside a screen render), so nothing is skipped that the host
// expects drawn and nothing drawn that it keeps.
// Main thread only.

#include <functional>

#include "ui/uikit/View.h"

class JWQChartAbstractView : public uikit::View {
 public:
  explicit JWQChartAbstractView(const uikit::Rect& frame = {});

  uikit::Rect chartDirtyRect() const { return chartDirtyRect_; }

  // The whole view is invalidated (the flag is not used).
  virtual void setNeedsDisplay(bool);
  using uikit::View::setNeedsDisplay;
  virtual void setNeedsDisplayInRect(const uikit::Rect& rect);
  // Whether `rect` (top-left coordinates) meets the invalidated area.
  bool needsToDrawRect(const uikit::Rect& rect) const;
  // The same for a rectangle of the flipped space.
  bool needsToDrawFlippedRect(const uikit::Rect& flipped) const;

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  virtual bool shouldDrawWithDirtyRect(const uikit::Rect&) { return true; }
  // Called inside the flipped space; the base draws nothing.
  virtual void drawInContext(uikit::GraphicsContext&) {}

  // A rectangle of the flipped space in the view's top-left coordinates.
  uikit::Rect viewRectFromFlipped(const uikit::Rect& flipped) const;

 protected:
  // Runs `draw` in the view's top-left space, from inside drawInContext.
  void drawTextUnflipped(uikit::GraphicsContext& context, const std::function<void()>& draw) const;
  void flip(uikit::GraphicsContext& context) const;
  // The part of `rect` (bounds coordinates) that the host repaints now.
  static uikit::Rect partBeingDrawn(const uikit::GraphicsContext& context, const uikit::Rect& rect);

 private:
  uikit::Rect chartDirtyRect_;
};
