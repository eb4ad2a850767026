#pragma once

// JWDriftingButton: a button that, while dragging is enabled, reports how far
// a finger on it has moved up or down since it landed, so that its delegate
// can move it along; it does not move itself, and stays a plain button.
//
// JWHoleyView: an overlay that takes the touches on itself except inside a
// rectangular hole, through which they reach the views below (and none
// above its top edge). Main thread only.

#include <memory>

#include "ui/uikit/Button.h"

class JWDriftingButton;

class JWDriftingButtonDelegate {
 public:
  virtual ~JWDriftingButtonDelegate() = default;
  virtual void driftingButtonDidBeginDrag(JWDriftingButton&) {}
  virtual void draggingWithOffSet(JWDriftingButton&, uikit::Point /*offSet*/) {}
  virtual void driftingButtonDidEndDrag(JWDriftingButton&) {}
};

class JWDriftingButton : public uikit::Button {
 public:
  explicit JWDriftingButton(const uikit::Rect& frame = {}) : uikit::Button(frame) {}

  bool enableDrag() const { return enableDrag_; }
  void setEnableDrag(bool enable) { enableDrag_ = enable; }
  uikit::Point beginPoint() const { return beginPoint_; }
  // The last reported offset: (0, vertical distance from where the touch began).
  uikit::Point offSet() const { return offSet_; }
  std::weak_ptr<JWDriftingButtonDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWDriftingButtonDelegate> delegate) { delegate_ = std::move(delegate); }

  void touchesBegan(const uikit::TouchList& touches) override;
  void touchesMoved(const uikit::TouchList& touches) override;
  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  bool enableDrag_ = false;
  uikit::Point beginPoint_;
  uikit::Point offSet_;
  std::weak_ptr<JWDriftingButtonDelegate> delegate_;
};

class JWHoleyView : public uikit::View {
 public:
  // The hole starts as the whole view.
  explicit JWHoleyView(const uikit::Rect& frame = {}) : uikit::View(frame), holeFrame_(bounds()) {}

  uikit::Rect holeFrame() const { return holeFrame_; }
  void setHoleFrame(const uikit::Rect& hole) { holeFrame_ = hole; }

  // Nothing above the top edge; elsewhere everything outside the hole, also
  // beyond the other edges.
  bool pointInside(uikit::Point point) const override;

 private:
  uikit::Rect holeFrame_;
};
