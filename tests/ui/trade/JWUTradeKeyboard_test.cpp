/*
 * Tests the US trade keyboard: which page each order field opens, how the keypad changes between
 * letters and digits, and where the preset quantities are kept. Making a field current drives the
 * first two, and the keyboard reports keys and chosen presets to its delegate, which records them
 * for the tests. Presets travel through a file that the settings screen writes and the keyboard's
 * preset page reads. Page memory and preset files outlive a keyboard, so SetUp clears both before
 * each test.
 */
#include "ui/trade/JWMarketKeyboards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JWFiles.h"
#include "platform/UserDefaults.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWUCommonQuantController.h"
#include "ui/uikit/Label.h"

namespace {

// Delegate that keeps what the keyboard reports. Keys are stored with title and index, because a
// switch between letters and digits arrives as a key with an empty title.
struct UTradeKeyboardTicket : JWUTradeKeyboardTicket {
  std::vector<bool> hideRequests;
  std::vector<std::pair<std::string, int>> keys;
  std::vector<uint64_t> presets;
  void onKeyBoardTouched(const std::string& title, int index) override { keys.emplace_back(title, index); }
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t quantity) override {
    presets.push_back(quantity);
  }
  void commonQuantSettingViewTouchedSettingButtonToShowController(JWCommonQuantSettingView&,
                                                                  std::shared_ptr<uikit::ViewController>) override {}
  void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard&, bool hide) override { hideRequests.push_back(hide); }
};

class UTradeKeyboardTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    JWUTradeKeyboard::forgetPageMemory();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(false, kUSKeyHadSetDefaultSelctedIndex);
    std::filesystem::remove(JWFiles::dataFilePathForKey(kUSKeyFileMemoryTextFieldSelectedIndexes));
    std::filesystem::remove(JWFiles::dataFilePathForKey(kUSKeyCommonQuantity));
    // The other market's presets are removed too, since one test checks that the two lists stay
    // apart.
    std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyCommonQuantity));
    for (int tag = 0; tag < 3; ++tag) {
      fields_.push_back(std::make_shared<uikit::TextField>());
      fields_.back()->setTag(tag);
    }
  }
  void TearDown() override {
    // The keyboard goes before the page memory is cleared, so nothing it might store while being
    // destroyed reaches the next test.
    keyboard_.reset();
    JWUTradeKeyboard::forgetPageMemory();
    EngineUiTest::TearDown();
  }
  void makeKeyboard() {
    keyboard_ = std::make_unique<JWUTradeKeyboard>(uikit::Rect{0, 246, 320, 170});
    keyboard_->setDelegate(ticket_);
  }
  int pageFor(int tag) {
    keyboard_->setCurrentTextField(fields_[static_cast<std::size_t>(tag)].get());
    return keyboard_->selectedIndex();
  }
  void tap(int tab) { keyboard_->tabs()[static_cast<std::size_t>(tab)]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside); }

  std::shared_ptr<UTradeKeyboardTicket> ticket_ = std::make_shared<UTradeKeyboardTicket>();
  std::vector<std::shared_ptr<uikit::TextField>> fields_;
  std::unique_ptr<JWUTradeKeyboard> keyboard_;
};

TEST_F(UTradeKeyboardTest, ThreePagesAndTheirFirstLaunchChoices) {
  makeKeyboard();
  // Three tabs of 90 points end at 270, and the fold button takes the last 50 of 320.
  EXPECT_EQ(keyboard_->tabs()[2]->frame(), (uikit::Rect{180, 1, 90, 30}));
  EXPECT_EQ(keyboard_->foldButton()->frame(), (uikit::Rect{270, 1, 50, 30}));
  EXPECT_EQ(keyboard_->tabs()[0]->titleLabel()->text(), "个股摘要");
  // Before a field is current the keyboard shows page 0, the quote summary. Page 1 is the keypad
  // and page 2 the presets.
  EXPECT_EQ(keyboard_->selectedIndex(), 0);
  EXPECT_EQ(keyboard_->quotePage()->superview(), keyboard_->bottomView().get());
  EXPECT_EQ(pageFor(1), 1);
  EXPECT_EQ(pageFor(2), 2);
  EXPECT_EQ(keyboard_->presetPage()->superview(), keyboard_->bottomView().get());
  EXPECT_EQ(keyboard_->bottomView()->subviews().size(), 1u);
  tap(0);  // chosen while the code field is current: it still opens on the keypad
  EXPECT_EQ(pageFor(0), 1);
}

TEST_F(UTradeKeyboardTest, FieldsSwitchTheKeypadBetweenLettersAndDigits) {
  makeKeyboard();
  pageFor(0);
  ASSERT_FALSE(ticket_->keys.empty());
  EXPECT_EQ(ticket_->keys.back(), (std::pair<std::string, int>{"", kJWKeyToLetters}));
  EXPECT_EQ(keyboard_->keypadPage()->alphabetKeyboard()->superview(), keyboard_->keypadPage().get());
  // On a first launch this field opens on the presets, yet the keypad page is still switched to
  // digits, so it is ready when the user turns to it.
  pageFor(2);
  EXPECT_EQ(ticket_->keys.back(), (std::pair<std::string, int>{"", kJWKeyToDigits}));
  EXPECT_EQ(keyboard_->keypadPage()->alphabetKeyboard()->superview(), nullptr);
  EXPECT_EQ(keyboard_->keypadPage()->numKeyboard()->superview(), keyboard_->keypadPage().get());
}

TEST_F(UTradeKeyboardTest, TheUSPresetsAreKeptUnderTheirOwnKey) {
  // Both lists are saved before the keyboard is made, and with different values, so a tile filled
  // from the wrong key would show 100 instead of 7.
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array({100, 300}), kKeyCommonQuantity));
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array({7, 8, 9}), kUSKeyCommonQuantity));
  makeKeyboard();
  const auto& tiles = keyboard_->presetPage()->tiles();
  EXPECT_EQ(tiles[0]->valueLabel().text(), "7");
  EXPECT_EQ(tiles[2]->valueLabel().text(), "9");
  // Tiles beyond the saved values stay blank.
  EXPECT_EQ(tiles[3]->valueLabel().text(), "");
  // Calls the page's tile handler directly; the quantity has to pass through the keyboard to its
  // delegate.
  keyboard_->presetPage()->quantTouchViewTouchedWithQuantity(*tiles[1], tiles[1]->quantity());
  EXPECT_EQ(ticket_->presets, std::vector<uint64_t>{8});

  // The US settings screen saves the US list only; both markets' pages re-read theirs.
  JWUCommonQuantController settings;
  EXPECT_EQ(settings.rows()[2]->textField().text(), "9");
  // An emptied row is left out when saving and the rest move up: 7, 8, 9 becomes 8, 9. The
  // keyboard made earlier shows this without being rebuilt.
  settings.rows()[0]->textField().setText("");
  settings.onDoneButton();
  EXPECT_EQ(tiles[0]->valueLabel().text(), "8");
  EXPECT_EQ(tiles[2]->valueLabel().text(), "");
  EXPECT_EQ(JWFiles::getArrayForKey(kUSKeyCommonQuantity), nlohmann::json::array({8, 9}));
  EXPECT_EQ(JWFiles::getArrayForKey(kKeyCommonQuantity), nlohmann::json::array({100, 300}));
}

}  // namespace
