/*
 * Checks how named images are registered and looked up, and how a stretchable copy relates to its
 * source. A name maps to a painter, and the lookup runs it on demand and keeps the result, so a
 * counter in the painter tells painting from reuse. Both tests take their picture from one
 * flat-colour helper.
 */
#include "ui/uikit/Image.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class ImageTest : public uitest::UiTest {};

// At 2 pixels a point the picture is 20 × 16 pixels, so (19, 15) is its last pixel.
Image square(Color colour) {
  return QPainterContext::renderImage({10, 8}, 2, false, [&](GraphicsContext& c) {
    c.setFillColor(colour);
    c.fillRect({0, 0, 10, 8});
  });
}

TEST_F(ImageTest, NamedImagesArePaintedOnceAndKept) {
  int painted = 0;
  Image::registerNamed("test_dot", [&] {
    ++painted;
    return square(Color::rgb(0, 128, 255));
  });
  EXPECT_EQ(painted, 0);  // drawn on first use only
  const Image first = Image::named("test_dot");
  const Image again = Image::named("test_dot");
  EXPECT_EQ(painted, 1);
  ASSERT_FALSE(first.isNull());
  // Compares the pointers, not the pixels: both lookups must share one picture.
  EXPECT_EQ(first.qimage(), again.qimage());
  EXPECT_EQ(first.size(), (Size{10, 8}));
  EXPECT_EQ(first.scale(), 2);
  EXPECT_EQ(rgbAt(first, 5, 5), (Rgb{0, 128, 255}));

  // Registered again: the new painting replaces the kept one.
  Image::registerNamed("test_dot", [] { return square(Color::rgb(255, 0, 0)); });
  EXPECT_EQ(rgbAt(Image::named("test_dot"), 5, 5), (Rgb{255, 0, 0}));

  EXPECT_TRUE(Image::named("no_such_image").isNull());
  // A name registered without a painter gives a null image, just as an unknown name does.
  Image::registerNamed("test_empty", nullptr);
  EXPECT_TRUE(Image::named("test_empty").isNull());
}

TEST_F(ImageTest, StretchableCopyKeepsPixelsAndSetsCaps) {
  const Image plain = square(Color::rgb(10, 20, 30));
  const Image stretchy = plain.stretchableImage(4, 3);
  EXPECT_EQ(stretchy.leftCapWidth(), 4);
  EXPECT_EQ(stretchy.topCapHeight(), 3);
  EXPECT_EQ(plain.leftCapWidth(), 0);
  EXPECT_EQ(stretchy.size(), plain.size());
  EXPECT_EQ(stretchy.pixelColor(-1, 0).alpha, 0);  // outside: clear
  EXPECT_EQ(rgbAt(stretchy, 19, 15), (Rgb{10, 20, 30}));
}

}  // namespace
