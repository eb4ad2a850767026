/*
 * Draws the label's text at a size fitted to its width: drawRect measures the text in the label's
 * own font, and layoutForWidth turns that into a size and a shift.
 */
#include "ui/quote/JWStockNameLabel.h"

#include <algorithm>
#include <cmath>

using namespace uikit;

JWStockNameLabel::JWStockNameLabel(const Rect& frame) : JWNumberLabel(frame) {}

// Text 120 wide in a width of 100 at 20 points gives a ratio of 0.83 and a size of 16, which is
// below 18, so it moves down.
JWStockNameLabel::TextLayout JWStockNameLabel::layoutForWidth(double width, double textWidth, double pointSize) {
  const double r = width / std::max(textWidth, width);
  const double size = std::trunc(pointSize * std::max(r, 0.8));
  return {size, size < 0.9 * pointSize};
}

void JWStockNameLabel::drawRect(GraphicsContext& context, const Rect&) {
  if (text().empty()) return;
  const Rect b = bounds();
  const Font labelFont = font();
  const double textWidth = labelFont.sizeOfText(text()).width;
  const TextLayout layout = layoutForWidth(b.width(), textWidth, labelFont.pointSize);
  Rect r = b;
  if (layout.movedDown) r.origin.y += 1;
  TextStyle style;
  style.font = labelFont.withSize(layout.fontSize);
  style.color = textColor();
  style.alignment = textAlignment();
  style.lineBreak = LineBreakMode::CharWrap;
  style.numberOfLines = 0;
  context.drawText(text(), r, style);
}
