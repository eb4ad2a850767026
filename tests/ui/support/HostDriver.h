#pragma once

// Drives the screens through the desktop window as a user does: mouse
// presses and releases and key presses sent to a host widget, which turns
// them into touches and keys. The widget plays the screen the test set up
// (the screen's size at one desktop pixel a point).

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <memory>
#include <string>

#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Screen.h"

namespace uitest {

class HostDriver {
 public:
  HostDriver() : host_(std::make_unique<uikit::HostWidget>(uikit::Screen::bounds().size, 1.0)) {}

  uikit::HostWidget& widget() { return *host_; }

  // A press and a release of the left button at a screen point, on the
  // picture the user sees: the window is laid out and drawn first.
  void tap(uikit::Point at) {
    picture();
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
  }

  // A press that slides `by` before its release, as a mouse's click may.
  void slidingClick(uikit::Point at, uikit::Point by) {
    picture();
    mouse(QEvent::MouseButtonPress, at);
    for (int i = 1; i <= 4; ++i) mouse(QEvent::MouseMove, {at.x + by.x * i / 4, at.y + by.y * i / 4});
    mouse(QEvent::MouseButtonRelease, {at.x + by.x, at.y + by.y});
  }

  // Each character as a key press, as typed on the desktop keyboard.
  void type(const std::string& text) {
    const QString all = QString::fromStdString(text);
    for (const QChar c : all) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(host_.get(), &press);
    }
  }

  // A key as the desktop sends it: Ctrl+A and Ctrl+V carry their control
  // characters, Shift+Tab arrives as Backtab.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QString text;
    if (modifiers & Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
      text = QChar(char16_t(key - Qt::Key_A + 1));
    else if (key == Qt::Key_Tab)
      text = QStringLiteral("\t");
    else if (key == Qt::Key_Escape)
      text = QChar(char16_t(0x1b));
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
      text = QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(host_.get(), &press);
  }

  // Ctrl+V (or Shift+Insert) with `text` on the clipboard.
  void paste(const std::string& text, bool shiftInsert = false) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    if (shiftInsert)
      key(Qt::Key_Insert, Qt::ShiftModifier);
    else
      key(Qt::Key_V, Qt::ControlModifier);
  }

  // What the window shows now, one pixel a point.
  QImage picture() { return host_->grab().toImage(); }

 private:
  void mouse(QEvent::Type type, uikit::Point at, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF p(at.x, at.y);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    if (type == QEvent::MouseMove) button = Qt::NoButton;
    QMouseEvent event(type, p, host_->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(host_.get(), &event);
  }

  std::unique_ptr<uikit::HostWidget> host_;
};

}  // namespace uitest
