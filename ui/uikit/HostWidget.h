#pragma once

// The desktop window that plays the phone: one Qt widget per screen of
// 320 × 480 or 320 × 568 points, scaled for the desktop. It paints every
// window of the view tree (keeping the picture, so a change redraws only the
// part of the screen it asked for) and turns mouse, touch, wheel and key
// events into touches and keys. Input-method events (pre-edit and committed
// text) go to the first responder when it takes text (a TextInput), and the
// input method's questions are answered from it. Main thread only.
//
// The window opens at the screen's size times the zoom and may be resized:
// the picture keeps its proportions, as large as the window allows and
// centred on black, drawn afresh at its new size, and every input is mapped
// through where the picture actually lies. While the display is turned
// (Screen::setDisplayTurned, the landscape chart) the window turns to
// landscape and shows the picture a quarter turn counter-clockwise.

#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <memory>

#include "platform/ObserverToken.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/TextInput.h"

namespace uikit {

class ScreenCompositor;

// Where the phone's picture lies in a widget of a given size.
struct DisplayPlacement {
  // Widget pixels a point.
  double scale = 1;
  // The picture's place in the widget.
  QRectF picture;
  // Screen points (portrait) to widget pixels, and back.
  QTransform toWidget;
  QTransform toScreen;

  // The largest picture of the screen (`points`, portrait) that fits the
  // widget, centred; turned, the picture stands a quarter turn
  // counter-clockwise, so its top edge runs down the widget's left side.
  static DisplayPlacement fitting(QSizeF widget, Size points, bool turned);
};

class HostWidget final : public QWidget {
 public:
  // `points`: the phone screen; `zoom`: desktop pixels a point at the start.
  explicit HostWidget(Size points = {320, 568}, double zoom = 1.0, QWidget* parent = nullptr);
  ~HostWidget() override;

  // Desktop pixels a point, as the window is now.
  double zoom() const { return placement().scale; }
  // Desktop position to screen points.
  Point toPoints(const QPointF& position) const;
  // Screen points to the desktop area that shows them.
  QRectF toWidget(const Rect& screenArea) const;
  DisplayPlacement placement() const;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // The first responder when it takes text.
  TextInput* currentTextInput() const;
  void textInputChanged(TextInput& input, TextInput::Change change);

  // Turns the window between portrait and landscape with the display.
  void displayTurned(bool turned);

  Size points_;
  bool turned_ = false;
  bool mouseDown_ = false;
  bool shownOnce_ = false;
  platform::ObserverToken turnObservation_;
  std::unique_ptr<ScreenCompositor> compositor_;
  // An input telling that it ends; it no longer counts as current.
  TextInput* endingInput_ = nullptr;
};

}  // namespace uikit
