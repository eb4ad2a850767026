#include "ui/uikit/QPainterContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/QtConversions.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class PainterTest : public uitest::UiTest {};

// A 5 × 3 point picture: red left column, green middle, blue right.
Image stripes() {
  return QPainterContext::renderImage({5, 3}, 1, true, [](GraphicsContext& c) {
    c.setFillColor(Color::rgb(255, 0, 0));
    c.fillRect({0, 0, 2, 3});
    c.setFillColor(Color::rgb(0, 255, 0));
    c.fillRect({2, 0, 1, 3});
    c.setFillColor(Color::rgb(0, 0, 255));
    c.fillRect({3, 0, 2, 3});
  });
}

TEST_F(PainterTest, StretchableImageKeepsItsCapsAndStretchesTheMiddle) {
  const Image plain = stripes();
  const Image nine = plain.stretchableImage(2, 0);  // caps: 2 left, 5 - 2 - 1 = 2 right
  const Image out = QPainterContext::renderImage({40, 3}, 1, true, [&](GraphicsContext& c) { c.drawImage(nine, {0, 0, 40, 3}); });
  EXPECT_EQ(rgbAt(out, 1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(out, 3, 1), (Rgb{0, 255, 0}));   // the middle starts right after the cap
  EXPECT_EQ(rgbAt(out, 36, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(out, 38, 1), (Rgb{0, 0, 255}));  // the right cap keeps its 2 points
  // Plain images scale as a whole.
  const Image scaled = QPainterContext::renderImage({40, 3}, 1, true, [&](GraphicsContext& c) { c.drawImage(plain, {0, 0, 40, 3}); });
  EXPECT_EQ(rgbAt(scaled, 10, 1), (Rgb{255, 0, 0}));
}

TEST_F(PainterTest, GradientsClipsDashesAndState) {
  const Image out = QPainterContext::renderImage({100, 40}, 1, true, [](GraphicsContext& c) {
    c.save();
    c.clipToRect({0, 0, 100, 10});
    c.drawLinearGradient({{0, Color::rgb(0, 0, 0)}, {1, Color::rgb(255, 255, 255)}}, {0, 0}, {100, 0});
    c.restore();
    c.setStrokeColor(Color::rgb(255, 0, 0));
    c.setLineWidth(4);
    c.setLineDash(0, {10, 10});
    c.strokeLine({0, 20}, {100, 20});
    c.save();
    c.translate(50, 30);
    c.setFillColor(Color::rgb(0, 255, 0));
    c.fillPath(Path::ellipse({-5, -5, 10, 10}));
    c.restore();
    c.setFillColor(Color::rgb(0, 0, 255));
    c.fillRect({0, 35, 5, 5});  // after restore: no translation left
  });
  EXPECT_LT(rgbAt(out, 5, 5).r, 30);
  EXPECT_GT(rgbAt(out, 95, 5).r, 225);
  EXPECT_EQ(rgbAt(out, 50, 15), (Rgb{0, 0, 0}));   // the gradient stayed inside its clip
  EXPECT_EQ(rgbAt(out, 5, 20), (Rgb{255, 0, 0}));  // a dash
  EXPECT_EQ(rgbAt(out, 15, 20), (Rgb{0, 0, 0}));   // a gap
  EXPECT_EQ(rgbAt(out, 50, 30), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(out, 2, 37), (Rgb{0, 0, 255}));
}

TEST_F(PainterTest, TextTruncatesWithinItsRectangle) {
  TextStyle style;
  style.font = Font::boldSystemFont(20);
  style.color = Color::whiteColor();
  const std::string text = "████████████████████";
  const Image out = QPainterContext::renderImage({100, 30}, 1, true, [&](GraphicsContext& c) {
    c.drawText(text, {0, 0, 60, 30}, style);
  });
  EXPECT_EQ(rgbAt(out, 10, 12), (Rgb{255, 255, 255}));
  EXPECT_EQ(rgbAt(out, 80, 12), (Rgb{0, 0, 0}));  // nothing beyond the rectangle
  EXPECT_GT(Font::boldSystemFont(20).sizeOfText(text).width, 100);
}

TEST_F(PainterTest, NinePatchAtScaleTwoKeepsAllFourCorners) {
  // 5 × 5 points at 2 pixels a point: red top-left and blue bottom-right
  // corners of 2 points, white elsewhere; the caps are 2 points each way.
  const Image nine = QPainterContext::renderImage({5, 5}, 2, false, [](GraphicsContext& c) {
                       c.setFillColor(Color::whiteColor());
                       c.fillRect({0, 0, 5, 5});
                       c.setFillColor(Color::rgb(255, 0, 0));
                       c.fillRect({0, 0, 2, 2});
                       c.setFillColor(Color::rgb(0, 0, 255));
                       c.fillRect({3, 3, 2, 2});
                     }).stretchableImage(2, 2);
  const Image out = QPainterContext::renderImage({40, 30}, 2, true, [&](GraphicsContext& c) { c.drawImage(nine, {0, 0, 40, 30}); });
  EXPECT_EQ(rgbAt(out, 1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(out, 3, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(out, 5, 5), (Rgb{255, 255, 255}));    // just past the top-left cap
  EXPECT_EQ(rgbAt(out, 40, 30), (Rgb{255, 255, 255}));  // the stretched middle
  EXPECT_EQ(rgbAt(out, 74, 54), (Rgb{255, 255, 255}));  // just before the bottom-right cap
  EXPECT_EQ(rgbAt(out, 77, 57), (Rgb{0, 0, 255}));
  EXPECT_EQ(rgbAt(out, 79, 59), (Rgb{0, 0, 255}));
  EXPECT_EQ(rgbAt(out, 79, 1), (Rgb{255, 255, 255}));   // top-right corner of the source is white
}

TEST_F(PainterTest, TransparencyLayerFadesItsDrawingOnceUnderTheOuterClip) {
  const Image out = QPainterContext::renderImage({20, 10}, 2, true, [](GraphicsContext& c) {
    c.setFillColor(Color::whiteColor());
    c.fillRect({0, 0, 20, 10});
    c.clipToRect({0, 0, 15, 8});
    c.setFillColor(Color::rgb(0, 255, 0));
    c.endTransparencyLayer();  // none open: ignored
    c.beginTransparencyLayer(0.5);
    EXPECT_EQ(c.alpha(), 1);
    c.save();  // left open: closed by the end of the layer
    c.setFillColor(Color::black());
    c.fillRect({0, 0, 10, 10});
    c.fillRect({5, 0, 15, 10});  // overlaps the first
    c.endTransparencyLayer();
    c.restore();  // nothing left to restore: ignored
    c.fillRect({0, 0, 2, 2});  // the colour from before the layer
  });
  EXPECT_TRUE(uitest::near(rgbAt(out, 14, 4), Rgb{128, 128, 128})) << rgbAt(out, 14, 4);  // the overlap, faded once
  EXPECT_TRUE(uitest::near(rgbAt(out, 4, 4), Rgb{128, 128, 128})) << rgbAt(out, 4, 4);
  EXPECT_EQ(rgbAt(out, 34, 4), (Rgb{255, 255, 255}));  // outside the clip
  EXPECT_EQ(rgbAt(out, 4, 18), (Rgb{255, 255, 255}));
  EXPECT_EQ(rgbAt(out, 1, 1), (Rgb{0, 255, 0}));

  // A layer still open when drawing ends is composited all the same.
  const Image open = QPainterContext::renderImage({4, 4}, 1, true, [](GraphicsContext& c) {
    c.setFillColor(Color::whiteColor());
    c.fillRect({0, 0, 4, 4});
    c.beginTransparencyLayer(0.25);
    c.setFillColor(Color::black());
    c.fillRect({0, 0, 4, 4});
  });
  EXPECT_TRUE(uitest::near(rgbAt(open, 2, 2), Rgb{191, 191, 191})) << rgbAt(open, 2, 2);
}

// The same picture through QPainter's general path drawing, as the fast
// forms of fillPath and strokePath must reproduce it: 40 x 20 points at
// scale 2 on white.
QImage generalDrawing(const std::function<void(QPainter&)>& draw) {
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(2, 2);
  draw(p);
  return image;
}

QImage contextDrawing(const std::function<void(GraphicsContext&)>& draw) {
  const Image out = QPainterContext::renderImage({40, 20}, 2, true, [&](GraphicsContext& c) {
    c.setFillColor(Color::whiteColor());
    c.fillRect({0, 0, 40, 20});
    draw(c);
  });
  return out.qimage() ? out.qimage()->convertToFormat(QImage::Format_RGB32) : QImage();
}

struct Difference {
  int inked = 0;    // pixels not white in the general drawing
  int largest = 0;  // the largest channel difference
  int far = 0;      // pixels whose channels differ by more than 96
};
Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
      const int m = std::max({std::abs(ca.red() - cb.red()), std::abs(ca.green() - cb.green()),
                              std::abs(ca.blue() - cb.blue())});
      d.inked += ca != QColor(Qt::white);
      d.largest = std::max(d.largest, m);
      d.far += m > 96;
    }
  return d;
}

QPen pen(const QColor& c, double width, Qt::PenCapStyle cap) {
  QPen p(c);
  p.setWidthF(width);
  p.setCapStyle(cap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

TEST_F(PainterTest, RectanglePathsDrawAsTheGeneralPathWould) {
  // On whole and half points (pixel edges at scale 2), thinner than the
  // line, and one of no height (a line with mitred ends).
  const Rect rects[] = {{3, 3, 10, 6}, {15.5, 2.5, 4, 8}, {22, 4, 0.5, 5}, {28, 5, 4, 0}, {33, 12, 3, 5}};
  Path path;
  QPainterPath q;
  for (const Rect& r : rects) {
    path.addRect(r);
    q.addRect(QRectF(r.x(), r.y(), r.width(), r.height()));
  }
  for (bool smooth : {true, false}) {
    const QImage general = generalDrawing([&](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, smooth);
      p.fillPath(q, QColor(200, 0, 0));
      p.strokePath(q, pen(QColor(0, 0, 200), 1, Qt::SquareCap));
    });
    const QImage fast = contextDrawing([&](GraphicsContext& c) {
      c.setShouldAntialias(smooth);
      c.setFillColor(Color::rgb(200, 0, 0));
      c.fillPath(path);
      c.setStrokeColor(Color::rgb(0, 0, 200));
      c.setLineCap(LineCap::Square);
      c.strokePath(path);
    });
    const Difference d = compare(general, fast);
    EXPECT_GT(d.inked, 300);
    EXPECT_LE(d.largest, 2) << "smoothing " << smooth;
  }
}

TEST_F(PainterTest, PolylinesDrawAsTheGeneralPathWouldUpToEdgePixels) {
  // A zigzag line as the charts draw their indicator lines, and separate
  // vertical bars as the volume pane does.
  Path zigzag, bars;
  QPainterPath qz, qb;
  for (int i = 0; i < 30; ++i) {
    const QPointF p(2 + i * 1.2, 8 + ((i * 7) % 5) - (i % 3) * 0.6);
    i == 0 ? zigzag.moveTo({p.x(), p.y()}) : zigzag.lineTo({p.x(), p.y()});
    i == 0 ? qz.moveTo(p) : qz.lineTo(p);
  }
  for (int i = 0; i < 6; ++i) {
    bars.moveTo({4.5 + i * 5, 19});
    bars.lineTo({4.5 + i * 5, 14.0 - i});
    qb.moveTo(4.5 + i * 5, 19);
    qb.lineTo(4.5 + i * 5, 14 - i);
  }
  for (Qt::PenCapStyle cap : {Qt::FlatCap, Qt::SquareCap}) {
    const QImage general = generalDrawing([&](QPainter& p) {
      p.strokePath(qz, pen(QColor(200, 0, 0), 1, cap));
      p.strokePath(qb, pen(QColor(0, 150, 0), 3, cap));
    });
    const QImage fast = contextDrawing([&](GraphicsContext& c) {
      c.setLineCap(cap == Qt::FlatCap ? LineCap::Butt : LineCap::Square);
      c.setStrokeColor(Color::rgb(200, 0, 0));
      c.strokePath(zigzag);
      c.setLineWidth(3);
      c.setStrokeColor(Color::rgb(0, 150, 0));
      c.strokePath(bars);
    });
    const Difference d = compare(general, fast);
    EXPECT_GT(d.inked, 300);
    EXPECT_LE(d.far * 100, d.inked) << "cap " << cap;  // at most a few joint pixels
    // A butt end stops at its point: the line starts at x = 2 points.
    const QColor before = fast.pixelColor(2, 2 * 8), at = fast.pixelColor(5, 2 * 8);
    if (cap == Qt::FlatCap) {
      EXPECT_EQ(before, QColor(Qt::white));
    }
    EXPECT_NE(at, QColor(Qt::white));
  }
}

// A part redrawn (the strip a pan brings in) leaves out the segments that
// cannot reach it; inside the part the pixels are those of the whole line
// drawn under the same clip (the clip alone moves a smoothed edge by a few
// levels), whether the line's space is upright (a chart pane) or turned.
TEST_F(PainterTest, PartRedrawnStrokesWhatTheWholeLineShowsThere) {
  Path zigzag;
  for (int i = 0; i < 120; ++i) {
    const Point p{1 + i * 0.33, 10 + 6 * std::sin(i * 0.7) + (i % 4) * 0.4};
    i == 0 ? zigzag.moveTo(p) : zigzag.lineTo(p);
  }
  struct Case {
    const char* name;
    AffineTransform transform;
    Rect part;  // in the picture's points
  };
  const Case cases[] = {
      {"upright", AffineTransform::translation(1.5, 0.25), {17.5, 0, 2.5, 20}},
      {"upright, scaled", AffineTransform::translation(-3, 2).scaled(1.25, 1.25), {5, 0, 1.5, 20}},
      {"flipped", AffineTransform::translation(2, 20).scaled(1, -1), {21, 0, 2, 20}},
      {"turned", AffineTransform::translation(40, 0).rotated(M_PI / 2), {0, 8, 40, 2}},
  };
  for (const Case& c : cases) {
    auto drawing = [&](std::optional<Rect> part) {
      QImage image(80, 40, QImage::Format_RGB32);
      image.fill(Qt::white);
      image.setDevicePixelRatio(2);  // as the screen's picture is drawn
      QPainter painter(&image);
      painter.setClipRect(toQt(c.part));
      QPainterContext context(painter);
      context.setRedrawArea(part);
      context.concatTransform(c.transform);
      context.setLineWidth(1);
      context.setStrokeColor(Color::rgb(30, 60, 200));
      context.strokePath(zigzag);
      painter.end();
      image.setDevicePixelRatio(1);
      return image;
    };
    const QImage whole = drawing(std::nullopt), part = drawing(c.part);
    int inked = 0, differ = 0;
    for (int y = int(c.part.minY() * 2); y < int(c.part.maxY() * 2); ++y)
      for (int x = int(c.part.minX() * 2); x < int(c.part.maxX() * 2); ++x) {
        inked += whole.pixelColor(x, y) != QColor(Qt::white);
        differ += whole.pixelColor(x, y) != part.pixelColor(x, y);
      }
    EXPECT_GT(inked, 8) << c.name;  // the line crosses the part
    EXPECT_EQ(differ, 0) << c.name;
  }
}

TEST_F(PainterTest, SmoothingSwitchesOffAndComesBackWithRestore) {
  bool inside = true, after = false;
  const Image out = QPainterContext::renderImage({20, 20}, 2, true, [&](GraphicsContext& c) {
    c.setFillColor(Color::whiteColor());
    c.fillRect({0, 0, 20, 20});
    c.setStrokeColor(Color::black());
    EXPECT_TRUE(c.shouldAntialias());
    c.save();
    c.setShouldAntialias(false);
    inside = c.shouldAntialias();
    c.strokeLine({0, 0}, {10, 7});
    c.restore();
    after = c.shouldAntialias();
    c.strokeLine({10, 10}, {20, 17});
  });
  EXPECT_FALSE(inside);
  EXPECT_TRUE(after);
  auto greys = [&](int x0, int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = x0; x < x0 + 20; ++x) {
        const int r = rgbAt(out, x, y).r;
        n += r > 10 && r < 245;
      }
    return n;
  };
  EXPECT_EQ(greys(0, 0), 0);  // aliased: black or white only
  EXPECT_GT(greys(20, 20), 0);
}

}  // namespace

namespace {

// Draws one line of text into a fresh picture.
Image drawLine(const std::string& text, double width, const TextStyle& style) {
  return QPainterContext::renderImage({120, 30}, 2, true, [&](GraphicsContext& c) {
    c.drawText(text, {0, 0, width, 30}, style);
  });
}

}  // namespace

TEST_F(PainterTest, UnchangedLineIsDrawnFromItsKeptShape) {
  QPainterContext::forgetShapedText();
  TextStyle style;
  style.font = Font::systemFont(14);
  style.color = Color::whiteColor();
  const Image first = drawLine("00700 412.60", 110, style);
  auto stats = QPainterContext::shapedTextStats();
  EXPECT_EQ(stats.shaped, 1u);
  EXPECT_EQ(stats.reused, 0u);
  const Image again = drawLine("00700 412.60", 110, style);
  stats = QPainterContext::shapedTextStats();
  EXPECT_EQ(stats.shaped, 1u);
  EXPECT_EQ(stats.reused, 1u);
  EXPECT_TRUE(*first.qimage() == *again.qimage());

  drawLine("00700 412.80", 110, style);  // new text
  EXPECT_EQ(QPainterContext::shapedTextStats().shaped, 2u);
  style.font = Font::boldSystemFont(14);  // new font
  drawLine("00700 412.80", 110, style);
  EXPECT_EQ(QPainterContext::shapedTextStats().shaped, 3u);
  style.lineBreak = LineBreakMode::TruncateTail;  // a narrower box cuts the line: a new line to shape
  drawLine("00700 412.80", 30, style);
  EXPECT_EQ(QPainterContext::shapedTextStats().shaped, 4u);
  EXPECT_EQ(QPainterContext::shapedTextStats().held, 4u);
}

TEST_F(PainterTest, KeptShapesStayWithinTheirBound) {
  QPainterContext::forgetShapedText();
  TextStyle style;
  style.font = Font::systemFont(12);
  const std::size_t lines = QPainterContext::kShapedTextBound + 40;
  QPainterContext::renderImage({60, 20}, 1, true, [&](GraphicsContext& c) {
    for (std::size_t i = 0; i < lines; ++i) c.drawText(std::to_string(i), {0, 0, 60, 20}, style);
  });
  auto stats = QPainterContext::shapedTextStats();
  EXPECT_EQ(stats.shaped, lines);
  EXPECT_EQ(stats.held, QPainterContext::kShapedTextBound);
  // The most recent lines are kept, the oldest let go.
  QPainterContext::renderImage({60, 20}, 1, true, [&](GraphicsContext& c) {
    c.drawText(std::to_string(lines - 1), {0, 0, 60, 20}, style);
    c.drawText("0", {0, 0, 60, 20}, style);
  });
  stats = QPainterContext::shapedTextStats();
  EXPECT_EQ(stats.reused, 1u);
  EXPECT_EQ(stats.shaped, lines + 1);
  EXPECT_EQ(stats.held, QPainterContext::kShapedTextBound);
}

TEST_F(PainterTest, KeptLinesDrawAsQtLaysThemOut) {
  for (const auto align : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
    TextStyle style;
    style.font = Font::systemFont(15);
    style.color = Color::rgb(200, 30, 30);
    style.alignment = align;
    const std::string text = "腾讯控股 +1.25%";
    const Image ours = drawLine(text, 117.5, style);
    QImage theirs(240, 60, QImage::Format_ARGB32_Premultiplied);
    setPointDpi(theirs);
    theirs.setDevicePixelRatio(2);
    theirs.fill(Qt::black);
    {
      QPainter p(&theirs);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.setFont(toQFont(style.font));
      p.setPen(QColor(200, 30, 30));
      const int h = align == TextAlignment::Left     ? Qt::AlignLeft
                    : align == TextAlignment::Center ? Qt::AlignHCenter
                                                     : Qt::AlignRight;
      p.drawText(QRectF(0, 0, 117.5, 30), h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                 QString::fromStdString(text));
    }
    EXPECT_TRUE(ours.qimage()->convertToFormat(QImage::Format_RGB32) == theirs.convertToFormat(QImage::Format_RGB32))
        << "alignment " << int(align);
  }
}

namespace {

// A long smoothed zigzag across a 160 × 40 point picture at scale 2, moved
// `lift` points up from its third point on, under an optional clip.
QImage zigzagDrawing(double lift, std::optional<Rect> clip = std::nullopt) {
  const Image out = QPainterContext::renderImage({160, 40}, 2, true, [&](GraphicsContext& c) {
    c.setFillColor(Color::whiteColor());
    c.fillRect({0, 0, 160, 40});
    if (clip) c.clipToRect(*clip);
    Path zigzag;
    for (int i = 0; i < 120; ++i) {
      const Point p{4 + i * 1.3, 20 + 9 * std::sin(i * 0.37) - (i >= 2 ? lift : 0)};
      i == 0 ? zigzag.moveTo(p) : zigzag.lineTo(p);
    }
    c.setLineCap(LineCap::Square);
    c.setStrokeColor(Color::rgb(230, 120, 20));
    c.strokePath(zigzag);
  });
  return out.qimage() ? out.qimage()->convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace

TEST_F(PainterTest, LongLineDrawnWholeAgainComesFromItsKeptPixels) {
  QPainterContext::forgetKeptStrokes();
  const QImage direct = zigzagDrawing(0);  // seen once: drawn as it is
  EXPECT_EQ(QPainterContext::keptStrokeStats().kept, 0u);
  const QImage keeping = zigzagDrawing(0);  // seen again: its pixels kept
  EXPECT_EQ(QPainterContext::keptStrokeStats().kept, 1u);
  const QImage copied = zigzagDrawing(0);
  auto stats = QPainterContext::keptStrokeStats();
  EXPECT_EQ(stats.copied, 1u);
  EXPECT_GT(stats.bytes, 0u);
  for (const QImage* kept : {&keeping, &copied}) {
    const Difference d = compare(direct, *kept);
    EXPECT_GT(d.inked, 600);
    EXPECT_LE(d.largest, 2);
  }

  // Under a clip, the kept pixels stop where the drawn ones do.
  QPainterContext::forgetKeptStrokes();
  const Rect clip{30, 5, 50, 22};
  const QImage clippedDirect = zigzagDrawing(0, clip);
  zigzagDrawing(0, clip);
  const QImage clippedCopied = zigzagDrawing(0, clip);
  EXPECT_EQ(QPainterContext::keptStrokeStats().copied, 1u);
  const Difference d = compare(clippedDirect, clippedCopied);
  EXPECT_GT(d.inked, 100);
  EXPECT_LE(d.largest, 2);

  // A line with one point moved is another line: never the kept one.
  const QImage moved = zigzagDrawing(0.75);
  stats = QPainterContext::keptStrokeStats();
  EXPECT_EQ(stats.copied, 1u);
  EXPECT_GT(compare(direct, moved).largest, 96);
}

TEST_F(PainterTest, KeptLinePixelsStayWithinTheirBound) {
  QPainterContext::forgetKeptStrokes();
  // Each line's pixels take about 2,000 × 1,200 × 4 bytes.
  for (int line = 0; line < 4; ++line) {
    for (int twice = 0; twice < 2; ++twice) {
      QPainterContext::renderImage({1000, 600}, 2, true, [&](GraphicsContext& c) {
        Path zigzag;
        for (int i = 0; i <= 100; ++i) {
          const Point p{i * 10.0, i % 2 ? 0.0 : 600.0 - line};
          i == 0 ? zigzag.moveTo(p) : zigzag.lineTo(p);
        }
        c.strokePath(zigzag);
      });
    }
  }
  const auto stats = QPainterContext::keptStrokeStats();
  EXPECT_EQ(stats.kept, 4u);
  EXPECT_GT(stats.bytes, 0u);
  EXPECT_LE(stats.bytes, QPainterContext::kKeptStrokeBytes);
  QPainterContext::forgetKeptStrokes();
  EXPECT_EQ(QPainterContext::keptStrokeStats().bytes, 0u);

  // A line across a wide pane is held by the parts it crosses, not by its
  // bounds (2,000 × 800 pixels here): a landscape chart's lines all fit.
  for (int twice = 0; twice < 2; ++twice) {
    QPainterContext::renderImage({1000, 600}, 2, true, [&](GraphicsContext& c) {
      Path rising;
      for (int i = 0; i <= 100; ++i) {
        const Point p{i * 10.0, 500.0 - i * 4.0 + (i % 2) * 2.0};
        i == 0 ? rising.moveTo(p) : rising.lineTo(p);
      }
      c.strokePath(rising);
    });
  }
  const auto thin = QPainterContext::keptStrokeStats();
  EXPECT_EQ(thin.kept, 1u);
  EXPECT_GT(thin.bytes, 0u);
  EXPECT_LT(thin.bytes, std::size_t(2000) * 800 * 4 / 8);
  QPainterContext::forgetKeptStrokes();
}
