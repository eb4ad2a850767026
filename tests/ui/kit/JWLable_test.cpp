#include "ui/kit/JWLable.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWNumberLabel.h"

using namespace uikit;

namespace {

class LabelPresetTest : public uitest::UiTest {};

const Color kSilver = Color::rgb(185, 188, 195);
const Color kStoryboardRed = Color::rgb(255, 0, 0);

TEST_F(LabelPresetTest, PresetsFixFontAndColourOnly) {
  struct Case {
    std::shared_ptr<Label> label;
    Font font;
    Color colour;
  };
  const Rect f{0, 0, 100, 20};
  const Case cases[] = {
      {std::make_shared<JWLN_16_Sliver_Bold>(f), Font::fontWithName("Helvetica-Bold", 16), kSilver},
      {std::make_shared<JWLN_14_Sliver_Bold>(f), Font::fontWithName("Helvetica-Bold", 14), kSilver},
      {std::make_shared<JWLN_14_Sliver>(f), Font::fontWithName("Helvetica-Regular", 14), kSilver},
      {std::make_shared<JWLN_12_Sliver>(f), Font::fontWithName("Helvetica-Regular", 12), kSilver},
      {std::make_shared<JWL_17_Sliver>(f), Font::boldSystemFont(17), kSilver},
      {std::make_shared<JWL_17_White>(f), Font::boldSystemFont(17), Color::rgb(217, 217, 217)},
      {std::make_shared<JWL_16_Sliver>(f), Font::boldSystemFont(16), kSilver},
      {std::make_shared<JWL_14_Sliver>(f), Font::boldSystemFont(14), kSilver},
      {std::make_shared<JWL_14_Gray>(f), Font::boldSystemFont(17), kSilver},  // 17 and silver, as it always was
      {std::make_shared<JWL_12_Sliver>(f), Font::boldSystemFont(12), kSilver},
      {std::make_shared<JWL_12_Gray>(f), Font::boldSystemFont(12), Color::rgb(112, 120, 139)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font.pointSize);
    EXPECT_EQ(c.label->font(), c.font);
    EXPECT_EQ(c.label->textColor(), c.colour);
    EXPECT_FALSE(c.label->adjustsFontSizeToFitWidth());
  }
  EXPECT_FALSE(Font::fontWithName("Helvetica-Regular", 14).bold);
  EXPECT_TRUE(Font::fontWithName("Helvetica-Bold", 14).bold);
}

TEST_F(LabelPresetTest, StoryboardBackgroundStaysOnPresetsAndClearsOnBases) {
  const Rect f{0, 0, 100, 20};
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
  EXPECT_NEAR(plain.effectiveFont().pointSize, 16 * 0.7, 1e-9);  // too narrow even at 0.7: stops there

  JWLN_16_Sliver_Bold preset(Rect{0, 0, 20, 20});
  preset.setText(text);
  EXPECT_EQ(preset.effectiveFont().pointSize, 16);
}

}  // namespace
