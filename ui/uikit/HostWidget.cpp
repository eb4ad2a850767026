#include "ui/uikit/HostWidget.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/QtConversions.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr int kMouseFinger = -1;
constexpr int kWheelFinger = -2;
}  // namespace

HostWidget::HostWidget(Size points, double zoom, QWidget* parent) : QWidget(parent), zoom_(zoom > 0 ? zoom : 1) {
  Screen::setBounds(points);
  setFixedSize(int(std::lround(points.width * zoom_)), int(std::lround(points.height * zoom_)));
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(QStringLiteral("quelmo"));
  setRedrawRequestHandler([this] {
    // Only the part of the widget that shows what changed is painted again.
    if (const auto part = pendingRedrawBounds()) {
      update(QRectF(part->x() * zoom_, part->y() * zoom_, part->width() * zoom_, part->height() * zoom_)
                 .toAlignedRect()
                 .adjusted(-1, -1, 1, 1));
    } else {
      update();
    }
  });
}

HostWidget::~HostWidget() { setRedrawRequestHandler({}); }

Point HostWidget::toPoints(const QPointF& p) const { return {p.x() / zoom_, p.y() / zoom_}; }

void HostWidget::paintEvent(QPaintEvent*) {
  // Drawn on a 72-dpi image so font points are screen points, as in headless
  // renders; the picture is kept and only what was asked for is redrawn.
  const double pixelsPerPoint = zoom_ * devicePixelRatioF();
  if (!compositor_ || compositor_->scale() != pixelsPerPoint)
    compositor_ = std::make_unique<ScreenCompositor>(pixelsPerPoint);
  compositor_->update();
  QPainter painter(this);
  if (!compositor_->frame().isNull()) painter.drawImage(rect(), compositor_->frame());
}

void HostWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  mouseDown_ = true;
  TouchDispatcher::instance().touchBegan(kMouseFinger, toPoints(e->position()));
}

void HostWidget::mouseMoveEvent(QMouseEvent* e) {
  if (mouseDown_) TouchDispatcher::instance().touchMoved(kMouseFinger, toPoints(e->position()));
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !mouseDown_) return;
  mouseDown_ = false;
  TouchDispatcher::instance().touchEnded(kMouseFinger, toPoints(e->position()));
}

// A wheel turn is a short drag in its direction, so scroll views follow it.
void HostWidget::wheelEvent(QWheelEvent* e) {
  const Point at = toPoints(e->position());
  const QPoint delta = e->pixelDelta().isNull() ? e->angleDelta() / 4 : e->pixelDelta();
  auto& touches = TouchDispatcher::instance();
  touches.touchBegan(kWheelFinger, at);
  touches.touchMoved(kWheelFinger, {at.x + delta.x() / zoom_, at.y + delta.y() / zoom_});
  touches.touchEnded(kWheelFinger, {at.x + delta.x() / zoom_, at.y + delta.y() / zoom_});
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
  Responder* first = Responder::firstResponder();
  if (!first) return QWidget::keyPressEvent(e);
  KeyPress key;
  switch (e->key()) {
    case Qt::Key_Backspace: key.key = Key::Backspace; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key.key = Key::Enter; break;
    case Qt::Key_Left: key.key = Key::Left; break;
    case Qt::Key_Right: key.key = Key::Right; break;
    case Qt::Key_Escape: key.key = Key::Escape; break;
    case Qt::Key_Tab: key.key = Key::Tab; break;
    default:
      if (e->text().isEmpty()) return QWidget::keyPressEvent(e);
      key.text = e->text().toStdString();
  }
  first->keyPressed(key);
}

bool HostWidget::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* touch = static_cast<QTouchEvent*>(e);
      auto& dispatcher = TouchDispatcher::instance();
      for (const auto& p : touch->points()) {
        const int id = p.id();
        const Point at = toPoints(p.position());
        if (e->type() == QEvent::TouchCancel) {
          dispatcher.touchCancelled(id, at);
          continue;
        }
        switch (p.state()) {
          case QEventPoint::Pressed: dispatcher.touchBegan(id, at); break;
          case QEventPoint::Updated: dispatcher.touchMoved(id, at); break;
          case QEventPoint::Released: dispatcher.touchEnded(id, at); break;
          default: break;
        }
      }
      e->accept();
      return true;
    }
    default: return QWidget::event(e);
  }
}

}  // namespace uikit
