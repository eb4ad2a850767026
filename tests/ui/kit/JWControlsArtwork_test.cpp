// Painted control images that the screens ask for by name: the tickets'
// fold button and the settings segment's blue knob.

#include "ui/kit/JWControlsArtwork.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"

using namespace uikit;

namespace {

class ControlsArtworkTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    jwartwork::registerControlsArtwork();
  }
  // How much ink an image has in a row of points (alpha summed).
  static double inkInRow(const Image& image, double y) {
    double sum = 0;
    for (int x = 0; x < image.pixelWidth(); ++x) sum += image.pixelColor(x, int(y * image.scale())).alpha;
    return sum;
  }
};

// Unfold points up (the pages come up), collapse points down: the chevron's
// tip row is the narrow one.
TEST_F(ControlsArtworkTest, TheFoldButtonPointsTheWayThePagesGo) {
  const Image unfold = Image::named("under_toolbar_Unfold.png");
  const Image collapse = Image::named("under_toolbar_Collapse.png");
  ASSERT_FALSE(unfold.isNull());
  ASSERT_FALSE(collapse.isNull());
  EXPECT_EQ(unfold.size(), collapse.size());
  const double top = 4, bottom = 10;
  EXPECT_LT(inkInRow(unfold, top), inkInRow(unfold, bottom)) << "tip at the top";
  EXPECT_GT(inkInRow(collapse, top), inkInRow(collapse, bottom)) << "tip at the bottom";
  EXPECT_GT(unfold.pixelColor(int(10 * unfold.scale()), int(4.5 * unfold.scale())).alpha, 0.5);
}

TEST_F(ControlsArtworkTest, TheBlueKnobIsBlueAndTheGreyOneGrey) {
  const Image blue = Image::named("moving_seg_mov_blue.png");
  const Image grey = Image::named("moving_seg_mov_gray.png");
  ASSERT_FALSE(blue.isNull());
  EXPECT_EQ(blue.size(), grey.size());
  const auto b = uitest::rgbAt(blue, blue.pixelWidth() / 2, blue.pixelHeight() / 2);
  const auto g = uitest::rgbAt(grey, grey.pixelWidth() / 2, grey.pixelHeight() / 2);
  EXPECT_GT(b.b, b.r + 80) << b;
  EXPECT_LT(std::abs(g.b - g.r), 30) << g;
}

}  // namespace
