/*
 * Reports vertical drags on a button to a delegate, and lets touches fall through a hole in an
 * overlay. Each touch handler runs the plain button behaviour first, then checks enableDrag_, then
 * tells the delegate, which is held weakly and may be gone. The start point stored when the touch
 * begins is the base for the offsets reported as it moves.
 */
#include "ui/kit/JWDriftingButton.h"

using namespace uikit;

void JWDriftingButton::touchesBegan(const TouchList& touches) {
  auto keep = weak_from_this().lock();  // an action may drop the button
  Button::touchesBegan(touches);
  if (!enableDrag_ || touches.empty()) return;
  beginPoint_ = touches.front()->locationInView(this);
  if (auto delegate = delegate_.lock()) delegate->driftingButtonDidBeginDrag(*this);
}

void JWDriftingButton::touchesMoved(const TouchList& touches) {
  auto keep = weak_from_this().lock();  // an action may drop the button
  Button::touchesMoved(touches);
  if (!enableDrag_ || touches.empty()) return;
  // Both points are in the button's own coordinates: a touch that began at y 10 and is now at y 25
  // gives (0, 15). Sideways movement is dropped.
  offSet_ = {0, touches.front()->locationInView(this).y - beginPoint_.y};
  if (auto delegate = delegate_.lock()) delegate->draggingWithOffSet(*this, offSet_);
}

void JWDriftingButton::touchesEnded(const TouchList& touches) {
  auto keep = weak_from_this().lock();  // an action may drop the button
  Button::touchesEnded(touches);
  if (!enableDrag_) return;
  // Only the start point is cleared; offSet() still gives the last reported offset after the drag.
  beginPoint_ = {};
  if (auto delegate = delegate_.lock()) delegate->driftingButtonDidEndDrag(*this);
}

// The hole is in the view's own coordinates. With a hole of {0, 100, 320, 50}, a point at y 120
// goes through to the views below, while one at y 90 is taken here.
bool JWHoleyView::pointInside(Point point) const {
  if (point.y < 0) return false;
  return !holeFrame_.contains(point);
}
