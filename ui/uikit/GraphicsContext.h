#pragma once

// The drawing surface handed to drawRect and to every drawn control: the
// subset of 2-D drawing the screens use, in points, with a graphics state
// stack. QPainterContext is the one backend.

#include <optional>
#include <string>
#include <vector>

#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Path.h"

namespace uikit {

enum class TextAlignment { Left, Center, Right };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct GradientStop {
  double location = 0;  // 0 to 1
  Color color;
};

struct TextStyle {
  Font font = Font::systemFont(17);
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreak = LineBreakMode::TruncateTail;
  int numberOfLines = 1;  // 0: as many as fit
  Color shadowColor;      // clear: no shadow
  Size shadowOffset{0, -1};
};

class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;

  virtual void save() = 0;
  virtual void restore() = 0;

  virtual void concatTransform(const AffineTransform& t) = 0;
  virtual AffineTransform currentTransform() const = 0;
  void translate(double x, double y) { concatTransform(AffineTransform::translation(x, y)); }
  void scale(double sx, double sy) { concatTransform(AffineTransform::scale(sx, sy)); }
  void rotate(double radians) { concatTransform(AffineTransform::rotation(radians)); }

  // The global alpha, multiplied into everything drawn.
  virtual void setAlpha(double alpha) = 0;
  virtual double alpha() const = 0;

  // What is drawn between begin and end is composited once, at `alpha`, so
  // overlapping parts of a faded group do not show through one another.
  // Inside, alpha starts at 1; layers nest; saves left open are closed at end.
  virtual void beginTransparencyLayer(double alpha) = 0;
  virtual void endTransparencyLayer() = 0;

  virtual void setFillColor(const Color& c) = 0;
  virtual void setStrokeColor(const Color& c) = 0;
  virtual void setLineWidth(double width) = 0;
  // Dash lengths in points; an empty list draws solid lines.
  virtual void setLineDash(double phase, const std::vector<double>& lengths) = 0;
  virtual void setLineCap(LineCap cap) = 0;
  virtual void setLineJoin(LineJoin join) = 0;
  // Smoothing of the edges of shapes (text keeps its own); part of the saved
  // state, on at the start. Off, edges snap to whole pixels: shapes already
  // on pixel edges look the same and draw faster.
  virtual void setShouldAntialias(bool on) = 0;
  virtual bool shouldAntialias() const = 0;

  virtual void fillRect(const Rect& r) = 0;
  virtual void strokeRect(const Rect& r) = 0;
  virtual void fillPath(const Path& p, bool evenOdd = false) = 0;
  virtual void strokePath(const Path& p) = 0;
  void strokeLine(Point from, Point to) {
    Path p;
    p.moveTo(from);
    p.lineTo(to);
    strokePath(p);
  }

  // Narrows the clip; restore() widens it again.
  virtual void clipToRect(const Rect& r) = 0;
  virtual void clipToPath(const Path& p) = 0;

  // Fill the current clip with a gradient.
  virtual void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end) = 0;
  // Fill a shape with a gradient: the same as clipping to it and filling the
  // clip, which backends may do more cheaply.
  virtual void fillPathWithLinearGradient(const Path& p, const std::vector<GradientStop>& stops, Point start,
                                          Point end) {
    save();
    clipToPath(p);
    drawLinearGradient(stops, start, end);
    restore();
  }
  virtual void drawRadialGradient(const std::vector<GradientStop>& stops, Point centre, double radius) = 0;

  // A stretchable image draws its caps unscaled and stretches the rest.
  virtual void drawImage(const Image& image, const Rect& r) = 0;

  // Text inside `r`, aligned and truncated per `style`, top-aligned.
  virtual void drawText(const std::string& utf8, const Rect& r, const TextStyle& style) = 0;

  // A render of the screen (ScreenCompositor) sets these; any other render
  // leaves them alone. In screen points: the part of the screen being
  // redrawn (views whose drawing lies wholly outside it are skipped), and
  // where the drawing lands, which each drawing widens while it is set.
  bool isScreenRender() const { return screenRender_; }
  void setScreenRender(bool screen) { screenRender_ = screen; }
  const std::optional<Rect>& redrawArea() const { return redrawArea_; }
  void setRedrawArea(std::optional<Rect> area) { redrawArea_ = area; }
  Rect* drawnArea() const { return drawnArea_; }
  void setDrawnArea(Rect* area) { drawnArea_ = area; }

 protected:
  // Backends report each drawing's bounds in user space, with how far its
  // ink may reach beyond them (pen, smoothing).
  void noteDrawn(const Rect& bounds, double outset) {
    if (drawnArea_) *drawnArea_ = drawnArea_->unionWith(currentTransform().apply(bounds.insetBy(-outset, -outset)));
  }
  // On a partial redraw of the screen, a drawing whose ink lands wholly
  // outside the part redrawn would change no pixel: backends skip painting
  // it (it is still noted above).
  bool outsideRedraw(const Rect& bounds, double outset) const {
    return redrawArea_ && !currentTransform().apply(bounds.insetBy(-outset, -outset)).intersects(*redrawArea_);
  }

 private:
  bool screenRender_ = false;
  std::optional<Rect> redrawArea_;
  Rect* drawnArea_ = nullptr;
};

}  // namespace uikit
