/*
 * Checks three text fields: two whose placeholder height depends on the system version, and one
 * with its own input view, caret and blink. The fixtures build on each other: the first provides a
 * key window, which the second needs because a field's keyboard is put there when editing starts.
 * Looks are read back from snapshots at scale 2, so lengths in points are doubled. The blink is
 * followed by advancing the test's clock and sampling between steps.
 */
#include "ui/kit/JWTextField.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class TextFieldTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The first responder is reached through a static call and so outlives a test body; resigning
    // ends editing that a test left open while the window still exists.
    if (Responder* first = Responder::firstResponder()) first->resignFirstResponder();
    EngineUiTest::TearDown();
  }
  std::shared_ptr<Window> window_;
};

// The first pixel row (at scale 2) of `image` with a pixel near `ink`, if any.
std::optional<int> firstRowWith(const Image& image, Rgb ink, int tolerance) {
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (uitest::near(rgbAt(image, x, y), ink, tolerance)) return y;
    }
  }
  return std::nullopt;
}

TEST_F(TextFieldTest, PlaceholderOffsetFollowsTheSystemVersion) {
  struct Case {
    const char* version;
    double field;
    double row44;
  };
  // Only the 7.x versions get the larger offsets, 4 and 14; 6.1.3, 8.0 and an empty string all get
  // 2.
  const Case cases[] = {{"7.0", 4, 14}, {"7.1.2", 4, 14}, {"6.1.3", 2, 2}, {"8.0", 2, 2}, {"", 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(JWTextField::placeholderOffset(c.version), c.field) << c.version;
    EXPECT_EQ(JW44HeightTextField::placeholderOffset(c.version), c.row44) << c.version;
  }
}

// The fields read the version the kit reports, as every other screen does.
TEST_F(TextFieldTest, PlaceholdersAreDrawnInGreyAtTheKitsVersionOffsets) {
  // The same placeholder in fields of the same size: on a version 7 system
  // the 44-point row's field draws it 10 points lower, in the placeholder
  // grey; on the version the kit reports by default both draw it 2 points
  // down.
  auto plain = std::make_shared<JWTextField>(Rect{0, 0, 200, 44});
  auto tall = std::make_shared<JW44HeightTextField>(Rect{0, 0, 200, 44});
  const Rgb grey{112, 120, 139};
  // Takes a new picture of both fields under the version set at that moment and returns the top
  // pixel row of each placeholder, JWTextField first. The black ground keeps the background away
  // from the grey searched for.
  const auto placeholderTops = [&] {
    std::array<std::optional<int>, 2> tops;
    int i = 0;
    for (TextField* field : {static_cast<TextField*>(plain.get()), static_cast<TextField*>(tall.get())}) {
      field->setBackgroundColor(Color::black());
      field->setPlaceholder("输入股票代码");
      const Image image = field->snapshotImage(2, true);
      tops[i++] = firstRowWith(image, grey, 12);
    }
    return tops;
  };
  ASSERT_FALSE(jwIsSystemVersion7());
  const auto asReported = placeholderTops();
  jwSetSystemVersion("7.0");
  const auto seven = placeholderTops();
  // Set back before the assertions, because a failed ASSERT leaves the test at once and the
  // version would stay at 7.0.
  jwSetSystemVersion("6.1");
  ASSERT_TRUE(seven[0] && seven[1] && asReported[0] && asReported[1]);
  // 14 - 4 = 10 points between the two fields on version 7, and 4 - 2 = 2 points between the
  // versions for the same field, each doubled to pixels.
  EXPECT_EQ(*seven[1] - *seven[0], 2 * 10);
  EXPECT_EQ(*seven[0] - *asReported[0], 2 * 2);
  EXPECT_EQ(*asReported[1], *asReported[0]);
  EXPECT_GE(*asReported[0], 2 * 2);  // below the top by at least the offset

  // With text, no placeholder.
  plain->setText("00700");
  EXPECT_FALSE(firstRowWith(plain->snapshotImage(2, true), grey, 12).has_value());
}

struct Editing : JWCustomInputViewTextFieldDelegate {
  int began = 0;
  int ended = 0;
  void customTextFieldDidBeganEditing(JWCustomInputViewTextField&) override { ++began; }
  void customTextFieldDidEndEditing(JWCustomInputViewTextField&) override { ++ended; }
};

class CustomFieldTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    field_ = std::make_shared<JWCustomInputViewTextField>(Rect{20, 100, 200, 24});
    keyboard_ = std::make_shared<JWNumberKeyBoard>();
    field_->setInputView(keyboard_);
    editing_ = std::make_shared<Editing>();
    field_->setDelegate(editing_);
    window_->addSubview(field_);
  }
  const Rgb caretBlue{5, 140, 245};
  // Looks at one pixel just right of the caret's left edge: with caretX() at 5 that is x 12, read
  // 10 points down.
  bool caretDrawn() {
    const Image image = field_->snapshotImage(2, true);
    const int x = int(field_->caretX() * 2) + 2;
    return uitest::near(rgbAt(image, x, 2 * 10), caretBlue, 20);
  }
  std::shared_ptr<JWCustomInputViewTextField> field_;
  std::shared_ptr<JWNumberKeyBoard> keyboard_;
  std::shared_ptr<Editing> editing_;
};

TEST_F(CustomFieldTest, StartsWithTheKitLook) {
  EXPECT_EQ(field_->textColor(), Color::rgb(185, 188, 195));
  EXPECT_EQ(field_->placeholderColor(), Color::rgb(112, 120, 135));
  EXPECT_EQ(field_->font(), Font::fontWithName("Helvetica-Bold", 16));
  EXPECT_EQ(field_->placeholderFont(), Font::boldSystemFont(14));
  EXPECT_FALSE(field_->isFirstResponser());
}

