#pragma once

// A view that tracks a touch and sends actions for control events, with the
// normal, highlighted, disabled and selected states. Main thread only.

#include <functional>
#include <vector>

#include "ui/uikit/View.h"

namespace uikit {

enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1 << 0,
  ControlStateDisabled = 1 << 1,
  ControlStateSelected = 1 << 2,
};

enum ControlEvent : unsigned {
  ControlEventTouchDown = 1 << 0,
  ControlEventTouchDragInside = 1 << 2,
  ControlEventTouchDragOutside = 1 << 3,
  ControlEventTouchUpInside = 1 << 6,
  ControlEventTouchUpOutside = 1 << 7,
  ControlEventTouchCancel = 1 << 8,
  ControlEventValueChanged = 1 << 12,
  ControlEventEditingDidBegin = 1 << 16,
  ControlEventEditingChanged = 1 << 17,
  ControlEventEditingDidEnd = 1 << 18,
};

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control() = default;
  explicit Control(const Rect& frame) : View(frame) {}

  // Actions are called in the order added. A token identifies each for removal.
  int addTarget(Action action, unsigned events);
  void removeTarget(int token);
  void removeAllTargets();
  void sendActionsForControlEvents(unsigned events);
  bool hasActionsFor(unsigned events) const;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;

  void touchesBegan(const TouchList& touches) override;
  void touchesMoved(const TouchList& touches) override;
  void touchesEnded(const TouchList& touches) override;
  void touchesCancelled(const TouchList& touches) override;
  View* hitTest(Point point) override;

 private:
  struct Target {
    int token;
    Action action;
    unsigned events;
  };
  // How far outside its bounds a touch may go and still count as inside.
  bool isInsideForTracking(Point p) const;

  std::vector<Target> targets_;
  int nextToken_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
};

}  // namespace uikit
