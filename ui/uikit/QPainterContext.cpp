#include "ui/uikit/QPainterContext.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/uikit/QtConversions.h"

namespace uikit {

namespace {

QPainterPath toQPath(const Path& path, bool evenOdd) {
  QPainterPath q;
  q.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      case Path::Kind::MoveTo: q.moveTo(toQt(e.p1)); break;
      case Path::Kind::LineTo: q.lineTo(toQt(e.p1)); break;
      case Path::Kind::QuadTo: q.quadTo(toQt(e.p2), toQt(e.p1)); break;
      case Path::Kind::CurveTo: q.cubicTo(toQt(e.p2), toQt(e.p3), toQt(e.p1)); break;
      case Path::Kind::Close: q.closeSubpath(); break;
    }
  }
  return q;
}

void setStops(QGradient& g, const std::vector<GradientStop>& stops) {
  for (const auto& s : stops) g.setColorAt(std::clamp(s.location, 0.0, 1.0), toQt(s.color));
}

// Shaped single lines kept between frames: a redraw of an unchanged label
// does not lay its text out again. Main thread only, as all painting is.
class ShapedLines {
 public:
  // `fontKey` is the font's QFont::key(), made once per font.
  const QStaticText& get(const QString& line, const QFont& font, const QString& fontKey) {
    QString key = fontKey;
    key += QChar(0);
    key += line;
    if (auto it = index_.find(key); it != index_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      ++stats_.reused;
      return it->second->text;
    }
    Entry e{key, QStaticText(line)};
    e.text.setTextFormat(Qt::PlainText);
    e.text.prepare(QTransform(), font);
    ++stats_.shaped;
    order_.push_front(std::move(e));
    index_.emplace(order_.front().key, order_.begin());
    if (order_.size() > QPainterContext::kShapedTextBound) {
      index_.erase(order_.back().key);
      order_.pop_back();
    }
    stats_.held = order_.size();
    return order_.front().text;
  }
  QPainterContext::ShapedTextStats stats() const { return stats_; }
  void clear() {
    index_.clear();
    order_.clear();
    stats_ = {};
  }

 private:
  struct Entry {
    QString key;
    QStaticText text;
  };
  std::list<Entry> order_;  // most recently drawn first
  std::unordered_map<QString, std::list<Entry>::iterator> index_;
  QPainterContext::ShapedTextStats stats_;
};

ShapedLines& shapedLines() {
  static ShapedLines lines;
  return lines;
}

// A font as text is drawn with it, made once: building a QFont and its
// metrics costs more than drawing a short shaped line.
struct DrawingFont {
  QFont font;
  QFont onMeasureDevice;  // the font as shaped lines are laid out with
  QString key;
  QFontMetricsF metrics;
  explicit DrawingFont(const Font& f)
      : font(toQFont(f)),
        onMeasureDevice(font, measureDevice()),
        key(onMeasureDevice.key()),
        metrics(font, measureDevice()) {}
};

struct FontHash {
  std::size_t operator()(const Font& f) const {
    std::size_t h = std::hash<std::string>()(f.family);
    h ^= std::hash<double>()(f.pointSize) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h ^ (f.bold ? 0x5bd1e995u : 0);
  }
};

// Screens draw with a few dozen fonts; past this many the map starts over.
constexpr std::size_t kMostDrawingFonts = 256;

const DrawingFont& drawingFont(const Font& f) {
  static std::unordered_map<Font, std::unique_ptr<DrawingFont>, FontHash> fonts;  // main thread only
  if (auto it = fonts.find(f); it != fonts.end()) return *it->second;
  if (fonts.size() >= kMostDrawingFonts) fonts.clear();
  return *fonts.emplace(f, std::make_unique<DrawingFont>(f)).first->second;
}

Qt::TextElideMode elideMode(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead: return Qt::ElideLeft;
    case LineBreakMode::TruncateMiddle: return Qt::ElideMiddle;
    case LineBreakMode::TruncateTail: return Qt::ElideRight;
    default: return Qt::ElideNone;
  }
}

