/*
 * Pins the look of the label presets: font, size and text colour, what becomes of a background
 * passed at construction, and whether long text may shrink. Labels are built directly and read
 * back without a window. The table test compares each font both field by field and as a whole, so
 * a failure shows which part moved.
 */
#include "ui/kit/JWLable.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWNumberLabel.h"

using namespace uikit;

namespace {

class LabelPresetTest : public uitest::EngineUiTest {};

const Color kStoryboardRed = Color::rgb(255, 0, 0);

TEST_F(LabelPresetTest, PresetsFixFontAndColourOnly) {
  // As the presets' table gives them: the font by name (or the bold system
  // font), its size, and the text colour in red, green and blue over 255.
  struct Case {
    std::shared_ptr<Label> label;
    // Also decides the expected weight: bold for the null case and for "Helvetica-Bold", regular
    // for the other name.
    const char* fontName;  // nullptr: the bold system font
    double size;
    uitest::Rgb colour;
  };
  const uitest::Rgb silver{185, 188, 195};
  const Rect f{0, 0, 100, 20};
  const Case cases[] = {
      {std::make_shared<JWLN_16_Sliver_Bold>(f), "Helvetica-Bold", 16, silver},
      {std::make_shared<JWLN_14_Sliver_Bold>(f), "Helvetica-Bold", 14, silver},
      {std::make_shared<JWLN_14_Sliver>(f), "Helvetica-Regular", 14, silver},
      {std::make_shared<JWLN_12_Sliver>(f), "Helvetica-Regular", 12, silver},
      {std::make_shared<JWL_17_Sliver>(f), nullptr, 17, silver},
      {std::make_shared<JWL_17_White>(f), nullptr, 17, {217, 217, 217}},  // a light grey, not white
      {std::make_shared<JWL_16_Sliver>(f), nullptr, 16, silver},
      {std::make_shared<JWL_14_Sliver>(f), nullptr, 14, silver},
      {std::make_shared<JWL_14_Gray>(f), nullptr, 17, silver},  // 17 and silver, as it always was
      {std::make_shared<JWL_12_Sliver>(f), nullptr, 12, silver},
      {std::make_shared<JWL_12_Gray>(f), nullptr, 12, {112, 120, 139}},
  };
  const std::string helvetica = Font::fontWithName("Helvetica", 12).family;
  const std::string system = Font::boldSystemFont(12).family;
  // If both names resolved to one family, the family checks below could not tell a Helvetica
  // preset from a system one, so the test stops here.
  ASSERT_NE(helvetica, system);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fontName ? c.fontName : "bold system") + " " + std::to_string(c.size));
    const Font font = c.label->font();
    EXPECT_EQ(font.pointSize, c.size);
    EXPECT_EQ(font.family, c.fontName ? helvetica : system);
    EXPECT_EQ(font.bold, !c.fontName || std::string(c.fontName) == "Helvetica-Bold");
    EXPECT_EQ(font, c.fontName ? Font::fontWithName(c.fontName, c.size) : Font::boldSystemFont(c.size));
    EXPECT_EQ(uitest::rgbOf(c.label->textColor()), c.colour);
    EXPECT_EQ(c.label->textColor().alpha, 1);
    // Shrinking must be off in all presets, though the plain number label turns it on.
    EXPECT_FALSE(c.label->adjustsFontSizeToFitWidth());
  }
  EXPECT_FALSE(Font::fontWithName("Helvetica-Regular", 14).bold);
  EXPECT_TRUE(Font::fontWithName("Helvetica-Bold", 14).bold);
}

TEST_F(LabelPresetTest, StoryboardBackgroundStaysOnPresetsAndClearsOnBases) {
  const Rect f{0, 0, 100, 20};
  // The second argument stands for a background set in a storyboard. The presets keep it, while
  // the two plain classes below replace it with clear.
  EXPECT_EQ(JWL_14_Sliver(f, kStoryboardRed).backgroundColor(), kStoryboardRed);
  EXPECT_EQ(JWLN_12_Sliver(f, kStoryboardRed).backgroundColor(), kStoryboardRed);
  EXPECT_TRUE(JWLable(f, kStoryboardRed).backgroundColor().isClear());
  EXPECT_TRUE(JWNumberLabel(f, kStoryboardRed).backgroundColor().isClear());
}

TEST_F(LabelPresetTest, PlainNumberLabelShrinksToSevenTenthsAndPresetsDoNot) {
  const std::string text = "88,888,888,888.888";
  JWNumberLabel plain(Rect{0, 0, 20, 20});
  plain.setFont(Font::fontWithName("Helvetica-Bold", 16));
  plain.setText(text);
  EXPECT_TRUE(plain.adjustsFontSizeToFitWidth());
  EXPECT_DOUBLE_EQ(plain.minimumScaleFactor(), 0.7);
  // 18 characters cannot fit in 20 points, so the size falls to the floor of 16 * 0.7 = 11.2 and
  // no further.
  EXPECT_NEAR(plain.effectiveFont().pointSize, 16 * 0.7, 1e-9);  // too narrow even at 0.7: stops there

  JWLN_16_Sliver_Bold preset(Rect{0, 0, 20, 20});
  preset.setText(text);
  // The same text and width leave the preset at its full 16.
  EXPECT_EQ(preset.effectiveFont().pointSize, 16);
}

}  // namespace
