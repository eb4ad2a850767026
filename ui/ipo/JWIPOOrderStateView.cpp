/*
 * Draws the four boxes and their connectors from one stored number, orderState_. setOrderState
 * marks the view for redrawing, and drawRect then compares each index with that number to choose
 * between two colours shared by all the bars.
 */
#include "ui/ipo/JWIPOOrderStateView.h"

#include "ui/ipo/JWIPOMetrics.h"

using namespace uikit;

namespace {

struct Colours {
  Color reached = jwipo::stepReachedColor();
  Color pending = jwipo::stepPendingColor();
};

// Made once, for every bar.
const Colours& colours() {
  static const Colours c;
  return c;
}

}  // namespace

JWIPOOrderStateView::JWIPOOrderStateView(const Rect& frame) : JWBaseView(frame) {
  // Makes the shared colours ahead of the first draw.
  colours();
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

void JWIPOOrderStateView::setOrderState(int32_t state) {
  orderState_ = state;
  setNeedsDisplay();
}

Rect JWIPOOrderStateView::boxRect(int step) {
  return {jwipo::kStepX + jwipo::kStepPitch * step, jwipo::kStepY, jwipo::kStepWidth, jwipo::kStepHeight};
}

// addRect works out this same rectangle for itself, so a change to the connector's geometry has to
// be made in both.
Rect JWIPOOrderStateView::connectorRect(int step) {
  const Rect box = boxRect(step);
  return {box.maxX(), box.midY(), jwipo::kStepPitch - jwipo::kStepWidth, jwipo::kConnectorHeight};
}

void JWIPOOrderStateView::addRect(GraphicsContext& context, const Rect& rect, const Color& background, bool drawLine,
                                  const Color& lineColor) {
  context.setFillColor(background);
  context.fillRect(rect);
  if (!drawLine) return;
  context.setFillColor(lineColor);
  context.fillRect({rect.maxX(), rect.midY(), jwipo::kStepPitch - jwipo::kStepWidth, jwipo::kConnectorHeight});
}

void JWIPOOrderStateView::drawRect(GraphicsContext& context, const Rect&) {
  const Colours& c = colours();
  // With state 3, boxes 0 to 2 and connectors 0 and 1 are reached.
  for (int i = 0; i < 4; ++i) {
    addRect(context, boxRect(i), i < orderState_ ? c.reached : c.pending, i < 3,
            i < orderState_ - 1 ? c.reached : c.pending);
  }
}
