/*
 * Covers how a label sizes and draws its text, and how a button picks its title and colour and
 * reports touches. The sizing test only asks for the effective font, while the drawing tests
 * render a small view tree to an image and look for ink at chosen pixels. The button test needs a
 * key window, since its touches are sent to screen points and find the button from there.
 */
#include "ui/uikit/Label.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class LabelTest : public uitest::UiTest {};

TEST_F(LabelTest, ShrinksToFitDownToItsLimitOnly) {
  const std::string text = "123,456,789.00";
  const double natural = Font::systemFont(20).sizeOfText(text).width;
  ASSERT_GT(natural, 60);
  // At 0.8 of the natural width the text needs about 16 points, which lies above the limit of 0.7
  // × 20 = 14, so shrinking can succeed here.
  Label label(Rect{0, 0, natural * 0.8, 30});
  label.setFont(Font::systemFont(20));
  label.setText(text);
  EXPECT_EQ(label.effectiveFont().pointSize, 20);  // no shrinking unless asked
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.7);
  const double shrunk = label.effectiveFont().pointSize;
  EXPECT_LT(shrunk, 20);
  EXPECT_GE(shrunk, 14);
  EXPECT_LE(label.effectiveFont().sizeOfText(text).width, natural * 0.8);
  label.setFrame({0, 0, natural * 0.3, 30});  // too narrow even at 0.7: stops at 0.7
  EXPECT_DOUBLE_EQ(label.effectiveFont().pointSize, 14);
  // With the scale factor at zero, the absolute minimum sets the limit. The text would need about
  // 6 points at 0.3 of its width, so it stops at 10.
  label.setMinimumScaleFactor(0);
  label.setMinimumFontSize(10);
  EXPECT_DOUBLE_EQ(label.effectiveFont().pointSize, 10);
  // Widening restores 20: the size is worked out from the font that was set, not from the last
  // shrunk one.
  label.setFrame({0, 0, natural + 10, 30});
  EXPECT_EQ(label.effectiveFont().pointSize, 20);
}

TEST_F(LabelTest, DrawsItsTextInItsColourWithinTheAlignment) {
  auto root = std::make_shared<View>(Rect{0, 0, 200, 40});
  root->setBackgroundColor(Color::black());
  auto label = std::make_shared<Label>(Rect{0, 0, 200, 40});
  label->setText("███");  // full blocks: solid ink where the glyphs are
  label->setFont(Font::boldSystemFont(20));
  label->setTextColor(Color::rgb(0, 255, 0));
  label->setTextAlignment(TextAlignment::Right);
  root->addSubview(label);
  Image image = root->snapshotImage(1, true);
  EXPECT_EQ(rgbAt(image, 5, 20), (Rgb{0, 0, 0}));   // left side empty when right-aligned
  EXPECT_EQ(rgbAt(image, 190, 20), (Rgb{0, 255, 0}));
  label->setTextAlignment(TextAlignment::Left);
  image = root->snapshotImage(1, true);
  EXPECT_EQ(rgbAt(image, 5, 20), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(image, 190, 20), (Rgb{0, 0, 0}));
}

// A label shorter than its font's line (18-point CJK in 20 points, as the
// alerts' rows are) still draws its glyphs whole, as the phone does.
TEST_F(LabelTest, AShortLabelKeepsItsGlyphsWhole) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 40});
  root->setBackgroundColor(Color::black());
  auto label = std::make_shared<Label>(Rect{0, 0, 100, 20});
  label->setText("总价");
  label->setFont(Font::fontWithName("STHeitiTC-Medium", 18));
  label->setTextColor(Color::whiteColor());
  root->addSubview(label);
  // Without this the text would fit inside the label and the check below would prove nothing.
  ASSERT_GT(label->font().lineHeight(), 20);
  const Image image = root->snapshotImage(2, true);
  // Rows 40 to 79 at 2 pixels a point are points 20 to 40, below the label's frame but inside the
  // root, so ink there was drawn past the label's own bottom.
  int below = 0;
  for (int y = 40; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) below += rgbAt(image, x, y).g > 128;
  }
  EXPECT_GT(below, 0) << "the glyphs' lower part was cut at the label's bottom";
}

TEST_F(LabelTest, ButtonStatesFallBackToNormalAndTapsSendActions) {
  Window window(Screen::bounds());
  window.makeKeyAndVisible();
  auto button = std::make_shared<Button>(Rect{10, 10, 100, 40});
  window.addSubview(button);
  button->setTitle("买入", ControlStateNormal);
  button->setTitleColor(Color::rgb(1, 2, 3), ControlStateHighlighted);
  // The title was set for the normal state alone and is borrowed when highlighted. The colour was
  // set for highlighted alone, so normal keeps its default white.
  EXPECT_EQ(button->titleForState(ControlStateHighlighted), "买入");
  EXPECT_EQ(button->titleColorForState(ControlStateHighlighted), Color::rgb(1, 2, 3));
  EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::whiteColor());
  button->setTag(2);
  std::int64_t tagSeen = 0;
  int ups = 0, downs = 0;
  button->addTarget([&](Control& sender) { ++ups, tagSeen = sender.tag(); }, ControlEventTouchUpInside);
  button->addTarget([&](Control&) { ++downs; }, ControlEventTouchDown);
  touches().touchBegan(1, {50, 30});
  EXPECT_TRUE(button->isHighlighted());
  touches().touchEnded(1, {50, 30});
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(tagSeen, 2);
  // Released far away: no action.
  touches().touchBegan(1, {50, 30});
  touches().touchMoved(1, {300, 400});
  touches().touchEnded(1, {300, 400});
  EXPECT_EQ(ups, 1);
  button->setEnabled(false);
  touches().tap({50, 30});
  // Two downs: the first press and the one released far away. The tap on the disabled button adds
  // none.
  EXPECT_EQ(downs, 2);
}

}  // namespace
