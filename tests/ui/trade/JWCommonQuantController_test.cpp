/*
 * Drives the quantity settings screen in a real window and navigation stack, and checks the text
 * of its rows, their drawn boxes, the list it saves and how far it scrolls. A test calls open()
 * first, since keys() and text() reach the rows through the controller that open() creates. Digits
 * go straight to a row's key handler, so most tests need no focused field. The saved list is a
 * file and the screen bounds are global, so set-up removes the one and tear-down restores the
 * other.
 */
#include "ui/trade/JWCommonQuantController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JWFiles.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace {

class CommonQuantControllerTest : public uitest::EngineUiTest {
 protected:
  // The file outlives a test, so a list saved by one would fill the rows of the next. Removing a
  // file that does not exist is no error here: std::filesystem::remove just returns false.
  void SetUp() override {
    EngineUiTest::SetUp();
    std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyCommonQuantity));
  }
  // The null check covers a test that ended before open(). The bounds go back to 320 by 480
  // because a test may have left the taller screen set.
  void TearDown() override {
    if (window_) window_->setRootViewController(nullptr);
    settings_.reset();
    window_.reset();
    uikit::Screen::setBounds({320, 480});
    EngineUiTest::TearDown();
  }
  // The bounds are set before the controller is built, so it meets the height under test from the
  // start. It is pushed above a plain root, which gives saving a screen to return to. A second
  // call replaces all three members, so callers detach the old window's root first.
  void open(double height = 480) {
    uikit::Screen::setBounds({320, height});
    settings_ = std::make_shared<JWCommonQuantController>();
    auto root = std::make_shared<uikit::ViewController>();
    nav_ = std::make_shared<uikit::NavigationController>(root);
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, height});
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    nav_->pushViewController(settings_, false);
    advance(0.5);
  }
  // Sends one key per character, with its text and its value: '7' arrives as "7" and 7. Only the
  // digits 0 to 9 give a right value from c - '0'.
  void keys(int row, const std::string& digits) {
    for (char c : digits) settings_->rows()[static_cast<std::size_t>(row)]->onKeyBoardTouched(std::string(1, c), c - '0');
  }
  std::string text(int row) const { return settings_->rows()[static_cast<std::size_t>(row)]->textField().text(); }

  std::shared_ptr<JWCommonQuantController> settings_;
  std::shared_ptr<uikit::NavigationController> nav_;
  std::shared_ptr<uikit::Window> window_;
};

TEST_F(CommonQuantControllerTest, RowsShowGroupedWholeNumbersOfNineDigitsAtMost) {
  open();
  keys(0, "1000");
  EXPECT_EQ(text(0), "1,000");
  // Delete takes a digit, not a character: 1,000 loses its last zero and is grouped anew as 100,
  // without the comma.
  settings_->rows()[0]->onKeyBoardTouched("", kJWKeyDelete);
  EXPECT_EQ(text(0), "100");
  settings_->rows()[0]->onKeyBoardTouched("清空", kJWKeyClear);
  EXPECT_EQ(text(0), "");
  // Leading zeros are dropped as the number grows, so 0012 reads 12.
  keys(1, "0012");
  EXPECT_EQ(text(1), "12");
  settings_->rows()[1]->onKeyBoardTouched(".", kJWKeyPoint);
  EXPECT_EQ(text(1), "12");
  keys(2, "10000000");
  EXPECT_EQ(text(2), "10,000,000");
  keys(2, "0");  // ten characters: one more digit still goes in
  EXPECT_EQ(text(2), "100,000,000");
  // This would be the tenth digit. The limit counts digits, not the commas between them.
  keys(2, "0");
  EXPECT_EQ(text(2), "100,000,000");
}

TEST_F(CommonQuantControllerTest, EachRowDrawsItsFramedBox) {
  open();
  // The box's artwork, read where a row's box shows it: 25 points in from
  // the box's left edge, 3 below its top (in the top cap, across the part
  // that stretches).
  const uikit::Image box = uikit::Image::named("Login_box.png");
  ASSERT_FALSE(box.isNull()) << "the box's artwork is registered with the screen";
  // The artwork is read in pixels, so the 3 points from its top are multiplied by its scale.
  const uitest::Rgb artwork = uitest::rgbAt(box, int(box.size().width * box.scale() / 2), 3 * int(box.scale()));
  const auto shot = uikit::Window::screenImage(2);
  for (const auto& row : settings_->rows()) {
    const uitest::Rgb inBox = uitest::colourAt(shot, *row, {15 + 25, 3});
    // The box starts 15 points into the row, so x = 5 lies on the bare screen to its left.
    const uitest::Rgb besideBox = uitest::colourAt(shot, *row, {5, 3});
    EXPECT_TRUE(uitest::near(inBox, artwork)) << inBox << " against the artwork's " << artwork;
    // Without this check a box drawn in the screen's own colour could still pass the first one.
    EXPECT_FALSE(uitest::near(inBox, besideBox, 4)) << "the box stands out from the screen beside it";
  }
}

