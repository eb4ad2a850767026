#pragma once

// The QPainter backend of the graphics context. It draws on a painter that
// the caller has begun; the painter's own state is saved and restored with
// ours. renderImage() makes a context over a fresh image.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ui/uikit/GraphicsContext.h"

class QBrush;
class QColor;
class QImage;
class QLineF;
class QPainter;
class QRectF;

namespace uikit {

class QPainterContext final : public GraphicsContext {
 public:
  explicit QPainterContext(QPainter& painter);
  // Composites any layer still open.
  ~QPainterContext() override;

  // Draws with `draw` into a new image of `size` points at `scale` pixels a
  // point; transparent unless `opaque` (then it starts black).
  static Image renderImage(Size size, double scale, bool opaque, const std::function<void(GraphicsContext&)>& draw);

  void save() override;
  void restore() override;
  void concatTransform(const AffineTransform& t) override;
  AffineTransform currentTransform() const override;
  void setAlpha(double alpha) override;
  double alpha() const override;
  void beginTransparencyLayer(double alpha) override;
  void endTransparencyLayer() override;
  void setFillColor(const Color& c) override;
  void setStrokeColor(const Color& c) override;
  void setLineWidth(double width) override;
  void setLineDash(double phase, const std::vector<double>& lengths) override;
  void setLineCap(LineCap cap) override;
  void setLineJoin(LineJoin join) override;
  void setShouldAntialias(bool on) override;
  bool shouldAntialias() const override;
  void fillRect(const Rect& r) override;
  void strokeRect(const Rect& r) override;
  void fillPath(const Path& p, bool evenOdd) override;
  void strokePath(const Path& p) override;
  void clipToRect(const Rect& r) override;
  void clipToPath(const Path& p) override;
  void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end) override;
  void fillPathWithLinearGradient(const Path& p, const std::vector<GradientStop>& stops, Point start,
                                  Point end) override;
  void drawRadialGradient(const std::vector<GradientStop>& stops, Point centre, double radius) override;
  void drawImage(const Image& image, const Rect& r) override;
  void drawText(const std::string& utf8, const Rect& r, const TextStyle& style) override;

  // Single lines of text stay shaped between frames, the least recently drawn
  // let go beyond the bound.
  static constexpr std::size_t kShapedTextBound = 512;
  struct ShapedTextStats {
    std::size_t shaped = 0;  // lines laid out anew
    std::size_t reused = 0;  // lines drawn from the kept shapes
    std::size_t held = 0;
  };
  static ShapedTextStats shapedTextStats();
  static void forgetShapedText();

  // A long smoothed line drawn whole twice alike (a moving average while
  // nothing moves) keeps its pixels: the next time it is the same, they
  // are copied instead of rasterised again. Bounded in bytes.
  static constexpr std::size_t kKeptStrokeBytes = std::size_t(24) << 20;
  struct KeptStrokeStats {
    std::size_t kept = 0;    // lines whose pixels were kept
    std::size_t copied = 0;  // lines drawn from kept pixels
    std::size_t bytes = 0;
  };
  static KeptStrokeStats keptStrokeStats();
  static void forgetKeptStrokes();

 private:
  std::optional<Rect> redrawPart() const;
  struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    double dashPhase = 0;
    std::vector<double> dashes;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
  };
  void applyPen();
  // Fast forms of fillPath and strokePath for the shapes charts draw by the
  // hundred; false when the path is not one of them (nothing drawn).
  bool fillRects(const Path& p);
  bool strokeRects(const Path& p);
  bool strokeSegments(const Path& p);
  bool paintsOpaque(const Color& c) const;
  bool drawKeptLines(const std::vector<QLineF>& lines, const QColor& color, double width, bool square,
                     const QRectF& bounds);
  void fillClip(const QBrush& brush);

  struct Layer {
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;  // ends before its image goes
    QPainter* outer = nullptr;
    double alpha = 1;
    std::size_t savedFloor = 0;
  };

  QPainter* painter_;  // the painter drawn on now: the caller's or the top layer's
  State state_;
  std::vector<State> saved_;
  std::vector<Layer> layers_;
};

}  // namespace uikit
