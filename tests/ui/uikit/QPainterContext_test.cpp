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

}  // namespace