TEST_F(CustomFieldTest, ATapStartsEditingAndShowsTheKeyboard) {
  touches().tap({40, 110});
  EXPECT_TRUE(field_->isFirstResponser());
  EXPECT_EQ(editing_->began, 1);
  EXPECT_EQ(keyboard_->superview(), window_.get());
  // The keyboard is 181 high and sits on the window's lower edge, so its top is at 299.
  EXPECT_EQ(keyboard_->frame(), (Rect{0, 480 - 181, 320, 181}));
  touches().tap({40, 110});  // already editing
  EXPECT_EQ(editing_->began, 1);

  field_->resignFirstResponder();
  EXPECT_FALSE(field_->isFirstResponser());
  EXPECT_EQ(editing_->ended, 1);
  EXPECT_EQ(keyboard_->superview(), nullptr);
  // Resigning a field that is not editing reports no second end.
  field_->resignFirstResponder();
  EXPECT_EQ(editing_->ended, 1);
}

TEST_F(CustomFieldTest, AnotherResponderEndsTheEditing) {
  field_->becomeFirstResponder();
  auto other = std::make_shared<JWCustomInputViewTextField>(Rect{20, 200, 200, 24});
  window_->addSubview(other);
  other->becomeFirstResponder();
  EXPECT_FALSE(field_->isFirstResponser());
  EXPECT_EQ(editing_->ended, 1);
  EXPECT_TRUE(other->isFirstResponser());
}

TEST_F(CustomFieldTest, CaretBlinksOnceASecondWhateverRedrawsTheField) {
  field_->becomeFirstResponder();
  // Shown at once, then turned over at every whole second, also while the
  // text changes every half second.
  std::vector<bool> shown;
  // Two samples fall in each second, so each state is seen twice. The text goes through one, two
  // and three digits and must not restart the blink.
  for (int half = 0; half < 10; ++half) {
    shown.push_back(field_->indicateFlag());
    field_->setText(std::string(std::size_t(half % 3 + 1), '8'));
    advance(0.5);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, true, true, false, false, true, true}));
  field_->resignFirstResponder();
  // The loop ends at 5 s, and a blink still running would be in a shown second at 8 s, so false
  // here proves that it has stopped.
  advance(3);
  EXPECT_FALSE(field_->indicateFlag());
}

TEST_F(CustomFieldTest, DrawsCaretAndPlaceholderOnlyWhileEditing) {
  field_->setPlaceholder("数量");
  const Rgb placeholderGrey{112, 120, 135};
  // Despite its name this goes column by column and returns the x of the leftmost grey pixel. The
  // area, 9 to 59 points across, begins right of the caret at 5.
  auto placeholderRow = [&] {
    const Image image = field_->snapshotImage(2, true);
    std::optional<int> first;
    for (int x = 2 * 9; x < 2 * 59 && !first; ++x) {
      for (int y = 2 * 4; y < 2 * 19; ++y) {
        if (uitest::near(rgbAt(image, x, y), placeholderGrey, 25)) {
          first = x;
          break;
        }
      }
    }
    return first;
  };
  EXPECT_FALSE(caretDrawn());
  EXPECT_FALSE(placeholderRow().has_value());
  field_->becomeFirstResponder();
  EXPECT_EQ(field_->caretX(), 5);
  EXPECT_TRUE(caretDrawn());
  EXPECT_TRUE(placeholderRow().has_value());
  advance(1);
  EXPECT_FALSE(caretDrawn());

  field_->setText("1200");
  EXPECT_EQ(field_->caretX(), 5 + field_->font().sizeOfText("1200").width);
  // With text the placeholder is not drawn: the same picture without one.
  const Image withPlaceholder = field_->snapshotImage(2, true);
  // No time passes between the two pictures, so the caret is the same in both and only the
  // placeholder could make them differ.
  field_->setPlaceholder("");
  EXPECT_TRUE(*withPlaceholder.qimage() == *field_->snapshotImage(2, true).qimage());
  field_->setPlaceholder("数量");
  advance(1);
  EXPECT_TRUE(caretDrawn());
  ASSERT_TRUE(field_->snapshotImage(2, true).writePng((testsupport::freshFolder("field") / "editing.png").string()));
}

TEST_F(CustomFieldTest, AFieldGoneWhileEditingLeavesNothingBehind) {
  // Removed from the screen: the editing ends as any other.
  field_->becomeFirstResponder();
  field_->removeFromSuperview();
  EXPECT_EQ(editing_->ended, 1);
  EXPECT_EQ(keyboard_->superview(), nullptr);

  // Dropped while it edits (its keyboard in the key window): nothing of it
  // stays on screen, and its blink does not run on the freed field.
  auto loose = std::make_shared<JWCustomInputViewTextField>(Rect{0, 0, 100, 24});
  auto keys = std::make_shared<JWAlphabetKeyBoard>();
  loose->setInputView(keys);
  loose->setDelegate(editing_);
  ASSERT_TRUE(loose->becomeFirstResponder());
  EXPECT_EQ(keys->superview(), window_.get());
  std::weak_ptr<JWCustomInputViewTextField> weak = loose;
  loose.reset();
  // Expired at once: neither the responder state, the blink nor the keyboard keeps the field
  // alive.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(keys->superview(), nullptr);
  EXPECT_EQ(Responder::firstResponder(), nullptr);
  advance(3);
  // One start for each of the two fields, but only the removed one reported an end; a dropped
  // field tells its delegate nothing.
  EXPECT_EQ(editing_->began, 2);
  EXPECT_EQ(editing_->ended, 1);
}

}  // namespace
