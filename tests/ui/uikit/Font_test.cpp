/*
 * Checks how font names resolve to a family and weight, and how Chinese text is measured with
 * them. The expected families must be installed on the machine, because the test asks Qt which one
 * it really uses.
 */
#include "ui/uikit/Font.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/QtConversions.h"

using namespace uikit;

namespace {

class FontTest : public uitest::UiTest {};

TEST_F(FontTest, ToolkitNamesMapOntoInstalledFamilies) {
  struct Case {
    const char* name;
    const char* family;
    bool bold;
  };
  // Unknown names fall back to the Simplified Chinese family, and a "-Bold" ending still counts
  // there.
  const Case cases[] = {
      {"Helvetica-Bold", "DejaVu Sans", true},   {"Helvetica-Regular", "DejaVu Sans", false},
      {"Helvetica", "DejaVu Sans", false},       {"Arial", "DejaVu Sans", false},
      {"STHeitiTC-Medium", "Noto Sans CJK TC", false}, {"NoSuchFont", "Noto Sans CJK SC", false},
      {"NoSuchFont-Bold", "Noto Sans CJK SC", true},
  };
  for (const auto& c : cases) {
    const Font font = Font::fontWithName(c.name, 15);
    EXPECT_EQ(font.family, c.family) << c.name;
    EXPECT_EQ(font.bold, c.bold) << c.name;
    EXPECT_EQ(font.pointSize, 15) << c.name;
    // The family is really there, not silently replaced by another.
    EXPECT_EQ(QFontInfo(toQFont(font)).family().toStdString(), c.family) << c.name;
  }
  EXPECT_EQ(Font::systemFont(12), Font::fontWithName("", 12));
}

TEST_F(FontTest, ChineseTextMeasuresInEveryFamily) {
  // Full-width glyphs: about one em each, also in a Latin-only family.
  for (const Font& font : {Font::fontWithName("Helvetica-Bold", 20), Font::systemFont(20)}) {
    const Size two = font.sizeOfText("港股");
    // Two glyphs at 20 points should take about 40, so 32 to 52 is accepted.
    EXPECT_GT(two.width, 2 * 20 * 0.8) << font.family;
    EXPECT_LT(two.width, 2 * 20 * 1.3) << font.family;
  }
  // Wrapping in a width, and a line limit.
  const Font font = Font::systemFont(16);
  const Size one = font.sizeOfText("美股美股美股");
  // Half the width holds three of the six glyphs, giving two lines; the extra point absorbs
  // rounding.
  const Size wrapped = font.sizeOfText("美股美股美股", one.width / 2 + 1, 0);
  EXPECT_LE(wrapped.width, one.width / 2 + 1);
  EXPECT_GE(wrapped.height, 2 * font.lineHeight() - 1);
  // A third of the width would need three lines, but the limit of 2 caps the height.
  EXPECT_NEAR(font.sizeOfText("美股美股美股", one.width / 3 + 1, 2).height, std::ceil(2 * font.lineHeight()), 1);
}

}  // namespace
