#include "ui/uikit/HostWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/uikit/KeyFocus.h"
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

DisplayPlacement DisplayPlacement::fitting(QSizeF widget, Size points, bool turned) {
  DisplayPlacement p;
  const double w = turned ? points.height : points.width;
  const double h = turned ? points.width : points.height;
  if (!(w > 0 && h > 0) || !(widget.width() > 0 && widget.height() > 0)) return p;
  p.scale = std::min(widget.width() / w, widget.height() / h);
  const QSizeF size(w * p.scale, h * p.scale);
  p.picture = QRectF(QPointF((widget.width() - size.width()) / 2, (widget.height() - size.height()) / 2), size);
  if (turned) {
    // Portrait (x, y) shows at (left + y, top + (width − x)) times the scale.
    p.toWidget = QTransform(0, -p.scale, p.scale, 0, p.picture.left(), p.picture.top() + points.width * p.scale);
  } else {
    p.toWidget = QTransform::fromScale(p.scale, p.scale) * QTransform::fromTranslate(p.picture.left(), p.picture.top());
  }
  p.toScreen = p.toWidget.inverted();
  return p;
}

HostWidget::HostWidget(Size points, double zoom, QWidget* parent) : QWidget(parent), points_(points) {
  if (!(zoom > 0)) zoom = 1;
  Screen::setBounds(points);
  resize(int(std::lround(points.width * zoom)), int(std::lround(points.height * zoom)));
  setMinimumSize(std::max(1, int(points.width / 4)), std::max(1, int(points.width / 4)));
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(QStringLiteral("quelmo"));
  setRedrawRequestHandler([this] {
    // Only the part of the widget that shows what changed is painted again.
    if (const auto part = pendingRedrawBounds()) {
      update(toWidget(*part).toAlignedRect().adjusted(-1, -1, 1, 1));
    } else {
      update();
    }
  });
  // A change that only asks for layout (no redraw) is laid out on the main
  // queue soon after; what the layout moves then asks for its redraw.
  setLayoutRequestHandler([] { platform::mainQueue()->async([] { runRequestedLayout(); }); });
  TextInput::setListener([this](TextInput& input, TextInput::Change change) { textInputChanged(input, change); });
  setAttribute(Qt::WA_InputMethodEnabled, currentTextInput() != nullptr);
  turnObservation_ = Screen::observeDisplayTurned([this](bool turned) { displayTurned(turned); }, true);
}

HostWidget::~HostWidget() {
  turnObservation_.reset();
  TextInput::setListener({});
  setRedrawRequestHandler({});
  setLayoutRequestHandler({});
}

DisplayPlacement HostWidget::placement() const {
  return DisplayPlacement::fitting(QSizeF(size()), points_, turned_);
}

Point HostWidget::toPoints(const QPointF& p) const {
  const QPointF q = placement().toScreen.map(p);
  return {q.x(), q.y()};
}

QRectF HostWidget::toWidget(const Rect& r) const {
  return placement().toWidget.mapRect(QRectF(r.x(), r.y(), r.width(), r.height()));
}

void HostWidget::displayTurned(bool turned) {
  if (turned == turned_) return;
  // The window turns and keeps the size of its picture.
  const double scale = placement().scale;
  turned_ = turned;
  const double w = turned ? points_.height : points_.width;
  const double h = turned ? points_.width : points_.height;
  resize(int(std::lround(w * scale)), int(std::lround(h * scale)));
  if (mouseDown_) {
    // A press across the turn cannot end where it began.
    mouseDown_ = false;
    TouchDispatcher::instance().touchCancelled(kMouseFinger, {-1, -1});
  }
  update();
}

void HostWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

namespace {
// Seconds since the kernel started this process (its start time counts from
// boot, in clock ticks); none where /proc does not tell.
std::optional<double> processAgeSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name, in parentheses, may hold spaces: count from its end.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return std::nullopt;
  std::istringstream fields(line.substr(close + 2));
  std::string skipped;
  for (int field = 3; field < 22; ++field) fields >> skipped;
  unsigned long long startTicks = 0;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (!(fields >> startTicks) || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / double(ticksPerSecond);
}
}  // namespace