Qt::Alignment alignment(TextAlignment a) {
  switch (a) {
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

}  // namespace

QPainterContext::QPainterContext(QPainter& painter) : painter_(&painter) {
  painter_->setRenderHint(QPainter::Antialiasing, true);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Image QPainterContext::renderImage(Size size, double scale, bool opaque,
                                   const std::function<void(GraphicsContext&)>& draw) {
  if (!(scale > 0)) scale = 1;
  const int w = std::max(0, int(std::lround(size.width * scale)));
  const int h = std::max(0, int(std::lround(size.height * scale)));
  if (w == 0 || h == 0) return {};
  QImage image(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  image.fill(opaque ? Qt::black : Qt::transparent);
  setPointDpi(image);
  image.setDevicePixelRatio(scale);
  {
    QPainter painter(&image);
    QPainterContext context(painter);
    if (draw) draw(context);
  }
  image.setDevicePixelRatio(1);
  return Image(image, scale);
}

void QPainterContext::save() {
  painter_->save();
  saved_.push_back(state_);
}

QPainterContext::~QPainterContext() {
  while (!layers_.empty()) endTransparencyLayer();
}

void QPainterContext::restore() {
  // Unbalanced restores (also past the start of a layer) are ignored, as the platform does.
  if (saved_.empty() || (!layers_.empty() && saved_.size() <= layers_.back().savedFloor)) return;
  painter_->restore();
  state_ = std::move(saved_.back());
  saved_.pop_back();
}

void QPainterContext::concatTransform(const AffineTransform& t) { painter_->setTransform(toQt(t), true); }

AffineTransform QPainterContext::currentTransform() const { return fromQt(painter_->transform()); }

void QPainterContext::setAlpha(double alpha) { painter_->setOpacity(std::clamp(alpha, 0.0, 1.0)); }
double QPainterContext::alpha() const { return painter_->opacity(); }

void QPainterContext::beginTransparencyLayer(double alpha) {
  // The layer covers the whole device, so drawing outside the current clip
  // still composites under the clip the outer painter keeps.
  QPaintDevice* device = painter_->device();
  QSize pixels(1, 1);
  double ratio = 1;
  if (device && device->devType() == QInternal::Image) {
    const auto* image = static_cast<const QImage*>(device);
    pixels = image->size();
    ratio = image->devicePixelRatio();
  } else if (device) {
    ratio = device->devicePixelRatioF();
    pixels = QSize(int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)));
  }
  Layer layer;
  layer.image = std::make_unique<QImage>(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  layer.image->fill(Qt::transparent);
  setPointDpi(*layer.image);
  layer.image->setDevicePixelRatio(ratio);
  layer.painter = std::make_unique<QPainter>(layer.image.get());
  layer.painter->setRenderHints(painter_->renderHints());
  layer.painter->setTransform(painter_->transform());
  layer.outer = painter_;
  layer.alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
  layer.savedFloor = saved_.size();
  painter_ = layer.painter.get();
  layers_.push_back(std::move(layer));
}

void QPainterContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  while (saved_.size() > layers_.back().savedFloor) restore();
  Layer layer = std::move(layers_.back());
  layers_.pop_back();
  layer.painter->end();
  painter_ = layer.outer;
  painter_->save();
  painter_->resetTransform();
  painter_->setOpacity(painter_->opacity() * layer.alpha);
  painter_->drawImage(QPointF(0, 0), *layer.image);
  painter_->restore();
}

void QPainterContext::setFillColor(const Color& c) { state_.fill = c; }
void QPainterContext::setStrokeColor(const Color& c) { state_.stroke = c; }
void QPainterContext::setLineWidth(double width) { state_.lineWidth = width >= 0 ? width : 0; }
void QPainterContext::setLineDash(double phase, const std::vector<double>& lengths) {
  state_.dashPhase = phase;
  state_.dashes = lengths;
}
void QPainterContext::setLineCap(LineCap cap) { state_.cap = cap; }
void QPainterContext::setLineJoin(LineJoin join) { state_.join = join; }
void QPainterContext::setShouldAntialias(bool on) { painter_->setRenderHint(QPainter::Antialiasing, on); }
bool QPainterContext::shouldAntialias() const { return painter_->testRenderHint(QPainter::Antialiasing); }

void QPainterContext::applyPen() {
  QPen pen(toQt(state_.stroke));
  pen.setWidthF(state_.lineWidth);
  pen.setCapStyle(state_.cap == LineCap::Round ? Qt::RoundCap : state_.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
  pen.setJoinStyle(state_.join == LineJoin::Round ? Qt::RoundJoin : state_.join == LineJoin::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
  if (!state_.dashes.empty() && state_.lineWidth > 0) {
    // Qt measures dashes in pen widths.
    QList<qreal> pattern;
    for (double d : state_.dashes) pattern.push_back(std::max(d, 0.0) / state_.lineWidth);
    if (pattern.size() % 2) pattern.append(pattern);
    pen.setDashPattern(pattern);
    pen.setDashOffset(state_.dashPhase / state_.lineWidth);
  }
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
}

// Smoothing reaches at most a pixel past a shape's edge; a pen half its width.
constexpr double kSmoothing = 1;
// How far a glyph's ink may reach past its advance, in points.
constexpr double kInkOverhang = 2;
// Qt's pens cut a mitre at twice their width.
constexpr double kMiterLimit = 2;

// The part of the screen being redrawn, in user space with a margin the
// painter's clip cuts away, when user space is not turned or skewed: a
// shape cut to it paints the same pixels inside the clip. Qt would otherwise
// walk a large fill's every row (and hand them to its worker threads).
std::optional<Rect> QPainterContext::redrawPart() const {
  if (!redrawArea()) return std::nullopt;
  const AffineTransform t = currentTransform();
  AffineTransform back;
  if (t.b != 0 || t.c != 0 || !t.invert(back)) return std::nullopt;
  return back.apply(redrawArea()->insetBy(-2, -2));
}

void QPainterContext::fillRect(const Rect& r) {
  noteDrawn(r, kSmoothing);
  if (outsideRedraw(r, kSmoothing)) return;
  if (const auto part = redrawPart()) {
    painter_->fillRect(toQt(r.intersection(*part)), toQt(state_.fill));
    return;
  }
  painter_->fillRect(toQt(r), toQt(state_.fill));
}

void QPainterContext::strokeRect(const Rect& r) {
  noteDrawn(r, kSmoothing + state_.lineWidth);
  if (outsideRedraw(r, kSmoothing + state_.lineWidth)) return;
  // As four bands where it can be (a frame around a view, redrawn in part).
  if (r.width() >= 0 && r.height() >= 0 && strokeRects(Path::rect(r))) return;
  applyPen();
  painter_->drawRect(toQt(r));
}

namespace {
// Whether no curve of `path` comes near `part`: cutting a path flattens its
// curves, which would change the pixels they smooth there.
bool curvesClearOf(const QPainterPath& path, const Rect& part) {
  const QRectF near = toQt(part.insetBy(-kSmoothing, -kSmoothing));
  for (int i = 1; i + 2 < path.elementCount(); ++i) {
    if (!path.elementAt(i).isCurveTo()) continue;
    // The curve lies within the bounds of its start and control points.
    double minX = path.elementAt(i - 1).x, maxX = minX, minY = path.elementAt(i - 1).y, maxY = minY;
    for (int k = i; k <= i + 2; ++k) {
      minX = std::min(minX, path.elementAt(k).x);
      maxX = std::max(maxX, path.elementAt(k).x);
      minY = std::min(minY, path.elementAt(k).y);
      maxY = std::max(maxY, path.elementAt(k).y);
    }
    if (maxX >= near.left() && minX <= near.right() && maxY >= near.top() && minY <= near.bottom()) return false;
  }
  return true;
}
}  // namespace

void QPainterContext::fillPath(const Path& p, bool evenOdd) {
  if (!evenOdd && fillRects(p)) return;
  QPainterPath path = toQPath(p, evenOdd);
  const Rect bounds = fromQt(path.controlPointRect());
  if (drawnArea()) noteDrawn(bounds, kSmoothing);
  if (outsideRedraw(bounds, kSmoothing)) return;
  // A simple shape much larger than the part redrawn (a panel's rounded
  // background) is cut to that part first, where no curve reaches it.
  if (const auto part = redrawPart();
      part && path.elementCount() <= 64 && !(part->unionWith(bounds) == *part) && curvesClearOf(path, *part)) {
    QPainterPath cut;
    cut.addRect(toQt(*part));
    path = path.intersected(cut);
  }
  painter_->fillPath(path, toQt(state_.fill));
}

void QPainterContext::strokePath(const Path& p) {
  if (strokeRects(p) || strokeSegments(p)) return;
  const QPainterPath path = toQPath(p, false);
  // Miter joins reach up to twice the line width out.
  const Rect bounds = fromQt(path.controlPointRect());
  if (drawnArea()) noteDrawn(bounds, kSmoothing + 2 * state_.lineWidth);
  if (outsideRedraw(bounds, kSmoothing + 2 * state_.lineWidth)) return;
  applyPen();
  painter_->drawPath(path);
}

namespace {

// The rectangles of a path made only of closed axis-aligned rectangles (a
// move, three lines, an optional line back, a close), of no negative size
// (a flat one is a line: stroked, it still shows); false for any other path.
bool rectanglesOf(const Path& p, std::vector<QRectF>& out) {
  using K = Path::Kind;
  const auto& e = p.elements();
  size_t i = 0;
  while (i < e.size()) {
    if (i + 4 >= e.size() || e[i].kind != K::MoveTo || e[i + 1].kind != K::LineTo || e[i + 2].kind != K::LineTo ||
        e[i + 3].kind != K::LineTo)
      return false;
    const Point a = e[i].p1, b = e[i + 1].p1, c = e[i + 2].p1, d = e[i + 3].p1;
    size_t next = i + 4;
    if (e[next].kind == K::LineTo) {
      if (e[next].p1.x != a.x || e[next].p1.y != a.y) return false;
      ++next;
    }
    if (next >= e.size() || e[next].kind != K::Close) return false;
    const bool across = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
    const bool down = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
    if (!across && !down) return false;
    const QRectF r = QRectF(QPointF(a.x, a.y), QPointF(c.x, c.y)).normalized();
    if (!(r.width() >= 0 && r.height() >= 0) || !std::isfinite(r.width()) || !std::isfinite(r.height())) return false;
    out.push_back(r);
    i = next + 1;
  }
  return !out.empty();
}

// How far, in device pixels, a polyline's drawn path may stray from a point
// it leaves out: no pixel's colour tells the difference.
constexpr double kUnseenDeviation = 0.2;

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  double t = length2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = p.x() - (a.x() + d.x() * t), dy = p.y() - (a.y() + d.y() * t);
  return dx * dx + dy * dy;
}

// No segment drawn in place of several is longer than this, in device
// pixels: a change of one point moves the line no further from it, so a
// part of the picture redrawn around that point stays true to the rest.
constexpr double kLongestMerge = 6;

// Leaves out the points of a polyline that lie within `tolerance` of the
// straight line between the points kept around them, where segments are
// shorter than `longest`: a line of more points than pixels drawn in fewer
// segments, the same to the eye (each segment costs the rasteriser about as
// much as a long one).
void keepVisiblePoints(std::vector<QPointF>& points, double tolerance, double longest) {
  if (!(tolerance > 0) || !(longest > 0)) return;
  std::vector<QPointF> kept{points.front()};
  size_t anchor = 0;
  for (size_t k = 2; k < points.size(); ++k) {
    const QPointF chord = points[k] - points[anchor];
    bool straight = chord.x() * chord.x() + chord.y() * chord.y() <= longest * longest;
    for (size_t m = anchor + 1; straight && m < k; ++m)
      straight = squaredDistanceToSegment(points[m], points[anchor], points[k]) <= tolerance * tolerance;
    if (!straight) {
      anchor = k - 1;
      kept.push_back(points[anchor]);
    }
  }
  kept.push_back(points.back());
  points.swap(kept);
}

}  // namespace

// Painting a shape twice is only invisible when nothing shows through it.
bool QPainterContext::paintsOpaque(const Color& c) const {
  return toQt(c).alpha() == 255 && painter_->opacity() >= 1;
}

bool QPainterContext::fillRects(const Path& p) {
  if (!paintsOpaque(state_.fill)) return false;
  std::vector<QRectF> rects;
  if (!rectanglesOf(p, rects)) return false;
  const QColor color = toQt(state_.fill);
  const auto part = redrawPart();
  for (const QRectF& r : rects) {
    if (r.isEmpty()) continue;  // fills nothing
    noteDrawn(fromQt(r), kSmoothing);
    if (outsideRedraw(fromQt(r), kSmoothing)) continue;
    painter_->fillRect(part ? r.intersected(toQt(*part)) : r, color);
  }
  return true;
}

// A solid mitred outline of a rectangle is the rectangle grown by half the
// line width, less the rectangle shrunk by as much: four bands, none
// overlapping, so the stroke costs four rectangle fills.
bool QPainterContext::strokeRects(const Path& p) {
  const double w = state_.lineWidth;
  if (!(w > 0) || !state_.dashes.empty() || state_.join != LineJoin::Miter || !paintsOpaque(state_.stroke))
    return false;
  std::vector<QRectF> rects;
  if (!rectanglesOf(p, rects)) return false;
  // A dot is the general stroker's business.
  if (std::any_of(rects.begin(), rects.end(), [](const QRectF& r) { return r.width() == 0 && r.height() == 0; }))
    return false;
  const QColor color = toQt(state_.stroke);
  const double h = w / 2;
  for (const QRectF& r : rects) {
    if (r.width() == 0 || r.height() == 0) {
      // A flat rectangle turns back on itself at both ends: a line whose
      // mitres, cut at the pen's limit (twice its width), reach that far on.
      const double reach = kMiterLimit * w;
      const QRectF line = r.height() == 0 ? QRectF(r.left() - reach, r.top() - h, r.width() + 2 * reach, w)
                                          : QRectF(r.left() - h, r.top() - reach, w, r.height() + 2 * reach);
      noteDrawn(fromQt(line), kSmoothing);
      if (!outsideRedraw(fromQt(line), kSmoothing)) painter_->fillRect(line, color);
      continue;
    }
    const QRectF outer = r.adjusted(-h, -h, h, h);
    noteDrawn(fromQt(outer), kSmoothing);
    if (outsideRedraw(fromQt(outer), kSmoothing)) continue;
    if (r.width() <= w || r.height() <= w) {
      painter_->fillRect(outer, color);
      continue;
    }
    const QRectF bands[] = {
        QRectF(outer.left(), outer.top(), outer.width(), w), QRectF(outer.left(), r.bottom() - h, outer.width(), w),
        QRectF(outer.left(), r.top() + h, w, r.height() - w), QRectF(r.right() - h, r.top() + h, w, r.height() - w)};
    for (const QRectF& band : bands)
      if (!outsideRedraw(fromQt(band), kSmoothing)) painter_->fillRect(band, color);
  }
  return true;
}

namespace {

// Below this many segments a line costs less to draw than to keep.
constexpr std::size_t kLeastKeptSegments = 48;
// Lines drawn whole once and remembered, to be kept if drawn so again.
constexpr std::size_t kSeenBound = 32;

struct KeptStroke {
  std::uint64_t hash = 0;
  std::vector<QLineF> lines;
  QRgb color = 0;
  double width = 0;
  bool square = false;
  bool smooth = false;
  QTransform device;
  QRect pixels;  // where the line's image lands, in device pixels
  // Only the parts of that image the line crosses, each with where it lies
  // in the image: a thin line across a landscape pane crosses a small share
  // of its bounds, and only that share is held.
  std::vector<std::pair<QRect, QImage>> inked;
  std::size_t bytes = 0;
};

// The blocks of a clear image something was drawn on, those of a row of
// blocks side by side as one: a thin line crosses a small share of its
// bounds, and only that share is copied.
std::vector<QRect> inkedParts(const QImage& image) {
  constexpr int kBlock = 32;
  std::vector<QRect> parts;
  for (int top = 0; top < image.height(); top += kBlock) {
    const int rows = std::min(kBlock, image.height() - top);
    int runStart = -1;
    // One step past the last block closes the last run.
    for (int left = 0; left < image.width() + kBlock; left += kBlock) {
      bool inked = false;
      if (left < image.width()) {
        const int columns = std::min(kBlock, image.width() - left);
        for (int y = top; y < top + rows && !inked; ++y) {
          const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + left;
          for (int x = 0; x < columns; ++x) {
            if (line[x] != 0) {
              inked = true;
              break;
            }
          }
        }
      }
      if (inked && runStart < 0) runStart = left;
      if (!inked && runStart >= 0) {
        parts.emplace_back(runStart, top, std::min(left, image.width()) - runStart, rows);
        runStart = -1;
      }
    }
  }
  return parts;
}

class KeptStrokes {
 public:
  std::list<KeptStroke> order;  // most recently drawn first
  std::deque<std::uint64_t> seen;
  QPainterContext::KeptStrokeStats stats;

  void trim() {
    while (stats.bytes > QPainterContext::kKeptStrokeBytes && !order.empty()) {
      stats.bytes -= order.back().bytes;
      order.pop_back();
    }
  }
};

KeptStrokes& keptStrokes() {
  static KeptStrokes kept;
  return kept;
}

std::uint64_t mixed(std::uint64_t h, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

QPainterContext::KeptStrokeStats QPainterContext::keptStrokeStats() { return keptStrokes().stats; }

void QPainterContext::forgetKeptStrokes() {
  auto& kept = keptStrokes();
  kept.order.clear();
  kept.seen.clear();
  kept.stats = {};
}

// The line's pixels drawn onto a clear image of its device pixels, with the
// painter's own device transform moved by whole pixels (so every edge falls
// on the pixel grid as it would here), then copied onto the device one to
// one under the painter's clip.
bool QPainterContext::drawKeptLines(const std::vector<QLineF>& lines, const QColor& color, double width, bool square,
                                    const QRectF& bounds) {
  if (lines.size() < kLeastKeptSegments || painter_->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform device = painter_->deviceTransform();
  if (device.type() > QTransform::TxScale) return false;
  const bool smooth = painter_->testRenderHint(QPainter::Antialiasing);
  std::uint64_t hash = mixed(mixed(mixed(0, width), double(color.rgba())), square ? 1.0 : 2.0);
  hash = mixed(hash, smooth ? 1.0 : 2.0);
  for (double v : {device.m11(), device.m22(), device.dx(), device.dy()}) hash = mixed(hash, v);
  // A segment that starts where the one before ended adds its end only.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QLineF& l = lines[i];
    if (i == 0 || l.x1() != lines[i - 1].x2() || l.y1() != lines[i - 1].y2()) hash = mixed(mixed(hash, l.x1()), l.y1());
    hash = mixed(mixed(hash, l.x2()), l.y2());
  }
  auto& kept = keptStrokes();
  auto same = [&](const KeptStroke& k) {
    return k.hash == hash && k.color == color.rgba() && k.width == width && k.square == square && k.smooth == smooth &&
           k.device == device && k.lines == lines;
  };
  auto it = std::find_if(kept.order.begin(), kept.order.end(), same);
  if (it == kept.order.end()) {
    // A part redrawn (a push's newest bar) draws only what it crosses.
    const QRectF reach = device.mapRect(bounds).adjusted(-width * 2 - 2, -width * 2 - 2, width * 2 + 2, width * 2 + 2);
    if (const auto part = redrawPart(); part && !device.mapRect(toQt(*part)).contains(reach)) return false;
    if (auto s = std::find(kept.seen.begin(), kept.seen.end(), hash); s != kept.seen.end()) {
      kept.seen.erase(s);
    } else {
      kept.seen.push_back(hash);
      if (kept.seen.size() > kSeenBound) kept.seen.pop_front();
      return false;
    }
    const QPaintDevice* target = painter_->device();
    QRect pixels = reach.toAlignedRect();
    if (target) pixels = pixels.intersected(QRect(0, 0, target->width(), target->height()));
    if (pixels.isEmpty()) return false;
    KeptStroke k{hash, lines, color.rgba(), width, square, smooth, device, pixels, {}, 0};
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter onImage(&image);
      onImage.setRenderHint(QPainter::Antialiasing, smooth);
      onImage.setTransform(device * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
      QPen pen(color);
      pen.setWidthF(width);
      pen.setCapStyle(square ? Qt::SquareCap : Qt::FlatCap);
      onImage.setPen(pen);
      onImage.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    for (const QRect& r : inkedParts(image)) {
      k.inked.emplace_back(r, image.copy(r));
      k.bytes += std::size_t(k.inked.back().second.sizeInBytes());
    }
    kept.stats.bytes += k.bytes;
    ++kept.stats.kept;
    kept.order.push_front(std::move(k));
    kept.trim();
    if (kept.order.empty()) return false;
    it = kept.order.begin();
  } else {
    kept.order.splice(kept.order.begin(), kept.order, it);
    it = kept.order.begin();
    ++kept.stats.copied;
  }
  // One to one onto device pixels: the world transform undone, what is
  // left must be a plain scale.
  painter_->save();
  painter_->setWorldTransform(QTransform());
  const QTransform base = painter_->deviceTransform();
  const bool plain =
      base.type() <= QTransform::TxScale && base.dx() == 0 && base.dy() == 0 && base.m11() > 0 && base.m22() > 0;
  if (plain) {
    const QRect& px = it->pixels;
    for (const auto& [r, piece] : it->inked) {
      const QRectF onDevice(px.x() + r.x(), px.y() + r.y(), r.width(), r.height());
      painter_->drawImage(QRectF(onDevice.x() / base.m11(), onDevice.y() / base.m22(), onDevice.width() / base.m11(),
                                 onDevice.height() / base.m22()),
                          piece, QRectF(0, 0, r.width(), r.height()));
    }
  }
  painter_->restore();
  return plain;
}

// Open polylines drawn as separate segments: Qt rasterises a lone segment
// directly, while a long stroked path goes through its general stroker and
// costs several times as much. Square caps inside a polyline cover its
// joins as a miter would at the angles charts turn through; the ends keep
// the path's cap.
bool QPainterContext::strokeSegments(const Path& p) {
  using K = Path::Kind;
  const double w = state_.lineWidth;
  if (!(w > 0) || !state_.dashes.empty() || state_.cap == LineCap::Round || state_.join != LineJoin::Miter ||
      !paintsOpaque(state_.stroke))
    return false;
  const auto& e = p.elements();
  if (e.size() < 2) return false;
  std::vector<QLineF> lines;
  std::vector<std::pair<size_t, size_t>> polylines;  // [first, last] segment of each
  lines.reserve(e.size());
  std::vector<QPointF> points;
  // A fifth of a device pixel, in user space.
  const QTransform device = painter_->deviceTransform();
  const double pixels = std::sqrt(std::fabs(device.determinant()));
  const double tolerance = pixels > 0 && std::isfinite(pixels) ? kUnseenDeviation / pixels : 0;
  const double longest = pixels > 0 && std::isfinite(pixels) ? kLongestMerge / pixels : 0;
  bool joined = false;
  size_t i = 0;
  while (i < e.size()) {
    if (e[i].kind != K::MoveTo) return false;
    size_t end = i + 1;
    while (end < e.size() && e[end].kind == K::LineTo) ++end;
    if (end == i + 1 || (end < e.size() && e[end].kind != K::MoveTo)) return false;
    const size_t first = lines.size();
    points.clear();
    for (size_t k = i; k < end; ++k) {
      const QPointF to = toQt(e[k].p1);
      if (!std::isfinite(to.x()) || !std::isfinite(to.y())) return false;
      if (points.empty() || to != points.back()) points.push_back(to);
    }
    if (points.size() > 2) keepVisiblePoints(points, tolerance, longest);
    for (size_t k = 1; k < points.size(); ++k) lines.emplace_back(points[k - 1], points[k]);
    if (lines.size() == first) return false;  // a dot: its caps are the general stroker's business
    polylines.emplace_back(first, lines.size() - 1);
    joined = joined || lines.size() - first > 1;
    i = end;
  }
  // Past a couple of points a sharp turn would show the caps' corner where
  // a miter has its point: such lines take the general stroker.
  constexpr double kWidestJoined = 2;
  if (joined && w > kWidestJoined) return false;
  const bool butt = state_.cap == LineCap::Butt;
  if (butt && joined) {
    // Square ends reach half the width past the ends of each polyline: pull them back.
    const double half = w / 2;
    for (const auto& [first, last] : polylines) {
      QLineF& head = lines[first];
      QLineF& tail = lines[last];
      const double need = first == last ? w : half;
      if (!(head.length() > need) || !(tail.length() > need)) return false;
      head.setP1(head.pointAt(half / head.length()));
      tail.setP2(tail.pointAt(1 - half / tail.length()));
    }
  }
  double left = lines.front().x1(), right = left, top = lines.front().y1(), bottom = top;
  bool upright = true;
  for (const QLineF& l : lines) {
    const double x0 = std::min(l.x1(), l.x2()), x1 = std::max(l.x1(), l.x2());
    const double y0 = std::min(l.y1(), l.y2()), y1 = std::max(l.y1(), l.y2());
    left = x0 < left ? x0 : left;
    right = x1 > right ? x1 : right;
    top = y0 < top ? y0 : top;
    bottom = y1 > bottom ? y1 : bottom;
    upright = upright && (l.x1() == l.x2() || l.y1() == l.y2());
  }
  const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
  noteDrawn(fromQt(bounds), kSmoothing + w);
  if (outsideRedraw(fromQt(bounds), kSmoothing + w)) return true;
  // A segment's stroke is its rectangle turned along it, the square ends
  // reaching half the width past its points. Qt strokes each line of a
  // list on its own, through its general stroker: upright ones (a grid, a
  // bar, a wick) are filled as the rectangles they are, at a fraction of
  // that cost.
  const bool square = !(butt && !joined);
  const double h = w / 2;
  const QColor color = toQt(state_.stroke);
  const auto part = redrawPart();
  if (upright) {
    for (const QLineF& l : lines) {
      const double along = square ? h : 0;
      QRectF r = QRectF(l.p1(), l.p2()).normalized();
      r = l.x1() == l.x2() ? r.adjusted(-h, -along, h, along) : r.adjusted(-along, -h, along, h);
      if (outsideRedraw(fromQt(r), kSmoothing)) continue;
      painter_->fillRect(part ? r.intersected(toQt(part->insetBy(-kSmoothing, -kSmoothing))) : r, color);
    }
    return true;
  }
  if (drawKeptLines(lines, color, w, square, bounds)) return true;
  if (const auto& area = redrawArea()) {
    // Each segment is drawn on its own: one whose ink lies wholly outside
    // the part redrawn (a strip a pan brought in) changes none of its
    // pixels. Nothing to leave out where the part holds the whole line.
    const AffineTransform t = currentTransform();
    const double reach = w + kSmoothing;
    const Rect whole = t.apply(fromQt(bounds).insetBy(-reach, -reach));
    AffineTransform inverse;
    if (area->unionWith(whole) == *area) {
      // Nothing to leave out.
    } else if (t.b == 0 && t.c == 0 && t.invert(inverse)) {
      // Upright: the part taken back to the line's own space once, each
      // segment's box tested there (a segment's ink ends well inside its
      // reach, so one that grazes the edge changes no pixel either way).
      const Rect user = inverse.apply(*area).insetBy(-reach, -reach);
      const double x0 = user.minX(), x1 = user.maxX(), y0 = user.minY(), y1 = user.maxY();
      std::erase_if(lines, [&](const QLineF& l) {
        const double left = std::min(l.x1(), l.x2()), right = std::max(l.x1(), l.x2());
        const double top = std::min(l.y1(), l.y2()), bottom = std::max(l.y1(), l.y2());
        return !(right >= x0 && left <= x1 && bottom >= y0 && top <= y1);
      });
    } else {
      std::erase_if(lines, [&](const QLineF& l) {
        return !t.apply(fromQt(QRectF(l.p1(), l.p2()).normalized()).insetBy(-reach, -reach)).intersects(*area);
      });
    }
    if (lines.empty()) return true;
  }
  QPen pen(color);
  pen.setWidthF(w);
  pen.setCapStyle(square ? Qt::SquareCap : Qt::FlatCap);
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawLines(lines.data(), static_cast<int>(lines.size()));
  return true;
}

void QPainterContext::clipToRect(const Rect& r) { painter_->setClipRect(toQt(r), Qt::IntersectClip); }

void QPainterContext::clipToPath(const Path& p) { painter_->setClipPath(toQPath(p, false), Qt::IntersectClip); }

void QPainterContext::fillClip(const QBrush& brush) {
  // Everything the clip lets through, in user space.
  QRectF area = painter_->hasClipping() ? painter_->clipBoundingRect()
                                       : painter_->transform().inverted().mapRect(QRectF(painter_->viewport()));
  noteDrawn(fromQt(area), kSmoothing);
  painter_->fillRect(area, brush);
}

void QPainterContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end) {
  QLinearGradient g(toQt(start), toQt(end));
  setStops(g, stops);
  fillClip(QBrush(g));
}

// The shape filled with the gradient brush at once: Qt turns a clip path
// into spans row by row, several times the cost of filling the same shape.
void QPainterContext::fillPathWithLinearGradient(const Path& p, const std::vector<GradientStop>& stops, Point start,
                                                 Point end) {
  const QPainterPath path = toQPath(p, false);
  const Rect bounds = fromQt(path.controlPointRect());
  noteDrawn(bounds, kSmoothing);
  if (outsideRedraw(bounds, kSmoothing)) return;
  QLinearGradient g(toQt(start), toQt(end));
  setStops(g, stops);
  painter_->fillPath(path, QBrush(g));
}

void QPainterContext::drawRadialGradient(const std::vector<GradientStop>& stops, Point centre, double radius) {
  QRadialGradient g(toQt(centre), radius);
  setStops(g, stops);
  fillClip(QBrush(g));
}

void QPainterContext::drawImage(const Image& image, const Rect& r) {
  const QImage* pixels = image.qimage();
  if (!pixels || r.isEmpty()) return;
  noteDrawn(r, kSmoothing);
  if (outsideRedraw(r, kSmoothing)) return;
  const double s = image.scale();
  const Size size = image.size();
  const double left = image.leftCapWidth(), top = image.topCapHeight();
  if (left <= 0 && top <= 0) {
    // Only the part redrawn, of a picture that reaches well past it (a
    // screen's backdrop), and the same part of its pixels.
    const auto part = redrawPart();
    const Rect shown = part ? r.intersection(*part) : r;
    if (part && !(shown == r) && !shown.isEmpty()) {
      const double fx = pixels->width() / r.width(), fy = pixels->height() / r.height();
      painter_->drawImage(
          toQt(shown), *pixels,
          QRectF((shown.x() - r.x()) * fx, (shown.y() - r.y()) * fy, shown.width() * fx, shown.height() * fy));
      return;
    }
    painter_->drawImage(toQt(r), *pixels, QRectF(0, 0, pixels->width(), pixels->height()));
    return;
  }
  // Columns and rows of the nine parts, in points of the image and of the target.
  auto cuts = [](double cap, double source, double target, double out[4], double in[4]) {
    if (cap <= 0 || cap + 1 > source || target < source - 1) {
      out[0] = in[0] = 0;
      out[1] = out[2] = 0, in[1] = in[2] = 0;  // no fixed caps: one stretched part
      out[3] = target, in[3] = source;
      return;
    }
    const double end = source - cap - 1;
    out[0] = 0, out[1] = cap, out[2] = target - end, out[3] = target;
    in[0] = 0, in[1] = cap, in[2] = cap + 1, in[3] = source;
  };
  double tx[4], sx[4], ty[4], sy[4];
  cuts(left, size.width, r.width(), tx, sx);
  cuts(top, size.height, r.height(), ty, sy);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF target(r.x() + tx[col], r.y() + ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
      const QRectF source(sx[col] * s, sy[row] * s, (sx[col + 1] - sx[col]) * s, (sy[row + 1] - sy[row]) * s);
      if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0) continue;
      if (outsideRedraw(fromQt(target), kSmoothing)) continue;
      painter_->drawImage(target, *pixels, source);
    }
  }
}

void QPainterContext::drawText(const std::string& utf8, const Rect& r, const TextStyle& style) {
  if (utf8.empty() || r.width() <= 0) return;
  const DrawingFont& drawing = drawingFont(style.font);
  const QFont& font = drawing.font;
  const QFontMetricsF& metrics = drawing.metrics;
  // Made only for text that reaches the part redrawn.
  std::optional<QString> converted;
  const auto text = [&]() -> const QString& {
    if (!converted) converted = QString::fromStdString(utf8);
    return *converted;
  };
  auto paint = [&](const QColor& color, double dx, double dy) {
    const QRectF box = toQt(r).translated(dx, dy);
    if (style.numberOfLines == 1) {
      const QRectF clip(box.x(), box.y(), box.width(), std::max(box.height(), metrics.height()));
      noteDrawn(fromQt(clip), kSmoothing);
      if (outsideRedraw(fromQt(clip), kSmoothing)) return;
      painter_->setFont(font);
      painter_->setPen(color);
      QString line = text().section('\n', 0, 0);
      const auto mode = elideMode(style.lineBreak);
      // A line that fits (as measured, and remembered, by the font) is not cut.
      const bool fits = line.size() == text().size() && style.font.sizeOfText(utf8).width <= box.width();
      if (mode != Qt::ElideNone && !fits) line = metrics.elidedText(line, mode, box.width());
      // The clip lets a line keep its full height in a shorter box (an
      // 18-point CJK line is 26 points high); Qt would clip to the box.
      if (line.contains(QChar('\t')) || line.contains(QChar(0x2028)) || line.contains(QChar(0x2029))) {
        painter_->save();
        painter_->setClipRect(clip, Qt::IntersectClip);
        painter_->drawText(box, int(alignment(style.alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                           line);
        painter_->restore();
        return;
      }
      const QStaticText& shaped = shapedLines().get(line, drawing.onMeasureDevice, drawing.key);
      const double width = shaped.size().width();
      double x = box.x();
      if (style.alignment == TextAlignment::Right) x = box.right() - width;
      if (style.alignment == TextAlignment::Center) x = box.x() + (box.width() - width) / 2;
      // A line well inside its box across cuts nothing there, and none of
      // it reaches below the clip: drawn without one (saving the painter's
      // state costs about as much as the text).
      if (x - kInkOverhang >= clip.left() && x + width + kInkOverhang <= clip.right()) {
        painter_->drawStaticText(QPointF(x, box.y()), shaped);
        return;
      }
      painter_->save();
      painter_->setClipRect(clip, Qt::IntersectClip);
      painter_->drawStaticText(QPointF(x, box.y()), shaped);
      painter_->restore();
      return;
    }
    QRectF limited = box;
    if (style.numberOfLines > 0) limited.setHeight(std::min(box.height(), metrics.height() * style.numberOfLines));
    const int wrap = style.lineBreak == LineBreakMode::CharWrap ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    noteDrawn(fromQt(limited), kSmoothing);
    if (outsideRedraw(fromQt(limited), kSmoothing)) return;
    painter_->setFont(font);
    painter_->setPen(color);
    painter_->save();
    painter_->setClipRect(limited, Qt::IntersectClip);
    painter_->drawText(limited, int(alignment(style.alignment) | Qt::AlignTop) | wrap, text());
    painter_->restore();
  };
  if (!style.shadowColor.isClear()) paint(toQt(style.shadowColor), style.shadowOffset.width, style.shadowOffset.height);
  paint(toQt(style.color), 0, 0);
}

QPainterContext::ShapedTextStats QPainterContext::shapedTextStats() { return shapedLines().stats(); }

void QPainterContext::forgetShapedText() { shapedLines().clear(); }

}  // namespace uikit
