#include "ui/uikit/TextField.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct Hooks : TextFieldDelegate {
  std::vector<std::string> log;
  bool allowDigitsOnly = false;
  bool textFieldShouldBeginEditing(TextField&) override { return log.push_back("shouldBegin"), true; }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
  void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
  bool textFieldShouldReturn(TextField&) override { return log.push_back("return"), true; }
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& s) override {
    if (!allowDigitsOnly) return true;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
};

class TextFieldTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    field_ = std::make_shared<TextField>(Rect{10, 10, 200, 30});
    field_->setDelegate(&hooks_);
    window_->addSubview(field_);
  }
  void TearDown() override {
    field_->resignFirstResponder();
    field_->setDelegate(nullptr);
    UiTest::TearDown();
  }
  void key(Key k, std::string text = {}) { Responder::firstResponder()->keyPressed({k, std::move(text)}); }

  Hooks hooks_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TextField> field_;
};

TEST_F(TextFieldTest, EditsWithKeysAtTheCaret) {
  touches().tap({50, 20});
  ASSERT_TRUE(field_->isEditing());
  key(Key::Character, "1");
  key(Key::Character, "2");
  key(Key::Character, "港");
  EXPECT_EQ(field_->text(), "12港");
  EXPECT_EQ(field_->selectedRange(), (TextRange{3, 0}));
  key(Key::Left);
  key(Key::Left);
  key(Key::Backspace);  // removes the "1"
  EXPECT_EQ(field_->text(), "2港");
  key(Key::Character, "x");
  EXPECT_EQ(field_->text(), "x2港");
  field_->setSelectedRange({1, 2});
  key(Key::Character, "y");  // replaces the selection
  EXPECT_EQ(field_->text(), "xy");
  key(Key::Enter);
  EXPECT_EQ(hooks_.log, (std::vector<std::string>{"shouldBegin", "didBegin", "return"}));
  window_->endEditing(true);
  EXPECT_FALSE(field_->isEditing());
  EXPECT_EQ(hooks_.log.back(), "didEnd");
}

TEST_F(TextFieldTest, DelegateFiltersAndSecureEntryHides) {
  hooks_.allowDigitsOnly = true;
  field_->setSecureTextEntry(true);
  ASSERT_TRUE(field_->becomeFirstResponder());
  field_->insertText("12a");
  field_->insertText("34");
  EXPECT_EQ(field_->text(), "34");
  EXPECT_EQ(field_->displayText(), "●●");
  field_->deleteBackward();
  field_->deleteBackward();
  field_->deleteBackward();  // nothing left: no effect
  EXPECT_EQ(field_->text(), "");
}

TEST_F(TextFieldTest, ShowsItsCustomInputViewWhileEditing) {
  auto keyboard = std::make_shared<View>(Rect{0, 0, 320, 216});
  keyboard->setBackgroundColor(Color::rgb(0, 255, 0));
  field_->setInputView(keyboard);
  EXPECT_EQ(keyboard->superview(), nullptr);
  ASSERT_TRUE(field_->becomeFirstResponder());
  EXPECT_EQ(keyboard->superview(), window_.get());
  EXPECT_EQ(keyboard->frame(), (Rect{0, 264, 320, 216}));
  EXPECT_EQ(uitest::rgbAt(Window::screenImage(1), 100, 400), (uitest::Rgb{0, 255, 0}));
  // A second field taking over ends this one's editing and its keyboard.
  auto other = std::make_shared<TextField>(Rect{10, 50, 200, 30});
  window_->addSubview(other);
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(field_->isEditing());
  EXPECT_EQ(keyboard->superview(), nullptr);
}

}  // namespace