TEST_F(CommonQuantControllerTest, SavingKeepsTheFilledRowsInOrderAndEveryPageReloads) {
  // Created before the save and never told of it by the test, so its new values can only come from
  // its own reload.
  auto page = std::make_shared<JWCommonQuantSettingView>(uikit::Rect{0, 0, 320, 140});
  open();
  // Rows 1 and 3 stay empty. Saving closes the gaps, so 300 typed in row 2 becomes the second
  // entry and 500 from row 4 the third.
  keys(0, "100");
  keys(2, "300");
  keys(4, "500");
  settings_->onDoneButton();
  advance(0.5);
  const auto stored = JWFiles::getArrayForKey(kKeyCommonQuantity);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (nlohmann::json{100, 300, 500}));
  EXPECT_EQ(page->tiles()[1]->valueLabel().text(), "300");
  EXPECT_EQ(page->tiles()[3]->valueLabel().text(), "");
  // Saving also leaves the screen: only the root remains on the stack.
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  // Opened again: the first three rows, the last two empty.
  window_->setRootViewController(nullptr);
  open();
  EXPECT_EQ(text(2), "500");
  EXPECT_EQ(text(3), "");
}

TEST_F(CommonQuantControllerTest, TheLowerRowsMoveUpOnTheShortScreenOnly) {
  struct Case { double height; int row; double offset; };
  // On the 480 point screen row 3 moves up by 53 and row 4 by twice that, 106, while row 1 has
  // room already. At 568 points even the last row stays put.
  for (const Case c : {Case{480, 3, 53}, Case{480, 4, 106}, Case{480, 1, 0}, Case{568, 4, 0}}) {
    open(c.height);
    settings_->rows()[static_cast<std::size_t>(c.row)]->textField().becomeFirstResponder();
    advance(0.5);
    EXPECT_EQ(settings_->scrollView().contentOffset().y, c.offset) << c.height << " row " << c.row;
    settings_->rows()[static_cast<std::size_t>(c.row)]->textField().resignFirstResponder();
    advance(0.5);
    EXPECT_EQ(settings_->scrollView().contentOffset().y, 0);
    window_->setRootViewController(nullptr);
  }
}

}  // namespace

namespace {

// A key a row refuses on its number keyboard (the point, a tenth digit) is
// told on the row, which refuses on until the delete key takes it back: the
// digits around a refused key never join. The clear key lifts it too.
TEST_F(CommonQuantControllerTest, ARefusedKeyHoldsTheRowUntilDeleteTakesItBack) {
  open();
  auto& row = *settings_->rows()[0];
  ASSERT_TRUE(row.textField().becomeFirstResponder());
  keys(0, "1");
  row.onKeyBoardTouched(".", kJWKeyPoint);
  EXPECT_TRUE(row.refusing());
  EXPECT_TRUE(row.textField().showsRefusal());
  // The row is still refusing, so a digit that would otherwise be accepted is dropped too.
  keys(0, "5");
  EXPECT_EQ(text(0), "1") << "1.5 is no whole number: the 5 does not join the 1";
  // This delete is spent on the refused point: the 1 before it stays.
  row.onKeyBoardTouched("", kJWKeyDelete);
  EXPECT_FALSE(row.refusing());
  EXPECT_FALSE(row.textField().showsRefusal());
  EXPECT_EQ(text(0), "1");
  keys(0, "5");
  EXPECT_EQ(text(0), "15");
  // Seven zeros after 15 make exactly nine digits, the most a row takes, so the 7 that follows is
  // refused.
  keys(0, "0000000");
  EXPECT_EQ(text(0), "150,000,000");
  keys(0, "7");
  EXPECT_TRUE(row.refusing());
  EXPECT_EQ(text(0), "150,000,000");
  row.onKeyBoardTouched("清空", kJWKeyClear);
  EXPECT_FALSE(row.refusing());
  EXPECT_EQ(text(0), "");
  row.textField().resignFirstResponder();
}

}  // namespace
