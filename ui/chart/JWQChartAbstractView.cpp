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
  uikit::View::setNeedsDisplay();
}

bool JWQChartAbstractView::needsToDrawRect(const Rect& rect) const { return rect.intersects(chartDirtyRect_); }

void JWQChartAbstractView::drawRect(uikit::GraphicsContext& context, const Rect& rect) {
  chartDirtyRect_ = chartDirtyRect_.unionWith(rect);
  if (!shouldDrawWithDirtyRect(rect)) return;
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
