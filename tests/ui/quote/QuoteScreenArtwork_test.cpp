// The quote screens' painted images: each name the screens ask for gives a
// picture of the size they draw it at, showing what it stands for at the
// points that carry meaning.

#include "ui/quote/QuoteScreenArtwork.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/uikit/Image.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class QuoteScreenArtworkTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    registerQuoteScreens();  // the screens' registration brings their pictures
  }
  // A point of an image in points.
  static Rgb at(const Image& image, double x, double y) {
    return rgbAt(image, int(x * image.scale()), int(y * image.scale()));
  }
};

bool orangeish(Rgb c) { return c.r > 200 && c.g > 120 && c.g < 200 && c.b < 60; }
bool redish(Rgb c) { return c.r > 180 && c.g < 90 && c.b < 60; }

TEST_F(QuoteScreenArtworkTest, ToolBarButtonsSayAddOrRemove) {
  const Image add = Image::named("btn_quote_add.png");
  const Image remove = Image::named("btn_quote_delete.png");
  ASSERT_FALSE(add.isNull());
  ASSERT_FALSE(remove.isNull());
  EXPECT_EQ(add.size(), (Size{107, 35})) << "the tool bar's button size";
  EXPECT_EQ(remove.size(), (Size{107, 35}));
  // The round mark at the left: orange to add, red to remove; a plus has a
  // vertical bar through its middle, a minus does not.
  EXPECT_TRUE(orangeish(at(add, 9, 17.5))) << at(add, 9, 17.5);
  EXPECT_TRUE(redish(at(remove, 9, 17.5))) << at(remove, 9, 17.5);
  EXPECT_GT(at(add, 13, 15).g, 200) << "the plus's upright";
  EXPECT_LT(at(remove, 13, 15).g, 120) << "no upright in the minus";
  // The face itself stays dark behind the title.
  EXPECT_LT(at(add, 60, 17).r, 60);
}

TEST_F(QuoteScreenArtworkTest, TheVeilIsAQuoteScreenOfTheScreensHeight) {
  struct Case {
    const char* name;
    Size size;
    double barTop;
  };
  const Case cases[] = {{"quote_veil_480.png", {320, 460}, 0},
                        {"quote_veil_568.png", {320, 548}, 0},
                        {"quote_veil_480_ios7.png", {320, 480}, 20},
                        {"quote_veil_568_ios7.png", {320, 568}, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image veil = Image::named(c.name);
    ASSERT_FALSE(veil.isNull());
    EXPECT_EQ(veil.size(), c.size);
    // The bar with its back button at the left, the title area clear for the
    // neighbour's name, and the tool bar at the bottom.
    const Rgb bar = at(veil, 160, c.barTop + 10);
    EXPECT_TRUE(uitest::near(bar, {50, 55, 65}, 8)) << bar;
    EXPECT_NE(at(veil, c.barTop > 0 ? 30 : 20, c.barTop + 22), bar) << "the back button";
    if (c.barTop > 0) {
      EXPECT_EQ(at(veil, 160, 5), (Rgb{0, 0, 0})) << "the status bar";
    }
    const Rgb tools = at(veil, 50, c.size.height - 20);
    EXPECT_TRUE(uitest::near(tools, {42, 46, 55}, 8)) << tools;
    // Between them the screen: the chart's strip with its chosen tab.
    EXPECT_TRUE(orangeish(at(veil, 20, c.barTop + 44 + 110 + 29))) << at(veil, 20, c.barTop + 44 + 110 + 29);
  }
}

TEST_F(QuoteScreenArtworkTest, SegmentsAndRootButtons) {
  const Image chosen = Image::named("chart_seg_selected.png");
  const Image other = Image::named("chart_seg_unselected.png");
  const Image root = Image::named("landscape_indication_selected.png");
  const Image minutes = Image::named("kline_root_button.png");
  for (const Image* i : {&chosen, &other, &root, &minutes}) ASSERT_FALSE(i->isNull());
  // Stretched with caps of 5: the underline stays along the bottom.
  const Image wide = chosen.stretchableImage(5, 5);
  EXPECT_TRUE(orangeish(at(wide, 5, 10))) << at(wide, 5, 10);
  EXPECT_FALSE(orangeish(at(other, 5, 10)));
  EXPECT_FALSE(orangeish(at(chosen, 5, 4)));
  EXPECT_TRUE(orangeish(at(root, 1, 10)));
  // The minute button's mark sits in the corner its caps (60, 20) keep fixed.
  EXPECT_EQ(minutes.size(), (Size{70, 30}));
  EXPECT_GT(at(minutes, 64.5, 25.5).r, 100) << "the triangle";
  EXPECT_LT(at(minutes, 30, 15).r, 60);
}

}  // namespace
