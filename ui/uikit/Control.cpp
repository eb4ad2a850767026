/*
 * Turns touches into control events and keeps the enabled, selected and highlighted flags that
 * state() packs into bits. touchesBegan opens tracking, moves update the highlight, and an end or
 * a cancel closes it; without tracking those later calls do nothing. Each step reports through
 * sendActionsForControlEvents, which calls the targets whose mask overlaps the event.
 */
#include "ui/uikit/Control.h"

#include <algorithm>

namespace uikit {

namespace {
constexpr double kTrackingSlop = 70;
}

int Control::addTarget(Action action, unsigned events) {
  // Tokens start at 1, so 0 tells the caller that nothing was added.
  if (!action || events == 0) return 0;
  targets_.push_back({nextToken_, std::move(action), events});
  return nextToken_++;
}

void Control::removeTarget(int token) {
  std::erase_if(targets_, [&](const Target& t) { return t.token == token; });
}

void Control::removeAllTargets() { targets_.clear(); }

bool Control::hasActionsFor(unsigned events) const {
  return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return t.events & events; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // The action may remove targets or drop this control's last owner.
  auto keep = weak_from_this().lock();
  // Iterating over a copy lets an action add or remove targets. A target removed during the round
  // is still called in it, and one added waits for the next event.
  auto targets = targets_;
  for (auto& t : targets) {
    if (t.events & events) t.action(*this);
  }
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) highlighted_ = false;
  setNeedsDisplay();
}
void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}
void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

View* Control::hitTest(Point point) {
  View* hit = View::hitTest(point);
  // A disabled control swallows nothing: touches pass to what is below.
  if (hit == this && !enabled_) return nullptr;
  return hit;
}

// A negative inset grows the bounds: a 100 by 40 control accepts x from -70 up to 170 and y from
// -70 up to 110.
bool Control::isInsideForTracking(Point p) const {
  return bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(p);
}

void Control::touchesBegan(const TouchList& touches) {
  if (!enabled_ || touches.empty()) return;
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(const TouchList& touches) {
  if (!tracking_ || touches.empty()) return;
  const bool inside = isInsideForTracking(touches.front()->locationInView(this));
  if (inside != highlighted_) setHighlighted(inside);
  sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchList& touches) {
  if (!tracking_ || touches.empty()) return;
  // Tracking and highlight are cleared before the action is sent, so the action sees a control at
  // rest.
  tracking_ = false;
  setHighlighted(false);
  const bool inside = isInsideForTracking(touches.front()->locationInView(this));
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchList&) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace uikit
