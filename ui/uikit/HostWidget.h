#pragma once

// The desktop window that plays the phone: one Qt widget per screen of
// 320 × 480 or 320 × 568 points, scaled for the desktop. It paints every
// window of the view tree and turns mouse, touch, wheel and key events into
// touches and keys. Input-method events (pre-edit and committed text) go to
// the first responder when it takes text (a TextInput), and the input
// method's questions are answered from it. Main thread only.

#include <QWidget>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/TextInput.h"

namespace uikit {

class HostWidget final : public QWidget {
 public:
  // `points`: the phone screen; `zoom`: desktop pixels a point.
  explicit HostWidget(Size points = {320, 568}, double zoom = 1.0, QWidget* parent = nullptr);
  ~HostWidget() override;

  double zoom() const { return zoom_; }
  // Desktop position to screen points.
  Point toPoints(const QPointF& position) const;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // The first responder when it takes text.
  TextInput* currentTextInput() const;
  void textInputChanged(TextInput& input, TextInput::Change change);

  double zoom_;
  bool mouseDown_ = false;
  // An input telling that it ends; it no longer counts as current.
  TextInput* endingInput_ = nullptr;
};

}  // namespace uikit
