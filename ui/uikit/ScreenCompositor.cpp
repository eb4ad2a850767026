#include "ui/uikit/ScreenCompositor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/QtConversions.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {

// A view's new drawing that still reaches past what was redrawn after this
// many rounds has the whole screen redrawn.
constexpr int kMaxRounds = 3;
// Parts are redrawn one by one up to this many, else as their bounds.
constexpr size_t kMaxParts = 8;

bool coveredBy(const Rect& r, const std::vector<Rect>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const Rect& p) { return p.unionWith(r) == p; });
}

// Overlapping parts become one unless their bounds are much larger; many
// become their bounds.
std::vector<Rect> merged(std::vector<Rect> parts) {
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < parts.size() && !again; ++i) {
      for (size_t j = i + 1; j < parts.size(); ++j) {
        if (parts[i].intersects(parts[j]) && joinsCheaply(parts[i], parts[j])) {
          parts[i] = parts[i].unionWith(parts[j]);
          parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
          break;
        }
      }
    }
  }
  if (parts.size() > kMaxParts) {
    Rect bounds;
    for (const Rect& p : parts) bounds = bounds.unionWith(p);
    parts = {bounds};
  }
  return parts;
}

}  // namespace

ScreenCompositor::ScreenCompositor(double scale) : scale_(scale > 0 ? scale : 1) {}

std::vector<Rect> ScreenCompositor::update() {
  // Layout may move views, which asks for everything: done first.
  for (Window* w : Window::windows())
    if (!w->isHidden()) w->layoutIfNeeded();
  RedrawRequest request = takeRedrawRequest();
  const Rect screen = Screen::bounds();
  const QSize pixels(std::max(0, int(std::lround(screen.width() * scale_))),
                     std::max(0, int(std::lround(screen.height() * scale_))));
  if (pixels.isEmpty()) return {};
  if (stale_ || frame_.size() != pixels || screen.size != screenSize_ ||
      Screen::isStatusBarHidden() != statusBarHidden_) {
    request.everything = true;
  }
  if (request.everything) {
    redrawAll();
    return {screen};
  }
  std::vector<Rect> parts;
  // The picture moves first; a move that cannot be made whole pixels, or
  // would bring in what lies off the screen, is redrawn instead, and so is
  // every later one (it would move what the first left stale).
  bool moved = true;
  for (const PictureMove& m : request.moves) {
    moved = moved && movePicture(m.area, m.offset);
    if (!moved && m.area.intersects(screen)) parts.push_back(m.area.intersection(screen));
  }
  for (const Rect& r : request.areas) {
    const Rect onScreen = r.intersection(screen);
    if (!onScreen.isEmpty()) parts.push_back(onScreen);
  }
  std::vector<Rect> done;
  for (int round = 0; !parts.empty(); ++round) {
    if (round == kMaxRounds) {
      redrawAll();
      return {screen};
    }
    for (const Rect& part : merged(std::move(parts))) {
      redraw(part);
      done.push_back(part);
    }
    parts.clear();
    // A changed view whose tree's drawing now reaches past what was redrawn.
    for (const auto& weak : request.views) {
      const auto view = weak.lock();
      const auto drawn = view ? view->lastDrawnTreeArea() : std::nullopt;
      if (!drawn) continue;
      const Rect onScreen = drawn->intersection(screen);
      if (!onScreen.isEmpty() && !coveredBy(onScreen, done)) parts.push_back(onScreen);
    }
  }
  return done;
}

void ScreenCompositor::redrawAll() {
  const Rect screen = Screen::bounds();
  screenSize_ = screen.size;
  statusBarHidden_ = Screen::isStatusBarHidden();
  stale_ = false;
  const QSize pixels(int(std::lround(screen.width() * scale_)), int(std::lround(screen.height() * scale_)));
  if (frame_.size() != pixels) {
    frame_ = QImage(pixels, QImage::Format_RGB32);
    setPointDpi(frame_);
  }
  frame_.fill(Qt::black);
  frame_.setDevicePixelRatio(scale_);
  {
    QPainter painter(&frame_);
    QPainterContext context(painter);
    context.setScreenRender(true);
    Window::renderScreen(context);
  }
  frame_.setDevicePixelRatio(1);
}

namespace {
// A length in points as whole pixels at the scale, if it is one.
std::optional<int> wholePixels(double points, double scale) {
  constexpr double kNearWhole = 1e-6;
  const double pixels = points * scale;
  const double whole = std::round(pixels);
  if (!(std::fabs(pixels - whole) < kNearWhole) || std::fabs(whole) > 1e7) return std::nullopt;
  return static_cast<int>(whole);
}
}  // namespace

bool ScreenCompositor::movePicture(const Rect& area, Point offset) {
  const auto x0 = wholePixels(area.minX(), scale_), x1 = wholePixels(area.maxX(), scale_);
  const auto y0 = wholePixels(area.minY(), scale_), y1 = wholePixels(area.maxY(), scale_);
  const auto dx = wholePixels(offset.x, scale_), dy = wholePixels(offset.y, scale_);
  if (!x0 || !x1 || !y0 || !y1 || !dx || !dy) return false;
  if (*x0 < 0 || *y0 < 0 || *x1 > frame_.width() || *y1 > frame_.height() || *x1 <= *x0 || *y1 <= *y0) return false;
  const QRect r(*x0, *y0, *x1 - *x0, *y1 - *y0);
  const QRect to = r.translated(*dx, *dy).intersected(r);
  if (to.isEmpty()) return true;
  const QRect from = to.translated(-*dx, -*dy);
  const qsizetype bytes = qsizetype(to.width()) * 4;
  // Rows in the order that reads each before it is written over.
  const bool down = *dy > 0;
  for (int k = 0; k < to.height(); ++k) {
    const int row = down ? to.height() - 1 - k : k;
    uchar* target = frame_.scanLine(to.top() + row) + qsizetype(to.left()) * 4;
    const uchar* source = frame_.constScanLine(from.top() + row) + qsizetype(from.left()) * 4;
    std::memmove(target, source, static_cast<size_t>(bytes));
  }
  return true;
}

void ScreenCompositor::redraw(const Rect& part) {
  // Whole pixels, and one more around for smoothing at the edges.
  const int x0 = std::max(0, int(std::floor(part.minX() * scale_)) - 1);
  const int y0 = std::max(0, int(std::floor(part.minY() * scale_)) - 1);
  const int x1 = std::min(frame_.width(), int(std::ceil(part.maxX() * scale_)) + 1);
  const int y1 = std::min(frame_.height(), int(std::ceil(part.maxY() * scale_)) + 1);
  if (x1 <= x0 || y1 <= y0) return;
  const Rect area{x0 / scale_, y0 / scale_, (x1 - x0) / scale_, (y1 - y0) / scale_};
  frame_.setDevicePixelRatio(scale_);
  {
    QPainter painter(&frame_);
    painter.setClipRect(toQt(area));
    painter.fillRect(toQt(area), Qt::black);  // as a whole frame starts
    QPainterContext context(painter);
    context.setScreenRender(true);
    context.setRedrawArea(area);
    Window::renderScreen(context);
  }
  frame_.setDevicePixelRatio(1);
}

}  // namespace uikit
