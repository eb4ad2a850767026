/*
 * Drives a text field through taps, key presses and direct edits, and checks its text, caret,
 * delegate calls and custom input view. The base fixture puts one field in a 320 by 480 window,
 * with a delegate that logs the editing callbacks and can refuse input. A second fixture builds on
 * it and records the keyboard show and hide notifications, so that their order, sender and frames
 * can be compared. Focus drives most of it: becoming first responder starts editing and brings the
 * input view in, and giving that up, or losing it to another field, undoes both.
 */
#include "ui/uikit/TextField.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "platform/NotificationCenter.h"
#include "ui/uikit/KeyboardNotifications.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct Hooks : TextFieldDelegate {
  std::vector<std::string> log;
  bool allowDigitsOnly = false;
  // The comma expression logs the call and then yields true, so these hooks record without
  // blocking the step they are asked about.
  bool textFieldShouldBeginEditing(TextField&) override { return log.push_back("shouldBegin"), true; }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
  void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
  bool textFieldShouldReturn(TextField&) override { return log.push_back("return"), true; }
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& s) override {
    if (!allowDigitsOnly) return true;
    // Judges the whole inserted string at once: one character outside 0 to 9 refuses it. An empty
    // string passes, since all_of holds for an empty range.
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
    // Focus is given up while the field still has its delegate and before the base class tears
    // down, so the next test does not start with this field as first responder.
    field_->resignFirstResponder();
    field_->setDelegate(nullptr);
    UiTest::TearDown();
  }
  // Sends the key to whichever responder has focus, not to field_ directly. A first responder must
  // exist, so tests tap or focus a field before calling it.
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
  // The range counts characters and not bytes: the third character takes three bytes in UTF-8, yet
  // the caret stands at 3.
  EXPECT_EQ(field_->selectedRange(), (TextRange{3, 0}));
  // Two steps left bring the caret from 3 to 1, just behind the "1". After the deletion it stands
  // at 0, so the "x" goes to the front.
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
  // No "didEnd" yet: Enter asks the delegate but leaves the field editing, until endEditing below
  // takes the focus away.
  EXPECT_EQ(hooks_.log, (std::vector<std::string>{"shouldBegin", "didBegin", "return"}));
  window_->endEditing(true);
  EXPECT_FALSE(field_->isEditing());
  EXPECT_EQ(hooks_.log.back(), "didEnd");
}

