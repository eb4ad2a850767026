#include "ui/chart/JWQChartAbstractView.h"

using uikit::Rect;

JWQChartAbstractView::JWQChartAbstractView(const Rect& frame) : uikit::View(frame) {
  setBackgroundColor(uikit::Color::clear());
  chartDirtyRect_ = bounds();
}

void JWQChartAbstractView::setNeedsDisplay(bool) {
  uikit::View::setNeedsDisplay();
  chartDirtyRect_ = bounds();
}

void JWQChartAbstractView::setNeedsDisplayInRect(const Rect& rect) {
  chartDirtyRect_ = chartDirtyRect_.unionWith(rect);
  uikit::View::setNeedsDisplayInRect(rect);
}

bool JWQChartAbstractView::needsToDrawRect(const Rect& rect) const { return rect.intersects(chartDirtyRect_); }

bool JWQChartAbstractView::needsToDrawFlippedRect(const Rect& flipped) const {
  return needsToDrawRect(viewRectFromFlipped(flipped));
}

Rect JWQChartAbstractView::partBeingDrawn(const uikit::GraphicsContext& context, const Rect& rect) {
  const auto& area = context.redrawArea();
  if (!area) return rect;
  // Turned (the landscape chart), a part drawn alone left a pane's edge
  // unlike the whole picture's: there all of the view is drawn.
  const uikit::AffineTransform t = context.currentTransform();
  if (t.b != 0 || t.c != 0) return rect;
  uikit::AffineTransform back;
  if (!t.invert(back)) return rect;
  // A pixel more around: the host redraws whole pixels with smoothing at the edges.
  return back.apply(area->insetBy(-1, -1)).intersection(rect);
}

void JWQChartAbstractView::drawRect(uikit::GraphicsContext& context, const Rect& rect) {
  // The host redraws a part of the screen at a time and keeps the rest as it
  // was: what lies in that part is all that needs drawing, whatever was
  // invalidated, and all of it does.
  // The host learns where a view's picture lies from what it draws, and
  // later redraws of that place leave out a view that drew nowhere. What
  // this view leaves out here still shows there, so it counts as drawn: a
  // chart drawn first for a part beside it (a label above that changed in
  // the same frame) would otherwise be taken to show nothing, and be left
  // out of its own part.
  if (uikit::Rect* drawn = context.drawnArea()) *drawn = drawn->unionWith(context.currentTransform().apply(rect));
  chartDirtyRect_ = partBeingDrawn(context, rect);
  if (chartDirtyRect_.isEmpty()) return;
  if (!shouldDrawWithDirtyRect(chartDirtyRect_)) {
    chartDirtyRect_ = Rect();
    return;
  }
  context.save();
  context.setShouldAntialias(true);  // a pane may switch it off for its upright shapes
  flip(context);
  drawInContext(context);
  context.restore();
  chartDirtyRect_ = Rect();
}

Rect JWQChartAbstractView::viewRectFromFlipped(const Rect& flipped) const {
  return {flipped.x(), bounds().height() - flipped.maxY(), flipped.width(), flipped.height()};
}

void JWQChartAbstractView::flip(uikit::GraphicsContext& context) const {
  context.translate(0, bounds().height());
  context.scale(1, -1);
}

void JWQChartAbstractView::drawTextUnflipped(uikit::GraphicsContext& context, const std::function<void()>& draw) const {
  context.restore();
  context.save();
  draw();
  context.restore();
  context.save();
  flip(context);
}
