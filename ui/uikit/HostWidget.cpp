#include "ui/uikit/HostWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/QtConversions.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr int kMouseFinger = -1;
constexpr int kWheelFinger = -2;

// Qt counts text in UTF-16 units, a text input in characters.
int utf16Offset(const QString& text, std::size_t characters) {
  int offset = 0;
  for (std::size_t n = 0; n < characters && offset < text.size(); ++n) {
    const bool pair = text[offset].isHighSurrogate() && offset + 1 < text.size() && text[offset + 1].isLowSurrogate();
    offset += pair ? 2 : 1;
  }
  return offset;
}

std::size_t characterCount(const QString& text, int utf16) {
  return static_cast<std::size_t>(QStringView(text).left(std::clamp<qsizetype>(utf16, 0, text.size())).toUcs4().size());
}
}  // namespace

HostWidget::HostWidget(Size points, double zoom, QWidget* parent) : QWidget(parent), zoom_(zoom > 0 ? zoom : 1) {
  Screen::setBounds(points);
  setFixedSize(int(std::lround(points.width * zoom_)), int(std::lround(points.height * zoom_)));
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(QStringLiteral("quelmo"));
  setRedrawRequestHandler([this] { update(); });
  TextInput::setListener([this](TextInput& input, TextInput::Change change) { textInputChanged(input, change); });
  setAttribute(Qt::WA_InputMethodEnabled, currentTextInput() != nullptr);
}

HostWidget::~HostWidget() {
  TextInput::setListener({});
  setRedrawRequestHandler({});
}

Point HostWidget::toPoints(const QPointF& p) const { return {p.x() / zoom_, p.y() / zoom_}; }

void HostWidget::paintEvent(QPaintEvent*) {
  // Drawn on a 72-dpi image so font points are screen points, as in headless renders.
  const double pixelsPerPoint = zoom_ * devicePixelRatioF();
  const Image frame = QPainterContext::renderImage(Screen::bounds().size, pixelsPerPoint, true,
                                                   [](GraphicsContext& c) { Window::renderScreen(c); });
  QPainter painter(this);
  if (const QImage* pixels = frame.qimage()) painter.drawImage(rect(), *pixels);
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

// ---- input methods

TextInput* HostWidget::currentTextInput() const {
  auto* input = dynamic_cast<TextInput*>(Responder::firstResponder());
  return input == endingInput_ ? nullptr : input;
}

void HostWidget::textInputChanged(TextInput& input, TextInput::Change change) {
  QInputMethod* method = QGuiApplication::inputMethod();
  switch (change) {
    case TextInput::Change::Began:
      setAttribute(Qt::WA_InputMethodEnabled, true);
      if (hasFocus()) method->update(Qt::ImQueryAll);
      break;
    case TextInput::Change::Updated:
      if (&input == currentTextInput() && hasFocus()) method->update(Qt::ImQueryInput);
      break;
    case TextInput::Change::Ended:
      // The input keeps what was composed; the input method starts afresh.
      endingInput_ = &input;
      if (hasFocus()) method->reset();
      setAttribute(Qt::WA_InputMethodEnabled, currentTextInput() != nullptr);
      if (hasFocus()) method->update(Qt::ImEnabled);
      endingInput_ = nullptr;
      break;
  }
}

void HostWidget::inputMethodEvent(QInputMethodEvent* e) {
  TextInput* input = currentTextInput();
  if (!input) {
    e->ignore();
    return;
  }
  const QString text = QString::fromStdString(input->textInputText());
  const TextRange selection = input->textInputSelection();
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    // The replacement is counted from the caret; the selection goes with it,
    // as it goes whenever text arrives.
    TextRange range = selection;
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
      const int caret = utf16Offset(text, selection.end());
      const int from = std::clamp(caret + e->replacementStart(), 0, int(text.size()));
      const int to = std::clamp(from + e->replacementLength(), from, int(text.size()));
      const std::size_t first = std::min(characterCount(text, from), selection.location);
      const std::size_t last = std::max(characterCount(text, to), selection.end());
      range = {first, last - first};
    }
    input->commitText(range, e->commitString().toStdString());
    // The commit's own reactions may have ended this input.
    if (currentTextInput() != input) {
      e->accept();
      return;
    }
  }
  const QString preedit = e->preeditString();
  std::size_t cursor = characterCount(preedit, int(preedit.size()));
  for (const auto& attribute : e->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) cursor = characterCount(preedit, attribute.start);
  }
  if (!preedit.isEmpty() || !input->markedText().empty()) input->setMarkedText(preedit.toStdString(), cursor);
  e->accept();
}

QVariant HostWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  TextInput* input = currentTextInput();
  if (query == Qt::ImEnabled) return input != nullptr && !input->textInputIsSecure();
  if (!input) return QWidget::inputMethodQuery(query);
  const QString text = QString::fromStdString(input->textInputText());
  const TextRange selection = input->textInputSelection();
  const int cursor = utf16Offset(text, selection.end());
  const int anchor = utf16Offset(text, selection.location);
  switch (query) {
    case Qt::ImCursorRectangle: {
      View& view = input->textInputView();
      Rect r = view.convertRectToView(input->caretRect(), nullptr);
      if (Window* window = view.window()) r = View::transformFor(window->modelState()).apply(r);
      return QRectF(r.x() * zoom_, r.y() * zoom_, r.width() * zoom_, r.height() * zoom_);
    }
    case Qt::ImSurroundingText: return text;
    case Qt::ImCursorPosition: return cursor;
    case Qt::ImAnchorPosition: return anchor;
    case Qt::ImCurrentSelection: return text.mid(anchor, cursor - anchor);
    case Qt::ImTextBeforeCursor: return text.left(cursor);
    case Qt::ImTextAfterCursor: return text.mid(cursor);
    case Qt::ImHints:
      return int(input->textInputIsSecure() ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                                  Qt::ImhNoPredictiveText
                                            : Qt::ImhNone);
    default: return QWidget::inputMethodQuery(query);
  }
}

}  // namespace uikit