TEST_F(TextFieldTest, DelegateFiltersAndSecureEntryHides) {
  hooks_.allowDigitsOnly = true;
  field_->setSecureTextEntry(true);
  ASSERT_TRUE(field_->becomeFirstResponder());
  // Refused as a whole because of the "a"; the digits in front of it are not kept, which leaves
  // just the "34" inserted next.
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
  // The view is only stored at this point. It joins the window once the field becomes first
  // responder.
  field_->setInputView(keyboard);
  EXPECT_EQ(keyboard->superview(), nullptr);
  ASSERT_TRUE(field_->becomeFirstResponder());
  EXPECT_EQ(keyboard->superview(), window_.get());
  // Placed at the window's bottom edge: 480 - 216 = 264. The pixel read below at y 400 lies inside
  // it.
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

namespace {

struct TextFieldKeyboardPost {
  std::string name;
  // The sending field's address, kept for comparison; it does not keep the field alive.
  const void* sender;
  Rect begin;
  Rect end;
  double duration;
};

class TextFieldKeyboardNotificationsTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    auto record = [this](const platform::Notification& n) {
      const auto begin = keyboardFrameFromUserInfo(n.userInfo, UIKeyboardFrameBeginUserInfoKey);
      const auto end = keyboardFrameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
      const auto duration = keyboardDurationFromUserInfo(n.userInfo);
      // A failed assertion returns from the lambda, so the three values are dereferenced just when
      // all are present.
      ASSERT_TRUE(begin && end && duration) << n.name;
      posts_.push_back({n.name, n.object, *begin, *end, *duration});
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    // No particular sender is named, so posts from other fields than field_ are recorded as well.
    tokens_.push_back(center.addObserver(UIKeyboardWillShowNotification, nullptr, record));
    tokens_.push_back(center.addObserver(UIKeyboardWillHideNotification, nullptr, record));
  }
  std::vector<TextFieldKeyboardPost> posts_;
  std::vector<platform::ObserverToken> tokens_;
};

TEST_F(TextFieldKeyboardNotificationsTest, PostsWhenTheInputViewComesAndGoes) {
  auto keyboard = std::make_shared<View>(Rect{0, 0, 320, 139});
  field_->setInputView(keyboard);
  ASSERT_TRUE(field_->becomeFirstResponder());
  ASSERT_EQ(posts_.size(), 1u);
  EXPECT_EQ(posts_[0].name, UIKeyboardWillShowNotification);
  EXPECT_EQ(posts_[0].sender, field_.get());
  // The view rises from just below the window, y 480, to 480 - 139 = 341. Hiding runs the same way
  // in reverse.
  EXPECT_EQ(posts_[0].begin, (Rect{0, 480, 320, 139}));
  EXPECT_EQ(posts_[0].end, (Rect{0, 341, 320, 139}));
  EXPECT_EQ(posts_[0].duration, 0.25);

  // A second field with the same input view takes over: the view never left.
  auto sibling = std::make_shared<TextField>(Rect{10, 50, 200, 30});
  sibling->setInputView(keyboard);
  window_->addSubview(sibling);
  ASSERT_TRUE(sibling->becomeFirstResponder());
  // Focus changed fields but the input view is the same object, so there is neither a hide nor a
  // show.
  EXPECT_EQ(posts_.size(), 1u);
  EXPECT_EQ(keyboard->superview(), window_.get());

  // A field with another input view: the first goes, the second comes.
  auto letters = std::make_shared<View>(Rect{0, 0, 320, 216});
  field_->setInputView(letters);
  ASSERT_TRUE(field_->becomeFirstResponder());
  // One change of focus adds two posts, the hide ahead of the show. The hide comes from sibling,
  // the field that was editing until now, although field_ had first brought the view in.
  ASSERT_EQ(posts_.size(), 3u);
  EXPECT_EQ(posts_[1].name, UIKeyboardWillHideNotification);
  EXPECT_EQ(posts_[1].sender, sibling.get());
  EXPECT_EQ(posts_[1].begin, (Rect{0, 341, 320, 139}));
  EXPECT_EQ(posts_[1].end, (Rect{0, 480, 320, 139}));
  EXPECT_EQ(keyboard->superview(), nullptr);
  EXPECT_EQ(posts_[2].name, UIKeyboardWillShowNotification);
  EXPECT_EQ(posts_[2].end, (Rect{0, 264, 320, 216}));

  ASSERT_TRUE(field_->resignFirstResponder());
  ASSERT_EQ(posts_.size(), 4u);
  EXPECT_EQ(posts_[3].name, UIKeyboardWillHideNotification);
  // Uses the height of the view now leaving, 216, not the 139 of the earlier one.
  EXPECT_EQ(posts_[3].end, (Rect{0, 480, 320, 216}));
  EXPECT_EQ(letters->superview(), nullptr);
}

TEST_F(TextFieldKeyboardNotificationsTest, AFieldGoneWhileEditingTakesItsInputViewAway) {
  auto keyboard = std::make_shared<View>(Rect{0, 0, 320, 139});
  auto doomed = std::make_shared<TextField>(Rect{10, 50, 200, 30});
  doomed->setInputView(keyboard);
  window_->addSubview(doomed);
  ASSERT_TRUE(doomed->becomeFirstResponder());
  // Taking the field out of the window and dropping the test's own pointer ends it without a call
  // to resignFirstResponder. The hide must still follow, or the input view would stay in the
  // window with no field to serve.
  doomed->removeFromSuperview();
  doomed.reset();
  ASSERT_EQ(posts_.size(), 2u);
  EXPECT_EQ(posts_[1].name, UIKeyboardWillHideNotification);
  EXPECT_EQ(keyboard->superview(), nullptr);

  // Without an input view there is nothing to announce.
  ASSERT_TRUE(field_->becomeFirstResponder());
  ASSERT_TRUE(field_->resignFirstResponder());
  // Still the two posts of the first field: focusing and leaving a field that has no input view
  // adds none.
  EXPECT_EQ(posts_.size(), 2u);
}

}  // namespace
