#include "ui/uikit/QPainterContext.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"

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

}  // namespace