void HostWidget::paintEvent(QPaintEvent* event) {
  // Drawn on a 72-dpi image so font points are screen points, as in headless
  // renders; the picture is kept and only what was asked for is redrawn. A
  // resized window gets a picture drawn afresh at its size.
  const DisplayPlacement place = placement();
  const double pixelsPerPoint = place.scale * devicePixelRatioF();
  if (!compositor_ || compositor_->scale() != pixelsPerPoint)
    compositor_ = std::make_unique<ScreenCompositor>(pixelsPerPoint);
  compositor_->update();
  QPainter painter(this);
  const QRegion outside = QRegion(rect()).subtracted(QRegion(place.picture.toAlignedRect()));
  if (!outside.intersected(event->region()).isEmpty()) {
    for (const QRect& r : outside) painter.fillRect(r, Qt::black);
  }
  if (compositor_->frame().isNull()) return;
  painter.setTransform(place.toWidget);
  painter.drawImage(QRectF(0, 0, points_.width, points_.height), compositor_->frame());
  // How long a start takes to show something, as the user sees it.
  if (!shownOnce_) {
    shownOnce_ = true;
    if (const auto age = processAgeSeconds()) LOG_INFO("first picture {:.2f} s after the process started", *age);
  }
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

// A wheel turn goes first to the view under the pointer and the views
// around it (a chart zooms and pans with it); untaken, it is a short drag in
// its direction on the picture, so scroll views follow it (turned with the
// display).
void HostWidget::wheelEvent(QWheelEvent* e) {
  const QPoint angle = e->angleDelta();
  const bool tilted = std::abs(angle.x()) > std::abs(angle.y());
  // Shift turns the main wheel sideways, as the desktop's views take it.
  const bool shifted = e->modifiers().testFlag(Qt::ShiftModifier) && !tilted;
  QPoint delta = e->pixelDelta().isNull() ? angle / 4 : e->pixelDelta();
  if (shifted) delta = QPoint(delta.y(), 0);
  const Point at = toPoints(e->position());
  const Point to = toPoints(e->position() + QPointF(delta));
  if (Window* window = Window::windowAtScreenPoint(at)) {
    const Point from = window->convertFromScreen(at), until = window->convertFromScreen(to);
    WheelTurn turn;
    turn.sideways = tilted || shifted;
    turn.notches = (tilted ? angle.x() : angle.y()) / 120.0;
    for (View* v = window->hitTest(from); v; v = v->superview()) {
      turn.location = v->convertPointFromView(from, nullptr);
      const Point end = v->convertPointFromView(until, nullptr);
      turn.drag = {end.x - turn.location.x, end.y - turn.location.y};
      if (v->wheelTurned(turn)) return;
    }
  }
  TouchDispatcher::instance().wheelDrag(kWheelFinger, at, to);
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
  Responder* target = keyfocus::keyTarget();
  KeyPress key;
  key.autoRepeat = e->isAutoRepeat();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const bool control = e->modifiers() & Qt::ControlModifier;
  if (e->matches(QKeySequence::Paste) || (control && e->key() == Qt::Key_V) || (shift && e->key() == Qt::Key_Insert)) {
    key.key = Key::Paste;
    if (const QClipboard* clipboard = QGuiApplication::clipboard()) key.text = clipboard->text().toStdString();
  } else if (e->matches(QKeySequence::SelectAll) || (control && e->key() == Qt::Key_A)) {
    key.key = Key::SelectAll;
  } else {
    switch (e->key()) {
      case Qt::Key_Backspace: key.key = Key::Backspace; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key.key = Key::Enter; break;
      case Qt::Key_Left: key.key = Key::Left; break;
      case Qt::Key_Right: key.key = Key::Right; break;
      case Qt::Key_Escape: key.key = Key::Escape; break;
      case Qt::Key_Tab: key.key = shift ? Key::Backtab : Key::Tab; break;
      case Qt::Key_Backtab: key.key = Key::Backtab; break;
      default:
        // Other shortcuts carry control characters: no text to type.
        if (e->text().isEmpty() || control) return QWidget::keyPressEvent(e);
        key.text = e->text().toStdString();
    }
  }
  if (!target) {
    // Tab with nothing taking keys starts at the first field of the screen.
    if (key.key == Key::Tab || key.key == Key::Backtab) {
      if (Window* front = keyfocus::frontWindow()) keyfocus::focusFirst(*front, key.key == Key::Tab);
    }
    return;
  }
  if ((key.key == Key::Tab || key.key == Key::Backtab) && target != Responder::firstResponder()) {
    // A covering window that keeps a focus of its own (an alert's buttons)
    // moves it; else Tab starts at the first input of the front window.
    const bool forward = key.key == Key::Tab;
    if (auto* owner = dynamic_cast<keyfocus::KeyFocusOwner*>(target); owner && owner->moveKeyFocus(forward)) return;
    if (Window* front = keyfocus::frontWindow()) keyfocus::focusFirst(*front, forward);
    return;
  }
  target->keyPressed(key);
}

// Tab and Shift+Tab move between the screen's own fields, not between Qt's
// widgets (a web page's widget keeps its own Tab while it has the focus).
bool HostWidget::focusNextPrevChild(bool) { return false; }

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
  Responder* first = Responder::firstResponder();
  auto* input = dynamic_cast<TextInput*>(first);
  if (!input || input == endingInput_) return nullptr;
  // A window over it (an alert) takes the keys, and composed text with them:
  // nothing typed lands in a field the user cannot see.
  return keyfocus::keyTarget() == first ? input : nullptr;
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
      return toWidget(r);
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
