/*
 * Checks which page the trade keyboard opens for each order field on a first launch, and that its
 * page area holds a single page. SetUp wipes the remembered pages, so no earlier run decides the
 * outcome. The test then makes one field after another current through pageFor, taps a tab in
 * between and finally swaps the number keys for the date picker, reading the view tree to see what
 * is shown.
 */
#include "ui/trade/JWMarketKeyboards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/JWFiles.h"
#include "platform/UserDefaults.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/quote/JWMiniQuoteView.h"

namespace {

struct TradeKeyboardTicket : JWTradeKeyboardTicket {
  std::vector<bool> hideRequests;
  std::vector<int> keys;
  void onKeyBoardTouched(const std::string&, int index) override { keys.push_back(index); }
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t) override {}
  void commonQuantSettingViewTouchedSettingButtonToShowController(JWCommonQuantSettingView&,
                                                                  std::shared_ptr<uikit::ViewController>) override {}
  void tradeKeyboardShouldHideKeyboard(JWTradeKeyboard&, bool hide) override { hideRequests.push_back(hide); }
};

class TradeKeyboardTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // Page choices are remembered in the process, behind a defaults flag and in a file. All three
    // are reset, because a leftover in one of them could replace the first-launch pages.
    JWTradeKeyboard::forgetPageMemory();
    platform::UserDefaults::standardUserDefaults().setBool(false, kKeyHadSetDefaultSelctedIndex);
    std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyFileMemoryTextFieldSelectedIndexes));
    for (int tag = 0; tag < 5; ++tag) {
      fields_.push_back(std::make_shared<uikit::TextField>());
      fields_.back()->setTag(tag);
    }
  }
  void TearDown() override {
    keyboard_.reset();
    JWTradeKeyboard::forgetPageMemory();
    EngineUiTest::TearDown();
  }
  void makeKeyboard() {
    keyboard_ = std::make_unique<JWTradeKeyboard>(uikit::Rect{0, 246, 320, 170});
    keyboard_->setDelegate(ticket_);
  }
  int pageFor(int tag) {
    // The keyboard receives a bare pointer, so fields_ has to own the field for as long as the
    // keyboard may use it.
    keyboard_->setCurrentTextField(fields_[static_cast<std::size_t>(tag)].get());
    return keyboard_->selectedIndex();
  }
  void tap(int tab) { keyboard_->tabs()[static_cast<std::size_t>(tab)]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside); }

  std::shared_ptr<TradeKeyboardTicket> ticket_ = std::make_shared<TradeKeyboardTicket>();
  std::vector<std::shared_ptr<uikit::TextField>> fields_;
  std::unique_ptr<JWTradeKeyboard> keyboard_;
};

TEST_F(TradeKeyboardTest, FirstLaunchPagesAndThePageAreaHoldsOnePage) {
  makeKeyboard();
  EXPECT_EQ(keyboard_->topView()->frame(), (uikit::Rect{0, 0, 320, 30}));
  // Tabs are 70 points wide, so the fourth starts at 3 * 70 = 210 and ends at 280, where the fold
  // button takes the remaining 40 of 320.
  EXPECT_EQ(keyboard_->tabs()[3]->frame(), (uikit::Rect{210, 1, 70, 30}));
  EXPECT_EQ(keyboard_->foldButton()->frame(), (uikit::Rect{280, 1, 40, 30}));
  EXPECT_EQ(pageFor(1), 0);
  EXPECT_EQ(pageFor(2), 2);
  EXPECT_EQ(pageFor(3), 2);
  tap(1);  // chosen while the code field is current: the code field still opens on the keypad
  EXPECT_EQ(pageFor(0), 2);
  EXPECT_EQ(keyboard_->bottomView()->subviews().size(), 1u);
  EXPECT_EQ(keyboard_->keypadPage()->superview(), keyboard_->bottomView().get());
  keyboard_->setKeyboardToBeDatePicker(true);
  ASSERT_TRUE(keyboard_->datePickerView());
  // The picker goes inside the keypad page and the number keys leave the view tree, so the two do
  // not share the space.
  EXPECT_EQ(keyboard_->datePickerView()->superview(), keyboard_->keypadPage().get());
  EXPECT_EQ(keyboard_->keypadPage()->numKeyboard()->superview(), nullptr);
}

}  // namespace
